// Number text, time text and the formatter's core, natively: the scanner
// with locale separators, the writers, the locale layout of number text,
// grouped fields, the tick split at the ends of the 64-bit range, and the
// formatter's directives with a stand-in locale.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "printf/pure/printf_core.h"
#include "time/pure/number_layout.h"
#include "time/pure/number_text.h"
#include "time/pure/text_fields.h"
#include "time/pure/time_text.h"

namespace num = kx::num;
namespace fmt = kx::fmt;

TEST(NumberTextCore, ScanKeepsTheNumberCharactersOfEachLocale) {
  const num::ScanLocale german{L"-", L".", L","}, spaced{L"\u2212", L"\u00A0", L","}, plain{nullptr, L"", L""};
  struct Row {
    const wchar_t* text;
    const num::ScanLocale* locale;
    const wchar_t* scanned;
    size_t stop;
  } rows[] = {
      {L"  -1,234.5x", nullptr, L"-1234.5", 10},
      {L"1.234,5", &german, L"1234.5", 7},
      {L"\u22121\u00A0000,25 ", &spaced, L"-1000.25", 9},
      {L"-12", &spaced, L"-12", 3},  // "-" besides the locale's sign
      {L"1,5", &plain, L"1", 1},  // empty separators never match
      {L"\u3000\t7", nullptr, L"7", 3},
      {L"", nullptr, L"", 0},
  };
  for (const Row& r : rows) {
    wchar_t out[num::kTextChars];
    EXPECT_EQ(num::Scan(r.text, r.locale, out), r.stop) << r.text;
    EXPECT_EQ(std::wstring(out), r.scanned) << r.text;
  }
  // More characters than the scan keeps: consumed, 63 kept, terminated.
  std::wstring longText(200, L'9');
  wchar_t out[num::kTextChars];
  EXPECT_EQ(num::Scan(longText.c_str(), nullptr, out), 200u);
  EXPECT_EQ(std::wstring(out), std::wstring(63, L'9'));
}

TEST(NumberTextCore, ReadersSaturateAndWritersRoundTrip) {
  EXPECT_EQ(num::ToInt32(L"99999999999"), INT32_MAX);
  EXPECT_EQ(num::ToInt32(L"-99999999999"), INT32_MIN);
  EXPECT_EQ(num::ToInt64(L"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(num::ToInt64(L"99999999999999999999"), INT64_MAX);
  for (int64_t v : {int64_t(0), int64_t(-1), INT64_MIN, INT64_MAX, int64_t(1234567890123)}) {
    wchar_t out[num::kTextChars];
    num::SignedToText(v, out);
    EXPECT_EQ(num::ToInt64(out), v) << out;
  }
  struct Row {
    double value;
    int decimals;
    const wchar_t* text;
  } rows[] = {{1.25, 1, L"1.3"}, {-0.004, 2, L"0.00"}, {-0.006, 2, L"-0.01"}, {2.5, 0, L"3"},
              {1e300, 3, L"9223372036854775807.999"}, {0.1, 12, L"0.100000000"}, {0.0 / 0.0, 1, L"0.0"}};
  for (const Row& r : rows) {
    wchar_t out[num::kTextChars];
    num::DoubleToText(r.value, r.decimals, out, nullptr);
    EXPECT_EQ(std::wstring(out), r.text) << r.value << " " << r.decimals;
  }
}

// The layout's rules, as the system's formatter applies them to short
// numbers: group sizes from the grouping value, rounding half up with its
// carry (grouped with the new digit), the leading-zero rule, negative zero.
TEST(NumberLayoutCore, GroupingRoundingAndLeadingZero) {
  struct Row {
    const wchar_t* text;
    unsigned grouping;
    bool leading_zero;
    kx::NumberStyle style;
    int fraction;
    const wchar_t* want;
  } rows[] = {
      {L"123456789012", 0, true, kx::NumberStyle::kGrouped, 0, L"123456789012"},
      {L"123456789012", 3, true, kx::NumberStyle::kGrouped, 0, L"123,456,789,012"},
      {L"123456789012", 30, true, kx::NumberStyle::kGrouped, 0, L"123456789,012"},
      {L"123456789012", 32, true, kx::NumberStyle::kGrouped, 0, L"1,23,45,67,89,012"},
      {L"123456789012", 2, true, kx::NumberStyle::kGrouped, 0, L"12,34,56,78,90,12"},
      {L"123456789012", 23, true, kx::NumberStyle::kGrouped, 0, L"1,234,567,890,12"},
      {L"123456789012", 320, true, kx::NumberStyle::kGrouped, 0, L"1234567,89,012"},
      {L"999.5", 3, true, kx::NumberStyle::kGrouped, 0, L"1,000"},
      {L"-9.995", 3, true, kx::NumberStyle::kGroupedDecimal, 2, L"-10.00"},
      {L"12345.6789", 3, true, kx::NumberStyle::kGroupedDecimal, 2, L"12,345.68"},
      {L"0.5", 3, false, kx::NumberStyle::kGroupedDecimal, -1, L".5"},
      {L"0.5", 3, true, kx::NumberStyle::kGroupedDecimal, 3, L"0.500"},
      {L".001", 3, true, kx::NumberStyle::kGroupedDecimal, 1, L"0.0"},
      {L"-0.001", 3, true, kx::NumberStyle::kGroupedDecimal, 2, L"-0.00"},
      {L"1234.5", 3, true, kx::NumberStyle::kDecimal, 7, L"1234.5"},  // the input's own count
      {L"2.0000000001", 3, true, kx::NumberStyle::kDecimal, -1, L"2.0000000001"},
      {L"x-12", 3, true, kx::NumberStyle::kGrouped, 0, L"x-12"},      // leading text kept
      {L"0071234", 3, true, kx::NumberStyle::kGrouped, 0, L"0071,234"},  // "0" before a digit is text
      {L"1,234", 3, true, kx::NumberStyle::kGrouped, 0, L"1,234"},    // not a plain number: kept
      {L"-", 3, true, kx::NumberStyle::kGrouped, 0, L"-"},
      {L"1.2.3", 3, true, kx::NumberStyle::kGrouped, 0, L"1.2.3"},
  };
  for (const Row& r : rows) {
    const num::NumberLocale locale{L",", L".", r.grouping, r.leading_zero};
    wchar_t out[64];
    size_t n = num::LayOutNumberText(r.text, wcslen(r.text), locale, r.style, r.fraction, out, 64);
    EXPECT_EQ(std::wstring(out), r.want) << r.text << " grouping " << r.grouping;
    EXPECT_EQ(n, wcslen(r.want)) << r.text;
  }
  // Multi-character separators, an empty thousands separator, and a cut.
  const num::NumberLocale wide{L"\u00A0\u00A0", L"<>", 3, true};
  wchar_t out[64];
  num::LayOutNumberText(L"-1234567.25", 11, wide, kx::NumberStyle::kGroupedDecimal, -1, out, 64);
  EXPECT_EQ(std::wstring(out), L"-1\u00A0\u00A0234\u00A0\u00A0567<>25");
  const num::NumberLocale none{L"", L",", 3, true};
  num::LayOutNumberText(L"1234567.25", 10, none, kx::NumberStyle::kGroupedDecimal, -1, out, 64);
  EXPECT_EQ(std::wstring(out), L"1234567,25");
  const num::NumberLocale plain{L",", L".", 3, true};
  EXPECT_EQ(num::LayOutNumberText(L"1234567", 7, plain, kx::NumberStyle::kGrouped, 0, out, 6), 5u);
  EXPECT_EQ(std::wstring(out), L"1,234");
}

TEST(TextFieldsCore, GroupSeparatorsInsideFields) {
  struct Row {
    const wchar_t* text;
    const wchar_t* separator;
    unsigned grouping;
    size_t count;
    uint64_t wide[3];
  } rows[] = {
      {L"2,160+0", L",", 3, 2, {2160, 0}},
      {L"2,160+0", nullptr, 3, 3, {2, 160, 0}},
      {L"1.970.0", L",", 3, 3, {1, 970, 0}},
      {L"1'234'567.1.000", L"'", 3, 3, {1234567, 1, 0}},
      {L"1,2,3", L",", 3, 3, {1, 2, 3}},      // runs that are not a group separate
      {L"12,5", L",", 3, 2, {12, 5}},
      {L"1,2345", L",", 3, 2, {1, 2345}},
      {L"1,23,456", L",", 32, 1, {123456}},   // groups of 3, then 2
      {L"1,,234", L",", 3, 2, {1, 234}},      // a separator only right after a digit
      {L"12,", L",", 3, 2, {12, 0}},          // after the last digit: one more 0 field
      {L",500", L",", 3, 1, {500}},
      {L"1ab234", L"ab", 3, 1, {1234}},
      {L"1a234", L"ab", 3, 2, {1, 234}},
      {L"1,234", L",", 0, 2, {1, 234}},       // no grouping: no group sizes
      {L"9,223,372,036,854,775,808", L",", 3, 1, {0x7FFFFFFFFFFFFFFFull}},  // saturates
  };
  for (const Row& r : rows) {
    kx::TextField f[3];
    const kx::FieldGroup group{r.separator, r.grouping};
    size_t n = kx::ReadTextFields(r.text, wcslen(r.text), f, 3, false, nullptr, &group);
    ASSERT_EQ(n, r.count) << r.text;
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(f[i].wide, r.wide[i]) << r.text << " field " << i;
  }
  const wchar_t* musical[] = {L".", L"."};
  const wchar_t* feet[] = {L"+"};
  EXPECT_TRUE(kx::GroupingIsAmbiguous(L".", musical, 2));
  EXPECT_FALSE(kx::GroupingIsAmbiguous(L",", musical, 2));
  EXPECT_FALSE(kx::GroupingIsAmbiguous(L".", feet, 1));
  EXPECT_TRUE(kx::GroupingIsAmbiguous(L"", feet, 1));
  EXPECT_TRUE(kx::GroupingIsAmbiguous(L"1", feet, 1));
  EXPECT_TRUE(kx::GroupingIsAmbiguous(L"++", feet, 1));
}

TEST(TimeTextCore, TickSplitIsAFloorAtEveryTickCount) {
  kx::timetext::PosFormat f{};
  f.ticks_per_quarter = 15360;
  f.beat_unit = 4;
  f.beats_per_measure = 3;  // 46080 ticks a measure
  struct Row {
    int64_t ticks, measure, remainder;
  } rows[] = {
      {0, 0, 0},
      {46079, 0, 46079},
      {46080, 1, 0},
      {-1, -1, 46079},
      {-46080, -1, 0},
      {INT64_MAX, INT64_MAX / 46080, INT64_MAX % 46080},
      // The floor of the most negative count lies one measure below the
      // truncated quotient; its product with the measure length is beyond
      // the 64-bit range.
      {INT64_MIN, INT64_MIN / 46080 - 1, INT64_MIN % 46080 + 46080},
  };
  for (const Row& r : rows) {
    int64_t m = 0, rest = 0;
    kx::timetext::SplitTicks(r.ticks, f, &m, &rest);
    EXPECT_EQ(m, r.measure) << r.ticks;
    EXPECT_EQ(rest, r.remainder) << r.ticks;
  }
}

namespace {

size_t CopyNumber(const wchar_t* number, size_t length, wchar_t* out, size_t capacity, kx::NumberStyle, int) {
  return kx::CopyBounded(out, capacity, number, length);
}
bool Token(const wchar_t* name, size_t length, fmt::Output& out) {
  if (std::wstring(name, length) != L"Name") return false;
  out.Append(L"Tarn", 4);
  return true;
}
size_t Widen(const char* text, size_t length, wchar_t* out, size_t capacity) {
  size_t n = length < capacity ? length : capacity;
  for (size_t i = 0; i < n; ++i) out[i] = wchar_t(static_cast<unsigned char>(text[i]));
  return n;
}
const fmt::Env kEnv = {{L",", L";", L":", L"'", L".", L";", L"|", L"/"}, CopyNumber, Token, Widen};

std::wstring Format(size_t cap, const wchar_t* format, ...) {
  std::wstring buffer(cap, L'#');
  va_list args;
  va_start(args, format);
  fmt::Output out(&buffer[0], cap);
  fmt::Format(out, format, &args, kEnv, fmt::Mode::kFormat);
  va_end(args);
  return buffer.c_str();
}

}  // namespace

TEST(FormatterCore, DirectivesOfBothFamilies) {
  EXPECT_EQ(Format(64, L"%d|%5u|%-4x|%I64d", -5, 7u, 0xABu, -(1LL << 40)), L"-5|    7|ab  |-1099511627776");
  EXPECT_EQ(Format(64, L"%.2f %e", 1.005, 0.5), L"1.00 5.000000e-01");
  EXPECT_EQ(Format(64, L"%s/%hs/%c/%.2s/%-3c|", L"wide", "narrow", L'x', L"abc", L'y'), L"wide/narrow/x/ab/y  |");
  EXPECT_EQ(Format(64, L"%.2z $.3z", 12345, -5), L"123.45 -0.005");
  EXPECT_EQ(Format(64, L"a%!:b%!,c%&.d%&:e%*%,%:"), L"a'b;c/d|e,;:");
  EXPECT_EQ(Format(64, L"$(Name) $(Other) $(1234.5) 100%% $$ US$"), L"Tarn $(Other) 1234.5 100% $ US%");  // a bare introducer at the end
  EXPECT_EQ(Format(64, L"%q%"), L"%q%");  // unterminated: written back
}

TEST(FormatterCore, OutputIsCutAtItsCapacity) {
  EXPECT_EQ(Format(1, L"%d", 12345), L"");
  EXPECT_EQ(Format(4, L"%s", L"abcdef"), L"abc");
  EXPECT_EQ(Format(4, L"$(Name)"), L"Tar");
  std::wstring buffer(1, L'#');
  fmt::Output none(&buffer[0], 0);
  fmt::Format(none, L"%d", nullptr, kEnv, fmt::Mode::kText);
  EXPECT_EQ(buffer, L"#");
}

// Widths and precisions beyond what the scratch shows are held at a bound:
// the text is the one an unbounded width gives, and no width costs more
// than the bound.
TEST(FormatterCore, HugeWidthsAndPrecisionsShowTheBoundedText) {
  const size_t scratch = fmt::kScratchChars - 1;
  EXPECT_EQ(Format(2048, L"%1999999999d", 5), std::wstring(scratch, L' '));
  EXPECT_EQ(Format(2048, L"%-1999999999d|", 5), L"5" + std::wstring(scratch - 1, L' ') + L"|");
  EXPECT_EQ(Format(2048, L"%.1999999999f", 1.5), L"1.5" + std::wstring(scratch - 3, L'0'));
  EXPECT_EQ(Format(2048, L"%.99999999999999999999d", 7), std::wstring(scratch, L'0'));
  EXPECT_EQ(Format(2048, L"%.1999999999z", 7), L"0." + std::wstring(scratch - 2, L'0'));
  EXPECT_EQ(Format(2048, L"%300d", 5), std::wstring(scratch, L' '));
  EXPECT_EQ(Format(2048, L"%258d", 5), std::wstring(257, L' ') + L"5");
}
