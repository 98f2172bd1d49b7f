// The device role's one device object: open and close, the shared block and
// its events, the per-cycle hand-off, idle polling and the panel's control.
//
// Lock: `lock` covers the hand-off (header write, message 11, the wait, the
// copy back), the format-change exchange with the release and re-creation of
// the block, and the retries of a block still wanted. Nothing else takes it. `state` is changed from the
// audio thread (cycle drain) and the mixer's idle thread, with interlocked
// operations.
#include "device/device_role.h"

#include <string.h>

#include "device_string_ids.h"
#include "device/channel_serve.h"
#include "device/cycle_bounds.h"
#include "device/device_settings.h"
#include "lang/lang_record.h"
#include "interface/link_messages.h"
#include "device/panel_command_line.h"
#include "library/rewire_library.h"
#include "interface/block_owner.h"
#include "interface/link_names.h"
#include "support/ansi_text.h"
#include "support/win32_handles.h"

#include <new>

namespace kx {
namespace {

// Transport requests that found no room in one cycle's event list wait here
// for the next cycle, in order. When this is full too, the cycle pipe is not
// read further: the rest stays in the pipe. Nothing is lost.
constexpr int kEventBacklog = 256;

// How long a format change waits for a driver that answered its message 14
// to unmap the old block.
constexpr DWORD kLetGoWaitMs = 200;

struct ReWireDevice {
  CRITICAL_SECTION lock;
  uint32_t port;
  int32_t pipeCount;
  volatile LONG panelLaunched;
  uint32_t handoffTimeoutMs;
  int32_t pipe0Capacity;
  int32_t pipe1Capacity;
  uint8_t* pipe1Buffer;
  uint8_t* pipe0Buffer;
  SharedBlock block;  // the mapping, its views, the channel table and both events
  AnswerSpin spin;    // how the hand-off waits for answers (set at open)
  volatile LONG state;
  wchar_t commandLine[kCommandLineChars];

  // Beyond the object's documented fields:
  bool lockReady;
  const ReWireDeviceSide* library;  // null once the device side is closed
  DeviceSettings settings;
  LinkNames names;
  AudioFormatRecord format;  // the mixer's current format, kept without a block too
  uint32_t requestNumber;    // of the last message 11 or 14
  bool blockWanted;          // an accepted format whose block could not be made yet
  MixerEvent backlog[kEventBacklog];
  int backlogHead;
  int backlogCount;
};

ReWireDevice* g_device = nullptr;

bool Streaming(const ReWireDevice* d) { return (d->state & DEVICE_STREAMING) != 0; }

// ---- the shared block ----

// Creates the block for the current format and writes its words 0-2; on
// failure nothing stays mapped or open.
bool CreateBlock(ReWireDevice* d) {
  if (!d->block.Create(d->names.block, uint32_t(d->settings.ChannelCount()), d->format.maxFrames)) return false;
  memcpy(d->block.header(), &d->format, sizeof(AudioFormatRecord));
  // Requests continue above any answer an older block of the name still holds.
  const uint32_t answered = d->block.AnswerNumber();
  if (answered > d->requestNumber) d->requestNumber = answered;
  return true;
}

// ---- the exchange with the driver ----

uint32_t NextRequestNumber(ReWireDevice* d) {
  if (++d->requestNumber == 0) d->requestNumber = 1;
  return d->requestNumber;
}

// Sends one request (11 or 14) on the cycle pipe after a fit test and waits
// for its answer; on a time-out wakes the driver once more. Lock held.
// *sent receives the send's result. False when the message did not fit.
bool Request(ReWireDevice* d, uint8_t code, int32_t* sent, AnswerWait* answer) {
  if (d->library->comDoesMessageFit(d->port, kCyclePipe, 1) != RW_OK) return false;
  d->block.PublishRequest(NextRequestNumber(d), &d->spin);
  *sent = d->library->comSend(d->port, kCyclePipe, 1, &code);
  d->block.WakeDriver();
  *answer = d->block.WaitForAnswer(d->requestNumber, d->handoffTimeoutMs, &d->spin);
  if (*answer == AnswerWait::TimedOut) d->block.WakeDriver();
  return true;
}

// The format change, under the lock. The driver lets go of the old block
// first: while it streams, message 14 goes out as a request on the old
// block, and the driver answers it and then unmaps. Only then does the
// device release the old block and make the new one, so that a block that
// grows never meets an old one still open under the name. The driver maps
// the new block at the next message 11. A format the link's rule refuses
// gets no block: cycles are silent, at once and without a request, until an
// accepted format comes. An accepted format whose block cannot be made yet
// (a driver that did not answer still holds the old one) is tried again at
// every cycle and idle poll.
void ChangeFormat(ReWireDevice* d) {
  bool driverLetGo = false;
  if (d->block.mapped() && d->port && Streaming(d)) {
    int32_t sent = 0;
    AnswerWait answer = AnswerWait::TimedOut;
    driverLetGo = Request(d, MSG_FORMAT_CHANGED, &sent, &answer) && answer != AnswerWait::TimedOut;
  }
  d->block.Release();
  d->blockWanted = false;
  if (!FormatAccepted(d->format.sampleRate, d->format.maxFrames)) return;
  // The driver unmaps right after its answer: a block that grows may meet
  // its old views for a moment.
  const DWORD start = GetTickCount();
  while (!CreateBlock(d)) {
    if (!driverLetGo || GetTickCount() - start >= kLetGoWaitMs) {
      d->blockWanted = true;
      return;
    }
    Sleep(1);
  }
}

// A block still wanted: tried again, under the lock.
void RetryBlock(ReWireDevice* d) {
  if (!d->blockWanted) return;
  CriticalSectionLock hold(&d->lock);
  if (d->blockWanted) d->blockWanted = !CreateBlock(d);
}

// ---- events to the mixer ----

void MoveBacklog(ReWireDevice* d, CycleOutputRecord* out) {
  while (d->backlogCount > 0 && HasRoom(out)) {
    AppendToList(out, d->backlog[d->backlogHead]);
    d->backlogHead = (d->backlogHead + 1) % kEventBacklog;
    d->backlogCount--;
  }
}

void AppendEvent(ReWireDevice* d, CycleOutputRecord* out, const MixerEvent& e) {
  if (d->backlogCount == 0 && HasRoom(out)) {
    AppendToList(out, e);
    return;
  }
  d->backlog[(d->backlogHead + d->backlogCount) % kEventBacklog] = e;
  d->backlogCount++;
}

// Reads the cycle pipe: stream start and stop, and transport requests that
// become events of this cycle.
void DrainCyclePipe(ReWireDevice* d, CycleOutputRecord* out) {
  MoveBacklog(d, out);
  while (d->backlogCount < kEventBacklog) {
    uint16_t length = 0;
    if (d->library->comRead(d->port, kCyclePipe, &length, d->pipe1Buffer) != RW_OK || length == 0) break;
    const uint8_t code = d->pipe1Buffer[0];
    MixerEvent e;
    if (code == MSG_STREAM_START) {
      InterlockedOr(&d->state, DEVICE_STREAMING);
      InterlockedExchange(&d->panelLaunched, 0);
    } else if (code == MSG_STREAM_STOP) {
      InterlockedAnd(&d->state, ~LONG(DEVICE_STREAMING));
    } else if (TransportRequestToEvent(d->pipe1Buffer, length, &e)) {
      AppendEvent(d, out, e);
    }
  }
}

void DrainControlPipe(ReWireDevice* d) {
  for (;;) {
    uint16_t length = 0;
    if (d->library->comRead(d->port, kControlPipe, &length, d->pipe0Buffer) != RW_OK || length == 0) break;
    switch (d->pipe0Buffer[0]) {
      case MSG_PANEL_ACTIVE:
      case MSG_STREAM_START:
        InterlockedOr(&d->state, DEVICE_STREAMING);
        break;
      case MSG_PANEL_INACTIVE:
      case MSG_STREAM_STOP:
        InterlockedAnd(&d->state, ~LONG(DEVICE_STREAMING));
        break;
      default:
        break;
    }
  }
}

void Silence(ReWireDevice* d, const CycleInputRecord* in) {
  const uint32_t frames = FramesToServe(in->framesToRender, d->format.maxFrames);
  const int count = d->settings.ChannelCount();
  for (int k = 0; k < count; ++k)
    if (TestBit(in->requestedBits, k) && in->buffers[k]) memset(in->buffers[k], 0, frames * sizeof(float));
}

// The hand-off of one cycle. False when there is no block (then the caller
// serves silence).
bool HandOff(ReWireDevice* d, const CycleInputRecord* in, CycleOutputRecord* out) {
  CriticalSectionLock hold(&d->lock);
  if (!d->block.mapped()) return false;
  memcpy(d->block.cycleArea(), in, CycleRecordBytes(in->size));
  // The driver renders what the header says: never more than a channel buffer holds.
  const uint32_t frames = FramesToServe(in->framesToRender, int32_t(d->block.frames()));
  d->block.header()->cycle.framesToRender = frames;
  int32_t sent = 0;
  AnswerWait answer = AnswerWait::TimedOut;
  if (!Request(d, MSG_RENDER_CYCLE, &sent, &answer)) return true;
  if (sent != RW_OK || answer != AnswerWait::Audio) return true;
  ServeChannels(d->block.channels(), int(d->block.channelCount()), in, frames, out);
  return true;
}

// Releases everything the object holds, in the order closing prescribes:
// both events (each set first), the block, the port, the library side,
// the receive buffers, the lock, the object.
void ReleaseDevice(ReWireDevice* d) {
  d->block.CloseEvents(true);
  d->block.Release();
  if (d->port) d->library->comDestroy(d->port);
  d->port = 0;
  if (d->library) CloseReWireDeviceSide();
  HANDLE heap = GetProcessHeap();
  if (d->pipe1Buffer) HeapFree(heap, 0, d->pipe1Buffer);
  if (d->pipe0Buffer) HeapFree(heap, 0, d->pipe0Buffer);
  if (d->lockReady) DeleteCriticalSection(&d->lock);
  d->~ReWireDevice();
  HeapFree(heap, 0, d);
}

int32_t OpenDevice(const DeviceOpenRecord* record) {
  if (g_device) return RW_ERR_ALREADY_OPEN;
  HANDLE heap = GetProcessHeap();
  void* memory = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(ReWireDevice));
  if (!memory) return RW_ERR_NO_MEMORY;
  auto* d = new (memory) ReWireDevice();
  d->pipeCount = kPipeCount;
  d->handoffTimeoutMs = kHandoffTimeoutMs;
  d->pipe0Capacity = kPipeCapacity;
  d->pipe1Capacity = kPipeCapacity;

  d->settings = ProcessDeviceSettings();
  d->names = ModuleLinkNames();
  d->spin.Configure();
  InitializeCriticalSection(&d->lock);
  d->lockReady = true;
  d->pipe1Buffer = static_cast<uint8_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, d->pipe1Capacity));
  d->pipe0Buffer = static_cast<uint8_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, d->pipe0Capacity));
  if (!d->pipe1Buffer || !d->pipe0Buffer) {
    ReleaseDevice(d);
    return RW_ERR_NO_MEMORY;
  }
  BuildModulePanelCommandLine(d->commandLine);

  const ReWireDeviceSide* library = nullptr;
  int32_t result = OpenReWireDeviceSide(&library);
  if (result != RW_OK) {
    ReleaseDevice(d);
    return result;
  }
  d->library = library;

  // A format the link refuses has no block: the open fails as for a block
  // that cannot be made.
  d->format = record->format;
  if (!FormatAccepted(d->format.sampleRate, d->format.maxFrames) || !CreateBlock(d)) {
    ReleaseDevice(d);
    return RW_ERR_NO_MEMORY;
  }
  memset(d->block.header(), 0, kHeaderBytes);  // the cycle-number words beyond it keep their values
  memcpy(d->block.header(), &record->format, sizeof(AudioFormatRecord));
  d->block.CreateEvents(d->names);  // their failures are not reported

  const PipeRecord pipes[kPipeCount] = {{int32_t(sizeof(PipeRecord)), d->pipe0Capacity, d->pipe0Capacity},
                                        {int32_t(sizeof(PipeRecord)), d->pipe1Capacity, d->pipe1Capacity}};
  result = library->comCreate(kPortSignature, d->pipeCount, pipes, &d->port);
  if (result != RW_OK) {
    d->port = 0;
    ReleaseDevice(d);
    return result;
  }
  if (!d->port) {
    // Open without a port: as if no panel ever connected.
    CloseReWireDeviceSide();
    d->library = nullptr;
  }
  g_device = d;
  return RW_OK;
}

void SetAudioInfo(ReWireDevice* d, const AudioFormatRecord* format) {
  CriticalSectionLock hold(&d->lock);
  if (format->sampleRate == d->format.sampleRate && format->maxFrames == d->format.maxFrames) return;
  d->format = *format;
  ChangeFormat(d);
}

int32_t CheckConnection(const ReWireDevice* d) { return d->library->comCheckConnection(d->port); }

}  // namespace
}  // namespace kx

using kx::g_device;

extern "C" int32_t WINAPI RWDEFOpenDevice(const DeviceOpenRecord* record) {
  if (!record) return RW_ERR_BAD_PARAMETER;
  return kx::OpenDevice(record);
}

extern "C" void WINAPI RWDEFCloseDevice(void) {
  kx::ReWireDevice* d = g_device;
  if (!d) return;
  g_device = nullptr;
  kx::ReleaseDevice(d);
}

extern "C" uint8_t WINAPI RWDEFIsCloseOK(void) {
  kx::ReWireDevice* d = g_device;
  if (!d || !d->port) return 1;
  return kx::CheckConnection(d) == RW_PANEL_CONNECTED ? 0 : 1;
}

extern "C" void WINAPI RWDEFGetDeviceNameAndVersion(int32_t* version, char* name) {
  kx::ProcessDeviceSettings();
  if (version) *version = kDeviceVersion;
  if (!name) return;
  char ansi[64];
  kx::ToAnsi(kx::KernelString(IDS_DEVICE_NAME), ansi, sizeof(ansi), 63);
  memcpy(name, ansi, sizeof(ansi));
}

extern "C" void WINAPI RWDEFGetDeviceInfo(DeviceInfoRecord* info) {
  if (!info) return;
  const kx::DeviceSettings& settings = kx::ProcessDeviceSettings();
  kx::ToAnsi(kx::KernelString(IDS_DEVICE_NAME), info->name, sizeof(info->name), 31);
  info->version = kDeviceVersion;
  kx::FillChannelLayout(settings, info);
}

extern "C" void WINAPI RWDEFSetAudioInfo(const AudioFormatRecord* format) {
  kx::ReWireDevice* d = g_device;
  if (!d || !format) return;
  kx::SetAudioInfo(d, format);
}

extern "C" void WINAPI RWDEFDriveAudio(const CycleInputRecord* in, CycleOutputRecord* out) {
  kx::ReWireDevice* d = g_device;
  if (!d || !in || !out) return;
  kx::RetryBlock(d);
  if (d->port) kx::DrainCyclePipe(d, out);
  if (d->port && kx::Streaming(d) && kx::HandOff(d, in, out)) return;
  kx::Silence(d, in);
}

extern "C" void WINAPI RWDEFIdle(void) {
  kx::ReWireDevice* d = g_device;
  if (!d || !d->port) return;
  kx::RetryBlock(d);
  switch (kx::CheckConnection(d)) {
    case RW_PANEL_GONE:
      InterlockedAnd(&d->state, ~LONG(DEVICE_STREAMING));
      break;
    case RW_PANEL_CONNECTED:
      kx::DrainControlPipe(d);
      break;
    default:
      break;
  }
}

extern "C" int32_t WINAPI RWDEFLaunchPanelApp(void) {
  kx::ReWireDevice* d = g_device;
  if (!d || !d->settings.allowStartUp || d->panelLaunched || kx::Streaming(d) || !d->commandLine[0]) return 1;
  wchar_t command[kx::kCommandLineChars];
  memcpy(command, d->commandLine, sizeof(command));  // CreateProcessW may write into it
  STARTUPINFOW startup;
  memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  kx::UniqueProcessInformation process;
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                      process.put()))
    return 1;
  InterlockedExchange(&d->panelLaunched, 1);
  WaitForInputIdle(process.get().hProcess, 1000);
  return 1;
}

extern "C" uint8_t WINAPI RWDEFIsPanelAppLaunched(void) {
  kx::ReWireDevice* d = g_device;
  if (!d || !d->port) return 0;
  return kx::CheckConnection(d) == RW_PANEL_CONNECTED ? 1 : 0;
}

extern "C" int32_t WINAPI RWDEFQuitPanelApp(void) {
  kx::ReWireDevice* d = g_device;
  if (!d || !d->port || kx::CheckConnection(d) != RW_PANEL_CONNECTED) return RW_OK;
  const uint8_t quit = MSG_QUIT_PANEL;
  return d->library->comSend(d->port, kx::kControlPipe, 1, &quit);
}

extern "C" void WINAPI RWDEFGetEventInfo(void*) {}
extern "C" void WINAPI RWDEFGetEventBusInfo(void*) {}
extern "C" void WINAPI RWDEFGetEventChannelInfo(void*) {}
extern "C" void WINAPI RWDEFGetEventControllerInfo(void*) {}
extern "C" void WINAPI RWDEFGetEventNoteInfo(void*) {}
