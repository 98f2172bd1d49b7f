// One mixer cycle on the transport thread: transport information, the play
// mode, and every port's audio (or silence) into the shared block. Runs
// under the device's lock.
#include <windows.h>

#include <cstring>

#include "driver/cycle/driver_objects.h"
#include "support/multimedia.h"
#include "driver/cycle/pure/render_path.h"

namespace rwdrv {

namespace {

const SharedBlockHeader* Header(const ReWireOutputDevice* d) { return d->block.header(); }

// Frames of this cycle, never more than a channel buffer holds.
int32_t CycleFrames(const ReWireOutputDevice* d) {
  const uint32_t f = Header(d)->cycle.framesToRender;
  const uint32_t n = d->block.frames();
  return static_cast<int32_t>(f < n ? f : n);
}

// Channel buffer `k` when the mixer requested it and it lies in the block.
float* RequestedChannel(const ReWireOutputDevice* d, uint32_t k) {
  return TestBit(Header(d)->cycle.requestedBits, static_cast<int>(k)) ? d->block.channel(k) : nullptr;
}

void Silence(float* target, int32_t frames) {
  if (target && frames > 0) std::memset(target, 0, sizeof(float) * frames);
}

// Publishes the flag changes of an update made on a copy: only the bits the
// update changed are touched, so the workstation's threads keep theirs.
void Publish(ReWireOutputDevice* d, uint32_t before, uint32_t after) {
  const LONG set = static_cast<LONG>(after & ~before);
  const LONG cleared = static_cast<LONG>(before & ~after);
  if (set) SetBits(&d->linkFlags, set);
  if (cleared) ClearBits(&d->linkFlags, cleared);
}

HRESULT NotifyWithInfo(ReWireOutputDevice* d, uint32_t code) {
  return OutputDevice_Notify(d, code, 0, reinterpret_cast<uintptr_t>(&d->current));
}

// Starts, stops or relocates the workstation's transport by the play mode;
// a non-zero result ends the cycle before any port renders.
HRESULT HandlePlayMode(ReWireOutputDevice* d, uint32_t mode) {
  if (!HasBits(&d->state, DEV_RUNNING)) return 0;
  const bool playing = HasBits(&d->linkFlags, LINK_PLAYING);
  HRESULT st = 0;
  switch (mode) {
    case 0:
      if (playing) {
        SetBits(&d->linkFlags, LINK_STOPPING);
        st = NotifyWithInfo(d, NOTIFY_TRANSPORT_STOP);
      }
      ClearBits(&d->linkFlags, LINK_PLAYING | LINK_STOPPING);
      return st;
    case 1:
      if (!playing) {
        d->current.playTime = 0;
        SetBits(&d->linkFlags, LINK_STARTING);
        st = NotifyWithInfo(d, NOTIFY_TRANSPORT_START);
        ClearBits(&d->linkFlags, LINK_STARTING);
        if (st == 0) SetBits(&d->linkFlags, LINK_PLAYING);
        else ClearBits(&d->linkFlags, LINK_PLAYING);
      }
      return st;
    case 2:
      d->current.playTime = 0;
      if (!playing) {
        SetBits(&d->linkFlags, LINK_STARTING);
        st = NotifyWithInfo(d, NOTIFY_TRANSPORT_START);
      } else {
        st = NotifyWithInfo(d, NOTIFY_LOCATE);
      }
      ClearBits(&d->linkFlags, LINK_STARTING | LINK_PLAYING | LINK_MIXER_MOVED);
      if (st == 0) SetBits(&d->linkFlags, LINK_PLAYING);
      return st;
    default:
      return 0;
  }
}

int32_t CallPort(void* context, uint32_t code, float* buffer, int32_t infoFrames, int32_t room,
                 TransportInfo* info) {
  auto* p = static_cast<ReWirePort*>(context);
  return p->callback(p, code, p->cookie, 0, reinterpret_cast<uintptr_t>(buffer),
                     static_cast<uintptr_t>(infoFrames), static_cast<uintptr_t>(room),
                     reinterpret_cast<uintptr_t>(info));
}

}  // namespace

void SilenceRequestedChannels(ReWireOutputDevice* d) {
  if (!d->block.mapped()) return;
  const int32_t frames = CycleFrames(d);
  for (uint32_t k = 0; k < d->block.channelCount(); ++k) Silence(RequestedChannel(d, k), frames);
}

void RenderCycle(ReWireOutputDevice* d, uint32_t lostRequests) {
  if (!d->block.mapped()) return;
  const int32_t portCount = ObjectList_Count(d->outputPorts);
  if (!d->callback || portCount == 0) {
    SilenceRequestedChannels(d);
    return;
  }
  d->cycleTime = kx::MultimediaMilliseconds();
  const SharedBlockHeader* h = Header(d);
  const int32_t frames = CycleFrames(d);
  CycleValues c;
  c.songPosition = h->cycle.songPosition;
  c.frames = static_cast<uint32_t>(frames);
  c.playMode = h->cycle.playMode;
  c.tempo = h->cycle.tempo;
  c.signatureFirst = h->cycle.signature1;
  c.signatureSecond = h->cycle.signature2;
  c.loopStart = h->cycle.loopStart;
  c.loopEnd = h->cycle.loopEnd;
  c.loopOn = h->cycle.loopOn;
  c.lostRequests = lostRequests;

  const uint32_t before = static_cast<uint32_t>(d->linkFlags);
  uint32_t after = before;
  int64_t lostFrames = 0;
  const uint32_t changes = UpdateTransportInfo(c, d->sampleRate, d->stereoFormat,
                                               HasBits(&d->state, DEV_HOST_PPQ), &d->current,
                                               &d->previous, &after, &lostFrames);
  // The lost requests' frames were played too, as far as the record counts
  // them: the sample position keeps its distance to the record's, and does
  // so already while this cycle renders.
  d->framesPlayed += lostFrames;
  Publish(d, before, after);
  if (changes && HasBits(&d->state, DEV_RUNNING))
    OutputDevice_Notify(d, NOTIFY_INFO_CHANGED, changes, reinterpret_cast<uintptr_t>(&d->current));
  const HRESULT st = HandlePlayMode(d, c.playMode);
  if (c.playMode > 2 || st != 0) {
    SilenceRequestedChannels(d);
    return;
  }
  if (d->sampleOrigin == -1) d->sampleOrigin = 0;

  const bool running = HasBits(&d->state, DEV_RUNNING);
  const bool playing = HasBits(&d->linkFlags, LINK_PLAYING);
  bool first = true;
  for (int32_t i = 0; i < portCount; ++i) {
    auto* p = static_cast<ReWirePort*>(ObjectList_At(d->outputPorts, i));
    if (!p) break;
    float* left = RequestedChannel(d, 2 * p->number);
    float* right = RequestedChannel(d, 2 * p->number + 1);
    if ((p->state & (PORT_OPENED | PORT_STARTED)) == (PORT_OPENED | PORT_STARTED) && p->renderBuffer) {
      // Without DEV_RUNNING the callback still runs, but its audio is dropped.
      RenderPortCycle(RenderCall{p, CallPort}, running ? left : nullptr, running ? right : nullptr, frames,
                      p->renderBuffer, static_cast<int32_t>(p->bufferFrames), first, playing, d->current);
      first = false;
      if (running) continue;
    }
    Silence(left, frames);
    Silence(right, frames);
  }
  d->framesStreamed += frames;
  d->framesPlayed += frames;
  ClearBits(&d->linkFlags, LINK_MIXER_MOVED | LINK_MIXER_LOOPED);
}

}  // namespace rwdrv
