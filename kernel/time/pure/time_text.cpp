// Time text core (see time_text.h).
#include "time_text.h"

#include <cmath>

#include "time/float_convert.h"
#include "text_fields.h"

namespace kx {
namespace timetext {
namespace {

// Bits of ReadMusicTime's flags: kRaw takes typed numbers as they are, without the step from
// 1-based to 0-based; kTwoFields reads a measure and a beat but no tick.
constexpr uint32_t kRaw = 0x2;
constexpr uint32_t kTwoFields = 0x1;

bool IsSpace(wchar_t c) { return c == L' ' || (c >= 9 && c <= 13); }

// a x b + c, held at the ends of the 64-bit range instead of overflowing.
int64_t MulAdd(int64_t a, int64_t b, int64_t c) {
  int64_t p, r;
  // A product overflows only when both factors are nonzero, so their signs alone tell which end it
  // passed.
  if (__builtin_mul_overflow(a, b, &p)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
  // A sum can overflow only when p and c have the same sign, so the sign of c picks the end.
  if (__builtin_add_overflow(p, c, &r)) return c < 0 ? INT64_MIN : INT64_MAX;
  return r;
}

// Reads at most n fields and assigns them right-aligned into out[0, n)
// (missing high-order fields are 0). Returns the fields read; *end gets the
// end offset of the field reader.
size_t ReadRightAligned(const wchar_t* text, size_t length, size_t n, uint32_t* out, size_t* end,
                        TextField* first = nullptr) {
  // Room for the longest form, so n must not exceed 4.
  TextField f[4];
  size_t rest = 0;
  size_t got = ReadTextFields(text, length, f, n, false, &rest);
  for (size_t i = 0; i < n; ++i) out[i] = 0;
  // With n = 4, "5:30" gives got = 2 and out = {0, 0, 5, 30}.
  for (size_t i = 0; i < got; ++i) out[n - got + i] = f[i].value;
  // A full set of fields ends just after the last one, leaving any further text to the caller; a
  // shorter set counts as having used everything up to the trailing spaces.
  if (end) *end = got == n ? f[n - 1].end : rest;
  if (first && got) *first = f[0];
  return got;
}

// The same for the counts of the displays that group their fields (feet,
// measures): 64-bit values, and group taken inside a field.
void ReadRightAlignedCounts(const wchar_t* text, size_t length, size_t n, int64_t* out, const FieldGroup* group) {
  TextField f[3];
  size_t got = ReadTextFields(text, length, f, n, false, nullptr, group);
  for (size_t i = 0; i < n; ++i) out[i] = 0;
  for (size_t i = 0; i < got; ++i) out[n - got + i] = int64_t(f[i].wide);
}

}  // namespace

int64_t BeatTicks(const PosFormat& f) {
  // The product is taken in 64 bits before dividing: 960 ticks a quarter with beat unit 8 gives
  // 960 x 4 / 8 = 480. The result can be 0, so integer divisions by it need a guard.
  return f.beat_unit ? int64_t(f.ticks_per_quarter) * 4 / f.beat_unit : int64_t(f.ticks_per_quarter);
}

int64_t BeatsPerMeasure(const PosFormat& f) { return f.beats_per_measure ? f.beats_per_measure : 1; }

void TimeToClock(int64_t time, smpte::Value& c, double fr) {
  if (c.rate >= smpte::k30 && c.rate <= smpte::k23976) {
    smpte::FromNanos(time, c);
    return;
  }
  double s = double(time) * 1e-7;
  // Half a frame is added so that the floor below rounds to the nearest frame: at 25 frames per
  // second 0.04 s becomes 0.06 s, and 1.5 floors to frame 1. The threshold keeps a zero rate out
  // of the division.
  if (fr > 0.01) s += 0.5 / fr;
  int64_t h = TruncToInt64(s * (1.0 / 3600));
  // Only the stored hour wraps at 24; the full h is subtracted from s, so the minutes come from
  // what is left of the hour.
  c.hours = uint32_t(h % 24);
  s -= double(h) * 3600;
  int64_t m = TruncToInt64(s * (1.0 / 60));
  c.minutes = uint32_t(m);
  s -= double(m) * 60;
  int64_t sec = TruncToInt64(s);
  c.seconds = uint32_t(sec);
  c.frames = uint32_t(TruncToInt64(std::floor(fr * (s - double(sec)))));
}

int64_t ClockToTime(const smpte::Value& c, double fr) {
  if (c.rate >= smpte::k30 && c.rate <= smpte::k23976) return smpte::ToNanos(c);
  uint32_t whole = c.hours * 3600u + c.minutes * 60u + c.seconds;
  return TruncToInt64((double(whole) + double(c.frames) / fr) * 1e7 + 0.5);
}

void TimeToMeasures(int64_t time, const PosFormat& f, uint32_t* measures, uint32_t* beats, uint32_t* ticks) {
  // Beats of the beat unit: quarters x beat unit / 4.
  double bpm = double(BeatsPerMeasure(f));
  double unit = f.beat_unit ? double(f.beat_unit) : 4.0;
  // Time runs at 1e7 units a second, hence 6e8 a minute. At tempo 120 in 4/4, 20000000 units are 4
  // quarters, or 1 measure. The small addend, in measures, keeps a value just under a boundary
  // from truncating to the one before.
  double d = double(time) * f.tempo * (unit / 4.0) / bpm * (1.0 / 6e8) + 0.00005;
  double m = std::trunc(d);
  double r = (d - m) * bpm;
  double b = std::trunc(r);
  if (measures) *measures = uint32_t(TruncToInt64(m));
  if (beats) *beats = uint32_t(TruncToInt64(b));
  if (ticks) *ticks = uint32_t(TruncToInt64((r - b) * double(BeatTicks(f))));
}

int64_t MeasuresToTime(int64_t measure, int64_t beat, int64_t tick, const PosFormat& f) {
  double unit = f.beat_unit ? double(f.beat_unit) : 4.0;
  double beats = double(measure) * double(BeatsPerMeasure(f)) + double(beat) + double(tick) / double(BeatTicks(f));
  double quarters = beats * 4.0 / unit;
  // The inverse of TimeToMeasures: quarters divided by quarters per minute give minutes, and 6e8
  // turns these into time units.
  return TruncToInt64(quarters / f.tempo * 6e8);
}

void SplitTicks(int64_t ticks, const PosFormat& f, int64_t* measure, int64_t* remainder) {
  int64_t p = BeatsPerMeasure(f) * BeatTicks(f);
  // BeatTicks may be 0, and the division below needs a positive divisor.
  if (p <= 0) p = 1;
  int64_t m = ticks / p, r = ticks % p;
  // With 3840 ticks a measure, -1 divides to m = 0, r = -1 and is corrected to measure -1, tick
  // 3839.
  if (r < 0) {  // floor; m x p itself may lie beyond the 64-bit range
    --m;
    r += p;
  }
  *measure = m;
  *remainder = r;
}

int64_t ReadMilliseconds(const wchar_t* text, size_t length, bool short_form, size_t* end) {
  uint32_t v[4];
  if (short_form) {
    // The short form has no fraction: its last field is whole seconds.
    ReadRightAligned(text, length, 3, v, end);
    return ((int64_t(v[0]) * 60 + v[1]) * 60 + v[2]) * 1000;
  }
  TextField first{};
  size_t got = ReadRightAligned(text, length, 4, v, end, &first);
  TextField last = first;
  {
    TextField f[4];
    size_t n = ReadTextFields(text, length, f, 4, false, nullptr);
    // The digit count of the last field sets the scale of the fraction below, and ReadRightAligned
    // hands back only the first field.
    if (n) last = f[n - 1];
  }
  // A lone number at the very start is seconds, so "5" is 5000 ms, while ".5" starts at offset 1
  // and goes on as a fraction, 500 ms.
  if (got == 1 && first.begin == 0) return int64_t(v[3]) * 1000;  // whole seconds
  int64_t ms = v[3];
  // The last field is a decimal fraction, scaled to three digits: "5" is 500, "25" is 250 and
  // "1234" is cut to 123. So "1:02.5" gives 62 x 1000 + 500 = 62500.
  if (last.digits == 1) ms *= 100;
  else if (last.digits == 2) ms *= 10;
  else
    for (size_t k = 3; k < last.digits; ++k) ms /= 10;
  return ((int64_t(v[0]) * 60 + v[1]) * 60 + v[2]) * 1000 + ms;
}

int64_t ReadClockFrames(const wchar_t* text, size_t length, bool short_form, double frame_rate, size_t* end) {
  uint32_t v[4] = {0, 0, 0, 0};
  ReadRightAligned(text, length, short_form ? 3 : 4, v, end);
  // The clock code sends ClockToTime down its plain branch, where frame_rate applies.
  smpte::Value c{smpte::kClock, v[0], v[1], v[2], short_form ? 0 : v[3], 0};
  return ClockToTime(c, frame_rate);
}

int64_t ReadFeetAndFrames(const wchar_t* text, size_t length, double frame_rate, bool forty_per_foot,
                          const FieldGroup* group) {
  int64_t v[2];
  ReadRightAlignedCounts(text, length, 2, v, group);
  // "2+5" is 2 x 16 + 5 = 37 frames, or 85 with forty to the foot.
  int64_t total = MulAdd(v[0], forty_per_foot ? 40 : 16, v[1]);
  return TruncToInt64(double(total) / frame_rate * 1e7 + 0.5);
}

int64_t ReadMusicTime(const wchar_t* text, size_t length, const PosFormat& f, uint32_t flags,
                      const FieldGroup* group) {
  int64_t v[3] = {0, 0, 0};
  ReadRightAlignedCounts(text, length, (flags & kTwoFields) ? 2 : 3, v, group);
  int64_t measure = v[0], beat = v[1], tick = (flags & kTwoFields) ? 0 : v[2];
  // Missing leading fields are 0 and stay 0 instead of going negative. "2:3" read as three fields
  // is beat 2, tick 3, and becomes beat 1, tick 3.
  if (f.format == 5 && !(flags & kRaw)) {  // counted from 1
    if (measure) --measure;
    if (beat) --beat;
  }
  return MeasuresToTime(measure, beat, tick, f);
}

namespace {

// Skips white space and one "-"; fills up to n fields from the left.
size_t ReadLeftAligned(const wchar_t* text, size_t length, size_t n, uint32_t* out, bool* negative) {
  size_t i = 0;
  while (i < length && IsSpace(text[i])) ++i;
  *negative = i < length && text[i] == L'-';
  if (*negative) ++i;
  TextField f[3];
  size_t got = ReadTextFields(text + i, length - i, f, n, false, nullptr);
  // Missing fields are the low-order ones here, unlike in ReadRightAligned: "3:2" is measure 3,
  // beat 2, tick 0.
  for (size_t k = 0; k < n; ++k) out[k] = k < got ? f[k].value : 0;
  return got;
}

}  // namespace

int64_t ReadMeasuresBeatsTicks(const wchar_t* text, size_t length, const PosFormat& f, int base,
                               uint32_t tick_divisor, int64_t* measures, int64_t* beats, int64_t* ticks) {
  uint32_t v[3];
  bool negative = false;
  ReadLeftAligned(text, length, 3, v, &negative);
  int64_t m = v[0], b = v[1], t = int64_t(v[2]) * tick_divisor;
  // The sign belongs to the measure alone; beats and ticks count forward from its start, as
  // SplitTicks divides them. With base 0, 4/4 and 960 ticks a beat, "-1:2" is (-4 + 2) x 960 =
  // -1920.
  if (negative) m = -m;
  if (base == 1) {
    // Negative measures are not shifted, matching KxMeasuresAndTicksToText, which adds 1 only from
    // measure 0 up.
    if (m > 0 && !negative) --m;
    if (b > 0) --b;
  }
  if (measures) *measures = m;
  if (beats) *beats = b;
  if (ticks) *ticks = t;
  return MulAdd(MulAdd(m, BeatsPerMeasure(f), b), BeatTicks(f), t);
}

int64_t ReadBeatsTicks(const wchar_t* text, size_t length, const PosFormat& f, uint32_t tick_divisor,
                       int64_t* beats, int64_t* ticks) {
  uint32_t v[2];
  bool negative = false;
  ReadLeftAligned(text, length, 2, v, &negative);
  int64_t t = int64_t(v[1]) * tick_divisor;
  if (beats) *beats = v[0];
  if (ticks) *ticks = t;
  return MulAdd(int64_t(v[0]), BeatTicks(f), t);
}

}  // namespace timetext
}  // namespace kx
