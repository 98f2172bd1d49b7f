// Number text: the scanner with arbitrary locale separators, the readers of
// scanned text, hexadecimal text, the writers, the locale layout of number
// text (grouping, fraction digits, capacity) and the text helpers.
#include <cstdio>

#include "fuzz_input.h"
#include "time/pure/number_layout.h"
#include "time/pure/number_text.h"

namespace num = kx::num;
using kxfuzz::TakeText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t mode = in.ConsumeIntegral<uint8_t>();
  kxfuzz::Text negative = TakeText(in, 4, true), thousand = TakeText(in, 4, true),
               decimal = TakeText(in, 4, true);
  const int decimals = in.ConsumeIntegral<int>();
  const int size_arg = in.ConsumeIntegralInRange<int>(-2, 80);
  const double value = in.ConsumeFloatingPoint<double>();
  const int64_t whole = in.ConsumeIntegral<int64_t>();
  const unsigned grouping = in.ConsumeIntegralInRange<unsigned>(0, 4000);
  const int style_arg = in.ConsumeIntegralInRange<int>(0, 2);
  const int fraction = in.ConsumeIntegralInRange<int>(-1, 40);
  const size_t layout_cap = in.ConsumeIntegralInRange<size_t>(0, 400);
  kxfuzz::Text text = kxfuzz::TakeRest(in, true);

  // Scan, then every reader of the scanned text.
  const num::ScanLocale locale{negative.get(), thousand.get(), decimal.get()};
  wchar_t scanned[num::kTextChars];
  const size_t stop = num::Scan(text.get(), (mode & 1) ? &locale : nullptr, scanned);
  KX_FUZZ_CHECK(stop <= text.length);
  KX_FUZZ_CHECK(kxfuzz::BoundedLength(scanned, num::kTextChars) < num::kTextChars);
  num::LeadingDigits32(scanned);
  num::LeadingDigits64(scanned);
  const int32_t i32 = num::ToInt32(scanned);
  const int64_t i64 = num::ToInt64(scanned);
  KX_FUZZ_CHECK(int64_t(i32) == num::Clamp<int64_t>(i64, INT32_MIN, INT32_MAX));
  num::ToDouble(scanned);
  num::TakesDefault(i64 == 0, text.get()[stop]);

  size_t hex_end = ~size_t(0);
  num::Hex(text.get(), &hex_end);
  KX_FUZZ_CHECK(hex_end <= text.length);
  KX_FUZZ_CHECK(num::NumberStart(text.get(), text.length) <= text.length);

  // Writers: each stays within the unit's text size.
  wchar_t out[num::kTextChars];
  size_t n = num::SignedToText(whole, out);
  KX_FUZZ_CHECK(n < num::kTextChars && out[n] == 0);
  KX_FUZZ_CHECK(num::ToInt64(out) == whole);
  n = num::UnsignedToText(uint64_t(whole), out);
  KX_FUZZ_CHECK(n < num::kTextChars && out[n] == 0);
  KX_FUZZ_CHECK(num::LeadingDigits64(out) == uint64_t(whole));
  int used = -1;
  n = num::DoubleToText(value, decimals, out, &used);
  KX_FUZZ_CHECK(n < num::kTextChars && used >= 0 && used <= 9);
  wchar_t four[5];
  num::FourCC(uint32_t(whole), four);
  KX_FUZZ_CHECK(four[4] == 0);

  // Locale layout of the text itself, into a heap buffer of exactly
  // layout_cap characters.
  const num::NumberLocale layout{thousand.get(), decimal.get(), grouping, (mode & 2) != 0};
  const kx::NumberStyle style = kx::NumberStyle(style_arg);
  std::unique_ptr<wchar_t[]> laid(new wchar_t[layout_cap ? layout_cap : 1]);
  n = num::LayOutNumberText(text.get(), text.length, layout, style, fraction, laid.get(), layout_cap);
  KX_FUZZ_CHECK(layout_cap == 0 ? n == 0 : n < layout_cap && laid[n] == 0);

  // A grouped integer reads back through the scanner with the same
  // separators, where the scanner can tell them apart: no digit in either,
  // and the decimal separator (tried first) does not begin the thousands one.
  auto holds_digit = [](const kxfuzz::Text& t) {
    for (size_t i = 0; i < t.length; ++i)
      if (t.get()[i] >= L'0' && t.get()[i] <= L'9') return true;
    return false;
  };
  const bool decimal_begins_thousand =
      decimal.length > 0 && decimal.length <= thousand.length &&
      std::memcmp(decimal.get(), thousand.get(), decimal.length * sizeof(wchar_t)) == 0;
  if (!holds_digit(thousand) && !holds_digit(decimal) && !decimal_begins_thousand) {
    wchar_t digits[num::kTextChars];
    const size_t d = num::SignedToText(whole, digits);
    std::unique_ptr<wchar_t[]> grouped(new wchar_t[1024]);
    const size_t g = num::LayOutNumberText(digits, d, layout, kx::NumberStyle::kGrouped, 0, grouped.get(), 1024);
    KX_FUZZ_CHECK(g >= d && g < 1024);
    const num::ScanLocale plain_minus{L"-", thousand.get(), decimal.get()};
    wchar_t back[num::kTextChars];
    KX_FUZZ_CHECK(num::Scan(grouped.get(), &plain_minus, back) == g);
    KX_FUZZ_CHECK(num::ToInt64(back) == whole);
  }

  // Helpers over a copy of the text; destinations of exactly size_arg
  // characters (heap, so that a write past them is caught).
  std::unique_ptr<wchar_t[]> copy(new wchar_t[text.length + 1]);
  std::memcpy(copy.get(), text.get(), (text.length + 1) * sizeof(wchar_t));
  KX_FUZZ_CHECK(num::ReplaceChars(copy.get(), negative.get()[0], L'x') == text.length);
  KX_FUZZ_CHECK(num::StripWhiteSpace(copy.get()) <= text.length);
  const size_t cap = size_arg > 0 ? size_t(size_arg) : 1;
  std::unique_ptr<wchar_t[]> dest(new wchar_t[cap]);
  num::PrepareName(text.get(), dest.get(), size_arg);
  n = num::FixNameForMenu(dest.get(), text.get(), size_arg);
  KX_FUZZ_CHECK(size_arg <= 0 ? n == 0 : n < size_t(size_arg));
  n = kx::CopyBounded(dest.get(), size_arg > 0 ? size_t(size_arg) : 0, text.get(), text.length);
  KX_FUZZ_CHECK(n <= text.length);
  return 0;
}
