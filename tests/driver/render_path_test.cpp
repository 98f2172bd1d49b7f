// Render path of one port: loop split and the bounds of the render loop.
#include <gtest/gtest.h>

#include <vector>

#include "driver/cycle/pure/render_path.h"

using namespace rwdrv;

namespace {

// Exercises the pure render path in three layers: splitting a transport record at the loop end,
// pulling frames from a callback until a port's cycle is full, and separating interleaved stereo
// into channels. LoopInfo supplies a record playing inside a loop, and the position passed in
// decides whether a 512-frame cycle reaches the loop end at tick 196608. RenderPortCycle calls
// Script::Call, which logs what it was asked and writes numbered samples, so the tests can tell
// from the output which call produced a frame. Targets surrounds the result with guard samples to
// expose writes past the cycle.
TransportInfo LoopInfo(int64_t position, int32_t frames) {
  TransportInfo i{};
  i.size = 184;
  i.frames = frames;
  i.format = FloatFormat(44100, 2);
  i.tempo = 120.0;
  i.ticksPerQuarter = 24576;
  i.position = position;
  i.samplePosition = 5000;
  i.time = FramesToTime(5000, 44100);
  i.playTime = 777;
  i.loopOn = 1;
  i.insideLoop = 1;
  i.loopStartTicks = 24576;
  i.loopEndTicks = 8 * 24576;
  return i;
}

// 111 host ticks at 120 bpm are 100 frames at 44100 Hz.
constexpr int64_t kHundredFramesBeforeEnd = 8 * 24576 - 111;

// At 24576 ticks a quarter and 120 bpm a frame is about 1.11 ticks, so 111 ticks are 99.6 frames
// and the split rounds to 100. The two parts must add up to the cycle, 100 + 412 = 512. The
// musical position jumps back to the loop start, while sample position, time and play time run on
// by the first part: 5000 becomes 5100.
TEST(LoopSplit, ACycleCrossingTheLoopEndIsSplitWithTheRightInformation) {
  TransportInfo a, b;
  const TransportInfo in = LoopInfo(kHundredFramesBeforeEnd, 512);
  ASSERT_EQ(100, SplitAtLoopEnd(in, 512, true, &a, &b));
  EXPECT_EQ(100, a.frames);
  EXPECT_EQ(0u, a.wrapped);
  EXPECT_EQ(in.position, a.position);
  EXPECT_EQ(412, b.frames);
  EXPECT_EQ(1u, b.wrapped);
  EXPECT_EQ(in.loopStartTicks, b.position);
  EXPECT_EQ(in.samplePosition + 100, b.samplePosition);
  EXPECT_EQ(in.time + FramesToTime(100, 44100), b.time);
  EXPECT_EQ(in.playTime + FramesToTime(100, 44100), b.playTime);
}

// Each case breaks one condition of the split and keeps the others. An unsplit cycle returns the
// full frame count, leaves it in a, and marks b as unused with size 0, which is what a caller can
// test.
TEST(LoopSplit, NoSplitUnlessPlayingInsideALoopThatEndsInTheCycle) {
  struct Case {
    const char* what;
    TransportInfo info;
    bool playing;
  };
  TransportInfo off = LoopInfo(kHundredFramesBeforeEnd, 512);
  off.loopOn = 0;
  // Copied from off, so loopOn has to be switched on again; otherwise this case would repeat the
  // one before it.
  TransportInfo outside = off;
  outside.loopOn = 1;
  outside.insideLoop = 0;
  const Case cases[] = {
      {"stopped", LoopInfo(kHundredFramesBeforeEnd, 512), false},
      {"loop off", off, true},
      {"outside the loop", outside, true},
      {"loop end beyond the cycle", LoopInfo(1000, 512), true},
  };
  for (const auto& c : cases) {
    TransportInfo a, b;
    EXPECT_EQ(512, SplitAtLoopEnd(c.info, 512, c.playing, &a, &b)) << c.what;
    EXPECT_EQ(0u, b.size) << c.what;
    EXPECT_EQ(512, a.frames) << c.what;
  }
}

// A scripted render callback: returns the next count of its script, writes
// (call number, frame) into the buffer for as many frames as it claims.
struct Script {
  std::vector<int32_t> returns;
  std::vector<TransportInfo> infos;
  std::vector<uint32_t> codes;
  std::vector<int32_t> rooms;
  size_t next = 0;
  // The buffer is interleaved stereo, left first. The frame count is returned as scripted even
  // when it exceeds room, but writing stops at room, so clipping an excessive claim is left to the
  // code under test.
  static int32_t Call(void* ctx, uint32_t code, float* buffer, int32_t, int32_t room,
                      TransportInfo* info) {
    auto* s = static_cast<Script*>(ctx);
    s->codes.push_back(code);
    s->rooms.push_back(room);
    s->infos.push_back(*info);
    // A script that has run out answers 0, which ends the port's cycle, so an unexpected extra
    // call shows up in the logs instead of looping forever.
    int32_t r = s->next < s->returns.size() ? s->returns[s->next] : 0;
    // Advanced before the samples are written, so the first call writes 1000, 1001 and so on, and
    // the second starts at 2000.
    ++s->next;
    for (int32_t i = 0; i < room && i < r; ++i) {
      buffer[2 * i] = static_cast<float>(s->next * 1000 + i);
      buffer[2 * i + 1] = -static_cast<float>(s->next * 1000 + i);
    }
    return r;
  }
};

// Both channels start at 7.0, a value the script does not produce, with 16 extra frames behind the
// cycle. A 7.0 inside the cycle means a frame was not written, and a changed one behind it means
// an overrun.
struct Targets {
  explicit Targets(int32_t frames) : left(frames + 16, 7.0f), right(frames + 16, 7.0f) {}
  std::vector<float> left, right;
  bool GuardsIntact(int32_t frames) const {
    for (size_t i = frames; i < left.size(); ++i)
      if (left[i] != 7.0f || right[i] != 7.0f) return false;
    return true;
  }
};

TEST(RenderPort, TheSplitCycleMakesTwoCallsAndFillsBothSidesInOrder) {
  Script s;
  s.returns = {100, 412};
  Targets t(512);
  std::vector<float> buffer(2 * 1024);
  RenderCall call{&s, Script::Call};
  EXPECT_EQ(512, RenderPortCycle(call, t.left.data(), t.right.data(), 512, buffer.data(), 1024,
                                 true, true, LoopInfo(kHundredFramesBeforeEnd, 512)));
  ASSERT_EQ(2u, s.codes.size());
  // Bit 0x8000 is set on the first call of this cycle and absent from the second, although both
  // belong to the same port.
  EXPECT_EQ(0x8002u, s.codes[0]);
  EXPECT_EQ(2u, s.codes[1]);
  EXPECT_EQ(100, s.infos[0].frames);
  EXPECT_EQ(0u, s.infos[0].wrapped);
  EXPECT_EQ(412, s.infos[1].frames);
  EXPECT_EQ(1u, s.infos[1].wrapped);
  EXPECT_EQ(100, s.rooms[0]);  // the first call may fill only the frames before the wrap
  EXPECT_EQ(412, s.rooms[1]);
  EXPECT_EQ(1000.0f, t.left[0]);
  EXPECT_EQ(1099.0f, t.left[99]);
  EXPECT_EQ(2000.0f, t.left[100]);
  // Frame 511 is frame 411 of the second call, so its left sample is 2411 and the right one is the
  // negative of that.
  EXPECT_EQ(-2411.0f, t.right[511]);
  EXPECT_TRUE(t.GuardsIntact(512));
}

// With the position already at the loop end there are 0 frames before the wrap. The callback must
// then be called once, with the wrapped record covering the whole cycle. The null right target
// also checks that a port with one channel is accepted.
TEST(RenderPort, WrapAtTheCycleStartSkipsTheEmptyFirstCall) {
  Script s;
  s.returns = {512};
  Targets t(512);
  std::vector<float> buffer(2 * 512);
  TransportInfo info = LoopInfo(8 * 24576, 512);  // exactly at the loop end
  RenderPortCycle(RenderCall{&s, Script::Call}, t.left.data(), nullptr, 512, buffer.data(), 512,
                  false, true, info);
  ASSERT_EQ(1u, s.codes.size());
  EXPECT_EQ(1u, s.infos[0].wrapped);
  EXPECT_EQ(512, s.infos[0].frames);
}

// The frames done are the sum of the accepted answers, each limited to the room offered. With a
// 200-frame render buffer the rooms are 200, 200 and 112, which gives 512 in three calls.
TEST(RenderPort, BoundsHoldWhateverTheCallbackReturns) {
  struct Case {
    const char* what;
    std::vector<int32_t> returns;
    int32_t renderFrames;
    int32_t wantDone;
    size_t wantCalls;
  } cases[] = {
      {"more than asked is cut to the room", {100000}, 512, 512, 1},
      {"a short answer is asked again for the rest", {300, 212}, 512, 512, 2},
      {"zero ends the port's cycle", {300, 0}, 512, 300, 2},
      {"negative ends it at once", {-5}, 512, 0, 1},
      {"a small render buffer takes several calls", {100000, 100000, 100000}, 200, 512, 3},
  };
  for (const auto& c : cases) {
    Script s;
    s.returns = c.returns;
    Targets t(512);
    // Sized to exactly the render frames, two samples each, so the room offered to the callback
    // may not exceed renderFrames.
    std::vector<float> buffer(2 * c.renderFrames);
    TransportInfo info = LoopInfo(0, 512);
    info.loopOn = 0;
    int32_t done = RenderPortCycle(RenderCall{&s, Script::Call}, t.left.data(), t.right.data(), 512,
                                   buffer.data(), c.renderFrames, false, true, info);
    EXPECT_EQ(c.wantDone, done) << c.what;
    EXPECT_EQ(c.wantCalls, s.codes.size()) << c.what;
    for (int32_t room : s.rooms) EXPECT_LE(room, c.renderFrames) << c.what;
    EXPECT_TRUE(t.GuardsIntact(512)) << c.what;
    // The targets held 7.0 before the call, so zeros here prove that the remainder was actively
    // cleared after the callback stopped early.
    for (int32_t i = done; i < 512; ++i) {
      ASSERT_EQ(0.0f, t.left[i]) << c.what << ": frame " << i << " keeps silence";
      ASSERT_EQ(0.0f, t.right[i]) << c.what;
    }
  }
}

TEST(RenderPort, LaterCallsOfAnUnsplitCycleGetAZeroRecord) {
  Script s;
  s.returns = {256, 256};
  Targets t(512);
  std::vector<float> buffer(2 * 512);
  TransportInfo info = LoopInfo(0, 512);
  info.loopOn = 0;
  RenderPortCycle(RenderCall{&s, Script::Call}, t.left.data(), t.right.data(), 512, buffer.data(),
                  512, false, true, info);
  ASSERT_EQ(2u, s.infos.size());
  EXPECT_EQ(184u, s.infos[0].size);
  EXPECT_EQ(0u, s.infos[1].size);
  EXPECT_EQ(256, s.rooms[1]);
}

// A render buffer smaller than the frames before the wrap: the rest of each
// side is asked for with a zero record (go on where the last call ended), so
// a workstation that renders from a record's sample position never repeats
// the side's first frames; the first call after the wrap gets the record of
// the wrap.
TEST(RenderPort, LaterCallsOfEachSideOfASplitCycleGetAZeroRecord) {
  Script s;
  // More answers than the nine calls needed, each far above the room, so the room alone determines
  // how the cycle is divided.
  s.returns = std::vector<int32_t>(16, 100000);
  Targets t(512);
  std::vector<float> buffer(2 * 64);
  RenderPortCycle(RenderCall{&s, Script::Call}, t.left.data(), t.right.data(), 512, buffer.data(), 64, false,
                  true, LoopInfo(kHundredFramesBeforeEnd, 512));
  // The 100 frames before the wrap take 64 + 36, and the 412 after it take six times 64 + 28. The
  // second call is cut to 36 so that it cannot run across the wrap.
  const std::vector<int32_t> rooms = {64, 36, 64, 64, 64, 64, 64, 64, 28};
  EXPECT_EQ(rooms, s.rooms);
  ASSERT_EQ(rooms.size(), s.infos.size());
  EXPECT_EQ(184u, s.infos[0].size);
  EXPECT_EQ(5000, s.infos[0].samplePosition);
  EXPECT_EQ(0u, s.infos[1].size) << "the rest of the frames before the wrap";
  EXPECT_EQ(184u, s.infos[2].size);
  EXPECT_EQ(1u, s.infos[2].wrapped);
  EXPECT_EQ(5100, s.infos[2].samplePosition);
  for (size_t i = 3; i < s.infos.size(); ++i) EXPECT_EQ(0u, s.infos[i].size) << "call " << i;
  EXPECT_TRUE(t.GuardsIntact(512));
}

}  // namespace

namespace {

// Stereo frames whose samples are distinct bit patterns, NaNs among them
// (a signalling NaN must come out unchanged: the split moves bits).
std::vector<uint32_t> StereoBits(int32_t frames) {
  std::vector<uint32_t> s(2 * static_cast<size_t>(frames));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = i % 7 == 3 ? 0x7F800001u + static_cast<uint32_t>(i) : 0x3F000000u + static_cast<uint32_t>(i) * 977u;
  return s;
}

}  // namespace

TEST(ChannelSplit, EveryFrameLandsInItsChannelBitForBitAndNothingPastTheEnd) {
  const uint32_t kGuard = 0xDEADBEEFu;
  // The counts lie on and around multiples of 4, 8 and 16, where a loop working in blocks hands
  // over to its remainder; 2053 leaves 5 frames after 2048. Zero frames must write nothing.
  for (int32_t frames : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 2048, 2053}) {
    const std::vector<uint32_t> stereo = StereoBits(frames);
    for (int targets = 1; targets <= 3; ++targets) {  // 1 left only, 2 right only, 3 both
      std::vector<uint32_t> left(frames + 1, kGuard), right(frames + 1, kGuard);
      SplitStereo((targets & 1) ? reinterpret_cast<float*>(left.data()) : nullptr,
                  (targets & 2) ? reinterpret_cast<float*>(right.data()) : nullptr,
                  reinterpret_cast<const float*>(stereo.data()), frames);
      for (int32_t i = 0; i < frames; ++i) {
        // Compared as integers because a NaN is unequal to itself as a float. A channel passed as
        // null must leave its vector at the guard value.
        ASSERT_EQ((targets & 1) ? stereo[2 * i] : kGuard, left[i]) << frames << " frames, frame " << i;
        ASSERT_EQ((targets & 2) ? stereo[2 * i + 1] : kGuard, right[i]) << frames << " frames, frame " << i;
      }
      EXPECT_EQ(kGuard, left[frames]) << frames;
      EXPECT_EQ(kGuard, right[frames]) << frames;
    }
  }
}

TEST(ChannelSplit, UnalignedBuffersSplitTheSame) {
  const std::vector<uint32_t> stereo = StereoBits(40);
  std::vector<uint32_t> left(48, 0), right(48, 0);
  // One sample off any 16-byte boundary on every side.
  SplitStereo(reinterpret_cast<float*>(left.data() + 1), reinterpret_cast<float*>(right.data() + 3),
              reinterpret_cast<const float*>(stereo.data() + 2), 39);
  for (int32_t i = 0; i < 39; ++i) {
    ASSERT_EQ(stereo[2 + 2 * i], left[1 + i]) << i;
    ASSERT_EQ(stereo[3 + 2 * i], right[3 + i]) << i;
  }
  EXPECT_EQ(0u, left[0]);
  // Left output occupies indices 1 to 39, so index 40 is the first sample past the end.
  EXPECT_EQ(0u, left[40]);
}
