// Exported time text: display formats through the formatted-text engine and
// the parsers of typed times.
#include <cmath>
#include <cstddef>
#include <cwchar>

#include "inat/inat.h"
#include "kx.h"
#include "printf/printf.h"
#include "time/float_convert.h"
#include "time/pure/number_text.h"
#include "time/pure/smpte.h"
#include "time/pure/text_fields.h"
#include "time/pure/time_text.h"

namespace {

using kx::timetext::PosFormat;

// P and V below view the exported records as the core's types without copying, so both layouts
// must stay identical; a field changed on one side alone fails to compile here.
static_assert(sizeof(KXPOSFMT) == sizeof(PosFormat), "position format size");
static_assert(offsetof(KXPOSFMT, format) == 0 && offsetof(KXPOSFMT, sampleRate) == 4 &&
                  offsetof(KXPOSFMT, frameRate) == 8 && offsetof(KXPOSFMT, tempo) == 16 &&
                  offsetof(KXPOSFMT, offset) == 24 && offsetof(KXPOSFMT, beatUnit) == 32 &&
                  offsetof(KXPOSFMT, beatsPerMeasure) == 34 && offsetof(KXPOSFMT, ticksPerQuarter) == 36,
              "position format offsets");

const PosFormat& P(const KXPOSFMT* f) { return *reinterpret_cast<const PosFormat*>(f); }
kx::smpte::Value& V(SMPTEVAL* v) { return *reinterpret_cast<kx::smpte::Value*>(v); }
const kx::smpte::Value& V(const SMPTEVAL* v) { return *reinterpret_cast<const kx::smpte::Value*>(v); }

constexpr DWORD kShort = KXTIMETEXT_SHORT, kRaw = KXTIMETEXT_RAW, kBounded = KXTIMETEXT_BOUNDED;

// The separators between the fields of a display that shows counts grouped.
enum class Fields { kNone, kMusical, kFeet };

// The display formats: long and short format strings, the SMPTE rate code
// of the time-code formats (0 for the others), and for the displays with
// grouped counts their field separators and the same strings ungrouped (for
// a thousands separator that would be ambiguous with a field separator).
struct Display {
  const WCHAR* long_form;
  const WCHAR* short_form;
  DWORD smpte_rate;
  Fields fields;
  const WCHAR* long_ungrouped;
  const WCHAR* short_ungrouped;
};
constexpr Fields kNone = Fields::kNone, kMusical = Fields::kMusical, kFeet = Fields::kFeet;
// The format code is the index, so rows must keep their order. A row's strings must also agree
// with the arguments that KxNanoTimeToTextFormat passes for that code, in type and order; a short
// form may leave out the last ones.
const Display kDisplays[] = {
    /* 0 samples */ {L"$I64d", L"$I64d", 0, kNone, nullptr, nullptr},
    /* 1 time */ {L"%02u$:%02u$:%02u$*%03u", L"%02u$:%02u$:%02u", 0, kNone, nullptr, nullptr},
    /* 2 seconds */ {L"$.3f", L"$.0f", 0, kNone, nullptr, nullptr},
    /* 3 clock frames */ {L"%02u$:%02u$:%02u$*%02u", L"%02u$:%02u$:%02u", 0, kNone, nullptr, nullptr},
    /* 4 frames */ {L"$.3f", L"$.0f", 0, kNone, nullptr, nullptr},
    /* 5 measures */ {L"$u$&:%u$&.%03u", L"$u$&:%u", 0, kMusical, L"%u$&:%u$&.%03u", L"%u$&:%u"},
    /* 6 29.97 */ {L"%02u:%02u:%02u:%02u", L"%02u:%02u:%02u:%02u", KXSMPTE_2997, kNone, nullptr, nullptr},
    /* 7 30 */ {L"%02u:%02u:%02u:%02u", L"%02u:%02u:%02u:%02u", KXSMPTE_30, kNone, nullptr, nullptr},
    /* 8 29.97 drop */ {L"%02u:%02u:%02u;%02u", L"%02u:%02u:%02u;%02u", KXSMPTE_2997_DROP, kNone, nullptr, nullptr},
    /* 9 25 */ {L"%02u:%02u:%02u:%02u", L"%02u:%02u:%02u:%02u", KXSMPTE_25, kNone, nullptr, nullptr},
    /* 10 24 */ {L"%02u:%02u:%02u:%02u", L"%02u:%02u:%02u:%02u", KXSMPTE_24, kNone, nullptr, nullptr},
    /* 11 units */ {L"$I64d", L"$I64d", 0, kNone, nullptr, nullptr},
    /* 12 microseconds */ {L"$I64d", L"$I64d", 0, kNone, nullptr, nullptr},
    /* 13 measures from 0 */ {L"$u$&:%u$&.%03u", L"$u$&:%u", 0, kMusical, L"%u$&:%u$&.%03u", L"%u$&:%u"},
    /* 14 beats */ {L"$.3f", L"$.0f", 0, kNone, nullptr, nullptr},
    /* 15 feet+frames 40 */ {L"$I64d+$I64d", L"$I64d+$I64d", 0, kFeet, L"%I64d+%I64d", L"%I64d+%I64d"},
    /* 16 feet+frames 16 */ {L"$I64d+$I64d", L"$I64d+$I64d", 0, kFeet, L"%I64d+%I64d", L"%I64d+%I64d"},
    /* 17 CD */ {L"%02u:%02u:%02u:%02u", L"%02u$:%02u$:%02u", 0, kNone, nullptr, nullptr},
    /* 18 23.976 */ {L"%02u:%02u:%02u:%02u", L"%02u:%02u:%02u:%02u", KXSMPTE_23976, kNone, nullptr, nullptr},
};
constexpr DWORD kDisplayCount = sizeof(kDisplays) / sizeof(kDisplays[0]);
const Display kUnknown = {L"$I64d", L"$I64d", 0, kNone, nullptr, nullptr};

// The code is unsigned, so one comparison covers the whole range; anything past the table prints
// as a plain 64-bit number.
const Display& DisplayOf(DWORD code) { return code < kDisplayCount ? kDisplays[code] : kUnknown; }

// The grouping that the field reader takes inside a count of the displays
// with these fields (the locale's), or false: none for the other displays,
// and none where the thousands separator is ambiguous with one of the field
// separators (those displays then show their counts ungrouped).
bool FieldGrouping(Fields fields, kx::FieldGroup* group = nullptr) {
  const tKXINTERNATIONALS& in = kx::Inat();
  const WCHAR* musical[] = {in.measureBeat, in.beatTick};
  const WCHAR* feet[] = {L"+"};
  // Musical displays are tested against both of their separators, since a clash with either one
  // would make the typed text unreadable. A "." that groups thousands and also stands between beat
  // and tick turns grouping off.
  bool grouped = fields == Fields::kMusical ? !kx::GroupingIsAmbiguous(in.thousandSeparator, musical, 2)
                 : fields == Fields::kFeet  ? !kx::GroupingIsAmbiguous(in.thousandSeparator, feet, 1)
                                            : false;
  // The group points at the locale's separator and holds no copy. A null separator tells the field
  // reader to join no runs of digits.
  if (group) *group = kx::FieldGroup{grouped ? in.thousandSeparator : nullptr, unsigned(in.grouping)};
  return grouped;
}

// The display's own format string: long or short, grouped unless its
// counts cannot be read back grouped.
const WCHAR* FormatOf(const Display& d, DWORD flags) {
  // The same test serves display and parsing, so a count is shown grouped only when the readers
  // will also accept it grouped.
  bool ungrouped = d.fields != Fields::kNone && !FieldGrouping(d.fields);
  if (flags & kShort) return ungrouped ? d.short_ungrouped : d.short_form;
  return ungrouped ? d.long_ungrouped : d.long_form;
}

// The text is compared, not the pointer, so a caller's own "$.0f" counts too. These formats then
// print a truncated integer: 1.7 seconds shows as 1, never rounded up to a second that has not
// been reached.
bool IsWholeFormat(const WCHAR* s) { return wcscmp(s, L"$.0f") == 0; }

// Every text of this unit is formatted within KXTIMETEXT_CHARS characters
// (terminator included), a leading "-" counted.
int Print(WCHAR* text, size_t capacity, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  size_t n = kx::FormatBounded(text, capacity, format, ap);
  va_end(ap);
  return int(n);
}

}  // namespace

KX_EXTERN_C void KXAPI KxNanoTimeToHMSF(LONGLONG time, SMPTEVAL* clockTime, double frameRate) {
  if (clockTime) kx::timetext::TimeToClock(time, V(clockTime), frameRate);
}

KX_EXTERN_C LONGLONG KXAPI KxHMSFToNanoTime(const SMPTEVAL* clockTime, double frameRate) {
  return clockTime ? kx::timetext::ClockToTime(V(clockTime), frameRate) : 0;
}

KX_EXTERN_C void KXAPI KxNanoTimeToMeasures(LONGLONG time, const KXPOSFMT* fmt, DWORD* measures, DWORD* beats,
                                            DWORD* ticks) {
  if (!fmt) return;
  UINT32 m, b, t;
  kx::timetext::TimeToMeasures(time, P(fmt), &m, &b, &t);
  if (measures) *measures = m;
  if (beats) *beats = b;
  if (ticks) *ticks = t;
}

KX_EXTERN_C int KXAPI KxNanoTimeToTextFormat(WCHAR* text, const KXPOSFMT* fmt, LONGLONG time,
                                             const WCHAR* formatString, DWORD flags) {
  if (!text || !fmt) return 0;
  const Display& d = DisplayOf(fmt->format);
  // A caller's string replaces the display's own but receives the same arguments, so its
  // conversions must suit the format code.
  const WCHAR* fs = formatString ? formatString : FormatOf(d, flags);
  // The offset is taken off before the sign is tested, so the sign shown is that of the displayed
  // position. KxTextToNanoTimeToken2 adds the offset back under the same flag.
  if (!(flags & kRaw)) time -= fmt->offset;
  int sign = 0;
  // The sign is written by hand and the formatting below works on the magnitude, so the fields
  // themselves are never negative. The text pointer moves on by one, which cap and the returned
  // length both account for.
  if (time < 0) {
    *text++ = L'-';
    sign = 1;
  }
  // The caller's buffer must hold KXTIMETEXT_CHARS characters; its size is not passed in.
  const size_t cap = KXTIMETEXT_CHARS - size_t(sign);
  // The magnitude (exact in mag; the signed arguments hold the most negative
  // time as the largest positive one).
  ULONGLONG mag = time < 0 ? 0 - ULONGLONG(time) : ULONGLONG(time);
  LONGLONG t = LONGLONG(mag > ULONGLONG(INT64_MAX) ? INT64_MAX : mag);
  double s = double(mag) * 1e-7;
  int n = 0;
  switch (fmt->format) {
    case 0:
      // Rounds to the nearest sample: at 48000 a second, 10000000 time units give sample 48000.
      n = Print(text, cap, fs, kx::TruncToInt64(double(mag) * fmt->sampleRate * 1e-7 + 0.5));
      break;
    case 1: case 3: case 17: case 6: case 7: case 8: case 9: case 10: case 18: {
      // Milliseconds are treated as frames at 1000 per second and CD frames at 75, so one clock
      // conversion serves all these codes. For the time-code formats the rate code in c decides
      // and this value is not used.
      double rate = fmt->format == 1 ? 1000.0 : fmt->format == 17 ? 75.0 : fmt->frameRate;
      SMPTEVAL c = {d.smpte_rate, 0, 0, 0, 0, 0};
      KxNanoTimeToHMSF(t, &c, rate);
      n = Print(text, cap, fs, c.hours, c.minutes, c.seconds, c.frames);
      break;
    }
    case 2:
      n = IsWholeFormat(fs) ? Print(text, cap, L"$I64d", kx::TruncToInt64(s)) : Print(text, cap, fs, s);
      break;
    case 4: {
      // The small addend lifts a product that floating point left just under a whole frame, which
      // the floor would otherwise show as the frame before.
      double f = s * fmt->frameRate + 0.00001;
      n = IsWholeFormat(fs) ? Print(text, cap, L"$I64d", kx::TruncToInt64(std::floor(f))) : Print(text, cap, fs, f);
      break;
    }
    case 5: case 13: {
      UINT32 m, b, tk;
      kx::timetext::TimeToMeasures(t, P(fmt), &m, &b, &tk);
      // Format 5 counts measures and beats from 1 and format 13 from 0; ticks start at 0 in both.
      // ReadMusicTime takes the 1 off again under the same condition.
      if (fmt->format == 5 && !(flags & kRaw)) {
        ++m;
        ++b;
      }
      n = Print(text, cap, fs, m, b, tk);
      break;
    }
    case 12:
      // Ten time units make a microsecond, and adding 5 rounds to the nearest: 14 gives 1, 15
      // gives 2. The unsigned magnitude is at most 2^63, so the addition cannot overflow.
      n = Print(text, cap, fs, LONGLONG((mag + 5) / 10));
      break;
    case 14: {
      // These beats are quarter notes: the beat unit of the format plays no part, unlike in the
      // measure displays.
      double b = double(mag) * fmt->tempo * (1.0 / 6e8);
      n = IsWholeFormat(fs) ? Print(text, cap, L"$I64d", kx::TruncToInt64(b)) : Print(text, cap, fs, b);
      break;
    }
    case 15: case 16: {
      LONGLONG per = fmt->format == 15 ? 40 : 16;
      LONGLONG f = kx::TruncToInt64(s * fmt->frameRate + 0.00001);
      // Quotient and remainder are feet and leftover frames: 85 frames are 2+5 at 40 per foot and
      // 5+5 at 16.
      n = Print(text, cap, fs, f / per, f % per);
      break;
    }
    default:  // 11 and unknown codes: the time value itself
      n = Print(text, cap, fs, t);
      break;
  }
  // Print counts only what follows the sign, so the sign is added to the length.
  return n + sign;
}

KX_EXTERN_C int KXAPI KxNanoTimeToText(WCHAR* text, const KXPOSFMT* fmt, LONGLONG time, BOOL shortForm) {
  return KxNanoTimeToTextFormat(text, fmt, time, nullptr, shortForm ? kShort : 0);
}

KX_EXTERN_C int KXAPI KxNanoTimeToTextEx(WCHAR* text, const KXPOSFMT* fmt, LONGLONG time, DWORD flags) {
  return KxNanoTimeToTextFormat(text, fmt, time, nullptr, flags);
}

KX_EXTERN_C int KXAPI KxMeasuresAndTicksToText(WCHAR* text, const KXPOSFMT* fmt, LONGLONG measure, LONGLONG ticks,
                                               int base, BOOL shortForm, DWORD tickDivisor) {
  if (!text || !fmt) return 0;
  // The format strings print 32-bit values, so measure and ticks are cut to their low 32 bits
  // here.
  LONG m = LONG(measure);
  DWORD tk = DWORD(ticks);
  DWORD beatTicks = DWORD(kx::timetext::BeatTicks(P(fmt)));
  // A beat shorter than one tick comes out as 0, which would divide by zero below.
  if (beatTicks == 0) beatTicks = 1;
  // The beat wraps within the measure, and ticks beyond one measure do not carry into m, so
  // callers should pass a remainder such as the one from SplitTicks. With 960 ticks a beat in 4/4,
  // 2000 ticks are beat 2 and 80 ticks over, shown as beat 3 when base is 1.
  DWORD beat = DWORD((tk / beatTicks) % DWORD(kx::timetext::BeatsPerMeasure(P(fmt))));
  if (base == 1) {
    ++beat;
    // Negative measures keep their number, so with base 1 the display goes from -1 straight to 1.
    // ReadMeasuresBeatsTicks follows the same rule.
    if (m >= 0) ++m;
  }
  if (shortForm) return Print(text, KXTIMETEXT_CHARS, L"%d$&:%1u", m, beat);
  // The divisor shows ticks in coarser steps: 80 ticks with divisor 10 print as 008. A divisor of
  // 0 counts as 1.
  return Print(text, KXTIMETEXT_CHARS, L"%d$&:%u$&.%03u", m, beat, (tk % beatTicks) / (tickDivisor ? tickDivisor : 1));
}

KX_EXTERN_C int KXAPI KxTicksToText(WCHAR* text, const KXPOSFMT* fmt, LONGLONG ticks, int base, BOOL shortForm,
                                    DWORD tickDivisor) {
  if (!text || !fmt) return 0;
  LONGLONG measure, remainder;
  kx::timetext::SplitTicks(ticks, P(fmt), &measure, &remainder);
  return KxMeasuresAndTicksToText(text, fmt, measure, remainder, base, shortForm, tickDivisor);
}

KX_EXTERN_C LONGLONG KXAPI KxTextToTimeToken(const WCHAR* text, const KXPOSFMT*, BOOL shortForm, const WCHAR** end) {
  if (!text) return 0;
  size_t stop = 0;
  LONGLONG ms = kx::timetext::ReadMilliseconds(text, wcslen(text), shortForm != 0, &stop);
  // The end is a pointer into the caller's text; with null text the function returns earlier and
  // leaves it unset.
  if (end) *end = text + stop;
  return ms;
}

KX_EXTERN_C LONGLONG KXAPI KxTextToHMSFToken(const WCHAR* text, const KXPOSFMT* fmt, BOOL shortForm, const WCHAR** end) {
  if (!text || !fmt) return 0;
  size_t stop = 0;
  LONGLONG t = kx::timetext::ReadClockFrames(text, wcslen(text), shortForm != 0, fmt->frameRate, &stop);
  if (end) *end = text + stop;
  return t;
}

KX_EXTERN_C LONGLONG KXAPI KxTextToFeetAndFramesToken(const WCHAR* text, const KXPOSFMT* fmt, BOOL fortyPerFoot) {
  if (!text || !fmt) return 0;
  kx::FieldGroup group;
  // The grouping is worked out again at each call from the current locale, by the test that
  // FormatOf uses, so "2,160+5" reads as 2160 feet wherever it would be displayed that way.
  FieldGrouping(Fields::kFeet, &group);
  return kx::timetext::ReadFeetAndFrames(text, wcslen(text), fmt->frameRate, fortyPerFoot != 0, &group);
}

// The end pointer is accepted but not written, so a caller that needs one must set it beforehand,
// as KxTextToNanoTimeToken2 does.
KX_EXTERN_C LONGLONG KXAPI KxTextToMusicTimeToken(const WCHAR* text, const KXPOSFMT* fmt, DWORD flags, const WCHAR**) {
  if (!text || !fmt) return 0;
  kx::FieldGroup group;
  FieldGrouping(Fields::kMusical, &group);
  return kx::timetext::ReadMusicTime(text, wcslen(text), P(fmt), flags, &group);
}

KX_EXTERN_C LONGLONG KXAPI KxTextToMeasuresBeatsTicks(const WCHAR* text, const KXPOSFMT* fmt, int base,
                                                      DWORD tickDivisor, LONGLONG* measures, LONGLONG* beats,
                                                      LONGLONG* ticks) {
  if (!text || !fmt) return 0;
  return kx::timetext::ReadMeasuresBeatsTicks(text, wcslen(text), P(fmt), base, tickDivisor, measures, beats, ticks);
}

KX_EXTERN_C LONGLONG KXAPI KxTextToTicks(const WCHAR* text, const KXPOSFMT* fmt, int base, DWORD tickDivisor) {
  return KxTextToMeasuresBeatsTicks(text, fmt, base, tickDivisor, nullptr, nullptr, nullptr);
}

KX_EXTERN_C LONGLONG KXAPI KxTextToBeatsTicks(const WCHAR* text, const KXPOSFMT* fmt, DWORD tickDivisor,
                                              LONGLONG* beats, LONGLONG* ticks) {
  if (!text || !fmt) return 0;
  return kx::timetext::ReadBeatsTicks(text, wcslen(text), P(fmt), tickDivisor, beats, ticks);
}

namespace {

// The bounds of times that the floating-point conversions produce.
constexpr double kMinSeconds = -461168601842.0, kMaxSeconds = 230584300921.0;

// Expects text without its leading minus and a non-null end, which the CD branch writes
// unconditionally. Several branches leave *end alone, so the caller must have set it already.
LONGLONG ReadByFormat(const WCHAR* text, const KXPOSFMT* fmt, DWORD flags, const WCHAR** end) {
  const double fr = fmt->frameRate;
  switch (fmt->format) {
    case 0: {
      double rate = fmt->sampleRate;
      // The limits are the times -2^62 and 2^61 expressed in samples, which keeps the conversion
      // back to time inside the 64-bit range.
      LONGLONG lo = kx::TruncToInt64(-4611686018427387904.0 * 1e-7 * rate + 0.5);
      LONGLONG hi = kx::TruncToInt64(2305843009213693952.0 * 1e-7 * rate + 0.5);
      LONGLONG samples = kx::num::Clamp(KxTextToLongLongToken(text, end), lo, hi);
      // The zero rate is tested only after the number has been read, so *end is handled alike for
      // each rate.
      return rate == 0 ? 0 : kx::TruncToInt64(double(samples) / rate * 1e7 + 0.5);
    }
    case 1:  // milliseconds, held inside the times the parsers produce
      // A millisecond is 10000 time units. The upper limit is divided by 10000 before the clamp,
      // so the multiplication cannot pass 2^61.
      return kx::num::Clamp<LONGLONG>(KxTextToTimeToken(text, fmt, flags & kShort, end), 0,
                                      2305843009213693952LL / 10000) * 10000;
    case 2: {
      // Clamping in seconds comes first because the product with 1e7 must fit the 64-bit result.
      double s = kx::num::Clamp(KxTextToDoubleToken(text, end, TRUE), kMinSeconds, kMaxSeconds);
      return kx::TruncToInt64(s * 1e7);
    }
    case 3:
      return KxTextToHMSFToken(text, fmt, flags & kShort, end);
    case 4: {
      // The same time limits as for seconds, scaled to frames by the frame rate.
      double lo = std::trunc(fr * -461168601842.7388 + 0.00001), hi = std::trunc(fr * 230584300921.3694 + 0.00001);
      double frames = kx::num::Clamp(KxTextToDoubleToken(text, end, TRUE), lo, hi);
      return kx::TruncToInt64(frames / fr * 1e7 + 0.5);
    }
    case 5: case 13:
      return KxTextToMusicTimeToken(text, fmt, flags, end);
    case 6: case 7: case 8: case 9: case 10: case 18: {
      // The rate must be in the record before the text is read: the parser keeps it and uses it to
      // carry surplus frames. At 25 labels, "1:30" becomes 2 seconds and 5 frames.
      SMPTEVAL c = {DisplayOf(fmt->format).smpte_rate, 0, 0, 0, 0, 0};
      KXSMPTE_TextToSMPTE(text, &c);
      return KXSMPTE_SMPTEToNanos(&c);
    }
    case 11:
      return KxTextToLongLongToken(text, end);
    case 12:
      // Limits of a tenth of the 64-bit range make the multiplication by 10 safe from overflow.
      return kx::num::Clamp<LONGLONG>(KxTextToLongLongToken(text, end), INT64_MIN / 10, INT64_MAX / 10) * 10;
    case 15: case 16:
      return KxTextToFeetAndFramesToken(text, fmt, fmt->format == 15);
    case 17: {
      // The short form shows hours, minutes and seconds: read them as such.
      if (flags & kShort) {
        size_t stop = 0;
        LONGLONG t = kx::timetext::ReadClockFrames(text, wcslen(text), true, 75.0, &stop);
        *end = text + stop;
        return t;
      }
      SMPTEVAL c = {KXSMPTE_CLOCK, 0, 0, 0, 0, 0};
      KXSMPTE_TextToSMPTE(text, &c);
      // The same 75 frames per second that KxNanoTimeToTextFormat uses for this code.
      return KxHMSFToNanoTime(&c, 75.0);
    }
    default:  // 14 (beats cannot be read back) and unknown codes
      return 0;
  }
}

}  // namespace

KX_EXTERN_C LONGLONG KXAPI KxTextToNanoTimeToken2(const WCHAR* text, const KXPOSFMT* fmt, LONGLONG defaultTime,
                                                  LONGLONG minTime, LONGLONG maxTime, DWORD flags,
                                                  const WCHAR** end) {
  const WCHAR* local_end = nullptr;
  // The readers write through end and the bounded check below reads the character there, so a
  // caller's null is replaced by a local pointer.
  if (!end) end = &local_end;
  if (!text || !fmt) {
    *end = text;
    // Even without text or format a bounded call returns a value inside its limits.
    return (flags & kBounded) ? kx::num::Clamp(defaultTime, minTime, maxTime) : 0;
  }
  *end = text + wcslen(text);
  const WCHAR* p = text;
  while (kx::num::IsSpace(*p)) ++p;
  LONGLONG result;
  // Blank text means the default time, and *end stays at the end of the text.
  if (!*p) {
    result = defaultTime;
  } else {
    bool negative = *p == L'-';
    // The field readers pass over "-" like any separator and would lose the sign, so it is taken
    // off here and applied to the whole result, before the offset is added.
    result = ReadByFormat(negative ? p + 1 : text, fmt, flags, end);
    // Negating as unsigned keeps the most negative value from overflowing a signed type.
    if (negative) result = LONGLONG(0 - ULONGLONG(result));
  }
  if (!(flags & kRaw)) result = LONGLONG(ULONGLONG(result) + ULONGLONG(fmt->offset));
  if (flags & kBounded) {
    // The check sees whether the result is zero and which character stopped the reading. It has to
    // come before the clamp, so that a default put in here is held to the limits as well.
    if (kx::num::TakesDefault(result == 0, **end)) result = defaultTime;
    result = kx::num::Clamp(result, minTime, maxTime);
  }
  return result;
}

KX_EXTERN_C LONGLONG KXAPI KxTextToNanoTimeToken(const WCHAR* text, const KXPOSFMT* fmt, BOOL shortForm,
                                                 const WCHAR** end) {
  // Without the bounded flag the two limits are not looked at, and the default of 0 serves only
  // for blank text.
  return KxTextToNanoTimeToken2(text, fmt, 0, 0, 0, shortForm ? kShort : 0, end);
}

KX_EXTERN_C LONGLONG KXAPI KxTextToNanoTimeTokenEx(const WCHAR* text, const KXPOSFMT* fmt, BOOL shortForm,
                                                   LONGLONG defaultTime, LONGLONG minTime, LONGLONG maxTime,
                                                   const WCHAR** end) {
  return KxTextToNanoTimeToken2(text, fmt, defaultTime, minTime, maxTime, shortForm ? (kBounded | kShort) : kBounded,
                                end);
}
