// The mixer's pattern check against cycles served the way the link serves
// them: each cycle is expected from its own request, so a cycle the mixer
// gave up waiting for moves the expected timeline as it moved the
// workstation's, and audio that stayed behind is caught.
#include <float.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "pattern_check.h"
#include "test_pattern.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 512;
constexpr uint32_t kTempo = 120000;
constexpr int kChannels = 2;
constexpr int kCycles = 40;

// What the workstation serves after requests it never answered.
enum class AfterGap {
  kContinues,     // the timeline went on through every request
  kFromPosition,  // the first answered cycle starts at its song position
  kOneBehind,     // the timeline lost the skipped requests (the link's old fault)
};

struct Case {
  const char* what;
  std::set<int> unserved;  // cycles that timed out
  std::set<int> skipped;   // of those, requests the workstation never rendered
  AfterGap after;
  bool verified;
};

// Plays kCycles cycles from the song position 1000 (the first a jump) and
// checks each; the total of mismatched samples.
uint64_t Mismatched(const Case& c) {
  mixer::PatternChecker checker(kRate);
  std::vector<std::vector<float>> channels(kChannels, std::vector<float>(kFrames));
  float* buffers[kChannels] = {channels[0].data(), channels[1].data()};
  double position = 1000;
  int64_t workstation = 0;  // the frame the workstation renders next
  int lost = 0;             // skipped requests the workstation did not count
  uint64_t bad = 0;
  for (int k = 0; k < kCycles; ++k) {
    const mixer::CycleTransport t{static_cast<int32_t>(position), kFrames, k == 0 ? 2u : 1u, kTempo, 0};
    const int64_t own = mixer::PatternChecker::FrameOfPosition(t.songPosition, kTempo, kRate);
    const bool skipped = c.skipped.count(k) != 0;
    if (k == 0) workstation = own;
    int64_t start = workstation;
    if (!skipped && k > 0 && c.skipped.count(k - 1)) {
      if (c.after == AfterGap::kFromPosition) start = own;
      if (c.after == AfterGap::kOneBehind) start = workstation - int64_t(lost) * kFrames;
    }
    if (skipped) ++lost;
    workstation = start + kFrames;
    uint32_t served[8] = {};
    if (!c.unserved.count(k)) {
      served[0] = (1u << kChannels) - 1;
      for (int ch = 0; ch < kChannels; ++ch)
        for (uint32_t i = 0; i < kFrames; ++i) channels[ch][i] = tarn::PatternSample(ch, start + i);
    }
    bad += checker.Check(t, buffers, served, kChannels).mismatched;
    position += kFrames * 15360.0 * (kTempo * 0.001) / 60.0 / kRate;
  }
  return bad;
}

TEST(PatternCheck, ExpectsEveryCycleFromItsOwnRequest) {
  const Case cases[] = {
      {"every cycle served", {}, {}, AfterGap::kContinues, true},
      {"one time-out, the late answer rendered", {10}, {}, AfterGap::kContinues, true},
      {"time-outs on two cycles apart", {10, 20}, {}, AfterGap::kContinues, true},
      {"two time-outs, one request skipped, resumed at the song position", {10, 11}, {11}, AfterGap::kFromPosition,
       true},
      {"three time-outs, two skipped, resumed at the song position", {10, 11, 12}, {11, 12}, AfterGap::kFromPosition,
       true},
      {"two time-outs, the timeline carried on through the skipped request", {10, 11}, {11}, AfterGap::kContinues,
       true},
      {"two time-outs, the workstation left one cycle behind", {10, 11}, {11}, AfterGap::kOneBehind, false},
      {"three time-outs, the workstation left two cycles behind", {10, 11, 12}, {11, 12}, AfterGap::kOneBehind,
       false},
  };
  for (const Case& c : cases) {
    const uint64_t bad = Mismatched(c);
    if (c.verified)
      EXPECT_EQ(0u, bad) << c.what;
    else
      EXPECT_GT(bad, 0u) << c.what;
  }
}

TEST(PatternCheck, AnUnservedCycleChecksNothingButTheNextStillMustBeItsOwn) {
  mixer::PatternChecker checker(kRate);
  std::vector<float> left(kFrames), right(kFrames);
  float* buffers[2] = {left.data(), right.data()};
  const uint32_t none[8] = {}, both[8] = {3u};
  const int64_t start = mixer::PatternChecker::FrameOfPosition(0, kTempo, kRate);
  auto serve = [&](int64_t from) {
    for (uint32_t i = 0; i < kFrames; ++i) left[i] = tarn::PatternSample(0, from + i), right[i] = tarn::PatternSample(1, from + i);
  };
  serve(start);
  EXPECT_EQ(0u, checker.Check({0, kFrames, 2, kTempo, 0}, buffers, both, 2).mismatched);
  // The next request is not served; whatever its buffers hold is not looked at.
  EXPECT_EQ(0u, checker.Check({357, kFrames, 1, kTempo, 0}, buffers, none, 2).mismatched);
  // The cycle after it repeats the served cycle's audio: all of it is wrong.
  EXPECT_EQ(2u * kFrames, checker.Check({714, kFrames, 1, kTempo, 0}, buffers, both, 2).mismatched);
}

// The workstation's fast render of a channel pair is the pattern itself,
// across the frame part's wrap at 65536 and from positions before 0.
TEST(PatternRender, APairIsThePatternSampleBySample) {
  const struct {
    uint32_t channel;
    int64_t start;
  } cases[] = {{0, 0}, {2, 65530}, {126, 131071}, {88, -5}, {10, (int64_t(1) << 40) + 3}};
  for (const auto& c : cases) {
    std::vector<float> out(2 * 20, -1.0f);
    tarn::RenderPatternPair(c.channel, c.start, 20, out.data());
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(tarn::PatternSample(c.channel, c.start + i), out[2 * i]) << c.channel << " at " << c.start + i;
      EXPECT_EQ(tarn::PatternSample(c.channel + 1, c.start + i), out[2 * i + 1]) << c.channel + 1 << " at " << c.start + i;
    }
  }
}

// The link converts a song position to frames in double precision (the
// driver's transport thread runs with the system's default, 53-bit, x87
// precision). Positions a quarter of a quarter apart at 120 bpm and 44100 Hz
// fall on half frames; the checker must round them as the link does, whatever
// precision the calling thread's x87 unit is set to (a program's main thread
// starts with 64 bits).
TEST(PatternCheck, PositionsOnHalfFramesRoundAsTheLinkRoundsThemAtAnyCallerPrecision) {
  const struct {
    int32_t ticks;
    int64_t frame;
  } cases[] = {{3840, 5513}, {11520, 16538}, {19200, 27563}, {26880, 38588}, {387840, 556763},
               {1470720, 2111288}, {3843840, 5518013}, {11516160, 16531988}};
  const unsigned saved = _controlfp(0, 0);
  for (const unsigned precision : {unsigned(_PC_64), unsigned(_PC_53)}) {
    _controlfp(precision, _MCW_PC);
    for (const auto& c : cases)
      EXPECT_EQ(c.frame, mixer::PatternChecker::FrameOfPosition(c.ticks, kTempo, kRate))
          << c.ticks << " ticks, precision " << (precision == unsigned(_PC_64) ? 64 : 53);
  }
  _controlfp(saved, _MCW_PC);
}

}  // namespace
