// The mixer's check of the audio the workstation serves: every sample of
// every served channel must be the workstation's test pattern for that
// channel at the frame the link's sample position gives for the cycle.
//
// The sample position of a cycle follows the link's transport rules, and
// each cycle's start is expected from its own request: a stopped cycle or a
// jump starts at the song position converted to frames; a playing cycle
// continues where the previous request ended (served or not: a request the
// mixer gave up waiting for still moved the workstation's timeline), unless
// the loop is on and the position fell back (a wrap), when it starts from
// the song position again. A cycle whose transport start is still being
// announced, or the first one the workstation answers after it skipped
// requests, starts from the song position as well, so for playing cycles
// both starts are accepted; any other start (the previous cycle's audio,
// another channel's, a shifted frame) is a mismatch.
#pragma once
#include <cstdint>

namespace mixer {

struct CycleTransport {
  int32_t songPosition;  // 15360 ticks a quarter
  uint32_t frames;
  uint32_t playMode;     // 0 stopped, 1 playing, 2 playing after a jump
  uint32_t tempo;        // thousandths of a beat per minute
  uint32_t loopOn;
};

struct CycleCheck {
  uint64_t mismatched = 0;   // samples that are not the pattern
  bool silent = false;       // every served sample was 0 (nothing rendered)
};

class PatternChecker {
 public:
  explicit PatternChecker(uint32_t rate) : rate_(rate) {}
  void SetRate(uint32_t rate) { rate_ = rate; }

  // Checks one cycle's served channels (buffers[k] for every k whose bit is
  // set in served, k below channelCount). Called for every cycle the mixer
  // requested, in order; a cycle with no served channel is checked for
  // nothing but still moves the expected timeline.
  CycleCheck Check(const CycleTransport& t, float* const* buffers, const uint32_t* served, int channelCount);

  // Frame the link gives a cycle starting at `songPosition`.
  static int64_t FrameOfPosition(int32_t songPosition, uint32_t tempo, uint32_t rate);

 private:
  uint32_t rate_;
  bool havePrevious_ = false;
  int64_t previousStart_ = 0;
  uint32_t previousFrames_ = 0;
  int32_t previousPosition_ = 0;
  bool previousPlaying_ = false;
  bool previousLoopOn_ = false;
};

}  // namespace mixer
