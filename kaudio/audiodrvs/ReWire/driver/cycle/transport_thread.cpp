// The transport thread: message handling on pipes 1 and 0, the answers for
// the device role's requests, the format change and the end of the link.
#include "driver/cycle/transport_thread.h"

#include "driver/cycle/block_map.h"
#include "driver/cycle/panel_side.h"
#include "interface/link_messages.h"
#include "support/win32_handles.h"

namespace rwdrv {

namespace {

// How long the thread sleeps without a wake-up before it looks whether the
// device's port still exists (a device that died sets no event). The look
// runs only while no cycle comes, never on the audio path.
constexpr DWORD kPortLookMs = 250;

bool PortGone(const ReWireOutputDevice* d) {
  const kx::ReWirePanelSide* panel = PanelSide();
  return !panel || panel->comCheckConnection(d->connection) == RW_NOT_CONNECTED;
}

// The answer for request `number`, written after the channel buffers.
void Answer(ReWireOutputDevice* d, uint32_t number, kx::AnswerKind kind) {
  d->block.PublishAnswer(number, kind);
  d->lastAnswered = number;
}

void NotifyQuit(ReWireOutputDevice* d) {
  if (d->callback) OutputDevice_Notify(d, NOTIFY_QUIT, 0, 0);
}

// Message 14: the device waits, holding the old block, until the driver has
// let go of it; it makes the new block only then. So the driver answers the
// request (kind "no audio") in the old block, unmaps it and maps the new one
// at the next message 11. Without a block of its own it maps the device's
// current one just to answer.
void LetGoForFormat(ReWireOutputDevice* d) {
  if (d->callback) OutputDevice_Notify(d, NOTIFY_FORMAT_CHANGING, 0, 0);
  d->formatPending = true;
  if (!d->block.mapped() && !Block_Open(d)) return;
  const uint32_t number = d->block.RequestNumber();
  if (number != d->lastAnswered) Answer(d, number, kx::ANSWER_NO_AUDIO);
  d->block.Release();
}

// Tells the workstation about the format of the block just mapped.
void AnnounceFormat(ReWireOutputDevice* d) {
  d->formatPending = false;
  if (!d->callback) return;
  WaveFormat format = FloatFormat(d->sampleRate, 2);
  OutputDevice_Notify(d, NOTIFY_FORMAT_CHANGED, 0, reinterpret_cast<uintptr_t>(&format));
  d->current.format = d->stereoFormat;
  OutputDevice_Notify(d, NOTIFY_INFO_CHANGED, INFO_FORMAT, reinterpret_cast<uintptr_t>(&d->current));
}

// Whether the mapped block is still the device's current one for request
// `number`: a block re-created under the same name leaves the old view with
// an old format and a request number that no longer moves.
bool BlockIsCurrent(const ReWireOutputDevice* d, uint32_t number) {
  const SharedBlockHeader* h = d->block.header();
  return static_cast<uint32_t>(h->sampleRate) == d->sampleRate && static_cast<uint32_t>(h->maxFrames) == d->bufferFrames &&
         number != d->lastAnswered;
}

// The block for a message 11: the one mapped when it is current, else the
// device's current one, mapped now. False when there is none (nothing can be
// answered then).
bool BlockForCycle(ReWireOutputDevice* d, uint32_t* number) {
  if (d->block.mapped()) {
    *number = d->block.RequestNumber();
    if (BlockIsCurrent(d, *number)) return true;
  }
  const uint32_t rate = d->sampleRate, frames = d->bufferFrames;
  d->block.Release();
  if (!Block_Open(d)) return false;
  if (d->formatPending || rate != d->sampleRate || frames != d->bufferFrames) AnnounceFormat(d);
  *number = d->block.RequestNumber();
  return *number != d->lastAnswered;  // nothing new to answer otherwise
}

// Drains pipe 1. Renders at most once, for the last message 11 read, and
// answers it; a drain that ends on a message 14 has answered that already.
// `watching`: the drain follows a look at word 1128, not the driver event.
void ReadCyclePipe(ReWireOutputDevice* d, bool watching) {
  const uint64_t seen = kx::TickClock::Now();
  if (PortGone(d) || !HasBits(&d->linkFlags, LINK_STREAMING)) return;
  bool render = false;
  for (;;) {
    uint16_t size = 0;
    if (PanelSide()->comRead(d->connection, kx::kCyclePipe, &size, d->pipe1Buffer) != RW_OK || size == 0) break;
    switch (d->pipe1Buffer[0]) {
      case MSG_RENDER_CYCLE:
        render = true;
        break;
      case MSG_FORMAT_CHANGED:
        LetGoForFormat(d);
        render = false;
        break;
      case MSG_QUIT_PANEL:
        NotifyQuit(d);
        break;
      default:
        break;
    }
  }
  uint32_t number = 0;
  if (!render || !BlockForCycle(d, &number)) return;
  // A drain that found several requests renders only the newest: the
  // requests between the last answered one and this were never rendered.
  const uint32_t frames = d->block.header()->cycle.framesToRender;
  RenderCycle(d, number - d->lastAnswered - 1);
  Answer(d, number, kx::ANSWER_AUDIO);
  d->watch.RequestSeen(seen, frames, d->sampleRate);
  d->watch.Answered(kx::TickClock::Now());
  d->block.SetFigure(&kx::HandoffFigures::driverWatches, d->watch.enabled() ? 1 : 0);
  d->block.CountFigure(&kx::HandoffFigures::driverRequests);
  if (watching) d->block.CountFigure(&kx::HandoffFigures::driverCaught);
}

void ReadControlPipe(ReWireOutputDevice* d) {
  if (PortGone(d) || !HasBits(&d->linkFlags, LINK_STREAMING)) return;
  for (;;) {
    uint16_t size = 0;
    if (PanelSide()->comRead(d->connection, kx::kControlPipe, &size, d->pipe0Buffer) != RW_OK || size == 0) break;
    if (d->pipe0Buffer[0] == MSG_QUIT_PANEL) NotifyQuit(d);
  }
}

// The device's port is gone (the mixer closed the device, or died): the
// block and the events are let go of at once, so that the next device of the
// same names can make its own, and the workstation hears of it as of the
// mixer's quit request.
void LetGoOfDevice(ReWireOutputDevice* d) {
  d->block.Release();
  d->block.CloseEvents(false);
  d->formatPending = false;
  NotifyQuit(d);
}

// Whether the thread has a block to watch: connected, streaming, mapped.
// Under the lock.
bool Watchable(const ReWireOutputDevice* d) {
  return HasBits(&d->linkFlags, LINK_CONNECTED) && HasBits(&d->linkFlags, LINK_STREAMING) && d->block.mapped();
}

enum class Look { Nothing, Answered, Gone };

// One look at word 1128 under the lock: the pipes are drained when a
// request newer than the last answer is there (its message may follow the
// number by a moment: the next look takes it).
Look LookForRequest(ReWireOutputDevice* d, bool watching) {
  kx::CriticalSectionLock hold(&d->lock);
  if (!Watchable(d)) return Look::Gone;
  if (d->block.RequestNumber() == d->lastAnswered) return Look::Nothing;
  const uint32_t before = d->lastAnswered;
  ReadCyclePipe(d, watching);
  ReadControlPipe(d);
  return d->lastAnswered != before ? Look::Answered : Look::Nothing;
}

// Before a wait on the driver event: says at 1144 that the driver sleeps
// and looks at word 1128 once more (the sleep words' rule). True when that
// look answered a request, so that the thread must not wait. That look is
// the rule's, not the watch's: what it finds is not counted as caught
// watching.
bool SayAsleep(ReWireOutputDevice* d) {
  {
    kx::CriticalSectionLock hold(&d->lock);
    if (!d->block.mapped()) return false;
    d->block.SayDriverSleeps();
  }
  return LookForRequest(d, false) == Look::Answered;
}

// The part of a wait that the driver event takes (the server may time a
// wait only to the millisecond): a plan that starts further off than this
// sleeps on the event until kEventLeadMs before its start.
constexpr uint32_t kEventSleepUs = 4000;
constexpr DWORD kEventLeadMs = 2;

// Between cycles, as the watch plans it: sleeps until shortly before the
// next request is due (on the driver event while that is far off, then in
// precise slices, looking at word 1128 after each), then watches word 1128
// until the plan's end. True when a request was answered on the way; false
// when the thread is to wait on its event (no plan, the adaptive rule has
// the watch off, the watch gave up, or the link or stream ended).
bool WatchForRequest(ReWireOutputDevice* d) {
  kx::RequestWatch& w = d->watch;
  kx::RequestWatch::Plan plan;
  {
    kx::CriticalSectionLock hold(&d->lock);
    if (!Watchable(d)) return false;
    const kx::RequestWatch::Next next = w.PlanNext(&plan);
    if (next == kx::RequestWatch::Next::Off) d->block.CountFigure(&kx::HandoffFigures::driverWatchOff);
    if (next != kx::RequestWatch::Next::Watch) return false;
  }
  const kx::TickClock& clock = w.clock();
  uint64_t now = kx::TickClock::Now();
  if (plan.watchFrom > now + clock.Ticks(kEventSleepUs)) {
    if (SayAsleep(d)) return true;
    const DWORD ms = DWORD(clock.Us(plan.watchFrom - now) / 1000) - kEventLeadMs;
    if (WaitForSingleObject(d->block.driverEvent(), ms) == WAIT_OBJECT_0)
      return LookForRequest(d, false) == Look::Answered;
  }
  {
    kx::CriticalSectionLock hold(&d->lock);
    if (!Watchable(d)) return false;
    d->block.SayDriverAwake();
  }
  for (;;) {
    now = kx::TickClock::Now();
    if (now >= plan.watchUntil) return false;
    const Look look = LookForRequest(d, true);
    if (look == Look::Answered) return true;
    if (look == Look::Gone) return false;
    if (now < plan.watchFrom) w.SleepSlice(plan.watchFrom - now);
    else YieldProcessor();
  }
}

}  // namespace

void AnswerInFlight(ReWireOutputDevice* d) {
  if (!d->block.mapped() || !d->block.HasEvents()) return;
  // A device that ended the link waits for nothing; the block and events of
  // the name may belong to the next device by now, whose request this is not.
  if (d->connection && PanelSide() && PortGone(d)) return;
  const uint32_t number = d->block.RequestNumber();
  if (number != d->lastAnswered) Answer(d, number, kx::ANSWER_NO_AUDIO);
}

// Every wake-up reads whatever is waiting, so no signal is ever spent
// without a read: the event carries no count, and a signal consumed by a
// bare wait (for instance one set before the thread first waited) would
// leave a message unread until the device's time-out.
//
// Between cycles the thread may watch word 1128 instead (WatchForRequest);
// it waits on its event only after saying at 1144 that it sleeps and
// looking once more.
DWORD WINAPI TransportThread(void* arg) {
  auto* d = static_cast<ReWireOutputDevice*>(arg);
  d->watch.Configure();
  bool portGone = false;
  for (;;) {
    if (WatchForRequest(d) || SayAsleep(d)) continue;
    const DWORD woke = WaitForSingleObject(d->block.driverEvent(), kPortLookMs);
    if (woke != WAIT_OBJECT_0) d->watch.Forget();  // no cycle for a while: a new series
    if (!HasBits(&d->linkFlags, LINK_CONNECTED)) break;
    // The device ended the link (its port destroyed, its process gone, or
    // its port taken over by a new device): nothing more comes, and waiting
    // on would take the wake-ups of the next device, whose events have the
    // same names.
    if (PortGone(d)) {
      portGone = true;
      break;
    }
    if (woke != WAIT_OBJECT_0) continue;
    kx::CriticalSectionLock cycle(&d->lock);
    ReadCyclePipe(d, false);
    ReadControlPipe(d);
  }
  kx::CriticalSectionLock end(&d->lock);
  if (portGone) LetGoOfDevice(d);
  else AnswerInFlight(d);
  return 0;
}

}  // namespace rwdrv
