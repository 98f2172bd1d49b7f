// SMPTE time code arithmetic (see smpte.h).
#include "smpte.h"

#include <cmath>

#include "time/float_convert.h"
#include "text_fields.h"

namespace kx {
namespace smpte {
namespace {

constexpr uint32_t kDropFramesPerDay = 2589408;  // 24 x 107892

bool IsDrop(uint32_t rate) { return rate == k2997Drop; }
bool IsKnown(uint32_t rate) { return rate >= k30 && rate <= k23976; }

// A label that drop frame skips: frames 0 and 1 at second 0 of a minute that
// is not a multiple of ten.
bool IsSkippedLabel(uint32_t minutes, uint32_t seconds, uint32_t frames) {
  return seconds == 0 && minutes % 10 != 0 && frames < 2;
}

// Splits a count of 30-per-second labels (no reduction).
void SplitLabels(Value& tc, uint32_t n, uint32_t per_second) {
  uint32_t per_minute = per_second * 60, per_hour = per_minute * 60;
  tc.hours = n / per_hour;
  n %= per_hour;
  tc.minutes = n / per_minute;
  n %= per_minute;
  tc.seconds = n / per_second;
  tc.frames = n % per_second;
}

}  // namespace

uint32_t LabelsPerSecond(uint32_t rate) {
  switch (rate) {
    case k25: return 25;
    case k24:
    case k23976: return 24;
    default: return 30;
  }
}

uint32_t FramesPerDay(uint32_t rate) {
  if (!IsKnown(rate) || IsDrop(rate)) return kDropFramesPerDay;
  return LabelsPerSecond(rate) * 86400;
}

double RealRate(uint32_t rate) {
  switch (rate) {
    case k2997Drop:
    case k2997: return 30000.0 / 1001.0;
    case k25: return 25.0;
    case k24: return 24.0;
    case k23976: return 24000.0 / 1001.0;
    default: return 30.0;
  }
}

uint32_t ToFrameCount(const Value& tc) {
  if (!IsKnown(tc.rate)) return 0;
  uint32_t labels = LabelsPerSecond(tc.rate);
  uint32_t frames = tc.frames;
  if (IsDrop(tc.rate) && IsSkippedLabel(tc.minutes, tc.seconds, frames)) frames = 2;
  uint32_t count = labels * (tc.hours * 3600 + tc.minutes * 60 + tc.seconds) + frames;
  if (IsDrop(tc.rate)) count -= 108 * tc.hours + 2 * (tc.minutes - tc.minutes / 10);
  return count;
}

void FromFrameCount(Value& tc, uint32_t count) {
  if (IsKnown(tc.rate) && !IsDrop(tc.rate)) {
    SplitLabels(tc, count % FramesPerDay(tc.rate), LabelsPerSecond(tc.rate));
    return;
  }
  count %= kDropFramesPerDay;
  // Real frames to labels: add the labels skipped before the frame. The
  // skipped count only grows with n, so the iteration reaches its fixed
  // point from below in a few steps.
  uint32_t skipped = 0;
  for (;;) {
    uint32_t n = count + skipped;
    uint32_t in_hour = n % 108000;
    uint32_t minute = in_hour / 1800;
    uint32_t next = 108 * (n / 108000) + (minute ? 2 * minute - 2 * (in_hour / 18000) : 0);
    if (next == skipped) break;
    skipped = next;
  }
  SplitLabels(tc, count + skipped, 30);
  if (IsSkippedLabel(tc.minutes, tc.seconds, tc.frames)) tc.frames = 2;
}

void Add(Value& a, const Value& b) {
  uint64_t sum = uint64_t(ToFrameCount(a)) + ToFrameCount(b);
  if (IsKnown(a.rate)) sum %= FramesPerDay(a.rate);
  FromFrameCount(a, uint32_t(sum));
}

void Subtract(Value& a, const Value& b) {
  // Outside the rate codes both counts are 0: the difference is 00:00:00:00.
  if (!IsKnown(a.rate)) {
    FromFrameCount(a, 0);
    return;
  }
  int64_t d = int64_t(ToFrameCount(a)) - int64_t(ToFrameCount(b));
  int64_t p = FramesPerDay(a.rate);
  int64_t r = d >= 0 ? d % p : (p - (-d % p)) % p;
  FromFrameCount(a, uint32_t(r));
}

int Compare(const Value& a, const Value& b) {
  const uint32_t x[4] = {a.hours, a.minutes, a.seconds, a.frames};
  const uint32_t y[4] = {b.hours, b.minutes, b.seconds, b.frames};
  for (int i = 0; i < 4; ++i)
    if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
  return 0;
}

void Increment(Value& tc) {
  if (++tc.frames <= LabelsPerSecond(tc.rate) - 1) return;
  tc.frames = 0;
  if (++tc.seconds <= 59) return;
  tc.seconds = 0;
  ++tc.minutes;
  if (IsDrop(tc.rate) && tc.minutes % 10 != 0 && tc.minutes <= 59) tc.frames = 2;
  if (tc.minutes <= 59) return;
  tc.minutes = 0;
  tc.hours = (tc.hours % 32) + 1;
  if (tc.hours > 23) tc.hours = 0;
}

void Decrement(Value& tc) {
  // Drop frame: the labels before frame 2 of a dropping minute do not exist,
  // so the step goes to the last frame of the previous minute.
  bool skip_back = IsDrop(tc.rate) && tc.seconds == 0 && tc.minutes % 10 != 0 && tc.frames <= 2;
  if (tc.frames > 0 && !skip_back) {
    --tc.frames;
    return;
  }
  tc.frames = LabelsPerSecond(tc.rate) - 1;
  if (tc.seconds > 0 && !skip_back) {
    --tc.seconds;
    return;
  }
  tc.seconds = 59;
  if (tc.minutes > 0) {
    --tc.minutes;
    return;
  }
  tc.minutes = 59;
  uint32_t h = tc.hours % 32;
  tc.hours = h == 0 ? 23 : h - 1;
}

void FromNanos(int64_t time, Value& tc) {
  double f = std::floor(RealRate(tc.rate) * double(time) * 1e-7 + 0.000005);
  int64_t p = FramesPerDay(tc.rate);
  // Whole days and negative times wrap into one day.
  double r = std::fmod(f, double(p));
  if (!(r == r)) r = 0;
  if (r < 0) r += double(p);
  FromFrameCount(tc, uint32_t(r));
}

int64_t ToNanos(const Value& tc) {
  return TruncToInt64(double(ToFrameCount(tc)) / RealRate(tc.rate) * 1e7 + 0.999);
}

int64_t ClockToNanos(double fps, const Value& tc) {
  double whole = double(tc.hours) * 3600 + double(tc.minutes) * 60 + double(tc.seconds);
  return TruncToInt64((fps * whole + double(tc.frames)) / fps * 1e7 + 0.999);
}

void FromText(const wchar_t* text, uint64_t length, Value& tc) {
  tc.hours = tc.minutes = tc.seconds = tc.frames = tc.reserved = 0;
  TextField fields[4];
  size_t n = text ? ReadTextFields(text, size_t(length), fields, 4, true, nullptr) : 0;
  for (size_t i = 0; i < n; ++i) {
    tc.hours = tc.minutes;
    tc.minutes = tc.seconds;
    tc.seconds = tc.frames;
    tc.frames = fields[i].value;
  }
  if (IsKnown(tc.rate)) {
    uint32_t labels = LabelsPerSecond(tc.rate);
    tc.seconds += tc.frames / labels;
    tc.frames %= labels;
  }
  tc.minutes += tc.seconds / 60;
  tc.seconds %= 60;
  tc.hours += tc.minutes / 60;
  tc.minutes %= 60;
  tc.hours %= 24;
}

}  // namespace smpte
}  // namespace kx
