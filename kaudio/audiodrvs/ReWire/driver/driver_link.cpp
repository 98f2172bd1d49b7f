// The driver's side of the device-driver link: panel side, connection,
// transport thread, message handling, answers and transport requests.
#include "driver/driver_link.h"

#include "driver/driver_settings.h"
#include "interface/link_messages.h"
#include "driver/cycle/render_path.h"
#include "library/rewire_library.h"
#include "interface/shared_block.h"
#include "win32_handles.h"

namespace rwdrv {

namespace {

// The panel side's entry table while the side is open in this process.
const kx::ReWirePanelSide* g_panel = nullptr;

constexpr DWORD kEventAccess = 0x1F0003;  // EVENT_ALL_ACCESS
constexpr DWORD kStreamStopPauseMs = 100;

void Send(ReWireOutputDevice* d, const void* bytes, uint32_t size) {
  if (g_panel && d->connection) g_panel->comSend(d->connection, kx::kCyclePipe, size, bytes);
}

int32_t ReadWord(const DriverBlock& b, uint32_t offset) {
  return InterlockedCompareExchange(kx::BlockWord(b.whole, offset), 0, 0);
}

// Writes the answer for request `number` (kind first, then the number) and
// then sets the device event: the channel buffers are complete by now.
void Answer(ReWireOutputDevice* d, int32_t number, int32_t kind) {
  InterlockedExchange(kx::BlockWord(d->block.whole, kx::kAnswerKindOffset), kind);
  InterlockedExchange(kx::BlockWord(d->block.whole, kx::kAnswerNumberOffset), number);
  d->lastAnswered = static_cast<uint32_t>(number);
  SetEvent(d->deviceEvent);
}

// Answers a request the device may be waiting for with "no audio": the
// stream stops, the link disconnects or the thread ends.
void AnswerInFlight(ReWireOutputDevice* d) {
  if (!d->block.whole || !d->deviceEvent) return;
  // A device that ended the link waits for nothing; the block and events of
  // the name may belong to the next device by now, whose request this is not.
  if (g_panel && d->connection && g_panel->comCheckConnection(d->connection) == RW_NOT_CONNECTED) return;
  const int32_t number = ReadWord(d->block, kx::kRequestNumberOffset);
  if (static_cast<uint32_t>(number) != d->lastAnswered) Answer(d, number, kx::ANSWER_NO_AUDIO);
}

void NotifyQuit(ReWireOutputDevice* d) {
  if (d->callback) OutputDevice_Notify(d, NOTIFY_QUIT, 0, 0);
}

// Message 14: map the new block (whether or not the workstation listens),
// then tell the workstation about the new format.
void FormatChange(ReWireOutputDevice* d) {
  if (d->callback) OutputDevice_Notify(d, NOTIFY_FORMAT_CHANGING, 0, 0);
  Block_Release(&d->block);
  if (!Block_Open(d)) return;  // no block until the next change: nothing is rendered
  if (!d->callback) return;
  WaveFormat format = FloatFormat(d->sampleRate, 2);
  OutputDevice_Notify(d, NOTIFY_FORMAT_CHANGED, 0, reinterpret_cast<uintptr_t>(&format));
  d->current.format = d->stereoFormat;
  OutputDevice_Notify(d, NOTIFY_INFO_CHANGED, INFO_FORMAT, reinterpret_cast<uintptr_t>(&d->current));
}

// Whether the mapped block is still the device's current one for request
// `number`: a block re-created under the same name leaves the old view with
// an old format and a request number that no longer moves.
bool BlockIsCurrent(ReWireOutputDevice* d, int32_t number) {
  const auto* h = reinterpret_cast<const SharedBlockHeader*>(d->block.header);
  return static_cast<uint32_t>(h->sampleRate) == d->block.rate &&
         static_cast<uint32_t>(h->maxFrames) == d->block.frames &&
         static_cast<uint32_t>(number) != d->lastAnswered;
}

// Drains pipe 1. Renders at most once, for the last message 11 read, and
// answers the last message 11 or 14 of the drain.
void ReadCyclePipe(ReWireOutputDevice* d) {
  if (g_panel->comCheckConnection(d->connection) == RW_NOT_CONNECTED) return;
  if (!HasBits(&d->linkFlags, LINK_STREAMING)) return;
  bool answer = false, render = false;
  for (;;) {
    uint16_t size = 0;
    if (g_panel->comRead(d->connection, kx::kCyclePipe, &size, d->pipe1Buffer) != RW_OK || size == 0)
      break;
    switch (d->pipe1Buffer[0]) {
      case MSG_RENDER_CYCLE:
        answer = render = true;
        break;
      case MSG_FORMAT_CHANGED:
        FormatChange(d);
        answer = true;
        render = false;
        break;
      case MSG_QUIT_PANEL:
        NotifyQuit(d);
        break;
      default:
        break;
    }
  }
  if (!answer || !d->block.whole) return;
  int32_t number = ReadWord(d->block, kx::kRequestNumberOffset);
  if (render) {
    if (!BlockIsCurrent(d, number)) {
      Block_Release(&d->block);
      if (!Block_Open(d)) return;
      number = ReadWord(d->block, kx::kRequestNumberOffset);
      if (static_cast<uint32_t>(number) == d->lastAnswered) return;  // nothing new to answer
    }
    // A drain that found several requests renders only the newest: the
    // requests between the last answered one and this were never rendered.
    RenderCycle(d, static_cast<uint32_t>(number) - d->lastAnswered > 1);
  }
  // A drain that ended on a format change rendered nothing: its answer says
  // so. A late answer to a message 14 can carry the number of the cycle the
  // device has already announced (it writes the number before it sends 11);
  // with "no audio" the device serves nothing instead of stale buffers.
  Answer(d, number, render ? kx::ANSWER_AUDIO : kx::ANSWER_NO_AUDIO);
}

void ReadControlPipe(ReWireOutputDevice* d) {
  if (g_panel->comCheckConnection(d->connection) == RW_NOT_CONNECTED) return;
  if (!HasBits(&d->linkFlags, LINK_STREAMING)) return;
  for (;;) {
    uint16_t size = 0;
    if (g_panel->comRead(d->connection, kx::kControlPipe, &size, d->pipe0Buffer) != RW_OK || size == 0)
      break;
    if (d->pipe0Buffer[0] == MSG_QUIT_PANEL) NotifyQuit(d);
  }
}

// Every wake-up reads whatever is waiting, so no signal is ever spent
// without a read: the event carries no count, and a signal consumed by a
// bare wait (for instance one set before the thread first waited) would
// leave a message unread until the device's time-out.
DWORD WINAPI TransportThread(void* arg) {
  auto* d = static_cast<ReWireOutputDevice*>(arg);
  for (;;) {
    WaitForSingleObject(d->driverEvent, INFINITE);
    if (!HasBits(&d->linkFlags, LINK_CONNECTED)) break;
    // The device ended the link (its port destroyed, or taken over by a new
    // device after it died): nothing more comes, and waiting on would take
    // the wake-ups of the next device, whose events have the same names.
    if (g_panel->comCheckConnection(d->connection) == RW_NOT_CONNECTED) break;
    kx::CriticalSectionLock cycle(&d->lock);
    ReadCyclePipe(d);
    ReadControlPipe(d);
  }
  kx::CriticalSectionLock end(&d->lock);
  AnswerInFlight(d);
  return 0;
}

uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }

}  // namespace

HRESULT MapReWireResult(int32_t r) {
  switch (r) {
    case 1:
      return KX_S_OK;
    case 2:
    case 8:
      return KX_E_OUTOFMEMORY;
    case 4:
    case 6:
    case 7:
      return KX_E_LINK_BUSY;
    case 5:
    case 9:
    case 101:
    case 202:
      return KX_E_FAIL;
    case 114:
      return KX_S_FALSE;
    default:
      return (r >= 105 && r <= 113) ? KX_E_FAIL : KX_E_UNEXPECTED;
  }
}

HRESULT PanelSide_Open(ReWireDriverClass* cls) {
  if (!(cls->panelFlags & PANEL_OPEN)) {
    const HRESULT st = MapReWireResult(kx::OpenReWirePanelSide(&g_panel));
    if (st != 0) return st;
    cls->panelFlags |= PANEL_OPEN;
  }
  WriteRegistrationEntry(g_panel->unregisterDevice);
  uint8_t running = 0;
  const HRESULT st = MapReWireResult(g_panel->isMixerAppRunning(&running));
  if (st != 0) return st;
  return running ? KX_S_OK : KX_S_FALSE;
}

HRESULT PanelSide_Close(ReWireDriverClass* cls) {
  HRESULT st = 0;
  if (cls->panelFlags & PANEL_OPEN) {
    st = KX_S_FALSE;
    uint8_t ok = 0;
    if (g_panel && g_panel->isCloseOK(&ok) == RW_OK && ok) {
      st = MapReWireResult(kx::CloseReWirePanelSide());
      if (st == 0) {
        cls->panelFlags &= ~PANEL_OPEN;
        g_panel = nullptr;
      }
    }
  }
  return st;
}

void Block_Release(DriverBlock* b) {
  if (b->audio) UnmapViewOfFile(b->audio);
  if (b->header) UnmapViewOfFile(b->header);
  if (b->whole) UnmapViewOfFile(b->whole);
  if (b->mapping) CloseHandle(b->mapping);
  *b = DriverBlock{};
}

bool Block_Open(ReWireOutputDevice* d) {
  DriverBlock b{};
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uint32_t h = RoundUp(kx::kHeaderBytes, si.dwAllocationGranularity);
  MEMORY_BASIC_INFORMATION mi;
  b.mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, DriverText(kx::kBlockNameId));
  if (!b.mapping) return false;
  b.whole = static_cast<uint8_t*>(MapViewOfFile(b.mapping, FILE_MAP_WRITE, 0, 0, 0));
  if (!b.whole || !VirtualQuery(b.whole, &mi, sizeof mi) || mi.RegionSize <= h) {
    Block_Release(&b);
    return false;
  }
  const auto* words = reinterpret_cast<const int32_t*>(b.whole);
  if (words[1] <= 0 || words[2] <= 0) {
    Block_Release(&b);
    return false;
  }
  b.rate = static_cast<uint32_t>(words[1]);
  b.frames = static_cast<uint32_t>(words[2]);
  b.header = static_cast<uint32_t*>(MapViewOfFile(b.mapping, FILE_MAP_ALL_ACCESS, 0, 0, kx::kHeaderBytes));
  b.audio = static_cast<uint8_t*>(MapViewOfFile(b.mapping, FILE_MAP_ALL_ACCESS, 0, h, 0));
  if (!b.header || !b.audio || !VirtualQuery(b.audio, &mi, sizeof mi)) {
    Block_Release(&b);
    return false;
  }
  b.audioBytes = mi.RegionSize;
  // Channel buffers of the driver's ports, but none past the block's end:
  // the block's channel count comes from the device role's settings.
  uint32_t wanted = 2 * d->stereoPairs;
  if (wanted > kLinkChannels) wanted = kLinkChannels;
  for (uint32_t k = 0; k < wanted; ++k) {
    if (!ChannelInsideBlock(k, b.frames, b.audioBytes)) break;
    b.channels[k] = reinterpret_cast<float*>(b.audio + static_cast<size_t>(k) * b.frames * 4u);
    b.channelCount = k + 1;
  }
  d->block = b;
  d->bufferFrames = b.frames;
  d->sampleRate = b.rate;
  d->stereoFormat = FloatFormat(b.rate, 2);
  d->monoFormat = FloatFormat(b.rate, 1);
  d->lastAnswered = static_cast<uint32_t>(ReadWord(d->block, kx::kAnswerNumberOffset));
  return true;
}

HRESULT Link_Connect(ReWireOutputDevice* d) {
  if (!g_panel) return KX_E_UNEXPECTED;
  uint32_t handle = 0;
  HRESULT st = MapReWireResult(g_panel->comConnect(d->owner->signatureAnsi, &handle));
  if (st != 0) {
    Link_Disconnect(d);
    return st;
  }
  d->connection = handle;
  SetBits(&d->linkFlags, LINK_CONNECTED);
  if (!Block_Open(d)) {
    Link_Disconnect(d);
    return KX_S_FALSE;
  }
  d->deviceEvent = OpenEventW(kEventAccess, FALSE, DriverText(kx::kDeviceEventNameId));
  d->driverEvent = OpenEventW(kEventAccess, FALSE, DriverText(kx::kDriverEventNameId));
  if (d->deviceEvent && d->driverEvent) {
    d->transportThread = CreateThread(nullptr, 0, TransportThread, d, 0, &d->threadId);
    if (d->transportThread) SetThreadPriority(d->transportThread, d->threadPriority);
  }
  if (!d->transportThread) {
    // Without its events or its thread the link could never answer a cycle.
    Link_Disconnect(d);
    return KX_E_FAIL;
  }
  ResetPreviousInfo(&d->previous);
  SetEvent(d->driverEvent);
  return 0;
}

void Link_Disconnect(ReWireOutputDevice* d) {
  if (!HasBits(&d->linkFlags, LINK_CONNECTED)) {
    if (d->connection && g_panel) g_panel->comDisconnect(d->connection);
    d->connection = 0;
    return;
  }
  ClearBits(&d->linkFlags, LINK_CONNECTED | LINK_STREAMING | LINK_PLAYING | LINK_STARTING | LINK_STOPPING);
  if (d->transportThread) {
    SetEvent(d->driverEvent);
    WaitForSingleObject(d->transportThread, INFINITE);
  }
  AnswerInFlight(d);
  Block_Release(&d->block);
  if (g_panel && d->connection) g_panel->comDisconnect(d->connection);
  d->connection = 0;
  if (d->driverEvent) CloseHandle(d->driverEvent);
  if (d->deviceEvent) CloseHandle(d->deviceEvent);
  if (d->transportThread) CloseHandle(d->transportThread);
  d->driverEvent = d->deviceEvent = d->transportThread = nullptr;
  d->threadId = 0;
}

void Link_StartStreaming(ReWireOutputDevice* d) {
  // The block may have been re-created for a new format since it was mapped;
  // the device only announces that while the stream runs.
  {
    kx::CriticalSectionLock cycle(&d->lock);
    Block_Release(&d->block);
    Block_Open(d);
  }
  d->framesStreamed = 0;
  SetBits(&d->linkFlags, LINK_STREAMING | LINK_RESYNC);
  d->msgStreamStart = MSG_STREAM_START;
  Send(d, &d->msgStreamStart, 1);
  SetEvent(d->driverEvent);
}

void Link_StopStreaming(ReWireOutputDevice* d) {
  kx::CriticalSectionLock cycle(&d->lock);
  d->msgStreamStop = MSG_STREAM_STOP;
  Send(d, &d->msgStreamStop, 1);
  ClearBits(&d->linkFlags, LINK_STREAMING);
  AnswerInFlight(d);
  SetEvent(d->driverEvent);
  Sleep(kStreamStopPauseMs);
  AnswerInFlight(d);  // a request sent before the device read message 8
}

HRESULT Link_RequestPlay(ReWireOutputDevice* d, uint32_t timeFormat, uint32_t flags) {
  if (!HasBits(&d->state, DEV_TRANSPORT_ENABLED)) return KX_S_FALSE;
  if (flags != 0 || timeFormat != 2) return KX_S_OK;
  const LONG link = d->linkFlags;
  if ((link & LINK_CONNECTED) && !(link & (LINK_STARTING | LINK_PLAYING))) {
    d->msgPlay = MSG_REQUEST_PLAY;
    Send(d, &d->msgPlay, 1);
  }
  return KX_S_OK;
}

HRESULT Link_RequestStop(ReWireOutputDevice* d) {
  if (!HasBits(&d->state, DEV_TRANSPORT_ENABLED)) return KX_S_FALSE;
  const LONG link = d->linkFlags;
  if ((link & LINK_CONNECTED) && (link & LINK_PLAYING)) {
    d->msgStop = MSG_REQUEST_STOP;
    Send(d, &d->msgStop, 1);
  }
  return KX_S_OK;
}

HRESULT Link_RequestLocate(ReWireOutputDevice* d, int64_t position, int64_t loopStart, int64_t loopLength,
                           uint32_t timeFormat, int32_t loopOn, uint32_t flags) {
  if (!HasBits(&d->state, DEV_TRANSPORT_ENABLED)) return KX_S_FALSE;
  if (flags != 0 || timeFormat != 2) return KX_S_OK;
  auto linkUsable = [d]() {
    const LONG link = d->linkFlags;
    return (link & LINK_CONNECTED) && !(link & LINK_STARTING);
  };
  if (position >= 0) {
    const int64_t mixerPosition = MixerTicksFromHost(position);
    if (mixerPosition >= 0 && linkUsable()) {
      if (InterlockedAnd(&d->linkFlags, ~LINK_MIXER_MOVED) & LINK_MIXER_MOVED) {
        // The mixer itself just moved: this request only echoes it.
      } else {
        kx::EncodeReposition(LinkTicks(mixerPosition), d->msgLocate);
        Send(d, d->msgLocate, kx::kRepositionMessageBytes);
        SetBits(&d->linkFlags, LINK_LOCATE_SENT);
      }
    }
  }
  const int64_t start = MixerTicksFromHost(loopStart);
  const int64_t length = MixerTicksFromHost(loopLength);
  if (start < 0 && length < 0 && loopOn == -1) return KX_S_OK;
  if (!linkUsable()) return KX_S_OK;
  if (InterlockedAnd(&d->linkFlags, ~LINK_MIXER_LOOPED) & LINK_MIXER_LOOPED) return KX_S_OK;
  if (start < 0 && length < 0 && (loopOn < 0 || static_cast<uint32_t>(loopOn) == d->current.loopOn))
    return KX_S_OK;
  const bool hostPpq = HasBits(&d->state, DEV_HOST_PPQ);
  // The current loop is the mixer's own and real at any sign.
  auto toMixer = [hostPpq](int64_t recordTicks) {
    return hostPpq ? MixerTicksFromRecordValue(recordTicks) : recordTicks;
  };
  const int64_t s = start >= 0 ? start : toMixer(d->current.loopStartTicks);
  const int64_t e = length >= 0 ? s + length : toMixer(d->current.loopEndTicks);
  const int32_t on = loopOn >= 0 ? loopOn : static_cast<int32_t>(d->current.loopOn);
  kx::EncodeLoop(LinkTicks(s), LinkTicks(e), on, d->msgLoop);
  Send(d, d->msgLoop, kx::kLoopMessageBytes);
  SetBits(&d->linkFlags, LINK_LOOP_SENT);
  return KX_S_OK;
}

}  // namespace rwdrv
