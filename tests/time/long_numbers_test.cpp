// Number text of every length through the locale formatters and the
// formatted-text engine, fraction digits beyond nine, and the formatters
// beside the system's own number formatter where that one is right. Runs in
// each user locale of the test entries (see locale_env.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "kx.h"
#include "locale_env.h"
#include "print_text.h"

namespace {

struct BlockSeparators {
  std::wstring thousand, decimal;
  DWORD grouping = 0, leading_zero = 0;
};

BlockSeparators Block() {
  tKXINTERNATIONALS b = {};
  KxLang_GetInternationals(&b, sizeof b);
  return {b.thousandSeparator, b.decimalSeparator, b.grouping, b.leadingZero};
}

// digits with sep between groups of three from the right, written here
// without the module.
std::wstring GroupByThree(const std::wstring& digits, const std::wstring& sep) {
  std::wstring out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return out;
}

// n digits "1234567891234...": no leading zero, every digit in use.
std::wstring Digits(size_t n) {
  std::wstring d;
  for (size_t i = 0; i < n; ++i) d += wchar_t(L'1' + i % 9);
  return d;
}

using kxtest::Print;

// One formatter call into a buffer of exactly cap characters with a guard
// behind it: the text must be want cut to cap - 1, terminated, the guard
// untouched and the result its length.
template <class Call>
void ExpectWithin(const std::wstring& want, int cap, Call call, const std::wstring& what) {
  std::vector<WCHAR> buf(size_t(cap) + 16, L'#');
  int n = call(buf.data(), cap);
  size_t keep = cap > 0 ? std::min(want.size(), size_t(cap - 1)) : 0;
  ASSERT_EQ(n, int(keep)) << what << " cap " << cap;
  if (cap > 0) {
    EXPECT_EQ(std::wstring(buf.data()), want.substr(0, keep)) << what << " cap " << cap;
  }
  for (size_t i = size_t(cap); i < buf.size(); ++i) ASSERT_EQ(buf[i], L'#') << what << " cap " << cap;
}

TEST(LongNumbers, TheBlockGroupsByThreeInEveryLocale) {
  EXPECT_EQ(GetUserDefaultLCID(), kxtest::ExpectedLcid());
  BlockSeparators b = Block();
  EXPECT_EQ(b.grouping, 3u);
  EXPECT_FALSE(b.thousand.empty());
  EXPECT_NE(b.thousand, b.decimal);
}

// 1 to 300 integer digits through each locale formatter, against capacities
// from 1 to beyond the text: grouped by the locale, cut to fit, never past
// the capacity. Nines with a fraction round up into one more digit.
TEST(LongNumbers, FormattersFromOneTo300DigitsAgainstTheCapacity) {
  const BlockSeparators b = Block();
  for (size_t n = 1; n <= 300; ++n) {
    const std::wstring d = Digits(n), nines(n, L'9');
    const struct {
      std::wstring input, want;
      int which;  // 0 FormatNumber, 1 FormatDecimalNumber, 2 FormatGroupDecimalNumber
      int fraction;
    } cases[] = {
        {d, GroupByThree(d, b.thousand), 0, 0},
        {L"-" + d, L"-" + GroupByThree(d, b.thousand), 0, 0},
        {nines + L".5", GroupByThree(L"1" + std::wstring(n, L'0'), b.thousand), 0, 0},
        {d + L".25", d + b.decimal + L"25", 1, 0},
        {L"-" + d + L".5", L"-" + GroupByThree(d, b.thousand) + b.decimal + L"5", 2, -1},
        {d, GroupByThree(d, b.thousand) + b.decimal + L"000", 2, 3},
        {nines + L".996", GroupByThree(L"1" + std::wstring(n, L'0'), b.thousand) + b.decimal + L"00", 2, 2},
    };
    for (const auto& c : cases) {
      const std::wstring what = c.input.substr(0, 12) + L"... (" + std::to_wstring(n) + L" digits) style " +
                                std::to_wstring(c.which);
      auto call = [&](WCHAR* text, int cap) {
        return c.which == 0   ? KxFormatNumber(c.input.c_str(), text, cap)
               : c.which == 1 ? KxFormatDecimalNumber(c.input.c_str(), text, cap)
                              : KxFormatGroupDecimalNumber(c.input.c_str(), text, cap, c.fraction);
      };
      const int size = int(c.want.size());
      for (int cap : {1, 2, 64, size, size + 1, size + 2, 2048}) ExpectWithin(c.want, cap, call, what);
    }
  }
}

// The same lengths through every path of the formatted-text engine that
// groups: number literals, "$f", and the integer writers at their widest.
TEST(LongNumbers, EveryEnginePathFromOneTo300Digits) {
  const BlockSeparators b = Block();
  for (size_t n = 1; n <= 300; ++n) {
    const std::wstring d = Digits(n), nines(n, L'9');
    EXPECT_EQ(Print((L"$(" + d + L")").c_str()), GroupByThree(d, b.thousand)) << n;
    EXPECT_EQ(Print((L"<$(-" + nines + L".5)>").c_str()), L"<-" + GroupByThree(nines, b.thousand) + b.decimal + L"5>")
        << n;
  }
  // "$f" of 10^k: the printf-style text grouped, with the locale separator.
  // 1e250 prints 251 digits and six decimals, just inside the number scratch.
  for (int k = 0; k <= 250; ++k) {
    double v = std::pow(10.0, k);
    std::wstring plain = Print(L"%f", v);
    size_t dot = plain.find(L'.');
    ASSERT_NE(dot, std::wstring::npos);
    std::wstring want = GroupByThree(plain.substr(0, dot), b.thousand) + b.decimal + plain.substr(dot + 1);
    EXPECT_EQ(Print(L"$f", v), want) << k;
    EXPECT_EQ(Print(L"$f", -v), L"-" + want) << k;
  }
  EXPECT_EQ(Print(L"$I64d", -9223372036854775807LL - 1),
            L"-" + GroupByThree(L"9223372036854775808", b.thousand));
  WCHAR text[KXNUMBER_TEXT_CHARS];
  KxDWordLongToText(18446744073709551615ULL, text, TRUE);
  EXPECT_EQ(std::wstring(text), GroupByThree(L"18446744073709551615", b.thousand));
}

// As many fraction digits as the directive or the input asks for, not nine.
TEST(LongNumbers, FractionDigitsBeyondNine) {
  const BlockSeparators b = Block();
  EXPECT_EQ(Print(L"%.10z", 1), L"0" + b.decimal + L"0000000001");
  EXPECT_EQ(Print(L"%.12z", 123456789), L"0" + b.decimal + L"000123456789");
  EXPECT_EQ(Print(L"$.12z", -1234567890), L"-0" + b.decimal + L"001234567890");
  EXPECT_EQ(Print(L"$.12f", 1.0 / 3), L"0" + b.decimal + L"333333333333");
  EXPECT_EQ(Print(L"$(0.0000000001)"), L"0" + b.decimal + L"0000000001");
  EXPECT_EQ(Print(L"$(1234.00000000000000000001)"),
            GroupByThree(L"1234", b.thousand) + b.decimal + L"00000000000000000001");
  WCHAR text[64];
  KxFormatDecimalNumber(L"2.0000000001", text, 64);
  EXPECT_EQ(std::wstring(text), L"2" + b.decimal + L"0000000001");
  KxFormatGroupDecimalNumber(L"1234.5", text, 64, 15);
  EXPECT_EQ(std::wstring(text), GroupByThree(L"1234", b.thousand) + b.decimal + L"500000000000000");

  // Every count: the locale forms print what the plain printf-style
  // directive of the same double prints ("z" divides by 10^N, from 16 on by
  // a computed power; up to 10^22 the powers are exact doubles).
  for (int places = 1; places <= 22; ++places) {
    WCHAR plain_f[16], locale_f[16], plain_z[16], locale_z[16];
    wsprintfW(plain_f, L"%%.%df", places);
    wsprintfW(locale_f, L"$.%df", places);
    wsprintfW(plain_z, L"%%.%dz", places);
    wsprintfW(locale_z, L"$.%dz", places);
    for (double v : {1.0 / 3, 2.0 / 3, 1e-9, 12345.678901234567}) {
      std::wstring plain = Print(plain_f, v);
      size_t dot = plain.find(L'.');
      ASSERT_EQ(plain.size() - dot - 1, size_t(places));
      EXPECT_EQ(Print(locale_f, v), GroupByThree(plain.substr(0, dot), b.thousand) + b.decimal + plain.substr(dot + 1))
          << places;
    }
    for (int value : {1, -7, 123456789, 2147483647}) {
      std::wstring plain = Print(plain_f, double(value) / std::pow(10.0, places));
      size_t dot = plain.find(L'.');
      std::wstring localized = plain.substr(0, dot) + b.decimal + plain.substr(dot + 1);
      EXPECT_EQ(Print(plain_z, value), localized) << places << " " << value;
      std::wstring sign = plain[0] == L'-' ? L"-" : L"";
      std::wstring whole = plain.substr(sign.size(), dot - sign.size());
      EXPECT_EQ(Print(locale_z, value), sign + GroupByThree(whole, b.thousand) + b.decimal + plain.substr(dot + 1))
          << places << " " << value;
    }
  }
}

// Where the system's formatter is right (short numbers), the module's
// formatters give exactly its text: rounding half up with carry, leading
// zeros, negative zero, padding of fraction digits, any fraction count.
TEST(LongNumbers, SameTextAsTheSystemFormatterForShortNumbers) {
  const BlockSeparators b = Block();
  std::vector<std::wstring> inputs = {L"0.5",   L"0.995", L"9.995", L"-9.995", L"-0.001", L"0.0",   L"-0.0",
                                      L"1.",    L"-1.",   L".5",    L"-.5",    L"0.00",   L"1.2345", L"12345.6789", L"100000", L"-0"};
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < 400; ++i) {
    std::wstring s = (next() % 3 == 0) ? L"-" : L"";
    size_t whole = next() % 40, frac = next() % 14;
    s += wchar_t(L'1' + next() % 9);
    for (size_t k = 1; k < whole; ++k) s += wchar_t(L'0' + next() % 10);
    if (frac) {
      s += L'.';
      for (size_t k = 1; k < frac; ++k) s += wchar_t(L'0' + (next() % 4 ? next() % 10 : 9));
    }
    inputs.push_back(s);
  }
  WCHAR thousand[8], decimal[8], empty[1] = {0};
  wcscpy(thousand, b.thousand.c_str());
  wcscpy(decimal, b.decimal.c_str());
  for (const std::wstring& in : inputs) {
    // Wine's formatter leaves the new leading digit of a carry ungrouped
    // ("999.5" gives "1000"): those are shown above against their own text.
    size_t int_begin = in[0] == L'-' ? 1 : 0, int_end = in.find(L'.');
    if (int_end != std::wstring::npos && int_end > int_begin &&
        in.find_first_not_of(L'9', int_begin) == int_end)
      continue;
    size_t dot = in.find(L'.');
    const int input_digits = dot == std::wstring::npos ? 0 : int(in.size() - dot - 1);
    for (int which = 0; which < 3; ++which) {
      for (int fraction : {-1, 0, 2, 9, 12}) {
        if (which < 2 && fraction != -1) continue;
        NUMBERFMTW f = {};
        f.LeadingZero = b.leading_zero;
        f.Grouping = which == 1 ? 0 : b.grouping;
        f.lpDecimalSep = which == 0 ? empty : decimal;
        f.lpThousandSep = thousand;
        f.NegativeOrder = 1;
        f.NumDigits = which == 0 ? 0 : (fraction < 0 ? input_digits : fraction);
        WCHAR sys[256], ours[256];
        int got = GetNumberFormatW(LOCALE_USER_DEFAULT, 0, in.c_str(), &f, sys, 256);
        ASSERT_GT(got, 0) << in;
        const std::wstring want = sys;  // the three locales' minus sign is "-"
        int n = which == 0   ? KxFormatNumber(in.c_str(), ours, 256)
                : which == 1 ? KxFormatDecimalNumber(in.c_str(), ours, 256)
                             : KxFormatGroupDecimalNumber(in.c_str(), ours, 256, fraction);
        EXPECT_EQ(std::wstring(ours), want) << in << " style " << which << " fraction " << fraction;
        EXPECT_EQ(n, int(want.size()));
      }
    }
  }
}

}  // namespace
