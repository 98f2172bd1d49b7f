// The device role's entry points and its control code: open and close, the
// shared block and its events, the format change, idle polling and the
// panel's control. The per-cycle code (the hand-off, silence, the pipe
// drains, the cycle bounds and the copy-out) is in cycle/; the object and
// its lock are described in device_object.h.
#include "device/device_role.h"

#include <string.h>

#include "device_string_ids.h"
#include "device/cycle/hand_off.h"
#include "device/cycle/pipe_drain.h"
#include "device/device_object.h"
#include "interface/link_messages.h"
#include "interface/link_names.h"
#include "lang/lang_record.h"
#include "support/ansi_text.h"
#include "support/win32_handles.h"

#include <new>

namespace kx {
namespace {

// How long a format change waits for a driver that answered its message 14
// to unmap the old block.
constexpr DWORD kLetGoWaitMs = 200;

ReWireDevice* g_device = nullptr;

// ---- the shared block ----

// Creates the block for the current format and writes its words 0-2; on
// failure nothing stays mapped or open.
bool CreateBlock(ReWireDevice* d) {
  if (!d->block.Create(d->names.block, uint32_t(d->settings.ChannelCount()), d->format.maxFrames)) return false;
  memcpy(d->block.header(), &d->format, sizeof(AudioFormatRecord));
  // Requests continue above any answer an older block of the name still holds.
  const uint32_t answered = d->block.AnswerNumber();
  if (answered > d->requestNumber) d->requestNumber = answered;
  d->block.SetFigure(&HandoffFigures::deviceMode, int32_t(d->spin.mode()));
  d->block.SetFigure(&HandoffFigures::deviceFixedUs, int32_t(d->spin.fixedUs()));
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
