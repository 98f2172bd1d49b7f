// The device's requests and the hand-off of each cycle.
#include "device/cycle/hand_off.h"

#include <string.h>

#include "device/cycle/channel_serve.h"
#include "device/cycle/cycle_bounds.h"
#include "interface/link_messages.h"
#include "support/win32_handles.h"

namespace kx {

namespace {

uint32_t NextRequestNumber(ReWireDevice* d) {
  if (++d->requestNumber == 0) d->requestNumber = 1;
  return d->requestNumber;
}

}  // namespace

bool Request(ReWireDevice* d, uint8_t code, int32_t* sent, AnswerWait* answer) {
  if (d->library->comDoesMessageFit(d->port, kCyclePipe, 1) != RW_OK) return false;
  d->block.PublishRequest(NextRequestNumber(d), &d->spin);
  *sent = d->library->comSend(d->port, kCyclePipe, 1, &code);
  d->block.WakeSleepingDriver();
  *answer = d->block.WaitForAnswer(d->requestNumber, d->handoffTimeoutMs, &d->spin);
  if (*answer == AnswerWait::TimedOut) d->block.WakeDriver();
  return true;
}

void Silence(const ReWireDevice* d, const CycleInputRecord* in) {
  const uint32_t frames = FramesToServe(in->framesToRender, d->format.maxFrames);
  const int count = d->settings.ChannelCount();
  for (int k = 0; k < count; ++k)
    if (TestBit(in->requestedBits, k) && in->buffers[k]) memset(in->buffers[k], 0, frames * sizeof(float));
}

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

}  // namespace kx
