// Language records, resources and strings, through the module's exports.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "device_string_ids.h"
#include "kx.h"
#include "lang_test_ids.h"
#include "test_paths.h"

namespace {

const LCID kEnglish = 1033, kGerman = 1031, kJapanese = 1041;

HMODULE Module() { return GetModuleHandleW(L"TarnReWire.dll"); }

// The process id keeps two runs at the same time out of each other's folder. GetTempPathW ends its
// path with a backslash, so none is added.
std::wstring TempFolder() {
  WCHAR base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  return std::wstring(base) + L"kx_lang_" + std::to_wstring(GetCurrentProcessId());
}

// A record opened for one test and closed after it.
struct Record {
  tKXLANG* lang = nullptr;
  // A constructor cannot use ASSERT_EQ, which returns from its function, so a failed open is
  // reported and the test runs on.
  Record(HINSTANCE module, LCID lcid = 0, int ring = 0) { EXPECT_EQ(KxLang_Open(&lang, module, lcid, ring), S_OK); }
  ~Record() { KxLang_Close(lang); }
  operator tKXLANG*() const { return lang; }
};

// The kernel record is shared by the whole process: every test leaves it
// English, as it started.
class LangTest : public ::testing::Test {
 protected:
  // Runs after the test body, when the records local to it are closed, hence the fresh one here.
  // The thread locale is reset as well because UpdateKernelLCID changes it.
  void TearDown() override {
    Record any(Module());
    KxLang_UpdateKernelLCID(any, kEnglish, TRUE);
    SetThreadLocale(kEnglish);
  }
};

// ---------------------------------------------------------------------------
// Lookups in the module's own string table (no language module beside it).

struct Lookup {
  LCID lcid;
  UINT id;
  const wchar_t* text;
};

const Lookup kModuleStrings[] = {
    {kEnglish, IDS_PRIORITY_TIME_CRITICAL, L"Time Critical"},
    {kGerman, IDS_PRIORITY_TIME_CRITICAL, L"Zeitkritisch"},
    {kJapanese, IDS_PRIORITY_TIME_CRITICAL, L"タイム クリティカル"},
    {kEnglish, IDS_PRIORITY_ABOVE_NORMAL, L"Above Normal"},
    {kGerman, IDS_PRIORITY_ABOVE_NORMAL, L"Höher als normal"},
    {kJapanese, IDS_PRIORITY_ABOVE_NORMAL, L"通常以上"},
    {kEnglish, IDS_DRIVER_PAGE_TITLE, L"ReWire Driver"},
    {kGerman, IDS_DRIVER_PAGE_TITLE, L"ReWire-Treiber"},
    {kJapanese, IDS_DRIVER_PAGE_TITLE, L"ReWire ドライバー"},
    {kGerman, IDS_PRIORITY_IDLE, L"Leerlauf"},
    {kJapanese, IDS_PRIORITY_LOWEST, L"最低"},
};

// One record serves every row, so the second row asks in German for the id just cached in English;
// it passes only if the switch dropped the cached text.
TEST_F(LangTest, ModuleStringsInEachLanguage) {
  Record lang(Module());
  for (const auto& c : kModuleStrings) {
    SCOPED_TRACE(testing::Message() << "lcid " << c.lcid << " id " << c.id);
    ASSERT_TRUE(KxLang_UpdateKernelLCID(lang, c.lcid, FALSE));
    EXPECT_EQ(KxLang_InstFromLang(lang), Module()) << "no language module lies beside the module";
    EXPECT_STREQ(KxGetString(lang, c.id), c.text);
    WCHAR buffer[64];
    EXPECT_EQ(KxLoadString(lang, c.id, buffer, 64), int(wcslen(c.text)));
    EXPECT_STREQ(buffer, c.text);
  }
}

// A name translated in one language would change with the language in use, so each is compared
// under all three LCIDs.
TEST_F(LangTest, ObjectAndRegistryNamesReadTheSameInEveryLanguage) {
  const struct {
    UINT id;
    const wchar_t* text;
  } names[] = {
      {IDS_DRIVER_CLASS_NAME, L"ReWire Driver Class"},
      {IDS_DEVICE_DRIVER_NAME, L"ReWire Device Driver"},
      {IDS_SHARED_BLOCK_NAME, L"Halvard.Tarn6.ReWireDevice"},
      {IDS_DEVICE_EVENT_NAME, L"Halvard.Tarn6.ReWireDevice.Event"},
      {IDS_DRIVER_EVENT_NAME, L"Halvard.Tarn6.ReWireDriver.Event"},
      {IDS_DEVICE_NAME, L"Tarn Pro 6.0"},
      {IDS_PORT_SIGNATURE, L"TRN6"},
  };
  Record lang(Module());
  for (LCID lcid : {kEnglish, kGerman, kJapanese}) {
    KxLang_UpdateKernelLCID(lang, lcid, FALSE);
    for (const auto& n : names) EXPECT_STREQ(KxGetString(lang, n.id), n.text) << "lcid " << lcid << " id " << n.id;
  }
}

// A missing string gives one shared empty string and not null, so the result can be used without a
// check. The pointer is the same for another missing id and for a null record.
TEST_F(LangTest, MissingStringIsTheStaticEmptyString) {
  Record lang(Module());
  LPCWSTR a = KxGetString(lang, IDS_TEST_MISSING);
  EXPECT_STREQ(a, L"");
  EXPECT_EQ(KxGetString(lang, IDS_TEST_MISSING + 1), a);
  EXPECT_EQ(KxGetString(nullptr, IDS_DEVICE_NAME), a);
  WCHAR buffer[8] = L"junk";
  EXPECT_EQ(KxLoadString(lang, IDS_TEST_MISSING, buffer, 8), 0);
  EXPECT_STREQ(buffer, L"");
}

// A pointer from KxGetString may be kept across other lookups and across an update to the same
// LCID. A different LCID ends its life, so first is not used after the switch to German.
TEST_F(LangTest, CachedPointerIsStableUntilTheLcidChanges) {
  Record lang(Module());
  KxLang_UpdateKernelLCID(lang, kEnglish, TRUE);
  LPCWSTR first = KxGetString(lang, IDS_PRIORITY_HIGHEST);
  EXPECT_STREQ(first, L"Highest");
  EXPECT_EQ(KxGetString(lang, IDS_PRIORITY_HIGHEST), first);
  KxGetString(lang, IDS_PRIORITY_LOWEST);  // another entry in between
  EXPECT_EQ(KxGetString(lang, IDS_PRIORITY_HIGHEST), first);
  // The same LCID again keeps the cache.
  KxLang_UpdateKernelLCID(lang, kEnglish, TRUE);
  EXPECT_EQ(KxGetString(lang, IDS_PRIORITY_HIGHEST), first);
  // A new LCID empties it: the text is read again, in the new language.
  KxLang_UpdateKernelLCID(lang, kGerman, FALSE);
  LPCWSTR german = KxGetString(lang, IDS_PRIORITY_HIGHEST);
  EXPECT_STREQ(german, L"Höchste");
  EXPECT_EQ(KxGetString(lang, IDS_PRIORITY_HIGHEST), german);
}

// Four threads look up the same ids on an empty cache at once. If two of them each stored an entry
// for an id, a pointer in seen would differ from the one that the later lookup returns.
TEST_F(LangTest, ConcurrentLookupsFillTheCacheOnce) {
  std::vector<UINT> ids;
  // Relies on these ids being consecutive, each with a text: a gap would fail the non-empty check
  // below.
  for (UINT id = IDS_DRIVER_CLASS_NAME; id <= IDS_PRIORITY_IDLE; ++id) ids.push_back(id);
  const int kThreads = 4;
  for (int round = 0; round < 100; ++round) {
    // Threads released together onto a fresh record all miss the same ids.
    Record lang(Module());
    // Sized before the threads start: each thread writes only its own row, so the rows need no
    // lock.
    std::vector<std::vector<LPCWSTR>> seen(kThreads, std::vector<LPCWSTR>(ids.size()));
    // Holds the threads in a spin until all are created; otherwise the first could finish before
    // the last begins.
    volatile LONG go = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        while (!go) YieldProcessor();
        for (size_t i = 0; i < ids.size(); ++i) seen[t][i] = KxGetString(lang, ids[i]);
      });
    InterlockedExchange(&go, 1);
    for (auto& th : threads) th.join();
    for (size_t i = 0; i < ids.size(); ++i) {
      LPCWSTR cached = KxGetString(lang, ids[i]);
      for (int t = 0; t < kThreads; ++t) ASSERT_EQ(seen[t][i], cached) << "round " << round << " id " << ids[i];
      ASSERT_STRNE(cached, L"");
    }
  }
}

// The replacement is made in the cached text itself: a plain KxGetString afterwards returns the
// same pointer, and so the backspace form too.
TEST_F(LangTest, MenuStringTurnsTabsIntoBackspaces) {
  Record lang(GetModuleHandleW(nullptr));
  LPCWSTR text = KxGetMenuString(lang, IDS_TEST_TAB);
  EXPECT_STREQ(text, L"Open\bCtrl+O");
  EXPECT_EQ(KxGetString(lang, IDS_TEST_TAB), text);
}

// ---------------------------------------------------------------------------
// Record and language switching.

TEST_F(LangTest, UpdateKernelLcidSwitchesActivityAndThreadLocale) {
  Record lang(Module(), kGerman);
  EXPECT_EQ(KxLang_GetLCID(lang), kGerman);
  ASSERT_TRUE(KxLang_UpdateKernelLCID(lang, 0, FALSE));
  EXPECT_EQ(KxLang_GetLCID(lang), kEnglish) << "0 means 1033";
  ASSERT_TRUE(KxLang_UpdateKernelLCID(lang, kJapanese, FALSE));
  EXPECT_EQ(KxLang_GetLCID(lang), kJapanese);
  EXPECT_EQ(GetThreadLocale(), kJapanese);
  SetThreadLocale(kEnglish);
  EXPECT_TRUE(KxLang_UpdateThreadLocale(lang));
  EXPECT_EQ(GetThreadLocale(), kJapanese);
}

// Null gives a neutral answer: FALSE, null or 0. Closing null succeeds, which lets a Record be
// destroyed after a failed open, while opening without a place for the result is E_INVALIDARG.
TEST_F(LangTest, NullRecordsAreRefused) {
  EXPECT_FALSE(KxLang_UpdateKernelLCID(nullptr, kGerman, FALSE));
  EXPECT_FALSE(KxLang_ChangeLangInst(nullptr, Module()));
  EXPECT_EQ(KxLang_InstFromLang(nullptr), nullptr);
  EXPECT_EQ(KxLang_GetLCID(nullptr), 0u);
  EXPECT_FALSE(KxLang_UseRTL(nullptr));
  EXPECT_FALSE(KxLang_IsNameOrderReversed(nullptr));
  EXPECT_EQ(KxLang_Close(nullptr), S_OK);
  // A null record leaves the buffer alone; a buffer that is too small is emptied instead, as
  // LocaleQuestions shows.
  WCHAR untouched[8] = L"keep";
  EXPECT_FALSE(KxLang_GetLangAbbrev(nullptr, untouched, 8));
  EXPECT_STREQ(untouched, L"keep");
  EXPECT_EQ(KxLang_Open(nullptr, Module(), 0, 0), E_INVALIDARG);
}

// 1033 (0x409) and 2057 (0x809) share the primary language 9 in their low ten bits, and both count
// as English. A null abbrev marks the rows whose abbreviation is not checked.
TEST_F(LangTest, LocaleQuestions) {
  const struct {
    LCID lcid;
    BOOL english, rtl, reversed;
    const wchar_t* abbrev;
  } cases[] = {
      {1033, 1, 0, 0, L"ENU"}, {2057, 1, 0, 0, L"ENG"}, {1031, 0, 0, 0, L"DEU"}, {1041, 0, 0, 1, L"JPN"},
      {1025, 0, 1, 0, nullptr}, {1037, 0, 1, 0, nullptr}, {1056, 0, 1, 0, nullptr}, {1065, 0, 1, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "lcid " << c.lcid);
    Record lang(Module(), c.lcid);
    EXPECT_EQ(KxLang_IsLCIDEnglish(c.lcid), c.english);
    EXPECT_EQ(KxLang_UseRTL(lang), c.rtl);
    EXPECT_EQ(KxLang_IsNameOrderReversed(lang), c.reversed);
    if (c.abbrev) {
      WCHAR abbrev[10];
      EXPECT_TRUE(KxLang_GetLangAbbrev(lang, abbrev, 10));
      EXPECT_STREQ(abbrev, c.abbrev);
    }
  }
  Record german(Module(), kGerman);
  // Three letters and a terminator need 4 characters; with room for 2 the call fails and leaves an
  // empty string rather than a cut one.
  WCHAR tiny[2] = L"x";
  EXPECT_FALSE(KxLang_GetLangAbbrev(german, tiny, 2));
  EXPECT_STREQ(tiny, L"");
}

// Switching to 1025 alone must mirror the process. The default layout belongs to the whole process
// and affects windows created later, so the test switches it off before it ends.
TEST_F(LangTest, RightToLeftLanguageMirrorsTheProcess) {
  Record arabic(Module());
  ASSERT_TRUE(KxLang_UpdateKernelLCID(arabic, 1025, FALSE));
  DWORD layout = 0;
  EXPECT_TRUE(GetProcessDefaultLayout(&layout));
  EXPECT_EQ(layout, DWORD(LAYOUT_RTL));
  EXPECT_TRUE(KxLang_DisableProcessMirroring());
  GetProcessDefaultLayout(&layout);
  EXPECT_EQ(layout, 0u);
  EXPECT_TRUE(KxLang_EnableProcessMirroring());
  GetProcessDefaultLayout(&layout);
  EXPECT_EQ(layout, DWORD(LAYOUT_RTL));
  KxLang_DisableProcessMirroring();
}

// The size counts the terminator: size 6 leaves 5 characters, "Anna " with its trailing space, and
// size 1 an empty string. The return value is the length after cutting.
TEST_F(LangTest, LocalizedUserName) {
  const struct {
    LCID lcid;
    int size;
    const wchar_t* expected;
  } cases[] = {
      {kEnglish, 64, L"Anna Berg"}, {kGerman, 64, L"Anna Berg"}, {kJapanese, 64, L"Berg Anna"},
      {kEnglish, 5, L"Anna"},       {kEnglish, 6, L"Anna "},      {kJapanese, 7, L"Berg A"},
      {kEnglish, 1, L""},
  };
  for (const auto& c : cases) {
    Record lang(Module(), c.lcid);
    WCHAR buffer[64];
    int n = KxLang_LocalizeUserName(lang, L"Anna", L"Berg", buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << "lcid " << c.lcid << " size " << c.size;
    EXPECT_EQ(n, int(wcslen(c.expected)));
  }
}

// ---------------------------------------------------------------------------
// The temporary ring.

TEST_F(LangTest, RingCapacityFollowsTheOpenArgument) {
  // 0 gives the default of 8192 characters, a small request such as 100 is raised to 2048, and
  // larger ones are taken without rounding: 2049 stays 2049.
  const struct {
    int requested, capacity;
  } cases[] = {{0, 8192}, {100, 2048}, {2048, 2048}, {2049, 2049}, {5000, 5000}};
  for (const auto& c : cases) {
    Record lang(Module(), 0, c.requested);
    // A slice of capacity - 1 characters (plus its terminator) is the largest.
    EXPECT_NE(KxGetTempStringBuffer(lang, c.capacity - 1), nullptr) << c.requested;
    EXPECT_EQ(KxGetTempStringBuffer(lang, c.capacity), nullptr) << c.requested;
  }
}

// A request takes length + 1 characters, rounded up to an even number so that the next slice
// starts on a 4-byte boundary: 10 moves the position by 12, 0 by 2. It goes back to offset 0 if
// the position is past the mark or the slice would not fit before the end. Going back reuses
// memory, so earlier slices may be overwritten.
TEST_F(LangTest, RingSlicesStayInsideTheRing) {
  // Each row is a request (length) and the offset in characters from the ring's
  // start at which its slice must begin; the ring holds 2048 characters.
  const struct {
    int length, offset;
  } steps[] = {
      {10, 0},    {10, 12},    {0, 24}, {1500, 26},  // then at 1528, past capacity - reserve:
      {600, 0},                                      // wraps; then at 602
      {1000, 602},                                   // 602 + 1001 fits; then at 1604
      {500, 0},                                      // past the mark again; then at 502
      {1600, 0},                                     // within the mark, but 502 + 1601 does not fit
      {2047, 0},  {1, 0},
  };
  Record lang(Module(), 0, 2048);
  WCHAR* ring = KxGetTempStringBuffer(lang, 0);
  ASSERT_NE(ring, nullptr);
  KxGetTempStringBuffer(lang, 2047);  // comes round to the start again
  for (const auto& s : steps) {
    WCHAR* slice = KxGetTempStringBuffer(lang, s.length);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice - ring, s.offset) << "length " << s.length;
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(slice) % 4, 0u);
    EXPECT_LE(slice - ring + s.length + 1, 2048);
  }
  EXPECT_EQ(KxGetTempStringBuffer(lang, 0), ring + 2) << "after {1, 0} the position is 2";
  EXPECT_EQ(KxGetTempStringBuffer(lang, -1), nullptr);
  EXPECT_EQ(KxGetTempStringBuffer(nullptr, 4), nullptr);
}

// A length of 2047 takes the whole ring, so the next request returns to the same address, where
// the old text still lies. Without clearing, a zero-length slice would read as that text.
TEST_F(LangTest, ZeroLengthSliceIsEmptied) {
  Record lang(Module(), 0, 2048);
  WCHAR* a = KxGetTempStringBuffer(lang, 2047);
  wcscpy(a, L"left over");
  WCHAR* b = KxGetTempStringBuffer(lang, 0);
  ASSERT_EQ(a, b);
  EXPECT_STREQ(b, L"");
}

// An ANSI result lies in the ring and lasts only until the ring comes round to it. The wide
// conversions have nothing to convert and return the caller's own pointer.
TEST_F(LangTest, AnsiConversionsUseTheRing) {
  Record lang(Module(), 0, 2048);
  EXPECT_STREQ(KxGetMultiByteFromPrintString(lang, L"Tarn Pro 6.0"), "Tarn Pro 6.0");
  EXPECT_STREQ(KxGetPrintFromMultiByteString(lang, "TRN6"), L"TRN6");
  EXPECT_STREQ(KxGetMultiByteFromPrintString(lang, L""), "");
  EXPECT_STREQ(KxGetPrintFromMultiByteString(lang, ""), L"");
  const wchar_t* wide = L"same";
  EXPECT_EQ(KxGetWideFromPrintString(lang, wide), wide);
  EXPECT_EQ(KxGetPrintFromWideString(lang, wide), wide);
  EXPECT_STREQ(KxGetMultiByteFromPrintString(nullptr, L"x"), "");
  EXPECT_STREQ(KxGetPrintFromMultiByteString(nullptr, "x"), L"");
  EXPECT_STREQ(KxGetWideFromPrintString(nullptr, wide), L"");
}

TEST_F(LangTest, LongAnsiConversionNearTheRingEndStaysInside) {
  Record lang(Module(), 0, 2048);
  WCHAR* ring = KxGetTempStringBuffer(lang, 0);
  std::wstring text(600, L'w');
  std::string narrow(600, 'w');
  for (int lead : {1000, 1020, 1022, 0}) {
    KxGetTempStringBuffer(lang, 2047);  // back to the start
    // lead - 2 characters and a terminator make lead - 1, which is rounded up to lead: a length of
    // 998 leaves the position at exactly 1000.
    if (lead) KxGetTempStringBuffer(lang, lead - 2);
    char* out = KxGetMultiByteFromPrintString(lang, text.c_str());
    EXPECT_EQ(std::string(out), narrow) << "lead " << lead;
    const char* end = reinterpret_cast<const char*>(ring + 2048);
    EXPECT_GE(out, reinterpret_cast<const char*>(ring));
    // The slice is sized in 16-bit characters even for narrow text: 601 of them, or 1202 bytes,
    // for 600 letters. Checking only the bytes in use would miss a slice that runs over the end.
    EXPECT_LE(out + 2 * 600 + 2, end) << "lead " << lead;  // the whole slice
    WCHAR* back = KxGetPrintFromMultiByteString(lang, narrow.c_str());
    EXPECT_EQ(std::wstring(back), text);
    EXPECT_LE(back + 601, ring + 2048);
  }
  // Texts beyond the reserve are converted up to 1023 characters.
  std::wstring longText(3000, L'q');
  // The cut is silent: the caller gets 1023 characters and no sign that 1977 were dropped.
  EXPECT_EQ(strlen(KxGetMultiByteFromPrintString(lang, longText.c_str())), 1023u);
  std::string longNarrow(3000, 'q');
  EXPECT_EQ(wcslen(KxGetPrintFromMultiByteString(lang, longNarrow.c_str())), 1023u);
}

// ---------------------------------------------------------------------------
// The user language value.

class UserLanguageTest : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kMaker = L"Software\\Halvard Media Software";
  static constexpr const wchar_t* kApp = L"KxLangTestApp";
  // Notes whether the maker key was there before, so that TearDown removes it only if the test
  // created it.
  void SetUp() override {
    HKEY k;
    makerExisted_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMaker, 0, KEY_READ, &k) == ERROR_SUCCESS;
    if (makerExisted_) RegCloseKey(k);
  }
  // RegDeleteKeyW refuses a key that still has subkeys, so the keys below the app go first, then
  // the app key, then the maker key.
  void TearDown() override {
    std::wstring app = std::wstring(kMaker) + L"\\" + kApp;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, app.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, app.c_str());
    if (!makerExisted_) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kMaker);
  }
  bool makerExisted_ = false;
};

// A failed load leaves the caller's id unchanged, which 0xBEEF makes visible. The key is named
// after the version's two top bytes: 0x06010000 gives 6.1, so 6.2 finds nothing.
TEST_F(UserLanguageTest, SavedValueLoadsBack) {
  const DWORD version = 0x06010000;  // 6.1
  WORD id = 0xBEEF;
  EXPECT_FALSE(KxLang_LoadUserLCIDMetric(kApp, version, &id)) << "no value yet";
  EXPECT_EQ(id, 0xBEEF);
  EXPECT_TRUE(KxLang_SaveUserLCIDMetric(kApp, version, 1031));
  EXPECT_TRUE(KxLang_LoadUserLCIDMetric(kApp, version, &id));
  EXPECT_EQ(id, 1031);

  HKEY key;
  std::wstring path = std::wstring(kMaker) + L"\\" + kApp + L"\\6.1\\Lang";
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
  DWORD value = 0, type = 0, bytes = sizeof value;
  EXPECT_EQ(RegQueryValueExW(key, L"ULangID", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 1031u);
  value = 0x00120411;  // only the low 16 bits are the language id
  RegSetValueExW(key, L"ULangID", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  EXPECT_TRUE(KxLang_LoadUserLCIDMetric(kApp, version, &id));
  EXPECT_EQ(id, 0x0411);
  EXPECT_FALSE(KxLang_LoadUserLCIDMetric(kApp, 0x06020000, &id)) << "another version has its own key";
}

// ---------------------------------------------------------------------------
// A German language module beside a copy of the module.

class LanguageModuleTest : public LangTest {
 protected:
  // Copies the module under a new name with a language module of the same base name beside it.
  // Second.LNG is the same file under another base name, for handing in. Derived fixtures inherit
  // this function and run it again for their own suite.
  static void SetUpTestSuite() {
    folder_ = TempFolder();
    CreateDirectoryW(folder_.c_str(), nullptr);
    std::wstring lng = kxtest::TestBinDir() + L"\\lng\\TarnLangTest.LNG";
    ASSERT_TRUE(CopyFileW(kxtest::ModulePath().c_str(), (folder_ + L"\\TarnLangTest.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(lng.c_str(), (folder_ + L"\\TarnLangTest.LNG").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(lng.c_str(), (folder_ + L"\\Second.LNG").c_str(), FALSE));
    copy_ = LoadLibraryW((folder_ + L"\\TarnLangTest.dll").c_str());
    ASSERT_NE(copy_, nullptr) << GetLastError();
    ASSERT_NE(copy_, Module());
  }
  // The file of a loaded module cannot be deleted, so the copy is unloaded first. The folder goes
  // last because it must be empty.
  static void TearDownTestSuite() {
    FreeLibrary(copy_);
    for (const wchar_t* f : {L"\\TarnLangTest.dll", L"\\TarnLangTest.LNG", L"\\Second.LNG"})
      DeleteFileW((folder_ + f).c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  static std::wstring FileOf(HMODULE m) {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(m, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\');
    return name ? name + 1 : path;
  }
  static std::wstring folder_;
  static HMODULE copy_;
};
std::wstring LanguageModuleTest::folder_;
HMODULE LanguageModuleTest::copy_ = nullptr;

// Opening with German does not make a record ask the language module; the update call does. The
// copy has no test strings, so IDS_TEST_BOTH tells who answered: empty means the base module.
TEST_F(LanguageModuleTest, FoundBesideTheModuleAndAskedFirstWhileNotEnglish) {
  Record lang(copy_, kGerman);
  EXPECT_EQ(KxLang_InstFromLang(lang), copy_) << "a fresh record is not active";
  EXPECT_STREQ(KxGetString(lang, IDS_TEST_BOTH), L"") << "only the language module holds this id";

  ASSERT_TRUE(KxLang_UpdateKernelLCID(lang, kGerman, FALSE));
  HINSTANCE lng = KxLang_InstFromLang(lang);
  EXPECT_NE(lng, copy_);
  EXPECT_STREQ(FileOf(lng).c_str(), L"TarnLangTest.LNG");
  EXPECT_STREQ(KxGetString(lang, IDS_TEST_BOTH), L"Sprachmodul: Sichern");
  EXPECT_STREQ(KxGetString(lang, IDS_PRIORITY_TIME_CRITICAL), L"Zeitkritisch");
  EXPECT_STREQ(KxGetString(lang, IDS_DEVICE_NAME), L"Tarn Pro 6.0");

  // Japanese is not in the language module: the base module answers.
  ASSERT_TRUE(KxLang_UpdateKernelLCID(lang, kJapanese, FALSE));
  EXPECT_STREQ(KxGetString(lang, IDS_PRIORITY_TIME_CRITICAL), L"タイム クリティカル");
  EXPECT_STREQ(KxGetString(lang, IDS_TEST_BOTH), L"");

  // For English the record gives back the copy's own handle, although the language module still
  // lies beside it.
  ASSERT_TRUE(KxLang_UpdateKernelLCID(lang, kEnglish, TRUE));
  EXPECT_EQ(KxLang_InstFromLang(lang), copy_);
  EXPECT_STREQ(KxGetString(lang, IDS_PRIORITY_TIME_CRITICAL), L"Time Critical");
}

// The return value is the length of the whole list, 3 for DEU, even when the buffer holds less:
// size 2 gives 3 and the text D.
TEST_F(LanguageModuleTest, VersionLanguagesOfTheLanguageModule) {
  Record lang(copy_);
  WCHAR list[32] = L"x";
  EXPECT_EQ(KxEnumResourceLanguages(lang, IDV_TEST_VERSION, list, 32), 0) << "inactive";
  EXPECT_STREQ(list, L"");
  KxLang_UpdateKernelLCID(lang, kGerman, FALSE);
  EXPECT_EQ(KxEnumResourceLanguages(lang, IDV_TEST_VERSION, list, 32), 3);
  EXPECT_STREQ(list, L"DEU");
  EXPECT_EQ(KxEnumResourceLanguages(lang, IDV_TEST_VERSION, list, 2), 3);
  EXPECT_STREQ(list, L"D");
}

// Records on the test program itself, with the language module handed in.
class HandedLanguageModuleTest : public LanguageModuleTest {
 protected:
  // The test program is the base module here because it carries the test resources. The switch to
  // German comes last, as it makes the record active with the module handed in before.
  void SetUp() override {
    lng_ = LoadLibraryW((folder_ + L"\\Second.LNG").c_str());
    ASSERT_NE(lng_, nullptr);
    ASSERT_EQ(KxLang_Open(&lang_, GetModuleHandleW(nullptr), 0, 0), S_OK);
    ASSERT_TRUE(KxLang_ChangeLangInst(lang_, lng_));
    ASSERT_TRUE(KxLang_UpdateKernelLCID(lang_, kGerman, FALSE));
  }
  // The kernel record uses the handed-in module too, so closing lang_ is not enough to unload it.
  // Giving the kernel record Module() again drops that reference, and FreeLibrary then drops the
  // fixture's own.
  void TearDown() override {
    KxLang_Close(lang_);
    // Give the kernel record its own module back (drops its reference).
    Record restore(GetModuleHandleW(nullptr));
    KxLang_ChangeLangInst(restore, Module());
    if (lng_) FreeLibrary(lng_);
    LangTest::TearDown();
  }
  bool SecondLoaded() const { return GetModuleHandleW((folder_ + L"\\Second.LNG").c_str()) != nullptr; }
  // Null until loaded, because TearDown runs even after SetUp has stopped at a failed assertion.
  HMODULE lng_ = nullptr;
  tKXLANG* lang_ = nullptr;
};

// A string table stores ids in blocks of 16, so IDS_TEST_BASE_ONLY has an entry in the language
// module only because its neighbours are there. A zero length must count as missing, or the base
// module's text would be hidden.
TEST_F(HandedLanguageModuleTest, LanguageModuleFirstAndEmptyEntryFallback) {
  EXPECT_EQ(KxLang_InstFromLang(lang_), lng_);
  const struct {
    UINT id;
    const wchar_t* text;
  } cases[] = {
      {IDS_TEST_BOTH, L"Sprachmodul: Sichern"},   // the language module wins
      {IDS_TEST_BASE_ONLY, L"Basis: Ersatz"},     // empty there: the base module's German
      {IDS_TEST_MARKER, L"Speichern"},            // marker removed
      {IDS_TEST_TAB, L"Öffnen\tStrg+O"},          // no block entry there either
  };
  for (const auto& c : cases) EXPECT_STREQ(KxGetString(lang_, c.id), c.text) << c.id;
}

// With the marker string and size 6 the cut comes before the marker is removed: 5 characters are
// copied and counted as min(11, 6) = 6, and taking away the two of the marker leaves "Spe" and 4.
// On the language-module path the count of a cut string is thus one more than the characters in
// the buffer.
TEST_F(HandedLanguageModuleTest, CountsOfCutStrings) {
  // Language-module path: at most size - 1 characters, count min(length, size).
  // Base-module path: the system loader's count of characters copied.
  const struct {
    LCID lcid;
    UINT id;
    int size;
    int count;
    const wchar_t* text;
  } cases[] = {
      {kGerman, IDS_TEST_THIRTY, 10, 10, L"Dreißig Z"},
      {kGerman, IDS_TEST_THIRTY, 30, 30, L"Dreißig Zeichen im Sprachmodu"},
      {kGerman, IDS_TEST_THIRTY, 31, 30, L"Dreißig Zeichen im Sprachmodul"},
      {kGerman, IDS_TEST_THIRTY, 64, 30, L"Dreißig Zeichen im Sprachmodul"},
      {kGerman, IDS_TEST_THIRTY, 1, 1, L""},
      {kGerman, IDS_TEST_MARKER, 64, 9, L"Speichern"},
      {kGerman, IDS_TEST_MARKER, 6, 4, L"Spe"},
      {kEnglish, IDS_TEST_THIRTY, 10, 9, L"abcdefghi"},
      {kEnglish, IDS_TEST_THIRTY, 64, 30, L"abcdefghijklmnopqrstuvwxyz0123"},
      {kEnglish, IDS_TEST_MARKER, 64, 4, L"Save"},
      {kEnglish, IDS_TEST_MISSING, 64, 0, L""},
  };
  for (const auto& c : cases) {
    KxLang_UpdateKernelLCID(lang_, c.lcid, FALSE);
    WCHAR buffer[80];
    // Filled with a sign that no expected text contains, so that buffer[size] shows a write beyond
    // the limit.
    wmemset(buffer, L'#', 80);
    EXPECT_EQ(KxLoadString(lang_, c.id, buffer, c.size), c.count) << c.lcid << " " << c.id << " " << c.size;
    EXPECT_STREQ(buffer, c.text) << c.lcid << " " << c.id << " " << c.size;
    EXPECT_EQ(buffer[c.size], L'#') << "wrote past the buffer";
  }
}

// The size and load calls get only the HRSRC, not the module it came from, and must still read the
// right one. Data missing from the language module comes from the test program.
TEST_F(HandedLanguageModuleTest, ResourcesComeFromTheModuleThatHoldsThem) {
  const struct {
    UINT id;
    const char* data;
    bool inLanguageModule;
  } cases[] = {{IDR_TEST_BASE_DATA, "base-only", false}, {IDR_TEST_BOTH_DATA, "lng-both", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    HRSRC res = KxFindResource(lang_, MAKEINTRESOURCEW(c.id), L"KXDATA");
    ASSERT_NE(res, nullptr);
    DWORD size = KxSizeofResource(lang_, res);
    ASSERT_GE(size, strlen(c.data));
    const void* data = LockResource(KxLoadResource(lang_, res));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(memcmp(data, c.data, strlen(c.data)), 0);
    DWORD customSize = 0;
    const void* custom = KxLoadResourceCustom(lang_, MAKEINTRESOURCEW(c.id), L"KXDATA", &customSize);
    // Locked resource data is a pointer into the mapped module, so both ways give the same address
    // and nothing has to be freed.
    EXPECT_EQ(custom, data);
    EXPECT_EQ(customSize, size);
    EXPECT_EQ(KxFindResInstance(lang_, MAKEINTRESOURCEW(c.id), L"KXDATA"),
              c.inLanguageModule ? lng_ : GetModuleHandleW(nullptr));
    // The first type matches nothing, so the search must go on to the second and report 1. The
    // starting value -2 is neither an index nor the -1 of a failed search.
    const LPCWSTR types[] = {L"KXNONE", L"KXDATA"};
    int index = -2;
    EXPECT_EQ(KxFindResourceMulti(lang_, MAKEINTRESOURCEW(c.id), types, 2, &index), res);
    EXPECT_EQ(index, 1);
  }
  int index = 7;
  const LPCWSTR none[] = {L"KXNONE"};
  EXPECT_EQ(KxFindResourceMulti(lang_, MAKEINTRESOURCEW(1), none, 1, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(KxLoadResourceCustom(lang_, MAKEINTRESOURCEW(9), L"KXDATA", nullptr), nullptr);
}

std::wstring MenuText(HMENU menu, int pos) {
  WCHAR text[64] = {};
  GetMenuStringW(menu, UINT(pos), text, 64, MF_BYPOSITION);
  return text;
}

// The marker ^* is removed from command items at both depths of the menu, but an entry that opens
// a pop-up keeps it, whether it is on the menu bar or inside another pop-up.
TEST_F(HandedLanguageModuleTest, MenuMarkersAreRemovedFromItemsOnly) {
  HMENU german = KxLoadMenu(lang_, MAKEINTRESOURCEW(IDM_TEST_MENU));
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(MenuText(german, 0), L"^*Datei") << "the menu bar keeps its texts";
  EXPECT_EQ(MenuText(GetSubMenu(german, 0), 0), L"Öffnen");
  DestroyMenu(german);

  KxLang_UpdateKernelLCID(lang_, kEnglish, TRUE);
  HMENU menu = KxLoadMenu(lang_, MAKEINTRESOURCEW(IDM_TEST_MENU));
  ASSERT_NE(menu, nullptr);
  HMENU file = GetSubMenu(menu, 0);
  EXPECT_EQ(MenuText(menu, 0), L"^*File");
  EXPECT_EQ(MenuText(file, 0), L"Open");
  EXPECT_EQ(MenuText(file, 1), L"Close");
  EXPECT_EQ(MenuText(file, 2), L"^*Recent") << "an item that opens a pop-up keeps its text";
  EXPECT_EQ(MenuText(GetSubMenu(file, 2), 0), L"First");
  // Changing the text must leave the command id in place, or the item would send the wrong
  // command.
  EXPECT_EQ(GetMenuItemID(file, 0), 1u);
  DestroyMenu(menu);
}

TEST_F(HandedLanguageModuleTest, DialogsFromTheLanguageModuleFirst) {
  const struct {
    LCID lcid;
    const wchar_t* caption;
  } cases[] = {{kGerman, L"Sprachmodul-Dialog"}, {kEnglish, L"Base dialog"}};
  for (const auto& c : cases) {
    KxLang_UpdateKernelLCID(lang_, c.lcid, FALSE);
    HWND dialog = KxCreateDialogParam(lang_, MAKEINTRESOURCEW(IDD_TEST_DIALOG), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    WCHAR caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(caption, c.caption);
    DestroyWindow(dialog);
    int w = 0, h = 0;
    EXPECT_TRUE(KxGetDialogSize(lang_, IDD_TEST_DIALOG, nullptr, 0, &w, &h));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
  }
  // w keeps its -1 when the dialog does not exist, so a caller must check the result before using
  // the size.
  int w = -1, h = -1;
  EXPECT_FALSE(KxGetDialogSize(lang_, 999, nullptr, 0, &w, &h));
  EXPECT_EQ(w, -1);
}

// A module stays loaded until each reference to it is given back. The fixture's own goes first
// here, and the kernel record's must carry the module until ChangeLangInst replaces it.
TEST_F(HandedLanguageModuleTest, ClosingARecordFreesOnlyWhatItLoaded) {
  // The kernel record uses the handed-in module too; closing this record must
  // leave it loaded for the kernel record even after the caller lets it go.
  KxLang_Close(lang_);
  // Cleared so that TearDown does not close the record or free the module a second time.
  lang_ = nullptr;
  FreeLibrary(lng_);
  lng_ = nullptr;
  EXPECT_TRUE(SecondLoaded()) << "the kernel record's reference keeps it";
  Record restore(GetModuleHandleW(nullptr));
  KxLang_ChangeLangInst(restore, Module());
  EXPECT_FALSE(SecondLoaded()) << "every reference was given back";
}

}  // namespace
