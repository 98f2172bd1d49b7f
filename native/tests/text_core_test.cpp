// Number text, time text and the formatter's core, natively: the scanner
// with locale separators, the writers, the tick split at the ends of the
// 64-bit range, and the formatter's directives with a stand-in locale.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "printf_core.h"
#include "time/number_text.h"
#include "time/time_text.h"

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
  return num::CopyBounded(out, capacity, number, length);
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
