// The device role's one device object: open and close, the shared block and
// its events, the per-cycle hand-off, idle polling and the panel's control.
//
// Lock: `lock` covers the hand-off (header write, message 11, the wait, the
// copy back) and the release and re-creation of the block with the
// format-change exchange. Nothing else takes it. `state` is changed from the
// audio thread (cycle drain) and the mixer's idle thread, with interlocked
// operations.
#include "device/device_role.h"

#include <string.h>

#include "device/channel_serve.h"
#include "device/cycle_bounds.h"
#include "device/device_settings.h"
#include "lang_record.h"
#include "interface/link_messages.h"
#include "device/panel_command_line.h"
#include "library/rewire_library.h"
#include "interface/shared_block.h"
#include "win32_handles.h"

namespace kx {
namespace {

// Transport requests that found no room in one cycle's event list wait here
// for the next cycle, in order. When this is full too, the cycle pipe is not
// read further: the rest stays in the pipe. Nothing is lost.
constexpr int kEventBacklog = 256;

enum class Answer { Audio, NoAudio, TimedOut };

struct ReWireDevice {
  CRITICAL_SECTION lock;
  uint32_t port;
  HANDLE mapping;
  void* blockView;
  int32_t pipeCount;
  volatile LONG panelLaunched;
  HANDLE driverEvent;
  HANDLE deviceEvent;
  uint32_t handoffTimeoutMs;
  int32_t pipe0Capacity;
  int32_t pipe1Capacity;
  uint8_t* pipe1Buffer;
  uint8_t* pipe0Buffer;
  void* headerView;
  SharedBlockHeader* header;
  uint8_t* cycleArea;
  void* audioView;
  float* channelBuffers[kMaxChannels];
  volatile LONG state;
  wchar_t commandLine[kCommandLineChars];

  // Beyond the object's documented fields:
  bool lockReady;
  const ReWireDeviceSide* library;  // null once the device side is closed
  DeviceSettings settings;
  AudioFormatRecord format;  // the mixer's current format, kept without a block too
  BlockLayout layout;        // of the block; valid while blockView is set
  uint32_t requestNumber;    // of the last message 11 or 14
  bool blockWanted;          // a re-creation failed: idle polling tries again
  MixerEvent backlog[kEventBacklog];
  int backlogHead;
  int backlogCount;
};

ReWireDevice* g_device = nullptr;

// ---- the shared block ----

void ReleaseBlock(ReWireDevice* d) {
  if (d->audioView) UnmapViewOfFile(d->audioView);
  if (d->headerView) UnmapViewOfFile(d->headerView);
  if (d->blockView) UnmapViewOfFile(d->blockView);
  if (d->mapping) CloseHandle(d->mapping);
  d->audioView = d->headerView = d->blockView = nullptr;
  d->mapping = nullptr;
  d->header = nullptr;
  d->cycleArea = nullptr;
  memset(d->channelBuffers, 0, sizeof(d->channelBuffers));
}

// Creates the block for `frames` maximum frames; on failure nothing stays
// mapped or open. A still-open older block of the same name that is smaller
// than needed cannot be mapped at the new size, so it fails here too.
bool CreateBlock(ReWireDevice* d, int32_t frames) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  BlockLayout layout;
  if (!ComputeBlockLayout(info.dwAllocationGranularity, uint32_t(d->settings.ChannelCount()), frames, &layout))
    return false;
  d->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, layout.blockSize,
                                  KernelString(kBlockNameId));
  if (d->mapping) d->blockView = MapViewOfFile(d->mapping, FILE_MAP_ALL_ACCESS, 0, 0, layout.blockSize);
  if (d->blockView) d->headerView = MapViewOfFile(d->mapping, FILE_MAP_ALL_ACCESS, 0, 0, kHeaderBytes);
  if (d->headerView)
    d->audioView = MapViewOfFile(d->mapping, FILE_MAP_ALL_ACCESS, 0, layout.headerArea, layout.AudioAreaBytes());
  if (!d->audioView) {
    ReleaseBlock(d);
    return false;
  }
  d->header = static_cast<SharedBlockHeader*>(d->headerView);
  d->cycleArea = static_cast<uint8_t*>(d->headerView) + kCycleAreaOffset;
  for (uint32_t k = 0; k < layout.channels; ++k)
    d->channelBuffers[k] = reinterpret_cast<float*>(static_cast<uint8_t*>(d->audioView) + k * layout.ChannelBytes());
  d->layout = layout;
  // Requests continue above any answer an older block of the name still holds.
  uint32_t answered = uint32_t(InterlockedCompareExchange(BlockWord(d->blockView, kAnswerNumberOffset), 0, 0));
  if (answered > d->requestNumber) d->requestNumber = answered;
  return true;
}

// ---- the exchange with the driver ----

uint32_t NextRequestNumber(ReWireDevice* d) {
  if (++d->requestNumber == 0) d->requestNumber = 1;
  return d->requestNumber;
}

// Waits for the driver's answer to request `number`, passing over signals
// that belong to older requests, until the time-out runs out.
Answer WaitForAnswer(ReWireDevice* d, uint32_t number) {
  const DWORD start = GetTickCount();
  DWORD remaining = d->handoffTimeoutMs;
  for (;;) {
    if (WaitForSingleObject(d->deviceEvent, remaining) != WAIT_OBJECT_0) return Answer::TimedOut;
    LONG answered = InterlockedCompareExchange(BlockWord(d->blockView, kAnswerNumberOffset), 0, 0);
    if (uint32_t(answered) == number) {
      LONG kind = InterlockedCompareExchange(BlockWord(d->blockView, kAnswerKindOffset), 0, 0);
      return kind == ANSWER_AUDIO ? Answer::Audio : Answer::NoAudio;
    }
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= d->handoffTimeoutMs) return Answer::TimedOut;
    remaining = d->handoffTimeoutMs - elapsed;
  }
}

// Sends one request (11 or 14) on the cycle pipe after a fit test and waits
// for its answer; on a time-out wakes the driver once more. Lock held.
// *sent receives the send's result. False when the message did not fit.
bool Request(ReWireDevice* d, uint8_t code, int32_t* sent, Answer* answer) {
  if (d->library->comDoesMessageFit(d->port, kCyclePipe, 1) != RW_OK) return false;
  InterlockedExchange(BlockWord(d->blockView, kRequestNumberOffset), LONG(NextRequestNumber(d)));
  *sent = d->library->comSend(d->port, kCyclePipe, 1, &code);
  SetEvent(d->driverEvent);
  *answer = WaitForAnswer(d, d->requestNumber);
  if (*answer == Answer::TimedOut) SetEvent(d->driverEvent);
  return true;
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

bool Streaming(const ReWireDevice* d) { return (d->state & DEVICE_STREAMING) != 0; }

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
  if (!d->blockView) return false;
  memcpy(d->cycleArea, in, CycleRecordBytes(in->size));
  // The driver renders what the header says: never more than a channel buffer holds.
  const uint32_t frames = FramesToServe(in->framesToRender, int32_t(d->layout.frames));
  d->header->cycle.framesToRender = frames;
  int32_t sent = 0;
  Answer answer = Answer::TimedOut;
  if (!Request(d, MSG_RENDER_CYCLE, &sent, &answer)) return true;
  if (sent != RW_OK || answer != Answer::Audio) return true;
  ServeChannels(d->channelBuffers, d->settings.ChannelCount(), in, frames, out);
  return true;
}

// Releases everything the object holds, in the order closing prescribes:
// both events (each set first), the block, the port, the library side,
// the receive buffers, the lock, the object.
void ReleaseDevice(ReWireDevice* d) {
  if (d->deviceEvent) {
    SetEvent(d->deviceEvent);
    CloseHandle(d->deviceEvent);
  }
  if (d->driverEvent) {
    SetEvent(d->driverEvent);
    CloseHandle(d->driverEvent);
  }
  ReleaseBlock(d);
  if (d->port) d->library->comDestroy(d->port);
  d->port = 0;
  if (d->library) CloseReWireDeviceSide();
  HANDLE heap = GetProcessHeap();
  if (d->pipe1Buffer) HeapFree(heap, 0, d->pipe1Buffer);
  if (d->pipe0Buffer) HeapFree(heap, 0, d->pipe0Buffer);
  if (d->lockReady) DeleteCriticalSection(&d->lock);
  HeapFree(heap, 0, d);
}

int32_t OpenDevice(const DeviceOpenRecord* record) {
  if (g_device) return RW_ERR_ALREADY_OPEN;
  HANDLE heap = GetProcessHeap();
  auto* d = static_cast<ReWireDevice*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(ReWireDevice)));
  if (!d) return RW_ERR_NO_MEMORY;
  d->pipeCount = kPipeCount;
  d->handoffTimeoutMs = kHandoffTimeoutMs;
  d->pipe0Capacity = kPipeCapacity;
  d->pipe1Capacity = kPipeCapacity;

  d->settings = ProcessDeviceSettings();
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

  d->format = record->format;
  if (!CreateBlock(d, record->format.maxFrames)) {
    ReleaseDevice(d);
    return RW_ERR_NO_MEMORY;
  }
  memset(d->headerView, 0, kHeaderBytes);
  memcpy(d->headerView, &record->format, sizeof(AudioFormatRecord));

  d->driverEvent = CreateEventW(nullptr, FALSE, FALSE, KernelString(kDriverEventNameId));
  d->deviceEvent = CreateEventW(nullptr, FALSE, FALSE, KernelString(kDeviceEventNameId));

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

// Makes the block for the current format and, while the driver streams,
// announces it with the format-change exchange. Lock held.
//
// A driver still holding the previous block keeps that object alive under
// the same name, so a block that must grow cannot be made while it does.
// Then, on the format change itself and while streaming, the device sends
// message 14 anyway (the driver
// releases its views, and its re-opening fails while no block exists) and
// leaves the device without a block: cycles are silent, and idle polling
// makes the block again once the old one is gone, then announces it.
void RecreateBlock(ReWireDevice* d, bool formatChange) {
  const bool announce = d->port && Streaming(d);
  if (!CreateBlock(d, d->format.maxFrames)) {
    d->blockWanted = true;
    if (formatChange && announce && d->library->comDoesMessageFit(d->port, kCyclePipe, 1) == RW_OK) {
      const uint8_t code = MSG_FORMAT_CHANGED;
      d->library->comSend(d->port, kCyclePipe, 1, &code);
      SetEvent(d->driverEvent);
    }
    return;
  }
  d->blockWanted = false;
  memcpy(d->headerView, &d->format, sizeof(AudioFormatRecord));
  if (announce) {
    int32_t sent = 0;
    Answer answer;
    Request(d, MSG_FORMAT_CHANGED, &sent, &answer);
  }
}

void SetAudioInfo(ReWireDevice* d, const AudioFormatRecord* format) {
  CriticalSectionLock hold(&d->lock);
  if (d->blockView && format->sampleRate == d->header->sampleRate && format->maxFrames == d->header->maxFrames)
    return;
  ReleaseBlock(d);
  d->format = *format;
  RecreateBlock(d, true);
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
  kx::ToAnsi(kx::KernelString(kx::kDeviceNameId), ansi, sizeof(ansi), 63);
  memcpy(name, ansi, sizeof(ansi));
}

extern "C" void WINAPI RWDEFGetDeviceInfo(DeviceInfoRecord* info) {
  if (!info) return;
  const kx::DeviceSettings& settings = kx::ProcessDeviceSettings();
  kx::ToAnsi(kx::KernelString(kx::kDeviceNameId), info->name, sizeof(info->name), 31);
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
  if (d->port) kx::DrainCyclePipe(d, out);
  if (d->port && kx::Streaming(d) && kx::HandOff(d, in, out)) return;
  kx::Silence(d, in);
}

extern "C" void WINAPI RWDEFIdle(void) {
  kx::ReWireDevice* d = g_device;
  if (!d || !d->port) return;
  if (d->blockWanted) {
    kx::CriticalSectionLock hold(&d->lock);
    if (d->blockWanted) kx::RecreateBlock(d, false);
  }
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
  PROCESS_INFORMATION process;
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                      &process))
    return 1;
  InterlockedExchange(&d->panelLaunched, 1);
  WaitForInputIdle(process.hProcess, 1000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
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
