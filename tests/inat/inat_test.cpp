// The internationals block and its items through the module's exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kx.h"
#include "locale_env.h"

namespace {

TEST(Internationals, ItemsFollowTheUserLocale) {
  const struct {
    DWORD language, country;
    const wchar_t* decimal;
    const wchar_t* list;
  } want[3] = {{409, 1, L".", L","}, {407, 49, L",", L";"}, {411, 81, L".", L","}};
  // One row per test locale. The language number shows the hexadecimal digits of the language id
  // as decimal ones: 0x0409 is expected as 409, not 1033.
  const auto& w = want[kxtest::LocaleIndex()];
  WCHAR text[KXINAT_NAME_CHARS];
  // A numeric item comes back as the return value and leaves the text empty. This one is the
  // system's locale id, while the separators below are compared with the user's locale.
  EXPECT_EQ(DWORD(KxGetInat(KXINAT_LCID, text)), GetSystemDefaultLCID());
  EXPECT_STREQ(text, L"");
  EXPECT_EQ(DWORD(KxGetInat(KXINAT_LANGUAGE, nullptr)), w.language);
  EXPECT_EQ(DWORD(KxGetInat(KXINAT_COUNTRY, nullptr)), w.country);
  // For a text item the return value is its length without the terminator.
  EXPECT_EQ(KxGetInat(KXINAT_DECIMAL, text), LONG(wcslen(w.decimal)));
  EXPECT_STREQ(text, w.decimal);
  EXPECT_EQ(KxGetInat(KXINAT_LIST, text), LONG(wcslen(w.list)));
  EXPECT_STREQ(text, w.list);
  WCHAR time[KXINAT_SEP_CHARS];
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, time, KXINAT_SEP_CHARS);
  EXPECT_EQ(KxGetInat(KXINAT_TIME, text), LONG(wcslen(time)));
  EXPECT_STREQ(text, time);
  WCHAR name[128];
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, name, 128);
  EXPECT_EQ(KxGetInat(KXINAT_ENGLISH_LANGUAGE_NAME, text), LONG(wcslen(name)));
  EXPECT_STREQ(text, name);
  EXPECT_GT(KxGetInat(KXINAT_LANGUAGE_NAME, text), 0);
}

TEST(Internationals, FixedSeparatorsAndUnknownItems) {
  const struct { LONG item; const wchar_t* text; } fixed[] = {
      {KXINAT_SMPTE_WHOLE, L":"}, {KXINAT_SMPTE_NONDROP, L"."}, {KXINAT_SMPTE_DROP, L","},
      {KXINAT_MEASURE_BEAT, L"."}, {KXINAT_BEAT_TICK, L"."}};
  WCHAR text[KXINAT_NAME_CHARS];
  for (const auto& f : fixed) {
    EXPECT_EQ(KxGetInat(f.item, text), 1) << f.item;
    EXPECT_STREQ(text, f.text);
    EXPECT_EQ(KxGetInat(f.item, nullptr), 1) << f.item;
  }
  for (LONG item : {5L, 7L, 23L, 25L, 103L, 122L, -1L}) {
    // The old text shows that an unknown item empties the buffer and does not merely return 0.
    wcscpy(text, L"old");
    EXPECT_EQ(KxGetInat(item, text), 0) << item;
    EXPECT_STREQ(text, L"") << item;
  }
}

TEST(Internationals, CopiesOfTheBlock) {
  tKXINTERNATIONALS full;
  // The fill makes sure that the zero in reserved and the terminators found below were written by
  // the call.
  std::memset(&full, 0xAB, sizeof full);
  // More bytes are asked for than the block has; size then tells the 796 bytes of the block, not
  // the 5000 requested.
  EXPECT_EQ(KxLang_GetInternationals(&full, 5000), S_OK);
  EXPECT_EQ(full.size, 796u);
  EXPECT_EQ(full.minusSignLength, 1u);
  EXPECT_STREQ(full.minusSign, L"-");
  EXPECT_EQ(full.reserved, 0u);
  EXPECT_NE(std::wstring(full.decimalSeparator, full.decimalSeparatorLength),
            std::wstring(full.thousandSeparator, full.thousandSeparatorLength));
  EXPECT_EQ(full.decimalSeparator[full.decimalSeparatorLength], 0);

  unsigned char part[200];
  std::memset(part, 0xCD, sizeof part);
  KxLang_GetInternationals(reinterpret_cast<tKXINTERNATIONALS*>(part), 100);
  DWORD count;
  std::memcpy(&count, part, 4);
  EXPECT_EQ(count, 100u);
  // The first 4 bytes are left out because they hold the count, 100 here and 796 in the full copy.
  // The other 96 must agree, and byte 100, just past the request, must keep its fill.
  EXPECT_EQ(std::memcmp(part + 4, reinterpret_cast<unsigned char*>(&full) + 4, 96), 0);
  EXPECT_EQ(part[100], 0xCD);

  // Under 4 bytes: the bytes are copied and no count is written over them.
  unsigned char tiny[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  KxLang_GetInternationals(reinterpret_cast<tKXINTERNATIONALS*>(tiny), 3);
  // 796 is 0x031C, stored low byte first as 1C 03 00 00. Three bytes are copied, so the fourth
  // keeps its EE.
  EXPECT_EQ(tiny[0], 0x1C);  // the low byte of 796
  EXPECT_EQ(tiny[1], 0x03);
  EXPECT_EQ(tiny[2], 0x00);
  EXPECT_EQ(tiny[3], 0xEE);
}

TEST(Internationals, LanguageTagAndRebuild) {
  WCHAR text[8];
  const struct { const wchar_t* tag; const wchar_t* stored; } cases[] = {
      {L"DEUX", L"DEU"}, {L"", L"ENU"}, {nullptr, L"ENU"}, {L"JP", L"JP"}, {L"JPN", L"JPN"}};
  tKXINTERNATIONALS b;
  for (const auto& c : cases) {
    // The tag is cut to three characters, so DEUX is stored as DEU and 3 is returned. A null or
    // empty tag becomes ENU, and a shorter one such as JP is kept as it is.
    EXPECT_EQ(KxSetLangID(c.tag), LONG(wcslen(c.stored)));
    KxLang_GetInternationals(&b, sizeof b);
    EXPECT_STREQ(b.languageTag, c.stored);
    EXPECT_EQ(b.languageTagLength, wcslen(c.stored));
  }
  // A rebuild reads the locale again and empties the tag; the tokens stay.
  EXPECT_EQ(KxLang_GetInternationals(nullptr, 0), S_OK);
  KxLang_GetInternationals(&b, sizeof b);
  // Only the rebuild gives an empty tag; setting an empty one stores ENU, as the table above
  // shows.
  EXPECT_STREQ(b.languageTag, L"");
  EXPECT_EQ(KxGetInat(KXINAT_SMPTE_WHOLE, text), 1);
  WCHAR out[64];
  // Each of the two tokens prints one full stop, so both must have survived the rebuild to give
  // two.
  KxPrintF(out, L"$(SMPTE.NonDrop)$(b.t)");
  EXPECT_STREQ(out, L"..");
}

}  // namespace
