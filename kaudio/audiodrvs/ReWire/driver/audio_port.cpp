// Output ports of the driver's device: one per stereo pair of the block's
// channels, each with the workstation's render callback.
#include <cwchar>

#include "driver/cycle/driver_objects.h"
#include "driver/ref_counted.h"
#include "support/win32_handles.h"
#include "interface/link_constants.h"

namespace rwdrv {

namespace {

// Implements the audio port object that the workstation drives through a table of functions.
// Port_Allocate ties a port to its number and device, and Initialize derives the name and channel
// mask from them. Open then takes over the device's stereo format, allocates the render buffer and
// registers the callback, which later hears of stop and close. The bits in `state` enforce the
// order: Start, Stop and Pause refuse a port that is not open. Close undoes Open and also serves
// as the clean-up for each of Open's failures.
const uint32_t kFixedChannelMasks[3] = {0x3, 0x30, 0xC};
constexpr int kChannelNameChars = 15;

ReWirePort* Self(IKxAudioPort* p) { return reinterpret_cast<ReWirePort*>(p); }

struct PortPolicy : InterfaceTable<PortPolicy> {
  static constexpr const GUID* kIids[] = {&IID_Unknown, &IID_IKxAudioPort};
  static void Destroy(ReWirePort* p) { Port_Destroy(p); }
};
using PortRefs = RefCounted<ReWirePort, IKxAudioPort, PortPolicy>;

// Under __stdcall on 32-bit Windows the called function removes its own arguments from the stack,
// so a stub must take as many arguments as the slot it fills; a wrong count would corrupt the
// caller's stack.
HRESULT STDMETHODCALLTYPE NotImpl1(IKxAudioPort*, uintptr_t) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NotImpl2(IKxAudioPort*, uintptr_t, uintptr_t) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NotImpl3(IKxAudioPort*, uintptr_t, uintptr_t, uintptr_t) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE Ok1(IKxAudioPort*, uintptr_t) { return S_OK; }

HRESULT STDMETHODCALLTYPE GetName(IKxAudioPort* This, wchar_t* dst, int32_t capacity) {
  CopyName(Self(This)->name, dst, capacity);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CheckFormat(IKxAudioPort* This, const void* format) {
  return OutputDevice_CheckFormat(Self(This)->device, format);
}

// Clearing both pointers makes a second call harmless, which matters because Close and
// Port_Destroy may both run on the same port.
void ReleaseRenderBuffer(ReWirePort* p) {
  if (p->renderMemory) {
    GlobalUnlock(p->renderMemory);
    GlobalFree(p->renderMemory);
  }
  p->renderMemory = nullptr;
  p->renderBuffer = nullptr;
}

// Cycles keep calling an open, started port even while the device is
// halted, so closing (which frees the render buffer) and stopping take the
// device's lock: they wait for a cycle in progress.
CRITICAL_SECTION* CycleLock(ReWirePort* p) { return p->device ? &p->device->lock : nullptr; }

HRESULT STDMETHODCALLTYPE Close(IKxAudioPort* This) {
  ReWirePort* p = Self(This);
  kx::CriticalSectionLock guard(CycleLock(p));
  // The callback hears PORT_CLOSE only if Open had completed; when Close cleans up after a failed
  // Open, PORT_OPENED is not set yet and just the buffer is freed.
  if (p->callback && (p->state & PORT_OPENED)) p->callback(p, PORT_CLOSE, p->cookie, 0, 0, 0, 0, 0);
  ReleaseRenderBuffer(p);
  ClearBits(&p->state, PORT_OPENED);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Open(IKxAudioPort* This, void* format, uintptr_t, uintptr_t, uintptr_t,
                               const int64_t* bufferTime, PortRenderCallback callback, uint32_t cookie) {
  ReWirePort* p = Self(This);
  ReWireOutputDevice* d = p->device;
  if (!d) {
    Close(This);
    return E_UNEXPECTED;
  }
  if (!format || !callback) {
    Close(This);
    return E_POINTER;
  }
  // Opening an open port does not leave it as it was: the first opening is closed, its callback is
  // told so, and the second caller still gets an error.
  if (p->state & PORT_OPENED) {
    Close(This);
    return KX_E_RESOURCE_ALLOCATED;
  }
  p->format = d->stereoFormat;
  *static_cast<WaveFormat*>(format) = p->format;
  // The render buffer holds a whole number of device buffers, at least one. With n = 256, a
  // request of 1000 frames becomes 1000 - 232 = 768, and a request of 100 becomes 256. The minimum
  // of 1 for n keeps the remainder below from dividing by zero.
  const int64_t n = d->bufferFrames > 0 ? d->bufferFrames : 1;
  int64_t frames = bufferTime ? TimeToFrames(*bufferTime, p->format.samplesPerSec) : 0;
  if (frames < n) frames = n;
  frames -= frames % n;
  p->bufferFrames = frames;
  // The allocation is twice the size of `frames`: 768 frames at a blockAlign of 8 take 12288
  // bytes. GetLatency counts the single length.
  const SIZE_T bytes = static_cast<SIZE_T>(p->format.blockAlign) * static_cast<SIZE_T>(frames) * 2;
  p->renderMemory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  p->renderBuffer = p->renderMemory ? static_cast<float*>(GlobalLock(p->renderMemory)) : nullptr;
  if (!p->renderBuffer) {
    Close(This);
    return E_OUTOFMEMORY;
  }
  if (!HasBits(&d->state, DEV_STREAM_OPEN)) {
    Close(This);
    return E_UNEXPECTED;
  }
  p->callback = callback;
  p->cookie = cookie;
  p->leftFormat = p->rightFormat = FloatFormat(p->format.samplesPerSec, 1);
  // Callback, cookie and formats are stored before this call, so they are in place if the callback
  // looks at the port. A result of 0 refuses the opening, and PORT_OPENED is set only after a
  // nonzero one.
  if (callback(p, PORT_OPEN, cookie, 0, 0, 0, 0, 0) == 0) {
    Close(This);
    return E_UNEXPECTED;
  }
  SetBits(&p->state, PORT_OPENED);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Start(IKxAudioPort* This, uintptr_t) {
  ReWirePort* p = Self(This);
  if (!(p->state & PORT_OPENED)) return KX_E_NOT_ENABLED;
  // Start is also how a paused port resumes, as Pause leaves PORT_STARTED set.
  ClearBits(&p->state, PORT_PAUSED);
  SetBits(&p->state, PORT_STARTED);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Stop(IKxAudioPort* This) {
  ReWirePort* p = Self(This);
  kx::CriticalSectionLock guard(CycleLock(p));
  if (!(p->state & PORT_OPENED)) return KX_E_NOT_ENABLED;
  p->callback(p, PORT_STOP, p->cookie, 0, 0, 0, 0, 0);
  ClearBits(&p->state, PORT_STARTED);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Pause(IKxAudioPort* This) {
  ReWirePort* p = Self(This);
  if (!(p->state & PORT_OPENED)) return KX_E_NOT_ENABLED;
  SetBits(&p->state, PORT_PAUSED);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetSamplePosition(IKxAudioPort* This, int64_t* out) {
  return OutputDevice_GetSamplePosition(Self(This)->device, out);
}

HRESULT STDMETHODCALLTYPE GetLatency(IKxAudioPort* This, int64_t* out) {
  ReWirePort* p = Self(This);
  *out = FramesToTime(p->bufferFrames, p->format.samplesPerSec);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetProperty(IKxAudioPort* This, uint32_t id, int32_t* out) {
  if (!out) return E_POINTER;
  ReWirePort* p = Self(This);
  switch (id) {
    case 0: *out = static_cast<int32_t>(p->number); return S_OK;
    case 22: *out = 1; return S_OK;
    case 23: *out = 0; return S_OK;
    case 26: *out = 2; return S_OK;
    // Half the device's buffer in whole frames, for example 128 for 256.
    case 27: *out = static_cast<int32_t>(p->device->bufferFrames / 2); return S_OK;
    case 28: *out = 2; return S_OK;
    case 48: *out = p->state; return S_OK;
    case 65: *out = p->property65; return S_OK;
    case 69: *out = 0; return S_OK;
    default: return S_FALSE;
  }
}

HRESULT STDMETHODCALLTYPE SetProperty(IKxAudioPort* This, uint32_t id, const int32_t* in) {
  if (!in) return E_POINTER;
  switch (id) {
    case 65: Self(This)->property65 = *in; return S_OK;
    // Accepted without being stored: property 28 still reads as 2 afterwards.
    case 28: case 67: case 68: return S_OK;
    default: return S_FALSE;
  }
}

uint32_t STDMETHODCALLTYPE GetChannelMask(IKxAudioPort* This) { return Self(This)->channelMask; }

void STDMETHODCALLTYPE Destroy(IKxAudioPort* This) { Port_Destroy(Self(This)); }

void FixedChannelName(int channel, wchar_t* out) {
  int i = 0;
  for (; i < kChannelNameChars && kFixedChannelNames[channel][i]; ++i)
    out[i] = static_cast<wchar_t>(kFixedChannelNames[channel][i]);
  out[i] = 0;
}

// Needs the number and device from Port_Allocate. Ports 0 to 2 have fixed names and masks; later
// ones are placed by their first channel, stereo extras before mono ones. With e = 4 and m = 2,
// port 3 (channel 6) is "Stereo Port A", port 4 is "Stereo Port B", port 5 (channel 10) is "Mono
// Port 1/Mono Port 2", and port 6 is "Unknown Port 6".
HRESULT STDMETHODCALLTYPE Initialize(IKxAudioPort* This) {
  ReWirePort* p = Self(This);
  const uint32_t e = p->device->extraChannels, m = p->device->extraMonoChannels;
  const uint32_t first = 2 * p->number;
  p->channelMask = p->number < 3 ? kFixedChannelMasks[p->number] : 0;
  if (p->number < 3) {
    wchar_t left[kChannelNameChars + 1], right[kChannelNameChars + 1];
    FixedChannelName(first, left);
    FixedChannelName(first + 1, right);
    _snwprintf(p->name, kNameChars - 1, L"%s/%s", left, right);
  } else if (e > 0 && first < e + 6) {
    _snwprintf(p->name, kNameChars - 1, L"Stereo Port %c", L'A' + (first - 6) / 2);
  } else if (m > 0 && first < e + m + 6) {
    _snwprintf(p->name, kNameChars - 1, L"Mono Port %d/Mono Port %d", first - 6 - e + 1, first - 6 - e + 2);
  } else {
    _snwprintf(p->name, kNameChars - 1, L"Unknown Port %d", p->number);
  }
  // _snwprintf writes no terminator when the text fills the space it was given.
  p->name[kNameChars - 1] = 0;
  return S_OK;
}

constexpr IKxAudioPortVtbl kPortTable = {
    PortRefs::QueryInterface, PortRefs::AddRef, PortRefs::Release, NotImpl3, NotImpl1, Ok1, NotImpl1, GetName, CheckFormat, Open, Close,
    Start, Stop, Pause, NotImpl2, NotImpl1, NotImpl1, NotImpl1, GetSamplePosition, NotImpl2, NotImpl2,
    NotImpl2, GetLatency, GetProperty, SetProperty, NotImpl1, NotImpl1, GetChannelMask, Destroy, Initialize,
};
static_assert(kPortTable.GetName == GetName && kPortTable.Open == Open && kPortTable.Pause == Pause &&
                  kPortTable.GetSamplePosition == GetSamplePosition && kPortTable.GetLatency == GetLatency &&
                  kPortTable.GetChannelMask == GetChannelMask && kPortTable.Initialize == Initialize,
              "the port's operations stand in their slots");

}  // namespace

// The device is kept as a plain pointer without a reference, so it has to outlive the port. Name
// and mask are not set until Initialize runs.
ReWirePort* Port_Allocate(uint32_t number, ReWireOutputDevice* device) {
  auto* p = GlobalNew<ReWirePort>();
  if (!p) return nullptr;
  p->iface.vtbl = &kPortTable;
  p->number = number;
  p->device = device;
  return p;
}

void Port_Destroy(ReWirePort* port) {
  // A port released while still open gives its render buffer back as well.
  ReleaseRenderBuffer(port);
  GlobalDelete(port);
}

}  // namespace rwdrv
