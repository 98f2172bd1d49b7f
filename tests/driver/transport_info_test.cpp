// Transport arithmetic of the host audio driver: conversions, the per-cycle
// update of the transport record and the positions between cycles.
#include <gtest/gtest.h>

#include "driver/cycle/pure/transport_info.h"

using namespace rwdrv;

namespace {

// Checks the transport arithmetic from unit conversions up to the record that is updated once per
// cycle. Mixer positions count 15360 ticks a quarter, host positions 24576, and times are in units
// of 100 ns. The conversion tests compare tables of computed and expected values. The update tests
// share a fixture whose current record, previous record and link bits carry over from one Update
// to the next, so the order of the calls within a test matters. The last tests cover positions
// asked for between two cycles.
struct ConversionCase {
  const char* what;
  int64_t got;
  int64_t want;
};

TEST(TransportConversions, MatchTheTable) {
  // The got column is computed while the table is built, so the loop below merely compares. The
  // tick conversions take ticks per quarter first and the amount last.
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

// The way back has to undo the rounding at both signs. The sweep crosses zero, and the second loop
// repeats the check at the ends of the 32-bit range.
TEST(TransportConversions, TheMixersOwnLoopComesBackExactlyAtAnySign) {
  for (int64_t m = -200000; m <= 200000; ++m)
    ASSERT_EQ(m, MixerTicksFromRecordValue(HostTicksFromMixer(m))) << "mixer ticks " << m;
  for (int64_t m : {int64_t(INT32_MIN), int64_t(INT32_MIN) + 1, int64_t(-15360), int64_t(INT32_MAX) - 1,
                    int64_t(INT32_MAX)})
    EXPECT_EQ(m, MixerTicksFromRecordValue(HostTicksFromMixer(m))) << "mixer ticks " << m;
  // Adding one half and cutting toward zero is not symmetric: -15360 * 1.6 + 0.5 = -24575.5
  // becomes -24575, not -24576.
  EXPECT_EQ(-15360, MixerTicksFromRecordValue(-24575)) << "-15360 mixer ticks are -24575 host ticks";
}

// Values outside 32 bits must stop at the nearest limit. Plain narrowing would turn INT32_MAX + 1
// into a large negative position.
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

// Builds the mixer's values for one cycle. Tempo is in thousandths of a bpm, so 120000 arrives as
// 120.0, and the loop covers four quarters in mixer ticks but is switched off.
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
  // Runs one cycle at 44100 Hz on the shared state and returns the mask of changed values. hostPpq
  // selects host ticks or mixer ticks for the record.
  uint32_t Update(const CycleValues& c, bool hostPpq = true) {
    return UpdateTransportInfo(c, 44100, FloatFormat(44100, 2), hostPpq, &cur, &prev, &link);
  }
  TransportInfo cur, prev;
  uint32_t link = LINK_CONNECTED | LINK_STREAMING;
};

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
  // One quarter at 120 bpm is half a second, hence 5000000 time units and 22050 frames. The loop
  // of four quarters lasts 2 s, or 88200 frames.
  EXPECT_EQ(5000000, cur.time);
  EXPECT_EQ(22050, cur.samplePosition);
  EXPECT_EQ(3u, cur.format.formatTag);
  // 44100 frames * 2 channels * 4 bytes a sample.
  EXPECT_EQ(352800u, cur.format.avgBytesPerSec);
  EXPECT_EQ(0, cur.loopStartFrames);
  EXPECT_EQ(88200, cur.loopLengthFrames);
  EXPECT_EQ(4 * 24576, cur.loopEndTicks);
  EXPECT_TRUE(link & LINK_MIXER_MOVED);
  EXPECT_TRUE(link & LINK_MIXER_LOOPED);
}

TEST_F(TransportUpdate, MixerUnitsStayWithoutHostTicks) {
  Update(Cycle(1, 0), false);
  // In host ticks this would be 2; with hostPpq false the value passes through and the record
  // names 15360 ticks a quarter.
  EXPECT_EQ(1, cur.position);
  EXPECT_EQ(15360u, cur.ticksPerQuarter);
  Update(Cycle(15360, 0), false);
  EXPECT_EQ(15360, cur.position);
}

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
  // Time has to equal the conversion of the whole sample position, so rounding from single cycles
  // cannot add up.
  EXPECT_EQ(FramesToTime(cur.samplePosition, 44100), cur.time);
}

TEST_F(TransportUpdate, APlayingCycleAfterSkippedRequestsStartsAtItsOwnSongPosition) {
  link |= LINK_PLAYING;
  Update(Cycle(0, 2));
  Update(Cycle(357, 1));
  // 357 ticks are about one cycle, as 512 frames make 356.7 ticks. Position 1071 converts to frame
  // 1537, while simply continuing after two rendered cycles would give 1024.
  CycleValues c = Cycle(3 * 357, 1);  // the request of 714 ticks was never rendered
  c.afterSkippedRequests = true;
  Update(c);
  const int64_t own = TimeToFrames(TicksToTime(15360, 120.0, 3 * 357), 44100);
  EXPECT_EQ(own, cur.samplePosition) << "not the last rendered cycle's end (" << prev.samplePosition + 512 << ")";
  EXPECT_EQ(TicksToTime(15360, 120.0, 3 * 357), cur.time);
  Update(Cycle(4 * 357, 1));
  EXPECT_EQ(own + 512, cur.samplePosition) << "and the next continues from there";
}

TEST_F(TransportUpdate, AFallingPositionWithTheLoopOnRestartsFromTheSongPosition) {
  link |= LINK_PLAYING;
  CycleValues c = Cycle(3 * 15360, 1);
  c.loopOn = 1;
  Update(c);
  Update(c);
  // The fall from 46080 to 0 with the loop on counts as a wrap. The sample position then follows
  // the song position instead of growing by 512.
  c.songPosition = 0;
  Update(c);
  EXPECT_EQ(0, cur.samplePosition);
  EXPECT_EQ(1u, cur.wrapped);
  EXPECT_EQ(1u, cur.insideLoop);
}

TEST_F(TransportUpdate, PositionChangeWhileStoppedIsReportedAndMarked) {
  Update(Cycle(0, 0));
  // The first cycle has set this bit, so it is cleared by hand to show whether the next updates
  // set it again.
  link &= ~LINK_MIXER_MOVED;
  EXPECT_EQ(0u, Update(Cycle(0, 0)));
  EXPECT_FALSE(link & LINK_MIXER_MOVED);
  EXPECT_EQ(INFO_POSITION, Update(Cycle(100, 0)));
  EXPECT_TRUE(link & LINK_MIXER_MOVED);
}

TEST_F(TransportUpdate, SentRequestsAreConfirmedByTheNextCycle) {
  Update(Cycle(0, 0));
  link |= LINK_LOCATE_SENT | LINK_LOOP_SENT;
  // The values equal those of the cycle before, so the two reported changes come from the sent
  // bits alone. Update clears the bits, which makes the confirmation a single one.
  EXPECT_EQ(INFO_POSITION | INFO_LOOP, Update(Cycle(0, 0)));
  EXPECT_FALSE(link & (LINK_LOCATE_SENT | LINK_LOOP_SENT));
}

TEST_F(TransportUpdate, ResyncReportsEverythingAndTreatsTheTransportAsStopped) {
  link |= LINK_PLAYING;
  Update(Cycle(0, 1));
  Update(Cycle(0, 1));
  link |= LINK_RESYNC;
  // Tempo, signature and loop are the same as before; LINK_RESYNC is what makes them count as
  // changed.
  uint32_t changes = Update(Cycle(0, 1));
  EXPECT_EQ(INFO_TEMPO | INFO_SIGNATURE | INFO_LOOP | INFO_POSITION, changes);
  EXPECT_FALSE(link & (LINK_PLAYING | LINK_RESYNC));
  EXPECT_EQ(0, cur.playTime);
}

TEST_F(TransportUpdate, ChangesAreDetectedOnePerValue) {
  Update(Cycle(0, 0));
  struct Case {
    const char* what;
    void (*edit)(CycleValues*);
    uint32_t want;
  } cases[] = {
      {"tempo", [](CycleValues* c) { c->tempo = 90000; }, INFO_TEMPO},
      {"first signature word", [](CycleValues* c) { c->signatureFirst = 3; }, INFO_SIGNATURE},
      {"second signature word", [](CycleValues* c) { c->signatureSecond = 8; }, INFO_SIGNATURE},
      {"loop start", [](CycleValues* c) { c->loopStart = 15360; }, INFO_LOOP},
      {"loop end", [](CycleValues* c) { c->loopEnd = 15360; }, INFO_LOOP},
      {"loop on", [](CycleValues* c) { c->loopOn = 1; }, INFO_LOOP},
  };
  for (const auto& k : cases) {
    CycleValues base = Cycle(0, 0);
    // Going back to the base values first uses up the changes left by the case before, so the
    // second update differs from its predecessor in one value.
    Update(base);
    CycleValues changed = base;
    k.edit(&changed);
    EXPECT_EQ(k.want, Update(changed)) << k.what;
  }
}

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
  // A negative elapsed time counts as zero; 3 ms backwards would otherwise give about 908.
  EXPECT_EQ(1000, ExtrapolateMusicalPosition(info, true, -3));
}

// last keeps the highest position handed out and is updated through the pointer. The third call
// would compute 512 but has to repeat 953. Setting last to -1 starts afresh, without which the
// final call could not return 0.
TEST(TransportPositions, SamplePositionNeverGoesBackwards) {
  int64_t last = -1;
  EXPECT_EQ(512, ExtrapolateSamplePosition(512, 0, 0, 44100, &last));
  EXPECT_EQ(512 + 441, ExtrapolateSamplePosition(512, 0, 10, 44100, &last));
  EXPECT_EQ(512 + 441, ExtrapolateSamplePosition(512, 0, 0, 44100, &last));  // clock went back
  last = -1;
  EXPECT_EQ(0, ExtrapolateSamplePosition(0, 100, 0, 44100, &last));
}

}  // namespace
