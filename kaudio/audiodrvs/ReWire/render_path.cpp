// Render path of one port: loop split and the bounded render loop.
#include "render_path.h"

#include <cstring>

#include "time/float_convert.h"

namespace rwdrv {

// Fills a port's left and right buffers for one cycle by calling a render callback repeatedly,
// each call limited by the render buffer and, in a split cycle, by the loop end. SplitAtLoopEnd
// makes one transport record for the frames before the wrap and one that continues from the loop
// start; RenderPortCycle uses them in turn, deinterleaves the results and silences what stays
// unfilled. Without a split the second record stays all zero, and the render loop tells the cases
// apart by its size field.
int32_t SplitAtLoopEnd(const TransportInfo& info, int32_t frames, bool playing, TransportInfo* a,
                       TransportInfo* b) {
  *a = info;
  std::memset(b, 0, sizeof(*b));
  if (!playing || info.loopOn == 0 || info.insideLoop == 0 || frames <= 0) return frames;
  const uint32_t rate = info.format.samplesPerSec;
  const double k = info.tempo * info.ticksPerQuarter / 600000000.0;  // ticks per 100 ns
  if (!(k > 0.0)) return frames;
  const int64_t t = FramesToTime(a->frames, rate);
  if (kx::TruncToInt64(static_cast<double>(t) * k) + a->position <= a->loopEndTicks)
    return frames;
  // At tempo 120 and 960 ticks per quarter, k is 0.000192; 480 ticks to the loop end are then
  // about 2500000 units of 100 ns, or 12000 frames at 48000 Hz.
  const int64_t d = kx::TruncToInt64(static_cast<double>(a->loopEndTicks - a->position) / k);
  int64_t f1 = TimeToFrames(d, rate);
  // A position past the loop end gives a negative distance; with 0 the whole cycle goes to the
  // second record.
  if (f1 < 0) f1 = 0;
  if (f1 > frames) f1 = frames;
  *b = *a;
  a->frames = static_cast<int32_t>(f1);
  a->wrapped = 0;
  const int64_t beforeWrap = FramesToTime(f1, rate);
  b->position = a->loopStartTicks;
  b->frames = frames - static_cast<int32_t>(f1);
  b->playTime = a->playTime + beforeWrap;
  b->samplePosition = a->samplePosition + f1;
  b->time = a->time + beforeWrap;
  b->wrapped = 1;
  return static_cast<int32_t>(f1);
}

namespace {

void Deinterleave(float* target, const float* stereo, int channel, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) target[i] = stereo[2 * i + channel];
}

void Silence(float* target, int32_t from, int32_t to) {
  if (target && to > from) std::memset(target + from, 0, sizeof(float) * (to - from));
}

}  // namespace

int32_t RenderPortCycle(const RenderCall& render, float* left, float* right, int32_t frames,
                        float* renderBuffer, int32_t renderFrames, bool first, bool playing,
                        const TransportInfo& info) {
  if (frames <= 0) return 0;
  TransportInfo a, b;
  const int32_t f1 = SplitAtLoopEnd(info, frames, playing, &a, &b);
  const bool split = b.size != 0;
  uint32_t code = PORT_RENDER | (first ? PORT_FIRST_IN_CYCLE : 0);
  int32_t done = 0;
  bool firstCall = true;
  while (done < frames && renderBuffer && renderFrames > 0) {
    // Which side of the wrap this call fills, and how much of it is missing.
    TransportInfo* callInfo;
    int32_t sideEnd;
    if (split) {
      if (done < f1) {
        callInfo = &a;
        sideEnd = f1;
      } else {
        callInfo = &b;
        sideEnd = frames;
      }
    } else {
      callInfo = firstCall ? &a : &b;  // later calls of an unsplit cycle get a zero record
      sideEnd = frames;
    }
    int32_t room = sideEnd - done;
    // With 1000 frames, a wrap at 600 and a 512-frame buffer, full results give calls of 512, 88
    // and 400 frames.
    if (room > renderFrames) room = renderFrames;
    int32_t r = render.call(render.context, code, renderBuffer, callInfo->frames, room, callInfo);
    code &= ~PORT_FIRST_IN_CYCLE;
    firstCall = false;
    if (r <= 0) break;
    // A callback that reports more than it was asked for must not push the copy past this side or
    // the channel buffers.
    if (r > room) r = room;
    if (left) Deinterleave(left + done, renderBuffer, 0, r);
    if (right) Deinterleave(right + done, renderBuffer, 1, r);
    done += r;
  }
  Silence(left, done, frames);
  Silence(right, done, frames);
  return done;
}

// The channel is widened first so that the product is not cut to 32 bits.
bool ChannelInsideBlock(uint32_t channel, uint32_t bufferFrames, uint64_t audioBytes) {
  const uint64_t end = (static_cast<uint64_t>(channel) + 1) * bufferFrames * 4u;
  return end <= audioBytes;
}

}  // namespace rwdrv
