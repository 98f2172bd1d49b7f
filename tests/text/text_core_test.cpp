// Internal units of locale text, linked statically: the decimal-separator
// correction and the field reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "inat/inat.h"
#include "printf/printf.h"
#include "time/pure/text_fields.h"

namespace {

// When both separators are equal the decimal one is replaced, by a comma if the thousands
// separator begins with a point and by a point if it is a comma. Separators that differ stay as
// they are.
TEST(DecimalSeparator, DiffersFromTheThousandsSeparator) {
  const struct {
    const wchar_t* thousand;
    const wchar_t* decimal;
    const wchar_t* want;
  } cases[] = {
      {L",", L",", L"."},
      {L".", L".", L","},
      {L". ", L". ", L","},
      {L"", L",", L","},    // an empty thousands separator never counts as equal
      {L"", L"", L""},
      {L" ", L",", L","},
      {L",", L",x", L"."},  // compared over the thousands separator's length
      {L"'", L".", L"."},
  };
  for (const auto& c : cases) {
    tKXINTERNATIONALS b;
    std::memset(&b, 0, sizeof b);
    wcscpy(b.thousandSeparator, c.thousand);
    // The stored length has to match the text, because the comparison goes by it and not by the
    // terminator.
    b.thousandSeparatorLength = DWORD(wcslen(c.thousand));
    wcscpy(b.decimalSeparator, c.decimal);
    b.decimalSeparatorLength = DWORD(wcslen(c.decimal));
    kx::CorrectDecimalSeparator(b);
    EXPECT_STREQ(b.decimalSeparator, c.want) << c.thousand << "|" << c.decimal;
    // The length must be corrected with the text: ". " shrinks from two characters to one.
    EXPECT_EQ(b.decimalSeparatorLength, wcslen(c.want));
  }
}

TEST(LocaleText, UnreadableValuesAreEmptyAndLongOnesCut) {
  WCHAR field[8];
  // The old text shows that a failed read empties the field instead of leaving it alone.
  wcscpy(field, L"old");
  EXPECT_EQ(kx::ReadLocaleText(0x7FFF, field, 8), 0u);  // no such locale value
  EXPECT_STREQ(field, L"");
  WCHAR full[128];
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, full, 128);
  // GetLocaleInfoW counts the terminator, so more than 4 means at least four characters, and a
  // capacity of 4 really cuts the name to three.
  ASSERT_GT(n, 4);
  EXPECT_EQ(kx::ReadLocaleText(LOCALE_SENGLANGUAGE, field, 4), 3u);
  EXPECT_EQ(std::wstring(field), std::wstring(full, 3));
}

// Every capacity gets the same text cut to capacity - 1 characters and
// terminated, and nothing is written past the capacity.
TEST(BoundedFormatter, CutsAndTerminatesAtEveryCapacity) {
  // The format mixes $ tokens with printf ones, so the token table and the locale values are
  // started before the first call.
  ASSERT_TRUE(kx::StartTokenTable(nullptr));
  ASSERT_TRUE(kx::StartInternationals(nullptr));
  const wchar_t* format = L"%s|$d|%08.3f|$(1234567)|$:|$(SMPTE.Whole)|%I64d|%5c|$.2z";
  wchar_t full[256];
  // This uncut text is the reference that each shorter result has to be a prefix of.
  size_t total = kx::FormatInto(full, 256, format, L"name", 1234567, 3.25, -5000000000LL, L'x', 123456);
  ASSERT_GT(total, 40u);
  // The range runs from no room at all, through total + 1, the first capacity that holds the whole
  // text, to one beyond it.
  for (size_t cap = 0; cap <= total + 2; ++cap) {
    wchar_t buf[300];
    wmemset(buf, L'#', 300);
    size_t n = kx::FormatInto(buf, cap, format, L"name", 1234567, 3.25, -5000000000LL, L'x', 123456);
    // Capacity 5 gives four characters and a terminator. Capacity 0 gives 0 and writes nothing,
    // not even a terminator, so the first # must survive too.
    size_t want = cap == 0 ? 0 : (cap - 1 < total ? cap - 1 : total);
    ASSERT_EQ(n, want) << cap;
    if (cap) {
      ASSERT_EQ(buf[n], 0) << cap;
      ASSERT_EQ(wmemcmp(buf, full, n), 0) << cap;
    }
    for (size_t i = cap; i < 300; ++i) ASSERT_EQ(buf[i], L'#') << "written past capacity " << cap;
  }
  wchar_t text[16];
  // FormatText takes its text literally: % and $ are copied, and no arguments are looked for.
  EXPECT_EQ(kx::FormatText(text, 16, L"100% %d $d"), 10u);
  EXPECT_STREQ(text, L"100% %d $d");
  kx::StopTokenTable();
}

TEST(TextFields, RunsSeparatorsAndEnds) {
  // ends holds the offset just past each field, and rest is where reading stopped. A closing
  // separator opens an empty field, so "12:" gives 12 and 0. With pairs set, an odd first digit
  // stands alone. Large values stop at 0x7FFFFFFF, and a sixth number is passed over but not
  // stored.
  const struct {
    const wchar_t* text;
    bool pairs;
    size_t count;
    uint32_t values[5];
    size_t ends[5];
    size_t rest;
  } cases[] = {
      {L"12:", false, 2, {12, 0}, {2, 3}, 3},
      {L"12::", false, 3, {12, 0, 0}, {2, 3, 4}, 4},
      {L"abc", false, 3, {0, 0, 0}, {1, 2, 3}, 3},
      {L"1:2:3  ", false, 3, {1, 2, 3}, {1, 3, 5}, 5},
      {L"12: ", false, 2, {12, 0}, {2, 3}, 3},
      {L"", false, 0, {}, {}, 0},
      {L"   ", false, 0, {}, {}, 0},
      {L"12345", true, 3, {1, 23, 45}, {1, 3, 5}, 5},
      {L"010203", true, 3, {1, 2, 3}, {2, 4, 6}, 6},
      {L"99999999999", false, 1, {0x7FFFFFFF}, {11}, 11},
      {L"1 2 3 4 5 6", false, 5, {1, 2, 3, 4, 5}, {1, 3, 5, 7, 9}, 11},
  };
  for (const auto& c : cases) {
    kx::TextField f[5];
    size_t rest = 99;
    size_t n = kx::ReadTextFields(c.text, wcslen(c.text), f, 5, c.pairs, &rest);
    ASSERT_EQ(n, c.count) << c.text;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(f[i].value, c.values[i]) << c.text << " field " << i;
      EXPECT_EQ(f[i].end, c.ends[i]) << c.text << " field " << i;
    }
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

}  // namespace
