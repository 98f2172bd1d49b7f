// Time text: the field reader (with and without a group separator) and
// every time parser over text that is not zero-terminated, with arbitrary
// position formats and frame rates, grouped counts read back, and the
// conversions between times, clocks and musical positions.
#include <cstdio>

#include "fuzz_input.h"
#include "time/pure/number_layout.h"
#include "time/pure/number_text.h"
#include "time/pure/text_fields.h"
#include "time/pure/time_text.h"

namespace tt = kx::timetext;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t mode = in.ConsumeIntegral<uint8_t>();
  tt::PosFormat f;
  f.format = in.ConsumeIntegral<uint32_t>();
  f.sample_rate = in.ConsumeIntegral<uint32_t>();
  f.frame_rate = in.ConsumeFloatingPoint<double>();
  f.tempo = in.ConsumeFloatingPoint<double>();
  f.offset = in.ConsumeIntegral<int64_t>();
  f.beat_unit = in.ConsumeIntegral<uint16_t>();
  f.beats_per_measure = in.ConsumeIntegral<uint16_t>();
  f.ticks_per_quarter = in.ConsumeIntegral<uint32_t>();
  const double frame_rate = in.ConsumeFloatingPoint<double>();
  const int base = in.ConsumeIntegralInRange<int>(-1, 2);
  const uint32_t tick_divisor = in.ConsumeIntegral<uint32_t>();
  const uint32_t flags = in.ConsumeIntegral<uint32_t>();
  const size_t max_fields = in.ConsumeIntegralInRange<size_t>(0, 8);
  const int64_t time = in.ConsumeIntegral<int64_t>();
  const uint32_t rate = in.ConsumeIntegralInRange<uint32_t>(0, 8);
  const unsigned grouping = in.ConsumeIntegralInRange<unsigned>(0, 400);
  const uint64_t count = in.ConsumeIntegral<uint64_t>() >> 1;  // 0 ... 2^63 - 1
  kxfuzz::Text group = kxfuzz::TakeText(in, 3, true), field_sep = kxfuzz::TakeText(in, 3, true);
  kxfuzz::Text text = kxfuzz::TakeRest(in, false);
  const wchar_t* s = text.get();
  const size_t len = text.length;

  // The field reader: never more fields than asked, offsets inside the text.
  std::unique_ptr<kx::TextField[]> fields(new kx::TextField[max_fields ? max_fields : 1]);
  size_t rest = ~size_t(0);
  const size_t got = kx::ReadTextFields(s, len, fields.get(), max_fields, mode & 1, &rest);
  KX_FUZZ_CHECK(got <= max_fields && rest <= len);
  for (size_t i = 0; i < got; ++i) {
    KX_FUZZ_CHECK(fields[i].end <= len && fields[i].begin <= fields[i].end);
    KX_FUZZ_CHECK(fields[i].value <= 0x7FFFFFFFu);
  }

  // With a group separator: the same bounds, and never more digits than
  // the text holds.
  const kx::FieldGroup field_group{group.get(), grouping};
  const size_t grouped_got = kx::ReadTextFields(s, len, fields.get(), max_fields, false, &rest, &field_group);
  KX_FUZZ_CHECK(grouped_got <= max_fields && rest <= len);
  for (size_t i = 0; i < grouped_got; ++i)
    KX_FUZZ_CHECK(fields[i].end <= len && fields[i].begin <= fields[i].end &&
                  fields[i].digits <= fields[i].end - fields[i].begin + 1);

  // A count laid out with that group separator reads back whole between
  // two field separators, unless the separators are ambiguous.
  const wchar_t* seps[] = {field_sep.get()};
  bool sep_digit = false;
  for (size_t i = 0; i < field_sep.length; ++i) sep_digit |= field_sep.get()[i] >= L'0' && field_sep.get()[i] <= L'9';
  if (!kx::GroupingIsAmbiguous(group.get(), seps, 1) && field_sep.length > 0 && !sep_digit) {
    wchar_t digits[kx::num::kTextChars], laid[512];
    const size_t d = kx::num::UnsignedToText(count, digits);
    const kx::num::NumberLocale locale{group.get(), L".", grouping, true};
    size_t n = kx::num::LayOutNumberText(digits, d, locale, kx::NumberStyle::kGrouped, 0, laid, 500);
    wchar_t line[520];
    size_t k = 0;
    line[k++] = L'7';
    for (size_t i = 0; i < field_sep.length; ++i) line[k++] = field_sep.get()[i];
    for (size_t i = 0; i < n; ++i) line[k++] = laid[i];
    for (size_t i = 0; i < field_sep.length; ++i) line[k++] = field_sep.get()[i];
    line[k++] = L'5';
    kx::TextField three[3];
    KX_FUZZ_CHECK(kx::ReadTextFields(line, k, three, 3, false, nullptr, &field_group) == 3);
    KX_FUZZ_CHECK(three[0].wide == 7 && three[1].wide == count && three[2].wide == 5);
  }

  size_t end = ~size_t(0);
  tt::ReadMilliseconds(s, len, mode & 2, &end);
  KX_FUZZ_CHECK(end <= len);
  end = ~size_t(0);
  tt::ReadClockFrames(s, len, mode & 2, frame_rate, &end);
  KX_FUZZ_CHECK(end <= len);
  tt::ReadFeetAndFrames(s, len, frame_rate, mode & 4, (mode & 8) ? &field_group : nullptr);
  tt::ReadMusicTime(s, len, f, flags, (mode & 8) ? &field_group : nullptr);
  int64_t m = 0, b = 0, t = 0;
  tt::ReadMeasuresBeatsTicks(s, len, f, base, tick_divisor, &m, &b, &t);
  tt::ReadBeatsTicks(s, len, f, tick_divisor, &b, &t);

  // Conversions with the same arbitrary values.
  kx::smpte::Value clock{rate, 0, 0, 0, 0, 0};
  tt::TimeToClock(time, clock, frame_rate);
  tt::ClockToTime(clock, frame_rate);
  uint32_t measures, beats, ticks;
  tt::TimeToMeasures(time, f, &measures, &beats, &ticks);
  tt::MeasuresToTime(m, b, t, f);
  int64_t measure, remainder;
  tt::SplitTicks(time, f, &measure, &remainder);
  KX_FUZZ_CHECK(tt::BeatsPerMeasure(f) >= 1);
  return 0;
}
