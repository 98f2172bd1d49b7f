// The driver's one output device: states, formats, stream, ports and the
// workstation's questions for positions and latency.
#include "driver/cycle/driver_objects.h"
#include "device_string_ids.h"
#include "support/multimedia.h"
#include "driver/config_page.h"
#include "driver/driver_settings.h"
#include "driver/driver_link.h"
#include "interface/link_messages.h"
#include "driver/ref_counted.h"
#include "support/win32_handles.h"

#include <windows.h>

#include <initializer_list>

namespace rwdrv {

namespace {

// Valid just for pointers to this driver's own devices, with the interface as the struct's first
// member. OutputDevice_FromInterface is the checked way in for other pointers.
ReWireOutputDevice* Self(IKxAudioDevice* p) { return reinterpret_cast<ReWireOutputDevice*>(p); }

// The device answers IUnknown, IKxAudioDevice and IKxAudioDevice2 (one
// table); its configuration page companion answers for the page list.
struct DevicePolicy : InterfaceTable<DevicePolicy> {
  static constexpr const GUID* kIids[] = {&IID_Unknown, &IID_IKxAudioDevice, &IID_IKxAudioDevice2};
  static HRESULT Forward(ReWireOutputDevice* d, REFIID iid, void** out) {
    if (!SameIid(iid, IID_ISpecifyPropertyPages)) return E_NOINTERFACE;
    return PageProvider_QueryInterface(d->pageProvider, iid, out);
  }
  static void Destroy(ReWireOutputDevice* d) { OutputDevice_Destroy(d); }
};
using DeviceRefs = RefCounted<ReWireOutputDevice, IKxAudioDevice, DevicePolicy>;

HRESULT STDMETHODCALLTYPE GetDriverClass(IKxAudioDevice* This, REFIID iid, void** out) {
  *out = nullptr;
  ReWireOutputDevice* d = Self(This);
  if (!SameIid(iid, IID_IKxAudioDriverClass) || !d->owner) return E_NOINTERFACE;
  return d->owner->iface.vtbl->QueryInterface(&d->owner->iface, iid, out);
}

HRESULT STDMETHODCALLTYPE CheckFormat(IKxAudioDevice* This, const void* format, uintptr_t) {
  return OutputDevice_CheckFormat(Self(This), format);
}

// Fixed answers for table slots without work of their own. The digit in each name is the number of
// arguments after This. It has to match the slot, because under the 32-bit stdcall convention the
// callee removes its arguments from the stack.
HRESULT STDMETHODCALLTYPE Unexpected0(IKxAudioDevice*) { return E_UNEXPECTED; }
HRESULT STDMETHODCALLTYPE Ok0(IKxAudioDevice*) { return S_OK; }
HRESULT STDMETHODCALLTYPE NotImpl0(IKxAudioDevice*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NotImpl1(IKxAudioDevice*, uintptr_t) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NotImpl2(IKxAudioDevice*, uintptr_t, uintptr_t) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE False1(IKxAudioDevice*, uintptr_t) { return S_FALSE; }
HRESULT STDMETHODCALLTYPE False3(IKxAudioDevice*, uintptr_t, uintptr_t, uintptr_t) { return S_FALSE; }
HRESULT STDMETHODCALLTYPE Ok4(IKxAudioDevice*, uintptr_t, uintptr_t, uintptr_t, uintptr_t) { return S_OK; }

HRESULT STDMETHODCALLTYPE Close(IKxAudioDevice* This);

// Opens are counted: the first one connects the link and builds one port per stereo pair, later
// ones just raise the count. While a stream is open the call succeeds without counting.
HRESULT STDMETHODCALLTYPE Open(IKxAudioDevice* This) {
  ReWireOutputDevice* d = Self(This);
  if (HasBits(&d->state, DEV_STREAM_OPEN)) return S_OK;
  if (++d->openCount > 1) return S_OK;
  HRESULT st = Link_Connect(d);
  if (st != 0) {
    // The count is already 1 here, so Close brings it back to 0 and runs the full teardown.
    Close(This);
    return st;
  }
  if (!d->outputPorts) {
    st = ObjectList_Create(&d->outputPorts);
    if (st < 0) return st;
  }
  st = 0;
  for (uint32_t p = 0; p < d->stereoPairs; ++p) {
    ReWirePort* port = Port_Allocate(p, d);
    if (!port) {
      Close(This);
      return E_OUTOFMEMORY;
    }
    st = port->iface.vtbl->Initialize(&port->iface);
    if (st != 0) {
      // No reference has been taken yet, so the port is destroyed directly instead of released.
      // The loop then goes on with the next pair.
      Port_Destroy(port);
      continue;
    }
    // This reference belongs to the list. ReleasePorts gives it back, or the Release below does
    // when the append fails.
    port->iface.vtbl->AddRef(&port->iface);
    st = ObjectList_Append(d->outputPorts, port);
    if (st != 0) port->iface.vtbl->Release(&port->iface);
  }
  if (st < 0) {
    Close(This);
    return st;
  }
  SetBits(&d->state, DEV_OPEN);
  if (st > 0) {
    Close(This);
    return st;
  }
  return S_OK;
}

// Also works when no list was ever made: a null list counts 0 items and its destruction does
// nothing. Clearing the pointer makes the next Open build a fresh list and lets
// OutputDevice_Destroy call this again after Close.
void ReleasePorts(ReWireOutputDevice* d) {
  for (int32_t i = 0; i < ObjectList_Count(d->outputPorts); ++i) {
    auto* port = static_cast<ReWirePort*>(ObjectList_At(d->outputPorts, i));
    if (port) port->iface.vtbl->Release(&port->iface);
  }
  ObjectList_Destroy(d->outputPorts);
  d->outputPorts = nullptr;
}

HRESULT STDMETHODCALLTYPE Close(IKxAudioDevice* This) {
  ReWireOutputDevice* d = Self(This);
  if (d->openCount == 0) return S_OK;
  if (HasBits(&d->state, DEV_STREAM_OPEN)) {
    // With a stream open nothing is torn down, but nested opens collapse to one: a count of 3
    // becomes 1, and the first Close after CloseStream then does the real work.
    d->openCount = 1;
    return S_OK;
  }
  if (--d->openCount != 0) return S_OK;
  ReleasePorts(d);
  ClearBits(&d->state, DEV_OPEN);
  // Link_Disconnect must not run on the transport thread, so the last Close must not either.
  Link_Disconnect(d);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Apply(IKxAudioDevice*, void*) { return S_OK; }

HRESULT STDMETHODCALLTYPE IsOpen(IKxAudioDevice* This) {
  return HasBits(&Self(This)->state, DEV_OPEN) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE SetHostData(IKxAudioDevice* This, uint32_t v) {
  Self(This)->hostData = v;
  return S_OK;
}

uint32_t STDMETHODCALLTYPE GetHostData(IKxAudioDevice* This) { return Self(This)->hostData; }

HRESULT STDMETHODCALLTYPE GetTypeCode(IKxAudioDevice*, uint32_t* out) {
  *out = 13;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetName(IKxAudioDevice* This, wchar_t* dst, int32_t capacity) {
  CopyName(Self(This)->name, dst, capacity);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetPortCounts(IKxAudioDevice* This, uint32_t* outputs, uint32_t* inputs) {
  if (outputs) *outputs = Self(This)->stereoPairs;
  if (inputs) *inputs = 0;
  return S_OK;
}

// Reports the time of two buffers. When the device is not open, *out is left at -1 along with the
// error.
HRESULT STDMETHODCALLTYPE GetLatency(IKxAudioDevice* This, int64_t* out, uint32_t* kind, uintptr_t) {
  ReWireOutputDevice* d = Self(This);
  *out = -1;
  if (!HasBits(&d->state, DEV_OPEN)) return E_UNEXPECTED;
  *out = 2 * FramesToTime(d->bufferFrames, d->sampleRate);
  if (kind) *kind = 2;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetBufferSizes(IKxAudioDevice* This, uint32_t* a, uint32_t* b, uint32_t* c,
                                         uint32_t* dd) {
  ReWireOutputDevice* d = Self(This);
  if (!HasBits(&d->state, DEV_OPEN)) return E_UNEXPECTED;
  // The three sizes are the same: two buffers, as in GetLatency, so 256 buffer frames are reported
  // as 512. Each pointer may be null.
  for (uint32_t* p : {a, b, c})
    if (p) *p = 2 * d->bufferFrames;
  if (dd) *dd = 2;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CloseStream(IKxAudioDevice* This);

// Stream notifications come in pairs: the first announces a step and a negative answer refuses it,
// the second reports it done. Start, Stop, Prepare, Run and Halt follow the same pattern.
HRESULT STDMETHODCALLTYPE OpenStream(IKxAudioDevice* This, void* formatOut, DeviceNotifyCallback callback,
                                     uint32_t cookie) {
  ReWireOutputDevice* d = Self(This);
  if (!HasBits(&d->state, DEV_OPEN)) return E_UNEXPECTED;
  // A repeated call succeeds without filling formatOut and keeps the first callback and cookie.
  if (HasBits(&d->state, DEV_STREAM_OPEN)) return S_OK;
  if (!formatOut) return E_POINTER;
  d->callback = callback;
  d->cookie = cookie;
  // One copy of the flags, so both tests below judge the same value. An unconnected link does not
  // fail the call; streaming is simply not started.
  const LONG link = d->linkFlags;
  if ((link & LINK_CONNECTED) && !(link & LINK_STREAMING)) Link_StartStreaming(d);
  *static_cast<WaveFormat*>(formatOut) = d->stereoFormat;
  const HRESULT st = OutputDevice_Notify(d, NOTIFY_STREAM_OPENING, 0, 0);
  if (st < 0) {
    // DEV_STREAM_OPEN is not set yet, but CloseStream does not depend on it: it sends the closing
    // notice, stops streaming if it was started and drops the callback.
    CloseStream(This);
    return st;
  }
  SetBits(&d->state, DEV_STREAM_OPEN);
  OutputDevice_Notify(d, NOTIFY_STREAM_OPENED, 0, 0);
  return st;
}

HRESULT STDMETHODCALLTYPE CloseStream(IKxAudioDevice* This) {
  ReWireOutputDevice* d = Self(This);
  // There may be no callback, since this function does not check that a stream is open.
  if (d->callback) OutputDevice_Notify(d, NOTIFY_STREAM_CLOSING, 0, 0);
  if (HasBits(&d->linkFlags, LINK_STREAMING)) Link_StopStreaming(d);
  // Stop has to be called before this: it answers E_UNEXPECTED once this bit is clear, and
  // DEV_STARTED would stay set.
  ClearBits(&d->state, DEV_STREAM_OPEN);
  // Dropped last, so the closing notice and the stop of streaming still find the callback in
  // place.
  d->callback = nullptr;
  d->cookie = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Stop(IKxAudioDevice* This);

HRESULT STDMETHODCALLTYPE Start(IKxAudioDevice* This) {
  ReWireOutputDevice* d = Self(This);
  if (!HasBits(&d->state, DEV_OPEN) || !HasBits(&d->state, DEV_STREAM_OPEN)) return E_UNEXPECTED;
  if (HasBits(&d->state, DEV_STARTED)) return S_OK;
  const HRESULT st = OutputDevice_Notify(d, NOTIFY_STARTING, 0, 0);
  // Set before the status is tested, because Stop returns early unless DEV_STARTED is set. That
  // way a refused start still sends the stopping notices and clears the bit.
  SetBits(&d->state, DEV_STARTED);
  if (st < 0) {
    Stop(This);
    return st;
  }
  OutputDevice_Notify(d, NOTIFY_STARTED, 0, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Stop(IKxAudioDevice* This) {
  ReWireOutputDevice* d = Self(This);
  if (!HasBits(&d->state, DEV_OPEN) || !HasBits(&d->state, DEV_STREAM_OPEN)) return E_UNEXPECTED;
  if (!HasBits(&d->state, DEV_STARTED)) return S_OK;
  const HRESULT st = OutputDevice_Notify(d, NOTIFY_STOPPING, 0, 0);
  // A refused stop leaves the device started.
  if (st < 0) return st;
  ClearBits(&d->state, DEV_STARTED);
  OutputDevice_Notify(d, NOTIFY_STOPPED, 0, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Prepare(IKxAudioDevice* This, uintptr_t, uintptr_t) {
  ReWireOutputDevice* d = Self(This);
  const HRESULT st = OutputDevice_Notify(d, NOTIFY_PREPARING, 0, 0);
  if (st < 0) return st;
  // Sample positions are computed from this count, so it restarts at 0 once the preparation is
  // accepted.
  d->framesPlayed = 0;
  OutputDevice_Notify(d, NOTIFY_PREPARED, 0, 0);
  SetBits(&d->state, DEV_PREPARED);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Run(IKxAudioDevice* This, uintptr_t, uintptr_t) {
  ReWireOutputDevice* d = Self(This);
  HRESULT st = OutputDevice_Notify(d, NOTIFY_RUN_STARTING, 0, 0);
  if (st < 0) return st;
  // -1 means not yet known. Both are reset before DEV_RUNNING is set, so
  // OutputDevice_GetSamplePosition cannot use the origin of an earlier run.
  d->lastSamplePosition = -1;
  d->sampleOrigin = -1;
  st = OutputDevice_Notify(d, NOTIFY_RUN_STARTED, 0, 0);
  ClearBits(&d->state, DEV_PREPARED);
  // Set even when the second notice returned a negative status; PrepareAndRun then calls Halt,
  // which clears it.
  SetBits(&d->state, DEV_RUNNING);
  return st;
}

HRESULT STDMETHODCALLTYPE Halt(IKxAudioDevice* This) {
  ReWireOutputDevice* d = Self(This);
  // The lock is held across both notices, so a callback must not wait here for another thread that
  // needs this lock.
  kx::CriticalSectionLock cycle(&d->lock);  // waits for a cycle in progress
  HRESULT st = OutputDevice_Notify(d, NOTIFY_HALTING, 0, 0);
  if (st >= 0) {
    st = OutputDevice_Notify(d, NOTIFY_HALTED, 0, 0);
    // Cleared whatever the second notice returns; a refusal of the first leaves both bits as they
    // were.
    ClearBits(&d->state, DEV_PREPARED | DEV_RUNNING);
  }
  return st;
}

HRESULT STDMETHODCALLTYPE PrepareAndRun(IKxAudioDevice* This) {
  HRESULT st = Prepare(This, 0, 0);
  if (st < 0) {
    // Halt's own status is dropped and the caller gets the one that caused the failure. The
    // halting notices go out even though the run never began.
    Halt(This);
    return st;
  }
  st = Run(This, 0, 0);
  if (st < 0) Halt(This);
  return st;
}

HRESULT STDMETHODCALLTYPE GetMusicalPosition(IKxAudioDevice* This, int64_t* out, uint32_t* kind) {
  ReWireOutputDevice* d = Self(This);
  const bool playing = HasBits(&d->linkFlags, LINK_PLAYING);
  // The 32-bit unsigned difference stays right when the millisecond counter wraps: a cycle time of
  // 0xFFFFFFFB and a current time of 5 give 10 ms.
  const int64_t elapsed = static_cast<int64_t>(static_cast<DWORD>(kx::MultimediaMilliseconds() - d->cycleTime));
  *out = ExtrapolateMusicalPosition(d->current, playing, elapsed);
  if (kind) *kind = 2;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetSamplePosition(IKxAudioDevice* This, int64_t* out) {
  return OutputDevice_GetSamplePosition(Self(This), out);
}

HRESULT STDMETHODCALLTYPE CreatePropertyPage(IKxAudioDevice*, REFIID iid, void** out) {
  return PropertyPage_Create(iid, out);
}

HRESULT STDMETHODCALLTYPE EnumInputPorts(IKxAudioDevice* This, IKxEnumAudioPorts** out) {
  // The null item id makes Next yield nothing, in line with the 0 inputs GetPortCounts reports.
  return CreateItemEnumerator(Self(This)->inputPorts, IID_IKxEnumAudioInputPorts, nullptr,
                              reinterpret_cast<void**>(out));
}

HRESULT STDMETHODCALLTYPE EnumOutputPorts(IKxAudioDevice* This, IKxEnumAudioPorts** out) {
  // The list exists from Open to the last Close; before that the enumeration is empty. Enumerators
  // borrow it, so they must not be used after Close has destroyed it.
  return CreateItemEnumerator(Self(This)->outputPorts, IID_IKxEnumAudioOutputPorts, &IID_IKxAudioPort,
                              reinterpret_cast<void**>(out));
}

HRESULT STDMETHODCALLTYPE GetFormat(IKxAudioDevice* This, void* formatOut) {
  *static_cast<WaveFormat*>(formatOut) = FloatFormat(Self(This)->sampleRate, 2);
  return S_OK;
}

// Returns the setting in force after the call, -1 for on and 0 for off, not a status.
int32_t STDMETHODCALLTYPE EnableTransportControl(IKxAudioDevice* This, int32_t on) {
  ReWireOutputDevice* d = Self(This);
  const bool enabled = HasBits(&d->state, DEV_TRANSPORT_ENABLED);
  if ((on != 0 && !enabled) || (on == 0 && enabled)) {
    // The lowest bit decides, so 1 and -1 both enable. An even value such as 2 gets past the test
    // above but leaves control off.
    if (on & 1) {
      SetBits(&d->state, DEV_TRANSPORT_ENABLED);
      // Requested on the change from off to on; enabling again while already on does not repeat
      // it.
      if (!enabled) SetBits(&d->linkFlags, LINK_RESYNC);
    } else {
      ClearBits(&d->state, DEV_TRANSPORT_ENABLED);
    }
  }
  return HasBits(&d->state, DEV_TRANSPORT_ENABLED) ? -1 : 0;
}

HRESULT STDMETHODCALLTYPE RequestPlay(IKxAudioDevice* This, uintptr_t, uintptr_t, uint32_t timeFormat,
                                      uint32_t flags) {
  return Link_RequestPlay(Self(This), timeFormat, flags);
}

HRESULT STDMETHODCALLTYPE RequestStop(IKxAudioDevice* This, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return Link_RequestStop(Self(This));
}

HRESULT STDMETHODCALLTYPE RequestLocate(IKxAudioDevice* This, int64_t position, int64_t loopStart,
                                        int64_t loopLength, uint32_t timeFormat, int32_t loopOn,
                                        uint32_t flags) {
  return Link_RequestLocate(Self(This), position, loopStart, loopLength, timeFormat, loopOn, flags);
}

// Filled by position, so the order must match the interface's slots. Halt serves two of them.
constexpr IKxAudioDeviceVtbl kDeviceTable = {
    DeviceRefs::QueryInterface, DeviceRefs::AddRef, DeviceRefs::Release, GetDriverClass, CheckFormat, Unexpected0, Open, Close, Apply, IsOpen,
    Ok0, SetHostData, GetHostData, NotImpl1, Ok0, GetTypeCode, GetName, GetPortCounts, GetLatency, False3,
    GetBufferSizes, False1, Ok0, OpenStream, CloseStream, Start, Stop, PrepareAndRun, Halt, Run, Halt,
    Prepare, GetMusicalPosition, GetSamplePosition, CreatePropertyPage, EnumInputPorts, EnumOutputPorts,
    GetFormat, NotImpl0, NotImpl2, NotImpl0, Ok0, NotImpl1, NotImpl2, NotImpl1, EnableTransportControl,
    Ok4, RequestPlay, RequestStop, RequestLocate,
};
// Open, Close, IsOpen, Start, Stop and Halt share one signature, so entries swapped among them
// would still compile. These checks pin the named slots.
static_assert(kDeviceTable.Open == Open && kDeviceTable.IsOpen == IsOpen && kDeviceTable.GetLatency == GetLatency &&
                  kDeviceTable.OpenStream == OpenStream && kDeviceTable.Halt2 == Halt && kDeviceTable.Run == Run &&
                  kDeviceTable.Halt == Halt && kDeviceTable.Prepare == Prepare &&
                  kDeviceTable.CreatePropertyPage == CreatePropertyPage && kDeviceTable.GetFormat == GetFormat &&
                  kDeviceTable.EnableTransportControl == EnableTransportControl &&
                  kDeviceTable.RequestLocate == RequestLocate,
              "the device's operations stand in their slots");

}  // namespace

// Compares the sample rate and nothing else; channel count and sample type are not looked at.
HRESULT OutputDevice_CheckFormat(ReWireOutputDevice* d, const void* format) {
  if (!format) return E_POINTER;
  return static_cast<const WaveFormat*>(format)->samplesPerSec == d->sampleRate ? S_OK
                                                                                : KX_E_UNSUPPORTED_MEDIA;
}

HRESULT OutputDevice_GetSamplePosition(ReWireOutputDevice* d, int64_t* out) {
  *out = 0;
  // A device that is not running, or whose origin is still unknown, reports position 0 with S_OK.
  if (!HasBits(&d->state, DEV_RUNNING) || d->sampleOrigin == -1) return S_OK;
  const int64_t elapsed = static_cast<int64_t>(static_cast<DWORD>(kx::MultimediaMilliseconds() - d->cycleTime));
  *out = ExtrapolateSamplePosition(d->framesPlayed, d->sampleOrigin, elapsed, d->sampleRate, d->current.frames,
                                   &d->lastSamplePosition);
  return S_OK;
}

// Sets up the table, owner and lock; the rest is left to OutputDevice_Initialize. The lock must
// exist before OutputDevice_Destroy, which deletes it.
ReWireOutputDevice* OutputDevice_Allocate(ReWireDriverClass* owner) {
  auto* d = GlobalNew<ReWireOutputDevice>();
  if (!d) return nullptr;
  d->iface.vtbl = &kDeviceTable;
  d->owner = owner;
  InitializeCriticalSection(&d->lock);
  return d;
}

ReWireOutputDevice* OutputDevice_FromInterface(IKxAudioDevice* device) {
  // The table's address identifies this driver's devices, so a null or foreign interface gives
  // null instead of a wrong cast.
  return device && device->vtbl == &kDeviceTable ? Self(device) : nullptr;
}

// On failure, what was already created stays on the device for OutputDevice_Destroy to free.
HRESULT OutputDevice_Initialize(ReWireOutputDevice* d) {
  d->pageProvider = PageProvider_Create(d);
  if (!d->pageProvider) return E_OUTOFMEMORY;
  CopyName(DriverText(IDS_DEVICE_DRIVER_NAME), d->name, kNameChars);
  // Each capacity unit takes 4 bytes, so a capacity of 1000 allocates 4000. Both capacities must
  // be set before this point.
  d->pipe0Buffer = static_cast<uint8_t*>(GlobalAlloc(GPTR, 4 * d->pipe0Capacity));
  d->pipe1Buffer = static_cast<uint8_t*>(GlobalAlloc(GPTR, 4 * d->pipe1Capacity));
  if (!d->pipe0Buffer || !d->pipe1Buffer) return E_OUTOFMEMORY;
  // Until the settings are loaded, the device has the default layout.
  const ChannelLayout layout = ReadChannelLayout();
  d->extraChannels = layout.extraChannels;
  d->extraMonoChannels = layout.extraMonoChannels;
  d->stereoPairs = 3;  // enough to prove the link; the settings give the real count
  // A trial connection: a device that cannot reach the link fails here, not at its first Open. It
  // is disconnected again below.
  const HRESULT st = Link_Connect(d);
  if (st != 0) return st;
  // The default layout of 2 extra and 2 extra mono channels gives (2 + 2 + 6) / 2 = 5 pairs.
  d->stereoPairs = StereoPairsOf(d->extraChannels, d->extraMonoChannels);
  Link_Disconnect(d);
  return S_OK;
}

// Does not disconnect the link, so the last Close has to come first. The page provider was created
// with a pointer to the device and is released before the device's parts go.
void OutputDevice_Destroy(ReWireOutputDevice* d) {
  PageProvider_Release(d->pageProvider);
  d->pageProvider = nullptr;
  ReleasePorts(d);
  if (d->pipe0Buffer) GlobalFree(d->pipe0Buffer);
  if (d->pipe1Buffer) GlobalFree(d->pipe1Buffer);
  DeleteCriticalSection(&d->lock);
  GlobalDelete(d);
}

}  // namespace rwdrv
