// The driver's side of the device-driver link, control part: panel side,
// connection, stream start and stop, transport requests.
#include "driver/driver_link.h"

#include "driver/cycle/block_map.h"
#include "driver/cycle/panel_side.h"
#include "driver/cycle/transport_thread.h"
#include "driver/driver_settings.h"
#include "interface/link_messages.h"
#include "interface/link_names.h"
#include "library/rewire_status.h"
#include "support/win32_handles.h"

namespace rwdrv {

namespace {

constexpr DWORD kStreamStopPauseMs = 100;

// Without a panel side or a connection the message is dropped, and the result of comSend is not
// looked at, so callers cannot tell whether it went out.
void Send(ReWireOutputDevice* d, const void* bytes, uint32_t size) {
  const kx::ReWirePanelSide* panel = PanelSide();
  if (panel && d->connection) panel->comSend(d->connection, kx::kCyclePipe, size, bytes);
}

}  // namespace

HRESULT PanelSide_Open(ReWireDriverClass* cls) {
  // The flag keeps a repeated call from opening the panel side twice; the registration entry and
  // the check for the mixer run each time.
  if (!(cls->panelFlags & PANEL_OPEN)) {
    const kx::ReWirePanelSide* side = nullptr;
    const HRESULT st = kx::MapReWireResult(kx::OpenReWirePanelSide(&side));
    if (st != 0) return st;
    SetPanelSide(side);
    cls->panelFlags |= PANEL_OPEN;
  }
  const kx::ReWirePanelSide* panel = PanelSide();
  WriteRegistrationEntry(panel->unregisterDevice);
  uint8_t running = 0;
  const HRESULT st = kx::MapReWireResult(panel->isMixerAppRunning(&running));
  if (st != 0) return st;
  // S_FALSE leaves the panel side open with PANEL_OPEN set, so a caller that gives up on it has to
  // call PanelSide_Close.
  return running ? S_OK : S_FALSE;
}

// Gives 0 when nothing was open or the closing worked, and S_FALSE when the panel does not agree
// to close. Flag and pointer are dropped only after a successful close, so a later call can try
// again.
HRESULT PanelSide_Close(ReWireDriverClass* cls) {
  HRESULT st = 0;
  if (cls->panelFlags & PANEL_OPEN) {
    st = S_FALSE;
    uint8_t ok = 0;
    const kx::ReWirePanelSide* panel = PanelSide();
    if (panel && panel->isCloseOK(&ok) == RW_OK && ok) {
      st = kx::MapReWireResult(kx::CloseReWirePanelSide());
      if (st == 0) {
        cls->panelFlags &= ~PANEL_OPEN;
        SetPanelSide(nullptr);
      }
    }
  }
  return st;
}

HRESULT Link_Connect(ReWireOutputDevice* d) {
  const kx::ReWirePanelSide* panel = PanelSide();
  if (!panel) return E_UNEXPECTED;
  uint32_t handle = 0;
  HRESULT st = kx::MapReWireResult(panel->comConnect(d->owner->signatureAnsi, &handle));
  if (st != 0) {
    Link_Disconnect(d);
    return st;
  }
  d->connection = handle;
  // Set before the thread exists, because TransportThread ends at the first wake-up that finds
  // this flag clear. It also makes the failures below take the full path of Link_Disconnect.
  SetBits(&d->linkFlags, LINK_CONNECTED);
  d->formatPending = false;
  if (!Block_Open(d)) {
    Link_Disconnect(d);
    return S_FALSE;
  }
  if (d->block.OpenEvents(kx::ModuleLinkNames())) {
    d->transportThread.reset(CreateThread(nullptr, 0, TransportThread, d, 0, &d->threadId));
    if (d->transportThread) SetThreadPriority(d->transportThread.get(), d->threadPriority);
  }
  if (!d->transportThread) {
    // Without its events or its thread the link could never answer a cycle.
    Link_Disconnect(d);
    return E_FAIL;
  }
  // The thread runs by now, but ReadCyclePipe returns before rendering while LINK_STREAMING is
  // clear, so the reset comes ahead of the first UpdateTransportInfo.
  ResetPreviousInfo(&d->previous);
  d->block.WakeDriver();
  return 0;
}

// The order matters: clear the flags, wake and await the thread, answer the device, and only then
// let go of block, connection and events.
void Link_Disconnect(ReWireOutputDevice* d) {
  const kx::ReWirePanelSide* panel = PanelSide();
  if (!HasBits(&d->linkFlags, LINK_CONNECTED)) {
    if (d->connection && panel) panel->comDisconnect(d->connection);
    d->connection = 0;
    return;
  }
  ClearBits(&d->linkFlags, LINK_CONNECTED | LINK_STREAMING | LINK_PLAYING | LINK_STARTING | LINK_STOPPING);
  if (d->transportThread) {
    {
      // The thread closes the events itself when the device's port is gone.
      kx::CriticalSectionLock wake(&d->lock);
      d->block.WakeDriver();
    }
    // The lock must be free here, since the thread takes it on its way out; a caller holding it,
    // or running on the transport thread itself, would wait forever. A missed wake-up only costs
    // the thread's kPortLookMs time-out.
    WaitForSingleObject(d->transportThread.get(), INFINITE);
  }
  // The thread normally answered as it ended; this takes a request that arrived since. It needs
  // the block still mapped, so it precedes the release.
  AnswerInFlight(d);
  d->block.Release();
  if (panel && d->connection) panel->comDisconnect(d->connection);
  d->connection = 0;
  d->block.CloseEvents(true);
  d->transportThread.reset();
  d->threadId = 0;
  d->formatPending = false;
}

void Link_StartStreaming(ReWireOutputDevice* d) {
  // The block may have been re-created for a new format since it was mapped;
  // the device only announces that while the stream runs.
  {
    kx::CriticalSectionLock cycle(&d->lock);
    d->block.Release();
    // Without events the thread has let go of the device or never ran, so nothing is mapped. A
    // failed opening is tolerated: BlockForCycle tries again at the next message 11.
    if (d->block.HasEvents()) Block_Open(d);
  }
  d->framesStreamed = 0;
  // Set before the start message, or a request following it at once could wake the thread while
  // ReadCyclePipe still returns without reading.
  SetBits(&d->linkFlags, LINK_STREAMING | LINK_RESYNC);
  d->msgStreamStart = MSG_STREAM_START;
  Send(d, &d->msgStreamStart, 1);
  d->block.WakeDriver();
}

void Link_StopStreaming(ReWireOutputDevice* d) {
  // Held to the end, pause included, so the transport thread cannot render or answer meanwhile.
  kx::CriticalSectionLock cycle(&d->lock);
  d->msgStreamStop = MSG_STREAM_STOP;
  Send(d, &d->msgStreamStop, 1);
  ClearBits(&d->linkFlags, LINK_STREAMING);
  // Frees a device already waiting. With lastAnswered 41 and request 42 in the block, 42 is
  // answered without audio; if 43 arrives during the pause, the second call answers it.
  AnswerInFlight(d);
  d->block.WakeDriver();
  Sleep(kStreamStopPauseMs);
  AnswerInFlight(d);  // a request sent before the device read message 8
}

HRESULT Link_RequestPlay(ReWireOutputDevice* d, uint32_t timeFormat, uint32_t flags) {
  if (!HasBits(&d->state, DEV_TRANSPORT_ENABLED)) return S_FALSE;
  // Other time formats or flags are accepted but ignored. S_OK therefore does not mean that a
  // message was sent.
  if (flags != 0 || timeFormat != 2) return S_OK;
  const LONG link = d->linkFlags;
  // LINK_STARTING is set while the workstation handles the start notification, so a play request
  // made from there is not sent back to the mixer.
  if ((link & LINK_CONNECTED) && !(link & (LINK_STARTING | LINK_PLAYING))) {
    d->msgPlay = MSG_REQUEST_PLAY;
    Send(d, &d->msgPlay, 1);
  }
  return S_OK;
}

HRESULT Link_RequestStop(ReWireOutputDevice* d) {
  if (!HasBits(&d->state, DEV_TRANSPORT_ENABLED)) return S_FALSE;
  const LONG link = d->linkFlags;
  if ((link & LINK_CONNECTED) && (link & LINK_PLAYING)) {
    d->msgStop = MSG_REQUEST_STOP;
    Send(d, &d->msgStop, 1);
  }
  return S_OK;
}

// Position and loop are handled separately, and a negative value means "leave as it is".
HRESULT Link_RequestLocate(ReWireOutputDevice* d, int64_t position, int64_t loopStart, int64_t loopLength,
                           uint32_t timeFormat, int32_t loopOn, uint32_t flags) {
  if (!HasBits(&d->state, DEV_TRANSPORT_ENABLED)) return S_FALSE;
  if (flags != 0 || timeFormat != 2) return S_OK;
  // Read afresh at each use, since the transport thread may change the flags between the two
  // halves.
  auto linkUsable = [d]() {
    const LONG link = d->linkFlags;
    return (link & LINK_CONNECTED) && !(link & LINK_STARTING);
  };
  if (position >= 0) {
    const int64_t mixerPosition = MixerTicksFromHost(position);
    if (mixerPosition >= 0 && linkUsable()) {
      // InterlockedAnd returns the old flags, so testing and clearing are one step and the flag
      // swallows a single request; the next one is sent.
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
  if (start < 0 && length < 0 && loopOn == -1) return S_OK;
  if (!linkUsable()) return S_OK;
  if (InterlockedAnd(&d->linkFlags, ~LINK_MIXER_LOOPED) & LINK_MIXER_LOOPED) return S_OK;
  // Only the loop switch was given and it already has that value.
  if (start < 0 && length < 0 && (loopOn < 0 || static_cast<uint32_t>(loopOn) == d->current.loopOn))
    return S_OK;
  const bool hostPpq = HasBits(&d->state, DEV_HOST_PPQ);
  // The current loop is the mixer's own and real at any sign.
  auto toMixer = [hostPpq](int64_t recordTicks) {
    return hostPpq ? MixerTicksFromRecordValue(recordTicks) : recordTicks;
  };
  // The message carries the whole loop, so missing values come from the current one. In mixer
  // ticks, with a current loop of 960 to 3840, a length of 1920 alone gives 960 to 2880; a start
  // of 480 alone keeps the end at 3840.
  const int64_t s = start >= 0 ? start : toMixer(d->current.loopStartTicks);
  const int64_t e = length >= 0 ? s + length : toMixer(d->current.loopEndTicks);
  const int32_t on = loopOn >= 0 ? loopOn : static_cast<int32_t>(d->current.loopOn);
  kx::EncodeLoop(LinkTicks(s), LinkTicks(e), on, d->msgLoop);
  Send(d, d->msgLoop, kx::kLoopMessageBytes);
  SetBits(&d->linkFlags, LINK_LOOP_SENT);
  return S_OK;
}

}  // namespace rwdrv
