// Transport arithmetic of the host audio driver: conversions, the per-cycle
// update of the transport record and the positions between cycles.
#include <gtest/gtest.h>

#include "driver/cycle/pure/transport_info.h"

using namespace rwdrv;

namespace {

// Checks the transport arithmetic from single unit conversions up to whole sequences of cycles.
// CycleValues stand for what the mixer sends, and UpdateTransportInfo turns them into the current
// record, using the record of the cycle before, the link flags and the count of lost requests. The
// records carry over between updates, so the order of the calls is part of each test.
// MixerTimeline and MixersTicks recompute the mixer's position independently, which gives the
// expected values after lost requests. The last tests cover positions queried between two cycles.
struct ConversionCase {
  const char* what;
  int64_t got;
  int64_t want;
};

// Times are in units of 100 ns, so half a second is 5000000. A mixer quarter has 15360 ticks and a
// host quarter 24576, a ratio of 1.6. The mixer to host direction adds 0.5 and truncates, 1.6 +
// 0.5 = 2.1 giving 2, while the way back truncates 0.625 to 0. A missing tempo or rate yields 0
// instead of a division by zero.
TEST(TransportConversions, MatchTheTable) {
  const ConversionCase cases[] = {
      {"a quarter at 120 bpm lasts half a second", TicksToTime(15360, 120.0, 15360), 5000000},
      {"no tempo gives no time", TicksToTime(15360, 0.0, 15360), 0},
      {"512 frames at 44100 Hz", FramesToTime(512, 44100), 116100},
      {"and back", TimeToFrames(116100, 44100), 512},
      {"no rate gives no time", FramesToTime(512, 0), 0},
      {"half a second at 120 bpm is a quarter", TimeToTicks(24576, 120.0, 5000000), 24576},
      {"mixer quarter in host ticks", HostTicksFromMixer(15360), 24576},
      {"one mixer tick is two host ticks (2.1 truncated)", HostTicksFromMixer(1), 2},
      {"host quarter in mixer ticks", MixerTicksFromHost(24576), 15360},
      {"one host tick rounds to none", MixerTicksFromHost(1), 0},
      {"not given stays not given", MixerTicksFromHost(-1), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, c.got) << c.what;
}

TEST(TransportConversions, TheMixersOwnLoopComesBackExactlyAtAnySign) {
  for (int64_t m = -200000; m <= 200000; ++m)
    ASSERT_EQ(m, MixerTicksFromRecordValue(HostTicksFromMixer(m))) << "mixer ticks " << m;
  for (int64_t m : {int64_t(INT32_MIN), int64_t(INT32_MIN) + 1, int64_t(-15360), int64_t(INT32_MAX) - 1,
                    int64_t(INT32_MAX)})
    EXPECT_EQ(m, MixerTicksFromRecordValue(HostTicksFromMixer(m))) << "mixer ticks " << m;
  EXPECT_EQ(-15360, MixerTicksFromRecordValue(-24575)) << "-15360 mixer ticks are -24575 host ticks";
}

// The link carries 32-bit ticks. A plain narrowing cast would wrap a large position round to an
// unrelated value, possibly of the other sign, so the nearest limit is used instead.
TEST(TransportConversions, LinkFieldsSaturateBeyondThirtyTwoBits) {
  const ConversionCase cases[] = {
      {"in range", LinkTicks(-15360), -15360},
      {"the largest position", LinkTicks(MixerTicksFromHost(INT64_MAX)), INT32_MAX},
      {"just past the top", LinkTicks(int64_t(INT32_MAX) + 1), INT32_MAX},
      {"just past the bottom", LinkTicks(int64_t(INT32_MIN) - 1), INT32_MIN},
      {"far below", LinkTicks(-(int64_t(1) << 61)), INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, c.got) << c.what;
}

// Positions are in mixer ticks and tempo is in thousandths of a bpm, so 120000 is 120 bpm. The
// loop spans four quarters but is switched off.
CycleValues Cycle(int32_t pos, uint32_t mode, uint32_t frames = 512) {
  CycleValues c{};
  c.songPosition = pos;
  c.frames = frames;
  c.playMode = mode;
  c.tempo = 120000;
  c.signatureFirst = 4;
  c.signatureSecond = 4;
  c.loopStart = 0;
  c.loopEnd = 4 * 15360;
  c.loopOn = 0;
  return c;
}

class TransportUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&cur, 0, sizeof cur);
    ResetPreviousInfo(&prev);
    cur = prev;  // the connect resets the previous record; the first update copies it
  }
  // On entry cur still holds the previous cycle; the update moves it to prev and writes the new
  // cycle into cur. Tests can therefore stage a previous cycle by setting cur.
  uint32_t Update(const CycleValues& c, bool hostPpq = true) {
    return UpdateTransportInfo(c, 44100, FloatFormat(44100, 2), hostPpq, &cur, &prev, &link, &lostFrames);
  }
  TransportInfo cur, prev;
  uint32_t link = LINK_CONNECTED | LINK_STREAMING;
  // Starts at -1, a value no test expects, so a reported 0 must have been written by the update.
  int64_t lostFrames = -1;
};

// One quarter at 120 bpm is 0.5 s, which gives 24576 host ticks, 5000000 time units and 22050
// frames. The loop of four quarters lasts 2 s, or 88200 frames. The byte rate is 44100 * 2
// channels * 4 bytes = 352800.
TEST_F(TransportUpdate, FirstCycleReportsEveryValueAsChangedAndFillsTheRecord) {
  uint32_t changes = Update(Cycle(15360, 0));
  EXPECT_EQ(INFO_TEMPO | INFO_SIGNATURE | INFO_LOOP | INFO_POSITION, changes);
  EXPECT_EQ(184u, cur.size);
  EXPECT_EQ(2u, cur.kind);
  EXPECT_EQ(1u, cur.valid);
  EXPECT_EQ(0xF0u, cur.flags & 0xF0u);
  EXPECT_EQ(120.0, cur.tempo);
  EXPECT_EQ(24576, cur.position);
  EXPECT_EQ(24576u, cur.ticksPerQuarter);
  EXPECT_EQ(5000000, cur.time);
  EXPECT_EQ(22050, cur.samplePosition);
  EXPECT_EQ(3u, cur.format.formatTag);
  EXPECT_EQ(352800u, cur.format.avgBytesPerSec);
  EXPECT_EQ(0, cur.loopStartFrames);
  EXPECT_EQ(88200, cur.loopLengthFrames);
  EXPECT_EQ(4 * 24576, cur.loopEndTicks);
  EXPECT_TRUE(link & LINK_MIXER_MOVED);
  EXPECT_TRUE(link & LINK_MIXER_LOOPED);
}

// With host ticks off, position and ticks per quarter must stay in the same unit. Converting just
// one of them would make every time derived from the pair wrong.
TEST_F(TransportUpdate, MixerUnitsStayWithoutHostTicks) {
  Update(Cycle(1, 0), false);
  EXPECT_EQ(1, cur.position);
  EXPECT_EQ(15360u, cur.ticksPerQuarter);
  Update(Cycle(15360, 0), false);
  EXPECT_EQ(15360, cur.position);
}

// While playing, a cycle starts where the previous one ended, so the step is the length of the
// previous cycle and not its own. The 256-frame cycle therefore still starts 512 frames on, and
// its shorter length takes effect one update later.
TEST_F(TransportUpdate, PlayingCyclesAdvanceByTheirFramesWhateverTheSongPositionDoes) {
  link |= LINK_PLAYING;
  Update(Cycle(0, 2));
  int64_t start = cur.samplePosition;
  Update(Cycle(999, 1));  // a song position that does not match the frames
  EXPECT_EQ(start + 512, cur.samplePosition);
  Update(Cycle(5, 1, 256));
  EXPECT_EQ(start + 1024, cur.samplePosition);  // previous cycle was 512 long
  Update(Cycle(5, 1));
  EXPECT_EQ(start + 1280, cur.samplePosition);  // previous cycle was 256 long
  EXPECT_EQ(FramesToTime(cur.samplePosition, 44100), cur.time);
}

TEST_F(TransportUpdate, APlayingCycleAfterSkippedRequestsStartsAtItsOwnSongPosition) {
  link |= LINK_PLAYING;
  Update(Cycle(0, 2));
  Update(Cycle(357, 1));
  // The rendered cycles started at frames 0 and 512, so one lost request leads to 512 + 512 + 512
  // = 1536, or tick 1069. The reported 1071 is two ticks away, more than rounding explains.
  CycleValues c = Cycle(3 * 357, 1);  // the request of 714 ticks was never rendered
  c.lostRequests = 1;
  Update(c);
  // The song position is not that of the frame the lost request led to
  // (1536, 1069 ticks): the mixer moved, and the cycle starts at its own.
  const int64_t own = TimeToFrames(TicksToTime(15360, 120.0, 3 * 357), 44100);
  EXPECT_EQ(own, cur.samplePosition) << "not the last rendered cycle's end (" << prev.samplePosition + 512 << ")";
  EXPECT_EQ(TicksToTime(15360, 120.0, 3 * 357), cur.time);
  EXPECT_EQ(0, lostFrames) << "no lost frames on a timeline the mixer left";
  Update(Cycle(4 * 357, 1));
  EXPECT_EQ(own + 512, cur.samplePosition) << "and the next continues from there";
  EXPECT_EQ(0, lostFrames);
}

TEST_F(TransportUpdate, TheMixersRoundingByOneTickStillContinuesItsTimelineAcrossLostRequests) {
  // The last rendered cycle started at 50176 and lasted 512 frames; one lost
  // request later the mixer is at 51200 frames, 35665.85 ticks at 44100 Hz
  // and 120 bpm, and its sum of inexact steps may give a tick either side.
  struct Case {
    int32_t songPosition;
    bool continues;
  } cases[] = {{35665, true}, {35664, true}, {35666, true}, {35663, false}, {35667, false}};
  for (const Case& k : cases) {
    // Resets the two records between cases but not link or lostFrames. The count of 512 left by an
    // accepted case must therefore be overwritten with 0 in the next rejected one.
    SetUp();
    link |= LINK_PLAYING;
    // Set in cur because the update takes it as the last rendered cycle: 50176 + 512 rendered +
    // 512 lost = 51200.
    cur.samplePosition = 50176;
    cur.frames = 512;
    CycleValues c = Cycle(k.songPosition, 1);
    c.lostRequests = 1;
    Update(c);
    const int64_t own = TimeToFrames(TicksToTime(15360, 120.0, k.songPosition), 44100);
    EXPECT_EQ(k.continues ? 51200 : own, cur.samplePosition) << k.songPosition;
    EXPECT_EQ(k.continues ? 512 : 0, lostFrames) << k.songPosition;
  }
}

// The mixer's transport as rwmixer keeps it: a position in ticks moved by
// every cycle's frames in double precision, given truncated.
struct MixerTimeline {
  uint32_t rate, tempo, frames;
  double position = 0;
  int32_t SongPosition() const { return static_cast<int32_t>(position); }
  // The fraction is kept here and dropped only when the position is read. A 64-frame cycle at
  // 44100 Hz and 120 bpm adds about 44.58 ticks, so the reported steps vary between 44 and 45.
  void Advance() { position += double(frames) * 15360 * (tempo * 0.001) / 60.0 / rate; }
};

// The truncated song position cannot identify the frame by itself. In the first case, frame 3001 *
// 64 = 192064 is reported as tick 133791, which converts back to 192063. The update has to count
// frames through the lost requests and use the song position as a check. At 192000 Hz and 40 bpm a
// tick covers 18.75 frames, so the error would be larger.
TEST(TransportAfterLostRequests, APlayingCycleStartsAtTheMixersOwnFrameAndTheLostFramesCount) {
  struct Case {
    const char* what;
    uint32_t rate, tempo, frames;
    int rendered, lost;
  } cases[] = {
      {"two time-outs at 64 frames (192064, not 192063)", 44100, 120000, 64, 3000, 1},
      {"four time-outs at 64 frames", 44100, 120000, 64, 777, 3},
      {"three time-outs at 512 frames", 44100, 120000, 512, 300, 2},
      {"ticks exactly on frames", 48000, 120000, 400, 50, 1},
      {"19 frames a tick", 192000, 40000, 64, 100, 3},
      {"a fast tempo", 44100, 300000, 128, 400, 5},
  };
  for (const Case& k : cases) {
    TransportInfo cur{}, prev;
    ResetPreviousInfo(&prev);
    cur = prev;
    uint32_t link = LINK_CONNECTED | LINK_STREAMING | LINK_PLAYING;
    MixerTimeline mixer{k.rate, k.tempo, k.frames};
    int64_t lost = -1;
    auto update = [&](uint32_t mode, uint32_t lostRequests) {
      CycleValues c{};
      c.songPosition = mixer.SongPosition();
      c.frames = k.frames;
      c.playMode = mode;
      c.tempo = k.tempo;
      c.lostRequests = lostRequests;
      UpdateTransportInfo(c, k.rate, FloatFormat(k.rate, 2), true, &cur, &prev, &link, &lost);
      // Moved on after the update, because a cycle reports the position at which it starts.
      mixer.Advance();
    };
    update(2, 0);
    // Starts at 1 because the update with mode 2 was the first rendered cycle.
    for (int i = 1; i < k.rendered; ++i) update(1, 0);
    // The mixer runs on without the driver seeing these cycles, so its position and the record
    // drift apart by k.lost cycles.
    for (int i = 0; i < k.lost; ++i) mixer.Advance();
    update(1, uint32_t(k.lost));
    const int64_t own = int64_t(k.rendered + k.lost) * k.frames;
    EXPECT_EQ(own, cur.samplePosition) << k.what;
    EXPECT_EQ(FramesToTime(own, k.rate), cur.time) << k.what;
    EXPECT_EQ(int64_t(k.lost) * k.frames, lost) << k.what << ": the lost requests' frames";
    update(1, 0);
    EXPECT_EQ(own + k.frames, cur.samplePosition) << k.what << ": the next cycle continues";
    EXPECT_EQ(0, lost) << k.what;
  }
}

// The mixer's song position of a frame, in its own double arithmetic.
int64_t MixersTicks(int64_t frame, uint32_t tempo, uint32_t rate) {
  return static_cast<int64_t>(double(frame) * 15360 * (tempo * 0.001) / 60.0 / rate);
}

// Results must match tick for tick on both sides of zero, from 0.05 ticks a frame at 192000 Hz and
// 40 bpm to 12.8 at 8000 Hz and 400 bpm.
TEST(TransportAfterLostRequests, TheSongPositionOfAFrameIsTheMixersOwn) {
  const struct {
    uint32_t rate, tempo;
  } speeds[] = {{44100, 120000}, {48000, 120000}, {192000, 40000}, {8000, 400000}, {96000, 97500}};
  for (const auto& v : speeds) {
    for (int64_t f = -30000; f <= 30000; ++f) {
      int64_t ticks = 0;
      ASSERT_TRUE(MixerTicksOfFrame(f, v.tempo, v.rate, &ticks));
      ASSERT_EQ(MixersTicks(f, v.tempo, v.rate), ticks) << "frame " << f << " at " << v.rate << " Hz, " << v.tempo;
    }
  }
  // 192064 frames at 44100 Hz and 120 bpm: 133791.5 ticks.
  int64_t ticks = 0;
  ASSERT_TRUE(MixerTicksOfFrame(192064, 120000, 44100, &ticks));
  EXPECT_EQ(133791, ticks);
  // A tempo of 0 is a valid answer of 0 ticks and overwrites the 133791 left from the call before.
  // A rate of 0 and a result beyond 64 bits are reported as failures instead.
  ASSERT_TRUE(MixerTicksOfFrame(1000, 0, 44100, &ticks)) << "no tempo: the position stays";
  EXPECT_EQ(0, ticks);
  EXPECT_FALSE(MixerTicksOfFrame(1000, 120000, 0, &ticks)) << "no rate";
  EXPECT_FALSE(MixerTicksOfFrame(INT64_MAX, UINT32_MAX, 44100, &ticks)) << "beyond 64 bits";
  EXPECT_FALSE(MixerTicksOfFrame(INT64_MIN, 120000, 44100, &ticks)) << "beyond 64 bits below zero";
}

// The last argument is the milliseconds since the cycle began. It is limited to the range from 0
// to the cycle's length, so 500 ms counts as 10 ms and -3 ms as none.
TEST(TransportPositions, MusicalPositionExtrapolatesOnlyWhilePlayingByAtMostOneCycle) {
  TransportInfo info{};
  info.position = 1000;
  info.tempo = 120.0;
  info.ticksPerQuarter = 15360;
  info.frames = 441;  // 10 ms at 44100 Hz
  info.format = FloatFormat(44100, 2);
  EXPECT_EQ(1000, ExtrapolateMusicalPosition(info, false, 5));
  // 5 ms at 120 bpm and 15360 ticks a quarter: 153.6 ticks -> 154 (rounded)
  EXPECT_EQ(1000 + 154, ExtrapolateMusicalPosition(info, true, 5));
  // a late query never runs ahead by more than the cycle (10 ms = 307 ticks)
  EXPECT_EQ(1000 + 307, ExtrapolateMusicalPosition(info, true, 500));
  EXPECT_EQ(1000, ExtrapolateMusicalPosition(info, true, -3));
}

// The value last returned is kept in last and acts as a lower bound. When the clock falls back to
// 0 ms the computed 512 is below the earlier 953, so 953 is returned again.
TEST(TransportPositions, SamplePositionNeverGoesBackwards) {
  int64_t last = -1;
  EXPECT_EQ(512, ExtrapolateSamplePosition(512, 0, 0, 44100, 512, &last));
  EXPECT_EQ(512 + 441, ExtrapolateSamplePosition(512, 0, 10, 44100, 512, &last));
  EXPECT_EQ(512 + 441, ExtrapolateSamplePosition(512, 0, 0, 44100, 512, &last));  // clock went back
  // Clears that bound, so the final call shows on its own that a time before the cycle's start
  // adds nothing.
  last = -1;
  EXPECT_EQ(0, ExtrapolateSamplePosition(0, 100, 0, 44100, 512, &last));
}

// The four calls share last, so their order matters. One millisecond is 44.1 frames and gives 44,
// while five seconds are capped at the cycle's 64. Without that cap last would be far ahead, and
// the following cycles would report the same position until the frames caught up.
TEST(TransportPositions, SamplePositionRunsNoMoreThanOneCycleAheadOfTheFramesPlayed) {
  int64_t last = -1;
  EXPECT_EQ(6400 + 44, ExtrapolateSamplePosition(6400, 0, 1, 44100, 64, &last)) << "a millisecond into the cycle";
  EXPECT_EQ(6400 + 64, ExtrapolateSamplePosition(6400, 0, 5000, 44100, 64, &last)) << "five seconds into a stall";
  // The cycle after the stall (its lost request's 64 frames counted as
  // played) moves on at once: nothing ran ahead to hold it back.
  EXPECT_EQ(6400 + 64 + 64, ExtrapolateSamplePosition(6400 + 64 + 64, 0, 0, 44100, 64, &last));
  EXPECT_EQ(6528 + 64, ExtrapolateSamplePosition(6528, 0, 7, 44100, 64, &last));
}

}  // namespace
