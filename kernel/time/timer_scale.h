// Elapsed-time arithmetic of the two time sources. No system calls: the
// start-up reads the clock, these turn readings into milliseconds and
// microseconds (32-bit results that wrap around).
#pragma once
#include <cstdint>

namespace kx {

// The scale of a performance counter of frequency F counts per second.
struct CounterScale {
  uint32_t perMillisecond;  // P = F / 1000
  uint32_t perMicrosecond;  // U = P / 1000
  uint32_t correction;      // K = F / U, or 0 when that is exactly 1,000,000
};

constexpr uint64_t kMinimumCounterFrequency = 1000000;

// False when the counter cannot serve (below 1 MHz, or so fast that counts
// per millisecond do not fit 32 bits); then the tick count is used.
inline bool ScaleFromFrequency(uint64_t frequency, CounterScale* scale) {
  if (frequency < kMinimumCounterFrequency || frequency / 1000 > 0xFFFFFFFFull) return false;
  scale->perMillisecond = uint32_t(frequency / 1000);
  scale->perMicrosecond = scale->perMillisecond / 1000;
  uint64_t k = frequency / scale->perMicrosecond;
  scale->correction = k == 1000000 ? 0 : uint32_t(k);
  return true;
}

// The system's 32-bit multiply-divide: a * b / c rounded to nearest (halves
// away from zero) on signed operands; -1 when c is 0 or the result leaves the
// signed 32-bit range.
inline int32_t MulDiv32(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t n = int64_t(a) * b, d = c;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  int64_t q = n >= 0 ? (n + d / 2) / d : (n - d / 2) / d;
  if (q > 2147483647LL || q < -2147483647LL) return -1;
  return int32_t(q);
}

// Counts -> milliseconds: the 64-bit difference divided by P, the quotient
// taken modulo 2^32 (as a 64-by-32 division whose high half is first reduced
// modulo P would give it).
inline uint32_t CounterMilliseconds(uint64_t counts, const CounterScale& s) {
  return uint32_t(counts / s.perMillisecond);
}

// Counts -> microseconds: q = D / U, corrected by 1,000,000 / K when the
// counter's frequency is not a whole number of MHz.
inline uint32_t CounterMicroseconds(uint64_t counts, const CounterScale& s) {
  uint32_t q = uint32_t(counts / s.perMicrosecond);
  if (!s.correction) return q;
  return uint32_t(MulDiv32(int32_t(q), 1000000, int32_t(s.correction)));
}

// Tick count (milliseconds) arithmetic, 32-bit with wrap-around.
inline uint32_t TickMilliseconds(uint32_t now, uint32_t stamp) { return now - stamp; }
inline uint32_t TickMicroseconds(uint32_t now, uint32_t stamp) { return (now - stamp) * 1000u; }

}  // namespace kx
