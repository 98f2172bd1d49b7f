// The internationals block's internal units, linked statically: the
// decimal-separator correction and the locale text reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "inat/inat.h"

namespace {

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
    b.thousandSeparatorLength = DWORD(wcslen(c.thousand));
    wcscpy(b.decimalSeparator, c.decimal);
    b.decimalSeparatorLength = DWORD(wcslen(c.decimal));
    kx::CorrectDecimalSeparator(b);
    EXPECT_STREQ(b.decimalSeparator, c.want) << c.thousand << "|" << c.decimal;
    EXPECT_EQ(b.decimalSeparatorLength, wcslen(c.want));
  }
}

TEST(LocaleText, UnreadableValuesAreEmptyAndLongOnesCut) {
  WCHAR field[8];
  wcscpy(field, L"old");
  EXPECT_EQ(kx::ReadLocaleText(0x7FFF, field, 8), 0u);  // no such locale value
  EXPECT_STREQ(field, L"");
  WCHAR full[128];
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, full, 128);
  ASSERT_GT(n, 4);
  EXPECT_EQ(kx::ReadLocaleText(LOCALE_SENGLANGUAGE, field, 4), 3u);
  EXPECT_EQ(std::wstring(field), std::wstring(full, 3));
}

}  // namespace
