// SMPTE time code through the module's exports: frame counts, the drop-frame
// rule, stepping, 24-hour arithmetic, nano time and text.
#include <gtest/gtest.h>

#include <string>

#include "kx.h"

namespace {

// Builds a record with reserved set to 0. The fields are not checked, so tests can pass impossible
// labels such as 99:99:99:99.
SMPTEVAL Tc(DWORD rate, DWORD h, DWORD m, DWORD s, DWORD f) { return SMPTEVAL{rate, h, m, s, f, 0}; }

// Leaves out the rate and always uses ":", so drop-frame labels compare as the same kind of text
// as the others.
std::string Str(const SMPTEVAL& t) {
  char b[64];
  snprintf(b, sizeof b, "%02lu:%02lu:%02lu:%02lu", t.hours, t.minutes, t.seconds, t.frames);
  return b;
}

// For the drop-frame rows: minutes not divisible by ten skip labels 00 and 01, so they hold 1798
// frames and the others 1800. Ten minutes are 1800 + 9 x 1798 = 17982 frames, an hour 107892 and a
// day 2589408. Count 3598 is 1800 + 1798, the first frame of minute 2, and so is labeled
// 00:02:00:02.
struct CountCase {
  DWORD rate;
  DWORD count;
  const char* label;
};

// Frame count to label (and back where the label is a real one).
const CountCase kCounts[] = {
    {KXSMPTE_2997_DROP, 0, "00:00:00:00"},
    {KXSMPTE_2997_DROP, 1799, "00:00:59:29"},
    {KXSMPTE_2997_DROP, 1800, "00:01:00:02"},
    {KXSMPTE_2997_DROP, 3597, "00:01:59:29"},
    {KXSMPTE_2997_DROP, 3598, "00:02:00:02"},
    {KXSMPTE_2997_DROP, 17981, "00:09:59:29"},
    {KXSMPTE_2997_DROP, 17982, "00:10:00:00"},
    {KXSMPTE_2997_DROP, 19781, "00:10:59:29"},
    {KXSMPTE_2997_DROP, 19782, "00:11:00:02"},
    {KXSMPTE_2997_DROP, 107891, "00:59:59:29"},
    {KXSMPTE_2997_DROP, 107892, "01:00:00:00"},
    {KXSMPTE_2997_DROP, 2589407, "23:59:59:29"},
    {KXSMPTE_30, 2591999, "23:59:59:29"},
    {KXSMPTE_30, 1800, "00:01:00:00"},
    {KXSMPTE_2997, 108000, "01:00:00:00"},
    {KXSMPTE_25, 90000 + 1500 + 25 + 3, "01:01:01:03"},
    {KXSMPTE_24, 2073599, "23:59:59:23"},
    {KXSMPTE_23976, 86400 * 2 + 1440 * 3 + 24 * 4 + 5, "02:03:04:05"},
};

TEST(SmpteFrameCount, LabelsOfCountsAndBack) {
  for (const auto& c : kCounts) {
    // Starting from 99 in the four fields exposes any field the conversion leaves unwritten.
    SMPTEVAL t = Tc(c.rate, 99, 99, 99, 99);
    KXSMPTE_FrameCountToSMPTE(&t, c.count);
    EXPECT_EQ(Str(t), c.label) << "rate " << c.rate << " count " << c.count;
    EXPECT_EQ(KXSMPTE_SMPTEToFrameCount(&t), c.count) << c.label;
  }
}

TEST(SmpteFrameCount, WrapsAtOneDay) {
  // A day holds 86400 seconds times the whole label rate: 2592000 frames at 30 and 2160000 at 25.
  // Drop frame has 2589408. Counts beyond that start again at midnight.
  const struct { DWORD rate, count; const char* label; } cases[] = {
      {KXSMPTE_30, 2592000, "00:00:00:00"},
      {KXSMPTE_30, 2592000 + 31, "00:00:01:01"},
      {KXSMPTE_25, 2160000 + 1, "00:00:00:01"},
      {KXSMPTE_2997_DROP, 2589408, "00:00:00:00"},
      {KXSMPTE_2997_DROP, 2589408 + 1800, "00:01:00:02"},
      {7, 1800, "00:01:00:02"},  // unknown codes convert as drop frame
  };
  for (const auto& c : cases) {
    SMPTEVAL t = Tc(c.rate, 0, 0, 0, 0);
    KXSMPTE_FrameCountToSMPTE(&t, c.count);
    EXPECT_EQ(Str(t), c.label) << c.rate << " " << c.count;
  }
}

TEST(SmpteFrameCount, SkippedLabelsCountAsFrameTwoAndUnknownCodesAsZero) {
  // Drop frame has no labels 00 and 01 in minute 1. Both count 1800, the same as 00:01:00:02, so
  // converting such a label to a count and back changes it.
  SMPTEVAL a = Tc(KXSMPTE_2997_DROP, 0, 1, 0, 0), b = Tc(KXSMPTE_2997_DROP, 0, 1, 0, 1);
  EXPECT_EQ(KXSMPTE_SMPTEToFrameCount(&a), 1800u);
  EXPECT_EQ(KXSMPTE_SMPTEToFrameCount(&b), 1800u);
  SMPTEVAL ten = Tc(KXSMPTE_2997_DROP, 0, 10, 0, 0);  // not skipped
  EXPECT_EQ(KXSMPTE_SMPTEToFrameCount(&ten), 17982u);
  // The two directions differ for unknown codes: a label counts 0 here, while a count is still
  // turned into a drop-frame label.
  for (DWORD rate : {0u, 7u, 100u}) {
    SMPTEVAL t = Tc(rate, 1, 2, 3, 4);
    EXPECT_EQ(KXSMPTE_SMPTEToFrameCount(&t), 0u) << rate;
  }
}

// Every frame of a drop-frame day gets its own label, the labels ascend, and
// each reads back to its count; stepping agrees with counting.
TEST(SmpteFrameCount, EveryDropFrameOfADayRoundTrips) {
  SMPTEVAL step = Tc(KXSMPTE_2997_DROP, 0, 0, 0, 0);
  SMPTEVAL prev = step;
  // Stops the loop after five failures, so one broken rule does not log millions of frames.
  int bad = 0;
  for (DWORD count = 0; count < KXSMPTE_DROP_FRAMES_PER_DAY && bad < 5; ++count) {
    SMPTEVAL t = Tc(KXSMPTE_2997_DROP, 0, 0, 0, 0);
    KXSMPTE_FrameCountToSMPTE(&t, count);
    // Three checks on one count: the label reads back to it, it equals the label reached by
    // stepping, and it lies after the label before it. The last is skipped at count 0, which has
    // no predecessor.
    if (KXSMPTE_SMPTEToFrameCount(&t) != count || KXSMPTE_SMPTECompare(&t, &step) != 0 ||
        (count > 0 && KXSMPTE_SMPTECompare(&t, &prev) != 1)) {
      ADD_FAILURE() << "count " << count << " label " << Str(t) << " stepped " << Str(step);
      ++bad;
    }
    prev = t;
    // Stepping comes after the comparison, so that step holds the label of count whenever the two
    // are compared.
    KXSMPTE_IncrementByFrame(&step, 0);
  }
  EXPECT_EQ(Str(step), "00:00:00:00");  // the step after 23:59:59;29 wraps
}

struct StepCase {
  // Used in the failure messages alone. The calls take the rate from the record in from, so the
  // code given to Tc must match this one.
  DWORD rate;
  SMPTEVAL from;
  const char* next;  // increment
  const char* prev;  // decrement
};

TEST(SmpteStep, IncrementAndDecrement) {
  const StepCase cases[] = {
      {KXSMPTE_2997_DROP, Tc(2, 0, 0, 59, 29), "00:01:00:02", "00:00:59:28"},
      {KXSMPTE_2997_DROP, Tc(2, 0, 1, 0, 2), "00:01:00:03", "00:00:59:29"},
      {KXSMPTE_2997_DROP, Tc(2, 0, 9, 59, 29), "00:10:00:00", "00:09:59:28"},
      {KXSMPTE_2997_DROP, Tc(2, 0, 10, 0, 0), "00:10:00:01", "00:09:59:29"},
      {KXSMPTE_30, Tc(1, 23, 59, 59, 29), "00:00:00:00", "23:59:59:28"},
      {KXSMPTE_30, Tc(1, 0, 0, 0, 0), "00:00:00:01", "23:59:59:29"},
      {KXSMPTE_2997, Tc(5, 0, 0, 59, 29), "00:01:00:00", "00:00:59:28"},
      {KXSMPTE_25, Tc(3, 0, 0, 0, 24), "00:00:01:00", "00:00:00:23"},
      {KXSMPTE_24, Tc(4, 1, 59, 59, 23), "02:00:00:00", "01:59:59:22"},
      {KXSMPTE_23976, Tc(6, 0, 0, 1, 0), "00:00:01:01", "00:00:00:23"},
      {0, Tc(0, 0, 0, 0, 29), "00:00:01:00", "00:00:00:28"},  // unknown: 30 labels
  };
  for (const auto& c : cases) {
    SMPTEVAL up = c.from, down = c.from;
    // The second argument is 12345 here and 0 in the other tests, and the expected labels follow
    // the record's own rate in both cases.
    KXSMPTE_IncrementByFrame(&up, 12345);
    KXSMPTE_DeccrementByFrame(&down, 12345);
    EXPECT_EQ(Str(up), c.next) << Str(c.from) << " rate " << c.rate;
    EXPECT_EQ(Str(down), c.prev) << Str(c.from) << " rate " << c.rate;
  }
}

TEST(SmpteStep, DecrementUndoesIncrementAcrossAnHourOfDropFrame) {
  SMPTEVAL t = Tc(KXSMPTE_2997_DROP, 23, 0, 0, 0);
  // From 23:00:00:00 the 107892 frames of the last hour lead to midnight, and five more check that
  // the decrement also crosses back over the day's end.
  for (int i = 0; i < 107892 + 5; ++i) {
    SMPTEVAL n = t;
    KXSMPTE_IncrementByFrame(&n, 0);
    SMPTEVAL back = n;
    KXSMPTE_DeccrementByFrame(&back, 0);
    ASSERT_EQ(KXSMPTE_SMPTECompare(&back, &t), 0) << Str(t) << " -> " << Str(n) << " -> " << Str(back);
    t = n;
  }
}

TEST(SmpteArithmetic, AddSubtractCompare) {
  const struct {
    // Both operations go through frame counts and wrap at a day. At rate code 1, frames 10 + 25
    // make 35, which is 00:00:01:05, and 10 - 25 is 15 frames before midnight, 23:59:59:15. In
    // drop frame, 59 seconds 29 plus one frame lands on 00:01:00:02.
    SMPTEVAL a, b;
    const char* sum;
    const char* difference;
  } cases[] = {
      {Tc(4, 13, 0, 0, 0), Tc(4, 12, 0, 0, 0), "01:00:00:00", "01:00:00:00"},
      {Tc(3, 0, 0, 0, 0), Tc(3, 0, 0, 1, 0), "00:00:01:00", "23:59:59:00"},
      {Tc(1, 0, 0, 0, 10), Tc(1, 0, 0, 0, 25), "00:00:01:05", "23:59:59:15"},
      {Tc(2, 0, 0, 59, 29), Tc(2, 0, 0, 0, 1), "00:01:00:02", "00:00:59:28"},
      {Tc(2, 0, 0, 0, 0), Tc(2, 0, 0, 0, 1), "00:00:00:01", "23:59:59:29"},
      {Tc(2, 23, 59, 59, 29), Tc(2, 0, 0, 0, 1), "00:00:00:00", "23:59:59:28"},
      {Tc(0, 1, 2, 3, 4), Tc(0, 1, 0, 0, 0), "00:00:00:00", "00:00:00:00"},
  };
  // A first record of a rate code outside 1-6 counts 0 and gives
  // 00:00:00:00, whatever the second record's own code.
  const SMPTEVAL unknown[] = {Tc(0, 1, 2, 3, 4), Tc(7, 5, 0, 0, 0), Tc(0xFFFFFFFF, 0, 0, 0, 0)};
  const SMPTEVAL known[] = {Tc(1, 0, 0, 1, 0), Tc(2, 12, 0, 0, 5), Tc(3, 0, 0, 0, 1), Tc(6, 23, 59, 59, 23)};
  for (const SMPTEVAL& a : unknown)
    for (const SMPTEVAL& b : known) {
      SMPTEVAL d = a;
      KXSMPTE_SubtractSMPTE(&d, &b);
      EXPECT_EQ(Str(d), "00:00:00:00") << Str(a) << " (rate " << a.rate << ") - " << Str(b);
      // The result is written into the first record, whose rate code must survive even when it is
      // unknown.
      EXPECT_EQ(d.rate, a.rate);
    }
  for (const auto& c : cases) {
    // Both calls change their first argument, so sum and difference need separate copies of a.
    SMPTEVAL s = c.a, d = c.a;
    KXSMPTE_AddSMPTE(&s, &c.b);
    KXSMPTE_SubtractSMPTE(&d, &c.b);
    EXPECT_EQ(Str(s), c.sum) << Str(c.a) << " + " << Str(c.b);
    EXPECT_EQ(Str(d), c.difference) << Str(c.a) << " - " << Str(c.b);
  }
  // The result is 1, 0 or -1, decided by hours first. Hours of 0xFFFFFFFF compare as greater than
  // 1; taken as signed they would be -1 and compare as less.
  const struct { SMPTEVAL a, b; int result; } cmp[] = {
      {Tc(1, 1, 0, 0, 0), Tc(1, 0, 59, 59, 29), 1},
      {Tc(1, 0, 0, 0, 1), Tc(1, 0, 0, 0, 2), -1},
      {Tc(1, 0, 0, 1, 0), Tc(3, 0, 0, 1, 0), 0},  // rate codes are not compared
      {Tc(1, 0xFFFFFFFF, 0, 0, 0), Tc(1, 1, 0, 0, 0), 1},  // unsigned fields
  };
  for (const auto& c : cmp) EXPECT_EQ(KXSMPTE_SMPTECompare(&c.a, &c.b), c.result) << Str(c.a);
}

TEST(SmpteNanos, ConversionsBothWays) {
  // Times are in units of 100 ns, so 10000000 is one second. At 29.97 a second holds 29 whole
  // frames, and frame 29 starts at 29 x 1001 / 30000 s, or 9676333.3 units, which is rounded up to
  // 9676334. That is why back can differ from time.
  const struct { DWORD rate; LONGLONG time; const char* label; LONGLONG back; } cases[] = {
      {KXSMPTE_30, 10000000, "00:00:01:00", 10000000},
      {KXSMPTE_2997, 10000000, "00:00:00:29", 9676334},
      {KXSMPTE_25, 36000000000LL, "01:00:00:00", 36000000000LL},
      {KXSMPTE_2997_DROP, 6000000000LL, "00:10:00:00", 5999994000LL},
      {KXSMPTE_2997_DROP, 35999964000LL, "01:00:00:00", 35999964000LL},
      {KXSMPTE_24, 864000000000LL + 5000000, "00:00:00:12", 5000000},  // a day wraps
      {KXSMPTE_30, -10000000, "23:59:59:00", 863990000000LL},          // before midnight
  };
  for (const auto& c : cases) {
    SMPTEVAL t = Tc(c.rate, 0, 0, 0, 0);
    KXSMPTE_NanoToSMPTE(c.time, &t);
    EXPECT_EQ(Str(t), c.label) << c.time;
    EXPECT_EQ(KXSMPTE_SMPTEToNanos(&t), c.back) << c.label;
  }
  // Converting back lands at or just after the start of the frame, so a
  // second round trip is stable.
  for (DWORD rate = 1; rate <= 6; ++rate)
    for (LONGLONG time : {0LL, 333667LL, 123456789LL, 36000000000LL, 863000000000LL}) {
      SMPTEVAL t = Tc(rate, 0, 0, 0, 0), u = Tc(rate, 0, 0, 0, 0);
      KXSMPTE_NanoToSMPTE(time, &t);
      LONGLONG back = KXSMPTE_SMPTEToNanos(&t);
      // Rounding a frame start up adds less than one unit, hence the + 1. At 29.97, frame 1 starts
      // at 333666.7 units and comes back as 333667; rounded down to 333666 it would fall into
      // frame 0 on the second trip.
      EXPECT_LE(back, time + 1) << rate << " " << time;
      KXSMPTE_NanoToSMPTE(back, &u);
      EXPECT_EQ(KXSMPTE_SMPTECompare(&t, &u), 0) << rate << " " << time;
    }
  SMPTEVAL clock = Tc(KXSMPTE_2997_DROP, 0, 0, 2, 15);
  // The rate passed in divides the frames field, not the record's drop-frame code: 15 frames are
  // 0.5 s at 30 and 0.2 s at 75, added to the 2 seconds.
  EXPECT_EQ(KXSMPTE_SmpteLikeToNanos(30.0, &clock), 25000000);
  EXPECT_EQ(KXSMPTE_SmpteLikeToNanos(75.0, &clock), 22000000);
}

TEST(SmpteText, ReadsFieldsFromTheRight) {
  // The last field is frames, so "5" is frame 5, and the empty field after "1:" makes the 1 a
  // second. A run of digits is split into pairs from the right: "12345" is 1, 23, 45. At 30 frames
  // those 45 frames carry, giving 00:01:24:15, while the clock code keeps them.
  const struct { DWORD rate; const wchar_t* text; const char* label; } cases[] = {
      {KXSMPTE_30, L"1:2:3:4", "01:02:03:04"},
      {KXSMPTE_30, L"01020304", "01:02:03:04"},
      {KXSMPTE_30, L"5", "00:00:00:05"},
      {KXSMPTE_30, L"1:", "00:00:01:00"},
      {KXSMPTE_30, L"1::", "00:01:00:00"},
      {KXSMPTE_CLOCK, L"12345", "00:01:23:45"},
      {KXSMPTE_30, L"12345", "00:01:24:15"},
      {KXSMPTE_25, L"0:0:0:35", "00:00:01:10"},
      {KXSMPTE_30, L"0:0:75:0", "00:01:15:00"},
      {KXSMPTE_30, L"25:0:0:0", "01:00:00:00"},
      {KXSMPTE_30, L"1:2:3:4:5", "01:02:03:04"},  // fields after the fourth ignored
      {KXSMPTE_30, L"  1 ; 2  ", "00:00:01:02"},
      {KXSMPTE_30, L"abc", "00:00:00:00"},
      {KXSMPTE_30, L"", "00:00:00:00"},
      {KXSMPTE_2997_DROP, L"0:1:0;0", "00:01:00:00"},  // a skipped label is kept as typed
      {KXSMPTE_CLOCK, L"0:0:0:75", "00:00:00:75"},     // no frame carry without a rate
      {KXSMPTE_CLOCK, L"0:0:61:75", "00:01:01:75"},
  };
  for (const auto& c : cases) {
    // Nines in every field show what the reader must overwrite; the checks below expect the rate
    // kept and reserved set to 0.
    SMPTEVAL t = {c.rate, 9, 9, 9, 9, 9};
    KXSMPTE_TextToSMPTE(c.text, &t);
    EXPECT_EQ(Str(t), c.label);
    EXPECT_EQ(t.rate, c.rate);
    EXPECT_EQ(t.reserved, 0u);
  }
}

}  // namespace
