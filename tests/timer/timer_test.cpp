// Timers: the arithmetic of both time sources, checked without waiting on
// the clock, and the dispatch table installed at start-up.
#include <windows.h>
#include <gtest/gtest.h>

#include "kx.h"
#include "time/timer.h"
#include "time/timer_scale.h"

namespace {

TEST(TimerScale, FromCounterFrequency) {
  const struct {
    uint64_t frequency;
    bool usable;
    uint32_t perMs, perUs, correction;
  } cases[] = {
      {3579545, true, 3579, 3, 1193181},
      {10000000, true, 10000, 10, 0},  // exactly 1,000,000 counts per corrected second: no correction
      {1000000, true, 1000, 1, 0},
      {1193182, true, 1193, 1, 1193182},
      {2500000000ull, true, 2500000, 2500, 0},
      {3000000001ull, true, 3000000, 3000, 0},  // K = 3000000001 / 3000 = 1,000,000
      {999999, false, 0, 0, 0},
      {0, false, 0, 0, 0},
      {5000000000000ull, false, 0, 0, 0},  // counts per millisecond beyond 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "F = " << c.frequency);
    kx::CounterScale s{};
    ASSERT_EQ(kx::ScaleFromFrequency(c.frequency, &s), c.usable);
    if (!c.usable) continue;
    EXPECT_EQ(s.perMillisecond, c.perMs);
    EXPECT_EQ(s.perMicrosecond, c.perUs);
    EXPECT_EQ(s.correction, c.correction);
  }
}

TEST(TimerScale, CountsToMillisecondsAndMicroseconds) {
  const struct {
    uint64_t frequency, counts;
    uint32_t ms, us;
  } cases[] = {
      {3579545, 1193181, 333, 333333},
      {3579545, 0, 0, 0},
      {3579545, 3579545, 1000, 1000000},
      {3579545, 3578, 0, 999},  // q = 1192, corrected 1192 * 10^6 / 1193181
      {10000000, 25000, 2, 2500},
      {10000000, 9999, 0, 999},
      {10000000, 10000000ull * 60, 60000, 60000000},
      {1000000, 1234567, 1234, 1234567},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "F = " << c.frequency << ", " << c.counts << " counts");
    kx::CounterScale s{};
    ASSERT_TRUE(kx::ScaleFromFrequency(c.frequency, &s));
    EXPECT_EQ(kx::CounterMilliseconds(c.counts, s), c.ms);
    EXPECT_EQ(kx::CounterMicroseconds(c.counts, s), c.us);
  }
}

TEST(TimerScale, ResultsWrapModulo2To32) {
  kx::CounterScale s{};
  ASSERT_TRUE(kx::ScaleFromFrequency(10000000, &s));
  // 2^32 + 5 milliseconds of counts read as 5.
  uint64_t counts = (uint64_t(1) << 32) * s.perMillisecond + 5 * uint64_t(s.perMillisecond);
  EXPECT_EQ(kx::CounterMilliseconds(counts, s), 5u);
  uint64_t us = (uint64_t(1) << 32) * s.perMicrosecond + 7 * uint64_t(s.perMicrosecond);
  EXPECT_EQ(kx::CounterMicroseconds(us, s), 7u);
  // A counter that ran backwards past the stamp (a huge 64-bit difference).
  EXPECT_EQ(kx::CounterMilliseconds(uint64_t(-int64_t(s.perMillisecond)), s),
            uint32_t(uint64_t(-int64_t(s.perMillisecond)) / s.perMillisecond));
}

TEST(TimerScale, CorrectedMicrosecondsPassTheQuotientAsASignedNumber) {
  kx::CounterScale s{};
  ASSERT_TRUE(kx::ScaleFromFrequency(3579545, &s));
  // Beyond 2^31 units of U the quotient reads as negative in the system's
  // multiply-divide: such intervals (over about 35 minutes) give no
  // meaningful microsecond count, exactly as the system call computes it.
  for (uint32_t q : {2147483647u, 2147483648u, 2200000000u, 4294967295u}) {
    uint64_t counts = uint64_t(s.perMicrosecond) * q;
    EXPECT_EQ(kx::CounterMicroseconds(counts, s), uint32_t(MulDiv(int32_t(q), 1000000, int32_t(s.correction)))) << q;
  }
}

TEST(TimerScale, MultiplyDivideMatchesTheSystem) {
  const int32_t cases[][3] = {
      {397727, 1000000, 1193181}, {5, 3, 2},   {-5, 3, 2},  {5, -3, 2},   {-5, -3, 2}, {5, 3, -2},
      {7, 1, 0},                  {0, 9, 5},   {1, 1, 3},   {2, 1, 3},    {2147483647, 2, 2},
      {2147483647, 2, 1},         {-2147483647, 1, 1},      {1 << 30, 4, 2}, {123456789, 1000000, 1193181},
      {-1, 1, 2},                 {3, 1, 2},   {-3, 1, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kx::MulDiv32(c[0], c[1], c[2]), MulDiv(c[0], c[1], c[2])) << c[0] << " * " << c[1] << " / " << c[2];
}

TEST(TimerScale, TickCountArithmetic) {
  const struct {
    uint32_t now, stamp, ms, us;
  } cases[] = {
      {1000, 0, 1000, 1000000}, {5, 0xFFFFFFFB, 10, 10000}, {7, 7, 0, 0},
      {4294968, 0, 4294968, 704},  // 4,294,968,000 wraps
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kx::TickMilliseconds(c.now, c.stamp), c.ms);
    EXPECT_EQ(kx::TickMicroseconds(c.now, c.stamp), c.us);
  }
  for (uint32_t d : {1u, 17u, 999u, 4294967u}) EXPECT_EQ(kx::TickMicroseconds(d, 0) % 1000, 0u) << "whole milliseconds";
}

// The dispatch table after start-up: a stamp placed five seconds back reads
// as at least five seconds, and the delta forms move the stamp to now.
TEST(TimerDispatch, StampsOfTheChosenSource) {
  kx::TimerStart();
  kx::TimerStart();  // chosen once; a second start changes nothing
  LONGLONG stamp;
  if (kx::TimerUsesCounter()) {
    LARGE_INTEGER f, now;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&now);
    stamp = now.QuadPart - 5 * f.QuadPart;
  } else {
    stamp = LONGLONG(GetTickCount() - 5000);
  }
  const LONGLONG past = stamp;
  DWORD ms = KxGetMillisecEx(&stamp);
  EXPECT_GE(ms, 5000u);
  EXPECT_LT(ms, 5000u + 600000u);
  DWORD us = KxGetMicrosecEx(&stamp);
  EXPECT_GE(us, 5000000u);
  EXPECT_EQ(stamp, past) << "the Get forms leave the stamp";
  EXPECT_GE(KxDeltaMillisecEx(&stamp), 5000u);
  EXPECT_NE(stamp, past);
  EXPECT_LT(KxGetMillisecEx(&stamp), 5000u) << "the delta form moved the stamp to now";
  stamp = past;
  EXPECT_GE(KxDeltaMicrosecEx(&stamp), 5000000u);
  EXPECT_LT(KxGetMicrosecEx(&stamp), 5000000u);
  EXPECT_LT(KxGetMillisec(), 600000u) << "since the start stamp";
  EXPECT_EQ(KxGetMillisecEx(nullptr), 0u);
  EXPECT_EQ(KxTimer_LateInitialize(), S_OK);
}

}  // namespace
