// The mixer's check of the served audio against the workstation's pattern.
#include "pattern_check.h"

#include <float.h>

#include "interface/link_constants.h"
#include "test_pattern.h"

namespace mixer {

namespace {

// One bit per channel, packed in 32-bit words: channel 37 is bit 5 of word 1.
bool Served(const uint32_t* bits, int k) { return (bits[k >> 5] >> (k & 31)) & 1u; }

// Compares floats exactly, without a tolerance, which works because PatternSample's values are
// exact in a 32-bit float.
uint64_t Mismatches(float* const* buffers, const uint32_t* served, int channels, uint32_t frames, int64_t start) {
  uint64_t bad = 0;
  for (int k = 0; k < channels; ++k) {
    if (!Served(served, k)) continue;
    const float* b = buffers[k];
    for (uint32_t i = 0; i < frames; ++i)
      if (b[i] != tarn::PatternSample(static_cast<uint32_t>(k), start + i)) ++bad;
  }
  return bad;
}

bool AnyServed(const uint32_t* served, int channels) {
  for (int k = 0; k < channels; ++k)
    if (Served(served, k)) return true;
  return false;
}

bool AllSilent(float* const* buffers, const uint32_t* served, int channels, uint32_t frames) {
  for (int k = 0; k < channels; ++k) {
    if (!Served(served, k)) continue;
    for (uint32_t i = 0; i < frames; ++i)
      if (buffers[k][i] != 0.0f) return false;
  }
  return true;
}

}  // namespace

int64_t PatternChecker::FrameOfPosition(int32_t songPosition, uint32_t tempo, uint32_t rate) {
  // In double precision, as the link's transport thread computes it (the
  // system's default x87 precision of a thread): a caller whose x87 unit
  // keeps 64 bits (a program's main thread) would round a position on a half
  // frame the other way.
  const unsigned saved = _controlfp(0, 0);
  _controlfp(_PC_53, _MCW_PC);
  int64_t frame = 0;
  const double bpm = static_cast<double>(tempo) * 0.001;
  if (bpm != 0.0) {
    const int64_t time =
        static_cast<int64_t>(static_cast<double>(songPosition) / kMixerTicksPerQuarter / bpm * 600000000.0 + 0.5);
    frame = static_cast<int64_t>(static_cast<double>(time) * 0.0000001 * rate + 0.5);
  }
  _controlfp(saved, _MCW_PC);
  return frame;
}

CycleCheck PatternChecker::Check(const CycleTransport& t, float* const* buffers, const uint32_t* served,
                                 int channelCount) {
  CycleCheck r;
  const int64_t fromPosition = FrameOfPosition(t.songPosition, t.tempo, rate_);
  const bool wrapped = previousLoopOn_ && t.songPosition < previousPosition_;
  const bool continues = t.playMode == 1 && havePrevious_ && previousPlaying_ && !wrapped;
  const int64_t following = previousStart_ + previousFrames_;
  // The request's own start, kept for a cycle that served nothing.
  int64_t start = continues ? following : fromPosition;
  if (!AnyServed(served, channelCount)) {
    // Nothing to check; the workstation rendered (or skipped) the request.
  } else if (AllSilent(buffers, served, channelCount, t.frames)) {
    r.silent = true;
    start = fromPosition;
  } else {
    start = fromPosition;
    r.mismatched = Mismatches(buffers, served, channelCount, t.frames, fromPosition);
    // The second start is tried only after a mismatch and wins only with strictly fewer bad
    // samples; the next cycle then continues from whichever start was kept. After a cycle that
    // started at 22050 with 512 frames, following is 22562.
    if (r.mismatched && continues) {
      const uint64_t other = Mismatches(buffers, served, channelCount, t.frames, following);
      if (other < r.mismatched) {
        r.mismatched = other;
        start = following;
      }
    }
  }
  previousStart_ = start;
  previousFrames_ = t.frames;
  previousPosition_ = t.songPosition;
  previousLoopOn_ = t.loopOn != 0;
  // A silent cycle counts as not playing, so the next one is expected from its song position and
  // not as a continuation.
  previousPlaying_ = t.playMode != 0 && !r.silent;
  havePrevious_ = true;
  return r;
}

}  // namespace mixer
