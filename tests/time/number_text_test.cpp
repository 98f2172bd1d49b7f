// Number text through the module's exports, in the user locale of the test
// entry (English, German or Japanese; see locale_env.h).
#include <gtest/gtest.h>

#include <string>

#include "kx.h"
#include "locale_env.h"

namespace {

// Expected text in {English, German, Japanese}.
struct ByLocale {
  // Get() indexes this array with kxtest::LocaleIndex(), so the entries must stay in the order
  // English, German, Japanese. A new locale needs an entry here and in the expected texts of the
  // cases.
  const wchar_t* text[3];
  std::wstring Get() const { return text[kxtest::LocaleIndex()]; }
};

TEST(NumberWriters, IntegersPlainAndGrouped) {
  const struct {
    // One signed 64-bit field carries the input of all four writers, and the casts in the switch
    // bring it to the writer's own type. So -1 with kind 3 becomes 18446744073709551615, the
    // largest DWORDLONG.
    long long value;
    int kind;  // 0 Long, 1 DWord, 2 LongLong, 3 DWordLong
    const wchar_t* plain;
    ByLocale grouped;
  } cases[] = {
      {-1234567, 0, L"-1234567", {{L"-1,234,567", L"-1.234.567", L"-1,234,567"}}},
      {0, 0, L"0", {{L"0", L"0", L"0"}}},
      {-2147483647LL - 1, 0, L"-2147483648", {{L"-2,147,483,648", L"-2.147.483.648", L"-2,147,483,648"}}},
      {999, 0, L"999", {{L"999", L"999", L"999"}}},
      {4294967295LL, 1, L"4294967295", {{L"4,294,967,295", L"4.294.967.295", L"4,294,967,295"}}},
      {-9223372036854775807LL - 1, 2, L"-9223372036854775808",
       {{L"-9,223,372,036,854,775,808", L"-9.223.372.036.854.775.808", L"-9,223,372,036,854,775,808"}}},
      {-1, 3, L"18446744073709551615",
       {{L"18,446,744,073,709,551,615", L"18.446.744.073.709.551.615", L"18,446,744,073,709,551,615"}}},
  };
  for (const auto& c : cases) {
    for (BOOL grouped : {FALSE, TRUE}) {
      // The integer writers take no capacity, so the caller must supply KXNUMBER_TEXT_CHARS. The
      // longest text here, "-9,223,372,036,854,775,808", needs 26 characters and a terminator.
      WCHAR text[KXNUMBER_TEXT_CHARS];
      int n = 0;
      switch (c.kind) {
        case 0: n = KxLongToText(LONG(c.value), text, grouped); break;
        case 1: n = KxDWordToText(DWORD(c.value), text, grouped); break;
        case 2: n = KxLongLongToText(c.value, text, grouped); break;
        case 3: n = KxDWordLongToText(ULONGLONG(c.value), text, grouped); break;
      }
      // The ungrouped text is the same in all three locales, so it needs no ByLocale; the
      // separators come in with grouping.
      std::wstring want = grouped ? c.grouped.Get() : c.plain;
      EXPECT_EQ(text, want) << c.value << " kind " << c.kind;
      // The return value is the length without the terminator.
      EXPECT_EQ(n, int(want.size()));
    }
  }
}

// The cases fix three rules. A half rounds up (2.5 with no decimals gives "3"), a negative value
// that rounds to zero loses its sign (-0.004 gives "0.00"), and a decimals count of 12 or -1 gives
// nine decimals.
TEST(NumberWriters, DoubleToText) {
  const struct {
    double value;
    int decimals;
    // Ungrouped text keeps "." as its decimal sign even in German; the grouped form takes the
    // locale's sign, as in "3,14".
    const wchar_t* plain;
    ByLocale grouped;
  } cases[] = {
      {3.14159, 2, L"3.14", {{L"3.14", L"3,14", L"3.14"}}},
      {2.5, 0, L"3", {{L"3", L"3", L"3"}}},
      {-0.004, 2, L"0.00", {{L"0.00", L"0,00", L"0.00"}}},
      {1.05, 1, L"1.1", {{L"1.1", L"1,1", L"1.1"}}},
      {1.0, 12, L"1.000000000", {{L"1.000000000", L"1,000000000", L"1.000000000"}}},
      {0.5, -1, L"0.500000000", {{L"0.500000000", L"0,500000000", L"0.500000000"}}},
      {-1234567.891, 2, L"-1234567.89", {{L"-1,234,567.89", L"-1.234.567,89", L"-1,234,567.89"}}},
      {0.05, 3, L"0.050", {{L"0.050", L"0,050", L"0.050"}}},
  };
  for (const auto& c : cases)
    for (BOOL grouped : {FALSE, TRUE}) {
      WCHAR text[KXNUMBER_TEXT_CHARS];
      int n = KxDoubleToText(text, c.value, c.decimals, grouped);
      std::wstring want = grouped ? c.grouped.Get() : c.plain;
      EXPECT_EQ(text, want) << c.value << " " << c.decimals;
      EXPECT_EQ(n, int(want.size()));
    }
}

TEST(NumberFormatters, LeadingTextGroupingAndCapacity) {
  const struct {
    int which;  // 0 FormatNumber, 1 FormatDecimalNumber, 2 FormatGroupDecimalNumber
    // Input is a plain number text with "." as the decimal sign, whatever the locale. Leading
    // blanks, a plus sign and leading zeros are carried over to the output, as "  -1234" and "007"
    // show.
    const wchar_t* number;
    // Used by FormatGroupDecimalNumber alone. With -1 the fraction keeps the digits it has (1234.5
    // gives "1,234.5"); with 2 it is padded to two (1,234.50).
    int fraction;
    ByLocale out;
  } cases[] = {
      {0, L"007", 0, {{L"007", L"007", L"007"}}},
      {0, L"0", 0, {{L"0", L"0", L"0"}}},
      {0, L"1234567", 0, {{L"1,234,567", L"1.234.567", L"1,234,567"}}},
      {0, L"  -1234", 0, {{L"  -1,234", L"  -1.234", L"  -1,234"}}},
      {0, L"+1234", 0, {{L"+1,234", L"+1.234", L"+1,234"}}},
      {0, L"1234  ", 0, {{L"1234  ", L"1234  ", L"1234  "}}},  // not a number the system reads: kept
      {1, L"1234.5", 0, {{L"1234.5", L"1234,5", L"1234.5"}}},
      {1, L"1234", 0, {{L"1234", L"1234", L"1234"}}},
      {2, L"1234.5", -1, {{L"1,234.5", L"1.234,5", L"1,234.5"}}},
      {2, L"1234.5", 2, {{L"1,234.50", L"1.234,50", L"1,234.50"}}},
      {2, L"0.25", -1, {{L"0.25", L"0,25", L"0.25"}}},
  };
  for (const auto& c : cases) {
    WCHAR text[64];
    int n = c.which == 0 ? KxFormatNumber(c.number, text, 64)
            : c.which == 1 ? KxFormatDecimalNumber(c.number, text, 64)
                           : KxFormatGroupDecimalNumber(c.number, text, 64, c.fraction);
    EXPECT_EQ(text, c.out.Get()) << c.number;
    EXPECT_EQ(n, int(c.out.Get().size())) << c.number;
  }
  // The output never passes the capacity and is always terminated.
  WCHAR small[8];
  // The full result, "  1,234,567" or its German form, has 11 characters, so each capacity from 1
  // to 8 cuts it and the returned length must be cap - 1.
  for (int cap = 1; cap <= 8; ++cap) {
    // The marker characters make a write at or beyond index cap visible in the loop below.
    wmemset(small, L'#', 8);
    int n = KxFormatNumber(L"  1234567", small, cap);
    EXPECT_EQ(n, cap - 1) << cap;
    EXPECT_EQ(small[cap - 1], 0) << cap;
    for (int i = cap; i < 8; ++i) EXPECT_EQ(small[i], L'#') << cap;
  }
  // With capacity 0 there is no room even for a terminator, and the length returned is 0.
  EXPECT_EQ(KxFormatNumber(L"1", small, 0), 0);
}

TEST(NumberReaders, DecimalReadersAndEndPositions) {
  const ByLocale apples = {{L"  1,234 apples", L"  1.234 apples", L"  1,234 apples"}};
  std::wstring a = apples.Get();
  const WCHAR* end = nullptr;
  EXPECT_EQ(KxTextToLongToken(a.c_str(), &end), 1234);
  // Two leading blanks and the five characters of "1,234" are consumed; the end stays on the blank
  // before "apples".
  EXPECT_EQ(end - a.c_str(), 7);
  // The unsigned reader takes no minus sign and gives 0, where the signed reader on the next line
  // gives -5.
  EXPECT_EQ(KxTextToDWordToken(L"-5", &end), 0u);
  EXPECT_EQ(KxTextToLongToken(L"-5", &end), -5);
  // The end pointer is optional: null is accepted by the readers called with it here.
  EXPECT_EQ(KxTextToLongLongToken(L"-9223372036854775808", nullptr), -9223372036854775807LL - 1);
  EXPECT_EQ(KxTextToLongToken(L"99999999999", nullptr), 2147483647);  // saturates
  // 4294967297 is 2^32 + 1, so the low 32 bits are 1. The signed reader above clamps instead;
  // callers can't expect the two to treat overflow alike.
  EXPECT_EQ(KxTextToDWordToken(L"4294967297", nullptr), 1u);          // wraps
  EXPECT_EQ(KxTextToDWordLongToken(L"18446744073709551615", nullptr), 18446744073709551615ULL);
  const ByLocale twelve = {{L"12.5", L"12,5", L"12.5"}};
  // An integer reader stops at the locale's decimal sign, so 12.5 is cut to 12 and not rounded.
  EXPECT_EQ(KxTextToDWordToken(twelve.Get().c_str(), nullptr), 12u);

  // A number text of more than 63 characters is consumed whole; only the
  // first 63 characters count.
  std::wstring longtext(100, L'1');
  EXPECT_EQ(KxTextToLongToken(longtext.c_str(), &end), 2147483647);
  EXPECT_EQ(end, longtext.c_str() + 100);
  // Sixty-three ones are about 1.11e62. Had all 100 digits counted, the result would be about
  // 1.11e99.
  EXPECT_EQ(KxTextToDoubleToken(longtext.c_str(), &end, TRUE), 1.1111111111111111e62);

  const ByLocale one_five = {{L"1.5", L"1,5", L"1.5"}};
  EXPECT_DOUBLE_EQ(KxTextToDoubleToken(one_five.Get().c_str(), &end, TRUE), 1.5);
  // With FALSE the text is read the same way in each locale: "." is the decimal sign and "," is
  // skipped as a group separator, so "1,5" is 15. With TRUE, as above, the locale's own signs
  // apply.
  EXPECT_DOUBLE_EQ(KxTextToDoubleToken(L"1,5", &end, FALSE), 15.0);
  EXPECT_DOUBLE_EQ(KxTextToDoubleToken(L" -2.25x", &end, FALSE), -2.25);
  EXPECT_EQ(*end, L'x');
}

// The signed cases fit one rule: the default replaces a value of 0 when reading stopped on a
// character that is neither a blank nor the end of the text. So "0abc" gives 7, while "0 abc", ""
// and "-" give 0. The limits are applied last, to the default as well.
TEST(NumberReaders, DefaultsAndLimits) {
  const struct {
    const wchar_t* text;
    LONG def, lo, hi, want;
    // Offset where reading stopped. It is 0 for "abc", but 2 for two blanks, since leading blanks
    // are consumed even when no number follows.
    int end;
  } longs[] = {
      {L"abc", 7, 0, 10, 7, 0}, {L"0", 7, 0, 10, 0, 1},    {L"99", 7, 0, 10, 10, 2},
      {L"", 7, 0, 10, 0, 0},    {L"  ", 7, 0, 10, 0, 2},   {L"-3", 7, 0, 10, 0, 2},
      {L"0abc", 7, 0, 10, 7, 1}, {L"0 abc", 7, 0, 10, 0, 1}, {L"-", 7, -5, 10, 0, 1},
      {L"abc", 70, 0, 10, 10, 0},  // the default is limited too
  };
  for (const auto& c : longs) {
    const WCHAR* end = nullptr;
    EXPECT_EQ(KxTextToLongTokenEx(c.text, c.def, c.lo, c.hi, &end), c.want) << c.text;
    EXPECT_EQ(end - c.text, c.end) << c.text;
  }
  // Unsigned limits compare unsigned; signed 64-bit limits signed.
  EXPECT_EQ(KxTextToDWordTokenEx(L"4000000000", 1, 0, 0xFFFFFFFF, nullptr), 4000000000u);
  EXPECT_EQ(KxTextToDWordTokenEx(L"5", 1, 10, 20, nullptr), 10u);
  EXPECT_EQ(KxTextToDWordLongTokenEx(L"x", 5, 0, 100, nullptr), 5u);
  // Both values need more than 32 bits, so this also shows that value and limits stay 64 bits
  // wide: -10000000000 lies within the limits and is kept, and -30000000000 below is raised to the
  // lower one.
  EXPECT_EQ(KxTextToLongLongTokenEx(L"-10000000000", 0, -20000000000LL, 0, nullptr), -10000000000LL);
  EXPECT_EQ(KxTextToLongLongTokenEx(L"-30000000000", 0, -20000000000LL, 0, nullptr), -20000000000LL);
  // The floating-point reader follows the same rules: no number gives the default 2.5, 12.5 is cut
  // to the limit 10, and -0.5 passes because the lower limit is -1.
  EXPECT_DOUBLE_EQ(KxTextToDoubleTokenEx(L"q", 2.5, 0, 10, nullptr, FALSE), 2.5);
  EXPECT_DOUBLE_EQ(KxTextToDoubleTokenEx(L"12.5", 2.5, 0, 10, nullptr, FALSE), 10.0);
  EXPECT_DOUBLE_EQ(KxTextToDoubleTokenEx(L"-0.5", 2.5, -1, 10, nullptr, FALSE), -0.5);
}

TEST(NumberReaders, Hexadecimal) {
  const struct {
    const wchar_t* text;
    // The two results differ for more than eight digits: the 32-bit reader keeps the low half,
    // 0x9abcdef0, and does not saturate.
    ULONGLONG want32, want64;
    // The prefix is consumed even with no digit after it, so "0x" ends at 2 with value 0. A minus
    // sign is not part of a hexadecimal number, so "-1" ends at 0.
    int end;
  } cases[] = {
      {L"0x1fZ", 31, 31, 4},
      {L"0X10", 16, 16, 4},
      {L"  ff", 255, 255, 4},
      {L"123456789abcdef0", 0x9abcdef0, 0x123456789abcdef0ULL, 16},
      {L"-1", 0, 0, 0},
      {L"0x", 0, 0, 2},
  };
  for (const auto& c : cases) {
    const WCHAR* end = nullptr;
    EXPECT_EQ(KxHexToDWordToken(c.text, &end), DWORD(c.want32)) << c.text;
    EXPECT_EQ(end - c.text, c.end) << c.text;
    EXPECT_EQ(KxHexToDWordLongToken(c.text, &end), c.want64) << c.text;
  }
  EXPECT_EQ(KxHexToDWordTokenEx(L"zz", 9, 0, 100, nullptr), 9u);
  // 0xff is 255 and is cut to the limit 100. The "0" on the next line is a real number, so it
  // gives 0 and not the default 9.
  EXPECT_EQ(KxHexToDWordTokenEx(L"ff", 9, 0, 100, nullptr), 100u);
  EXPECT_EQ(KxHexToDWordLongTokenEx(L"0", 9, 0, 100, nullptr), 0u);
}

TEST(LabeledValues, FixedFloatFloorAndLongTexts) {
  const ByLocale inf = {{L"-Inf.", L"-Inf.", L"-\x221E"}};
  // The floor is inclusive: -500 gives the infinity text, while -499 in the table below gives
  // "-49.9 dB". The label is left off at the floor.
  EXPECT_EQ(std::wstring(KxGetLabeledStringFixed(-500, 1, -500, L" dB")), inf.Get());
  EXPECT_EQ(std::wstring(KxGetLabeledStringFixed(-900, 1, -500, L" dB")), inf.Get());
  EXPECT_EQ(std::wstring(KxGetLabeledStringFloat(-100.0f, 1, -100.0f, L" dB")), inf.Get());
  const struct {
    // The calls run while the table is built and the pointers are kept uncopied, so each returned
    // text must outlive the calls after it. The fixed form divides by ten to the number of
    // decimals (1234 with 2 gives 12.34) and stops at nine decimals. The float form with no
    // decimals truncates: -3.7 gives -3.
    const WCHAR* got;
    ByLocale want;
  } cases[] = {
      {KxGetLabeledStringFixed(1234, 2, 0, L" dB"), {{L"12.34 dB", L"12,34 dB", L"12.34 dB"}}},
      {KxGetLabeledStringFixed(-499, 1, -500, L" dB"), {{L"-49.9 dB", L"-49,9 dB", L"-49.9 dB"}}},
      {KxGetLabeledStringFixed(1234567, 0, 0, nullptr), {{L"1,234,567", L"1.234.567", L"1,234,567"}}},
      {KxGetLabeledStringFixed(5, 12, 0, L""), {{L"0.000000005", L"0,000000005", L"0.000000005"}}},
      {KxGetLabeledStringFloat(2.5f, 1, 0, L" Hz"), {{L"2.5 Hz", L"2,5 Hz", L"2.5 Hz"}}},
      {KxGetLabeledStringFloat(-3.7f, 0, 0, L"x"), {{L"-3x", L"-3x", L"-3x"}}},
      {KxGetLabeledStringFloat(0.0f, 0, 0.0f, nullptr), {{L"0", L"0", L"0"}}},  // a floor of 0 is no floor
  };
  for (const auto& c : cases) EXPECT_EQ(std::wstring(c.got), c.want.Get());

  // Number and label longer than 23 characters come back whole, each in its
  // own slice.
  std::wstring label(100, L'u');
  const WCHAR* big = KxGetLabeledStringFloat(1e30f, 2, 0, label.c_str());
  const WCHAR* other = KxGetLabeledStringFixed(7, 0, 0, L" s");
  // Copied after the second call, so a text overwritten by that call would fail the checks below.
  std::wstring b = big;
  // 1e30 has 31 digits before the decimal sign. With two decimals and a label of 100 that makes at
  // least 134 characters. The check must be fatal, because the substr below subtracts 100 from the
  // size.
  ASSERT_GT(b.size(), 130u);
  EXPECT_EQ(b.substr(b.size() - 100), label);
  EXPECT_EQ(b[0], L'1');
  EXPECT_STREQ(other, L"7 s");
}

TEST(NumberHelpers, FourCCAndTextHelpers) {
  WCHAR four[5];
  // The lowest byte comes first: 0x66, 0x6D, 0x74, 0x20 give "fmt ". The return value is the
  // caller's buffer, which needs five characters.
  EXPECT_EQ(KxFourCCToString(0x20746D66, four), four);
  EXPECT_STREQ(four, L"fmt ");
  KxFourCCToString(0x7F1F4100, four);
  // The bytes are 0x00, 0x41, 0x1F and 0x7F; control characters become "." so the text is always
  // four characters long.
  EXPECT_STREQ(four, L".A..");

  WCHAR t[32] = L"  a b\t ";
  // Works in place and returns the new length. Blanks and tabs go from both ends, and the blank
  // between the letters stays.
  EXPECT_EQ(KxStripWhiteSpace(t), 3);
  EXPECT_STREQ(t, L"a b");
  wcscpy(t, L" \t ");
  EXPECT_EQ(KxStripWhiteSpace(t), 0);
  EXPECT_STREQ(t, L"");
  wcscpy(t, L"a-b-c");
  // The result is the length of the text, 5, and not the number of replacements, which is 2.
  EXPECT_EQ(KxStringReplaceChars(t, L'-', L'+'), 5);
  EXPECT_STREQ(t, L"a+b+c");

  WCHAR d[8];
  EXPECT_EQ(KxPrepareName(L"  name  ", d, 8), d);
  EXPECT_STREQ(d, L"name");
  // Blanks are trimmed before the cut, so a size of 5 gives four letters and a terminator.
  EXPECT_EQ(KxPrepareName(L" abcdefghij ", d, 5), d);
  EXPECT_STREQ(d, L"abcd");
  // A name with nothing left after trimming returns null, as a null source does, so callers must
  // test the result before using it as text.
  EXPECT_EQ(KxPrepareName(L"   ", d, 8), nullptr);
  EXPECT_EQ(KxPrepareName(nullptr, d, 8), nullptr);
}

TEST(NumberHelpers, FixNameForMenuStaysInsideTheBuffer) {
  const struct {
    const wchar_t* source;
    // Capacity with the terminator. "A&B" at 4 fits "A&&" and drops the B; at 3 a pair no longer
    // fits, so the text ends after the A.
    int size;
    const wchar_t* want;
  } cases[] = {
      {L"Save & Quit", 32, L"Save && Quit"},
      {L"A&B", 4, L"A&&"},
      {L"A&B", 3, L"A"},  // never half of "&&"
      {L"&&", 5, L"&&&&"},
      {L"abc", 1, L""},
  };
  for (const auto& c : cases) {
    WCHAR buf[40];
    wmemset(buf, L'#', 40);
    int n = KxFixNameForMenu(buf, c.source, c.size);
    EXPECT_STREQ(buf, c.want) << c.source << " " << c.size;
    EXPECT_EQ(n, int(wcslen(c.want)));
    for (int i = c.size; i < 40; ++i) ASSERT_EQ(buf[i], L'#') << c.source;
  }
  // A long name is cut, not written past 260 characters.
  std::wstring amps(400, L'&');
  std::wstring big(600, L'#');
  // Of 260 characters, 259 can hold text. Pairs of "&&" fill 258 of them, and the odd one left
  // over stays unused.
  EXPECT_EQ(KxFixNameForMenu(&big[0], amps.c_str(), 260), 258);
  EXPECT_EQ(big[258], 0);
  EXPECT_EQ(big[260], L'#');
}

}  // namespace
