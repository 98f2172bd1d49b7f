// The formatted-text engine through the module's exports, in the user
// locale of the test entry (see locale_env.h).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kx.h"
#include "locale_env.h"
#include "print_text.h"

namespace {

using kxtest::Print;

struct ByLocale {
  const wchar_t* text[3];
  std::wstring Get() const { return text[kxtest::LocaleIndex()]; }
};

// The English, German or Japanese text, by the process's locale.
std::wstring L3(const wchar_t* en, const wchar_t* de, const wchar_t* ja) {
  const wchar_t* t[3] = {en, de, ja};
  return t[kxtest::LocaleIndex()];
}

// Cases that differ only in data; the arguments of each row are given in the
// row's own call below.
TEST(PrintF, EscapesSeparatorsAndWrittenBackDirectives) {
  const struct {
    const wchar_t* format;
    ByLocale want;
  } cases[] = {
      {L"100%% $$5 $%", {{L"100% $5 %", L"100% $5 %", L"100% $5 %"}}},
      {L"a$*b", {{L"a.b", L"a,b", L"a.b"}}},
      {L"%!:%!.%!,", {{L":.,", L":.,", L":.,"}}},
      {L"$!x", {{L"x", L"x", L"x"}}},          // no separator, the x stays
      {L"[$&:][$&.][$&x]", {{L"[.][.][x]", L"[.][.][x]", L"[.][.][x]"}}},
      {L"ends %5", {{L"ends %5", L"ends %5", L"ends %5"}}},
      {L"ends $-3", {{L"ends %-3", L"ends %-3", L"ends %-3"}}},  // written back with "%"
      {L"$(1234567)", {{L"1,234,567", L"1.234.567", L"1,234,567"}}},
      {L"$(-1234.5)", {{L"-1,234.5", L"-1.234,5", L"-1,234.5"}}},
      {L"$(12a)", {{L"$(12a)", L"$(12a)", L"$(12a)"}}},
      {L"$(NoSuchToken)", {{L"$(NoSuchToken)", L"$(NoSuchToken)", L"$(NoSuchToken)"}}},
      {L"$(Unclosed", {{L"$(Unclosed", L"$(Unclosed", L"$(Unclosed"}}},
      {L"$(m.b)$(B.T)$(SMPTE.Whole)$(smpte.drop)", {{L"..:,", L"..:,", L"..:,"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Print(c.format), c.want.Get()) << c.format;
}

TEST(PrintF, NumbersPlainAndLocale) {
  EXPECT_EQ(Print(L"$d|%d", 1234567, 1234567), L3(L"1,234,567|1234567", L"1.234.567|1234567", L"1,234,567|1234567"));
  EXPECT_EQ(Print(L"[$9d]", -1234567), L3(L"[ -1,234,567]", L"[ -1.234.567]", L"[ -1,234,567]"));
  EXPECT_EQ(Print(L"[%-6d]", -12), L"[-12   ]");
  EXPECT_EQ(Print(L"$u %u", 4000000000u, 4000000000u), L3(L"4,000,000,000 4000000000", L"4.000.000.000 4000000000", L"4,000,000,000 4000000000"));
  EXPECT_EQ(Print(L"%x %X %o %08x", 255, 255, 8, 0xbeef), L"ff FF 10 0000beef");
  EXPECT_EQ(Print(L"$x", 0x12345678), L"12345678");  // no grouping for hex
  EXPECT_EQ(Print(L"%I64d $I64d %I64x", -5000000000LL, 5000000000LL, 0x123456789aLL),
            L3(L"-5000000000 5,000,000,000 123456789a", L"-5000000000 5.000.000.000 123456789a",
                      L"-5000000000 5,000,000,000 123456789a"));
  EXPECT_EQ(Print(L"%.2z|$.2z", 123456, 123456), L3(L"1234.56|1,234.56", L"1234,56|1.234,56", L"1234.56|1,234.56"));
  EXPECT_EQ(Print(L"$.0z|$z|%z", 123456, 123456, -42), L3(L"123,456|123,456|-42", L"123.456|123.456|-42", L"123,456|123,456|-42"));
  EXPECT_EQ(Print(L"$.1z", -5), L3(L"-0.5", L"-0,5", L"-0.5"));
  EXPECT_EQ(Print(L"$f|%f", 1234.5, 1234.5), L3(L"1,234.500000|1234.500000", L"1.234,500000|1234.500000", L"1,234.500000|1234.500000"));
  EXPECT_EQ(Print(L"$.3f|%5.1f", 2.9, 2.25), L3(L"2.900|  2.2", L"2,900|  2.2", L"2.900|  2.2"));
  EXPECT_EQ(Print(L"$g|$g", 1234.5, 1e20), L3(L"1234.5|1e+20", L"1234,5|1e+20", L"1234.5|1e+20"));
  EXPECT_EQ(Print(L"%d$&:%u$&.%03u", 3, 2, 5), L"3.2.005");
  // A 64-bit argument takes two slots, a double two: the next ones line up.
  EXPECT_EQ(Print(L"%I64d %d %.1f %d", 1LL << 40, 7, 0.5, 9), L"1099511627776 7 0.5 9");
}

TEST(PrintF, StringsAndCharacters) {
  EXPECT_EQ(Print(L"<%s|%5s|%-5s|%.2s>", L"ab", L"ab", L"ab", L"abc"), L"<ab|   ab|ab   |ab>");
  EXPECT_EQ(Print(L"%hs|%Ss|%c|%hc", "narrow", "caps", L'W', 'n'), L"narrow|caps|W|n");
  EXPECT_EQ(Print(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
  // "S" belongs to the directive: it goes on to the next terminator.
  EXPECT_EQ(Print(L"%Sd|%S %c", 42, L'q'), L"42|q");
  std::wstring big(3000, L'q');
  EXPECT_EQ(Print(L"%s", big.c_str()).size(), 1024u);  // one string directive writes at most 1024
}

TEST(PrintF, DirectivesAreCappedAt259Characters) {
  std::wstring format = L"%" + std::wstring(300, L'5') + L"d";
  std::wstring out = Print(format.c_str(), 1);
  // No terminator within 259 characters: those are written back, then the
  // remaining text follows as ordinary characters.
  EXPECT_EQ(out, format);
  std::wstring wide = L"%250d";
  EXPECT_EQ(Print(wide.c_str(), 7).size(), 250u);
  std::wstring tooWide = L"%999d";  // the number scratch is bounded: 259 characters
  EXPECT_EQ(Print(tooWide.c_str(), 7).size(), 259u);
}

TEST(PrintFTokens, AddReplaceDeleteAndCase) {
  ASSERT_TRUE(KxPrintF_AddToken(L"AppName", L"Tarn Pro 6.0"));
  EXPECT_EQ(Print(L"$(AppName) / $(appname)"), L"Tarn Pro 6.0 / Tarn Pro 6.0");
  ASSERT_TRUE(KxPrintF_AddToken(L"APPNAME", L"Other"));
  EXPECT_EQ(Print(L"$(AppName)"), L"Other");
  EXPECT_TRUE(KxPrintF_DeleteToken(L"appName"));
  EXPECT_FALSE(KxPrintF_DeleteToken(L"AppName"));
  EXPECT_EQ(Print(L"$(AppName)"), L"$(AppName)");
  EXPECT_FALSE(KxPrintF_AddToken(nullptr, L"x"));
  // Many tokens stay sorted and findable.
  for (int i = 0; i < 100; ++i) {
    WCHAR name[16], value[16];
    wsprintfW(name, L"T%03d", (i * 37) % 100);
    wsprintfW(value, L"v%d", (i * 37) % 100);
    ASSERT_TRUE(KxPrintF_AddToken(name, value));
  }
  for (int i = 0; i < 100; ++i) {
    WCHAR format[32], want[16];
    wsprintfW(format, L"$(t%03d)", i);
    wsprintfW(want, L"v%d", i);
    EXPECT_EQ(Print(format), want);
  }
  for (int i = 0; i < 100; ++i) {
    WCHAR name[16];
    wsprintfW(name, L"T%03d", i);
    EXPECT_TRUE(KxPrintF_DeleteToken(name));
  }
}

TEST(PrintFTokens, BuiltInLabels) {
  EXPECT_EQ(Print(L"$(SMPTE.Label.NonDrop)|$(SMPTE.Label.Drop)|$(MusicTime.Label)"),
            L3(L"hr:mn:sc.fr|hr:mn:sc,fr|ms.bt.tk", L"Std:Min:Sek.Fr|Std:Min:Sek,Fr|Tk.Sl.Ti",
                      L"時:分:秒.フレ|時:分:秒,フレ|小節.拍.ティ"));
  EXPECT_EQ(Print(L"$(SMPTE.Label.Drop.Full)|$(MusicTime.Label.Full)"),
            L3(L"hours:minutes:seconds,frames|measures.beats.ticks",
                      L"Stunden:Minuten:Sekunden,Frames|Takte.Schläge.Ticks",
                      L"時間:分:秒,フレーム|小節.拍.ティック"));
}

// Threads adding, replacing, reading and deleting tokens at once: every
// read sees a whole value of its own token, and the table ends as it began.
TEST(PrintFTokens, ConcurrentUseKeepsTheTableWhole) {
  std::vector<std::thread> threads;
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &bad] {
      WCHAR name[32], value[32], format[40], out[64];
      for (int i = 0; i < 2000; ++i) {
        wsprintfW(name, L"Thread%d.%d", t, i % 7);
        wsprintfW(value, L"%d-%d", t, i);
        if (!KxPrintF_AddToken(name, value)) ++bad[t];
        wsprintfW(format, L"$(%s)", name);
        KxPrintF(out, format);
        if (wcscmp(out, value) != 0) ++bad[t];
        if (i % 3 == 0 && !KxPrintF_DeleteToken(name)) ++bad[t];
      }
      for (int k = 0; k < 7; ++k) {
        wsprintfW(name, L"Thread%d.%d", t, k);
        KxPrintF_DeleteToken(name);
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
  EXPECT_EQ(Print(L"$(Thread0.1)$(SMPTE.Whole)"), L"$(Thread0.1):");
}

TEST(WindowTextId, FormatsAStringOfTheTable) {
  tKXLANG* lang = nullptr;
  ASSERT_EQ(KxLang_Open(&lang, GetModuleHandleW(L"TarnReWire.dll"), 0, 0), S_OK);
  HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const std::wstring want = L3(L"hr:mn:sc;fr", L"Std:Min:Sek;Fr", L"時:分:秒;フレ");
  EXPECT_EQ(KxSetWindowTextId(lang, w, 48379, L":", L":", L";"), int(want.size()));
  WCHAR text[64];
  GetWindowTextW(w, text, 64);
  EXPECT_EQ(std::wstring(text), want);
  HWND dlg = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  HWND item = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 100, 20, dlg, HMENU(7), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(KxSetDlgItemTextId(lang, dlg, 7, 48381, L"+", L"+"), int(L3(L"ms+bt+tk", L"Tk+Sl+Ti", L"小節+拍+ティ").size()));
  GetWindowTextW(item, text, 64);
  EXPECT_EQ(std::wstring(text), L3(L"ms+bt+tk", L"Tk+Sl+Ti", L"小節+拍+ティ"));
  DestroyWindow(w);
  DestroyWindow(dlg);
  KxLang_Close(lang);
}

TEST(ComposeStr, InsertsAndBounds) {
  WCHAR out[32];
  EXPECT_EQ(KxComposeStr(out, 32, L"%2 before %1", L"one", L"two"), 14);
  EXPECT_STREQ(out, L"two before one");
  EXPECT_EQ(KxComposeStr(out, 4, L"%1", L"too long"), 0);
}

class WindowText : public ::testing::Test {
 protected:
  void SetUp() override {
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(edit_, nullptr);
    dialog_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    item_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 100, 20, dialog_, HMENU(101), nullptr, nullptr);
    ASSERT_NE(item_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(edit_);
    DestroyWindow(dialog_);
  }
  std::wstring TextOf(HWND w) {
    WCHAR b[4096];
    GetWindowTextW(w, b, 4096);
    return b;
  }
  HWND edit_ = nullptr, dialog_ = nullptr, item_ = nullptr;
};

TEST_F(WindowText, SetTextFormatsOnlyFormats) {
  EXPECT_EQ(KxSetWindowText(edit_, L"n=%d", 5), 3);
  EXPECT_EQ(TextOf(edit_), L"n=5");
  EXPECT_EQ(KxSetWindowText(edit_, L"plain"), 5);
  EXPECT_EQ(KxSetWindowText(edit_, nullptr), 0);
  EXPECT_EQ(TextOf(edit_), L"");
  EXPECT_EQ(KxSetDlgItemText(dialog_, 101, L"$(SMPTE.Whole)%s", L"x"), 2);
  EXPECT_EQ(TextOf(item_), L":x");
  EXPECT_EQ(KxSetDlgItemText(dialog_, 101, nullptr), 0);
  EXPECT_EQ(TextOf(item_), L":x");
  // Longer text is cut to the helpers' 2047 characters.
  std::wstring big(5000, L'z');
  EXPECT_EQ(KxSetWindowText(edit_, L"%s%s%s", big.c_str(), big.c_str(), big.c_str()), 2047);
  EXPECT_EQ(TextOf(edit_).size(), 2047u);
}

TEST_F(WindowText, NoFlashLeavesAnEqualTextAlone) {
  EXPECT_EQ(KxSetDlgItemTextNoFlash(dialog_, 101, L"v%d", 1), 2);
  SendMessageW(item_, EM_SETMODIFY, TRUE, 0);
  EXPECT_EQ(KxSetDlgItemTextNoFlash(dialog_, 101, L"v%d", 1), 2);
  EXPECT_TRUE(SendMessageW(item_, EM_GETMODIFY, 0, 0));  // not touched
  EXPECT_EQ(KxSetDlgItemTextNoFlash(dialog_, 101, L"v%d", 2), 2);
  EXPECT_EQ(TextOf(item_), L"v2");
  EXPECT_EQ(KxSetDlgItemTextNoFlash(dialog_, 101, nullptr), 0);
}

TEST_F(WindowText, MEditAppendsLines) {
  EXPECT_EQ(KxMEditPrintF(edit_, L"a%d", 1), 2);
  EXPECT_EQ(KxMEditPrintF(edit_, L"~~b"), 1);
  EXPECT_EQ(KxMEditPrintF(edit_, L"c"), 1);
  EXPECT_EQ(TextOf(edit_), L"a1\r\nbc\r\n");
  EXPECT_EQ(KxMEditPrintF(edit_, nullptr), 0);
  EXPECT_EQ(TextOf(edit_), L"");
}

TEST(MenuTokens, ExpandsTokensKeepsPercentIdsAndSubMenus) {
  ASSERT_TRUE(KxPrintF_AddToken(L"MenuApp", L"Tarn"));
  WCHAR tsep[8];
  KxGetInat(KXINAT_TIME, tsep);
  HMENU menu = CreateMenu(), sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 11, L"About $(MenuApp)...");
  AppendMenuW(sub, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(sub, MF_STRING, 12, L"Zoom 100% &Fit %s %d $d $:");
  AppendMenuW(menu, MF_POPUP, UINT_PTR(sub), L"$(MenuApp)");
  AppendMenuW(menu, MF_STRING, 13, L"Plain in US$");
  EXPECT_EQ(KxMenuReplaceTokens(menu), 2);
  WCHAR text[128];
  GetMenuStringW(menu, 0, text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Tarn");
  EXPECT_EQ(GetSubMenu(menu, 0), sub);
  GetMenuStringW(sub, 11, text, 128, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"About Tarn...");
  GetMenuStringW(sub, 12, text, 128, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(text), L"Zoom 100% &Fit %s %d $d " + std::wstring(tsep));
  EXPECT_EQ(GetMenuItemID(menu, 1), 13u);
  GetMenuStringW(menu, 1, text, 128, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Plain in US$");
  DestroyMenu(menu);
  KxPrintF_DeleteToken(L"MenuApp");
}

}  // namespace
