// Render path of one port: loop split and the bounded render loop.
#include "driver/cycle/pure/render_path.h"

#include <emmintrin.h>

#include <cstring>

#include "audio/sample_layout.h"
#include "sysinfo/cpu_support.h"
#include "time/float_convert.h"

namespace rwdrv {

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
  const int64_t d = kx::TruncToInt64(static_cast<double>(a->loopEndTicks - a->position) / k);
  int64_t f1 = TimeToFrames(d, rate);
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

// Stereo frames into the two channel buffers, bit for bit (samples are moved
// as 32-bit words, never through the FPU); either target may be null.
void SplitStereoPlain(float* left, float* right, const float* stereo, int32_t frames) {
  const auto* s = reinterpret_cast<const uint32_t*>(stereo);
  auto* l = reinterpret_cast<uint32_t*>(left);
  auto* r = reinterpret_cast<uint32_t*>(right);
  if (l && r) {
    for (int32_t i = 0; i < frames; ++i) {
      l[i] = s[2 * i];
      r[i] = s[2 * i + 1];
    }
  } else if (l || r) {
    uint32_t* t = l ? l : r;
    const uint32_t* from = l ? s : s + 1;
    for (int32_t i = 0; i < frames; ++i) t[i] = from[2 * i];
  }
}

// The same, eight frames at a time with SSE shuffles (moves only, so the
// results equal the plain loop's bit for bit); the rest by the plain loop.
__attribute__((target("sse2"))) KX_SIMD_ENTRY void SplitStereoSse2(float* left, float* right,
                                                                   const float* stereo, int32_t frames) {
  if (!left || !right) return SplitStereoPlain(left, right, stereo, frames);
  int32_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    const float* s = stereo + 2 * i;
    const __m128 a = _mm_loadu_ps(s), b = _mm_loadu_ps(s + 4);        // L0 R0 L1 R1 | L2 R2 L3 R3
    const __m128 c = _mm_loadu_ps(s + 8), d = _mm_loadu_ps(s + 12);   // L4 R4 L5 R5 | L6 R6 L7 R7
    _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));       // L0 L1 L2 L3
    _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));      // R0 R1 R2 R3
    _mm_storeu_ps(left + i + 4, _mm_shuffle_ps(c, d, _MM_SHUFFLE(2, 0, 2, 0)));   // L4 .. L7
    _mm_storeu_ps(right + i + 4, _mm_shuffle_ps(c, d, _MM_SHUFFLE(3, 1, 3, 1)));  // R4 .. R7
  }
  SplitStereoPlain(left + i, right + i, stereo + 2 * i, frames - i);
}

void Silence(float* target, int32_t from, int32_t to) {
  if (target && to > from) std::memset(target + from, 0, sizeof(float) * (to - from));
}

}  // namespace

void SplitStereo(float* left, float* right, const float* stereo, int32_t frames) {
  if (frames <= 0) return;
  if (kx::CpuSupport() & KXCPU_SSE2) SplitStereoSse2(left, right, stereo, frames);
  else SplitStereoPlain(left, right, stereo, frames);
}

int32_t RenderPortCycle(const RenderCall& render, float* left, float* right, int32_t frames,
                        float* renderBuffer, int32_t renderFrames, bool first, bool playing,
                        const TransportInfo& info) {
  if (frames <= 0) return 0;
  TransportInfo a, b;
  const int32_t f1 = SplitAtLoopEnd(info, frames, playing, &a, &b);
  const bool split = b.size != 0;
  uint32_t code = PORT_RENDER | (first ? PORT_FIRST_IN_CYCLE : 0);
  // The record of a call that goes on where the last one ended.
  TransportInfo goOn;
  std::memset(&goOn, 0, sizeof goOn);
  int32_t done = 0;
  while (done < frames && renderBuffer && renderFrames > 0) {
    // Which side of the wrap this call fills, and how much of it is missing.
    // The first call of each side gets that side's record; the later calls
    // of a side (a render buffer smaller than the side) a zero record, so
    // that the side's first frames are not asked for again.
    const bool beforeWrap = split && done < f1;
    const int32_t sideStart = beforeWrap || !split ? 0 : f1;
    const int32_t sideEnd = beforeWrap ? f1 : frames;
    TransportInfo* callInfo = done != sideStart ? &goOn : split && !beforeWrap ? &b : &a;
    int32_t room = sideEnd - done;
    if (room > renderFrames) room = renderFrames;
    int32_t r = render.call(render.context, code, renderBuffer, callInfo->frames, room, callInfo);
    code &= ~PORT_FIRST_IN_CYCLE;
    if (r <= 0) break;
    if (r > room) r = room;
    SplitStereo(left ? left + done : nullptr, right ? right + done : nullptr, renderBuffer, r);
    done += r;
  }
  Silence(left, done, frames);
  Silence(right, done, frames);
  return done;
}

}  // namespace rwdrv
