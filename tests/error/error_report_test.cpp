// Error reporting through the module's exports: codes to texts, composed
// messages, detail lines and the error box (closed by a hook on this
// thread, so the test reads what the box showed).
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx.h"
#include "test_paths.h"

namespace {

// Checks the path from an error code to what the user reads: a code is translated, given a reason
// text, joined with a context sentence and an item name, and shown in a box together with
// collected detail lines. Detail lines and registered error tables are state inside the module
// that outlasts a single test, so tests that depend on the details call KxErrorHandler_DetailsInit
// first. Box tests install BoxWatch, which records each box instead of showing it. The last test
// covers byte counts and free disk space as text.
const std::wstring kDiskFull = L"\n\nThe disk is full. Please free some space and try again.";

TEST(ErrorCodes, SystemAndLibraryCodesHaveTheirReasons) {
  struct Case {
    HRESULT code;
    const wchar_t* text;
  } cases[] = {
      {E_FAIL, L"\n\nThe reason for the error could not be determined."},
      {E_OUTOFMEMORY, L"\n\nThe system is low on memory. You may be able to reduce memory usage by closing other applications."},
      {E_INVALIDARG, L"\n\nAn invalid argument was specified."},
      {KX_E_DISK_FULL, kDiskFull.c_str()},
      {KX_E_NOT_FOUND, L"\n\nThe item was not found."},
      {KX_E_BUFFER_TOO_SMALL, L"Buffer to small."},
      {KX_E_DEST_UNDER_SOURCE, L"\n\nThe destination folder cannot reside under the source folder."},
  };
  for (const auto& c : cases) {
    LPCWSTR text = KxErrorHandler_GetHresultString(c.code);
    ASSERT_NE(text, nullptr) << std::hex << c.code;
    EXPECT_STREQ(text, c.text);
  }
  // A code without an entry gives null rather than a general text, and so does success; the
  // message functions supply their own wording for an unknown code.
  EXPECT_EQ(KxErrorHandler_GetHresultString(HRESULT(0x8004EFFF)), nullptr);
  EXPECT_EQ(KxErrorHandler_GetHresultString(S_OK), nullptr);
}

// Every string the error reporting reads is in the string table in all three
// languages.
TEST(ErrorCodes, EveryTextExistsInEnglishGermanAndJapanese) {
  // GetModuleHandleW does not load anything, so the DLL must already be in the process.
  HMODULE module = GetModuleHandleW(L"TarnReWire.dll");
  ASSERT_NE(module, nullptr);
  std::vector<UINT> ids = {48401, 48402};
  for (UINT id = 48160; id <= 48215; ++id) ids.push_back(id);
  // The ids left out here are not checked; an id added to one of these gaps has to be taken out of
  // the condition to be covered.
  for (UINT id = 48000; id <= 48158; ++id)
    if (id != 48047 && id != 48065 && id != 48066 && id != 48067 && id != 48126 && id != 48137 &&
        !(id >= 48140 && id <= 48150) && id != 48153 && id != 48154)
      ids.push_back(id);
  for (UINT id = 48689; id <= 48703; ++id) ids.push_back(id);
  ids.push_back(48713);
  for (WORD lang : {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN),
                    MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)}) {
    for (UINT id : ids) {
      // String resources are stored in bundles of 16, numbered from 1. Id 48401 lies in bundle
      // 48401 / 16 + 1 = 3026, at index 48401 % 16 = 1.
      HRSRC r = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), lang);
      ASSERT_NE(r, nullptr) << "language " << lang << " bundle of " << id;
      const WCHAR* p = static_cast<const WCHAR*>(LockResource(LoadResource(module, r)));
      // Each string in a bundle is a length word followed by that many characters, with no
      // terminator, so a step skips the word and its text. An absent string still has its word,
      // with length 0, which is why the check below wants more than 0.
      for (UINT i = 0; i < id % 16; ++i) p += 1 + *p;
      EXPECT_GT(*p, 0) << "language " << lang << " id " << id;
    }
  }
}

TEST(ErrorCodes, Win32AndCommonDialogErrors) {
  struct Case {
    DWORD error;
    HRESULT code;
  } win32[] = {{0, S_OK},           {1, E_INVALIDARG},          {2, KX_E_NOT_FOUND},   {3, KX_E_NOT_FOUND},
               {4, KX_E_TOO_MANY_FILES}, {5, E_FAIL},           {6, E_HANDLE},         {14, E_OUTOFMEMORY},
               {32, KX_E_SHARING},  {39, KX_E_DISK_FULL},       {80, KX_E_FILE_EXISTS}, {110, KX_E_FILE_OPEN},
               {112, KX_E_DISK_FULL}, {120, E_NOTIMPL},         {123, KX_E_BAD_FILE_NAME}, {127, KX_E_NOT_FOUND},
               {170, KX_E_BUSY},    {9999, E_FAIL}},
    commdlg[] = {{0, S_OK}, {1, E_INVALIDARG}, {0xFFFF, E_INVALIDARG}, {2, E_OUTOFMEMORY}, {0x3001, E_OUTOFMEMORY},
                 {6, KX_E_RESOURCE_MISSING}, {0x3002, KX_E_BAD_FILE_NAME}, {0x1234, E_FAIL}};
  // Several system errors share one code, such as 39 and 112 for a full disk. Numbers without a
  // translation of their own, like 9999 here and 0x1234 below, come out as E_FAIL.
  for (const auto& c : win32) EXPECT_EQ(KxErrorHandler_TranslateWin32Error(c.error), c.code) << c.error;
  for (const auto& c : commdlg) EXPECT_EQ(KxErrorHandler_TranslateCommDlgError(c.error), c.code) << c.error;
}

TEST(ErrorMessages, ContextSentenceAndReason) {
  EXPECT_EQ(std::wstring(KxErrorHandler_GetErrorMessage(KXERRORCONTEXT(5), KX_E_DISK_FULL, L"Song.prj")),
            L"An error occurred while loading the project file Song.prj." + kDiskFull);
  // A context number without a sentence falls back to the general one.
  EXPECT_EQ(std::wstring(KxErrorHandler_GetErrorMessage(KXERRORCONTEXT(999), KX_E_DISK_FULL, nullptr)),
            L"An error occurred during the current operation." + kDiskFull);
  // A code with no text still gets a reason: its number in hex, so the user has something to
  // report.
  EXPECT_STREQ(KxErrorHandler_GetErrorMessage(KXERRORCONTEXT(0), HRESULT(0x8004EFFF), nullptr),
               L"An error occurred during the current operation.\n\nError 0x8004efff (message missing)");
  EXPECT_EQ(std::wstring(KxErrorHandler_GetErrorMessage(L"Could not bounce %s.", KX_E_DISK_FULL, L"Mix")),
            L"Could not bounce Mix." + kDiskFull);
  // An item name is never a format.
  EXPECT_EQ(std::wstring(KxErrorHandler_GetErrorMessage(KXERRORCONTEXT(5), KX_E_DISK_FULL, L"Take 100% sure %s%n.wav")),
            L"An error occurred while loading the project file Take 100% sure %s%n.wav." + kDiskFull);
  // A caller's context takes exactly its one text argument: the first "%s";
  // every other directive that would read an argument stays as written.
  const struct {
    const wchar_t* context;
    const wchar_t* sentence;
  } contexts[] = {
      {L"Copying %s to %s failed.", L"Copying Mix to %s failed."},
      {L"%d files of %s: %x %s %c", L"%d files of Mix: %x %s %c"},
      {L"Bounce %-6s|%.2s|", L"Bounce Mix   |%.2s|"},
      {L"Track %ls $d%% %s", L"Track %ls $d% Mix"},
      {L"Saving %S$(Missing) %n %s", L"Saving %S$(Missing) %n %s"},
  };
  // Flags and width of the directive that takes the name are honoured: "%-6s" pads "Mix" to six
  // characters, while the later "%.2s" stays as it is. "%%" becomes a single percent sign.
  for (const auto& c : contexts)
    EXPECT_EQ(std::wstring(KxErrorHandler_GetErrorMessage(c.context, KX_E_DISK_FULL, L"Mix")), c.sentence + kDiskFull)
        << c.context;
  // A long context fills the message, which stays within its size.
  std::wstring longContext(3000, L'c');
  LPCWSTR full = KxErrorHandler_GetErrorMessage(longContext.c_str(), KX_E_DISK_FULL, nullptr);
  // KXERROR_MESSAGE_CHARS does not count the terminator. If the constant is raised beyond what
  // 3000 characters and the reason can fill, the context above must grow too.
  EXPECT_EQ(wcslen(full), size_t(KXERROR_MESSAGE_CHARS));
}

TEST(ErrorMessages, RegisteredTablesComeFirst) {
  // One entry of each kind: a literal text, a string table id, and null, which makes the lookup
  // return null.
  static const tKXERRORENTRY mine[] = {
      {KX_E_BUSY, L"\n\nThe scratch disk is busy."},
      {HRESULT(0x8004EF01), KXERRORTEXT_ID(48074)},
      {HRESULT(0x8004EF02), nullptr},
  };
  // This test does not take its tables out again, so KX_E_BUSY keeps this text for tests that run
  // later in the same process.
  ASSERT_EQ(KxErrorHandler_AddErrorTable(mine, 3), S_OK);
  EXPECT_STREQ(KxErrorHandler_GetHresultString(KX_E_BUSY), L"\n\nThe scratch disk is busy.");
  EXPECT_STREQ(KxErrorHandler_GetHresultString(HRESULT(0x8004EF01)), L"\n\nThe item was not found.");
  EXPECT_EQ(KxErrorHandler_GetHresultString(HRESULT(0x8004EF02)), nullptr);
  static const tKXERRORENTRY filler[] = {{HRESULT(0x8004EF03), L"x"}};
  // Starts at 1 because the table above already holds a place. The limit of 32 counts tables, not
  // entries, and the check holds only if nothing was registered earlier in the process.
  int added = 1;
  while (KxErrorHandler_AddErrorTable(filler, 1) == S_OK) ++added;
  EXPECT_EQ(added, 32);
  EXPECT_EQ(KxErrorHandler_AddErrorTable(filler, 1), S_FALSE);
}

TEST(ErrorDetails, LinesOwnerAndLimit) {
  ASSERT_EQ(KxErrorHandler_DetailsInit(), S_OK);
  EXPECT_EQ(KxErrorHandler_DetailsInfo(nullptr, nullptr, nullptr), nullptr);
  // A null format is refused and adds no line, which the count of 2 further down confirms.
  EXPECT_EQ(KxErrorHandler_DetailsAddString(KX_E_FILE_OPEN, nullptr), E_POINTER);
  EXPECT_EQ(KxErrorHandler_DetailsAddString(KX_E_FILE_OPEN, L"Opening %s failed (%d)", L"a.wav", 2), S_OK);
  EXPECT_EQ(KxErrorHandler_DetailsAddString(KX_E_FILE_WRITE, L"100 percent plain"), S_OK);
  HRESULT last = 0;
  int lines = 0;
  DWORD owner = 0;
  EXPECT_STREQ(KxErrorHandler_DetailsInfo(&last, &lines, &owner), L"Opening a.wav failed (2)\r\n100 percent plain\r\n");
  EXPECT_EQ(last, KX_E_FILE_WRITE);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(owner, GetCurrentThreadId());
  EXPECT_EQ(KxErrorHandler_GetLastError(), KX_E_FILE_WRITE);

  // Another thread may add only with the last code.
  struct Other {
    static DWORD WINAPI Run(void* p) {
      HRESULT* r = static_cast<HRESULT*>(p);
      // The last code is KX_E_FILE_WRITE at this point, so this call is refused and the next one,
      // which repeats that code, is accepted.
      r[0] = KxErrorHandler_DetailsAddString(KX_E_FILE_OPEN, L"from another thread");
      r[1] = KxErrorHandler_DetailsAddString(KX_E_FILE_WRITE, L"same code");
      return 0;
    }
  };
  // Neither result starts as an expected value, so a thread that never ran fails the checks.
  HRESULT results[2] = {1, 1};
  HANDLE t = CreateThread(nullptr, 0, Other::Run, results, 0, nullptr);
  // The thread writes into results on this stack, so the wait must come before the reads and
  // before the function can return.
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_EQ(results[0], E_FAIL);
  EXPECT_EQ(results[1], S_OK);

  BSTR composed = KxErrorHandler_ComposeErrorText(KXERRORCONTEXT(0), KX_E_DISK_FULL, nullptr);
  ASSERT_NE(composed, nullptr);
  // The accepted line from the other thread appears and the refused one does not.
  EXPECT_EQ(std::wstring(composed), L"An error occurred during the current operation." + kDiskFull +
                                        L"\r\n<Details>\r\nOpening a.wav failed (2)\r\n100 percent plain\r\nsame code\r\n\r\n</Details>");
  // The composed text is a BSTR that the caller has to free.
  SysFreeString(composed);

  // Lines are refused once the text would reach 16383 bytes.
  KxErrorHandler_DetailsInit();
  const std::wstring line(98, L'x');  // 100 characters with its line end
  int accepted = 0;
  while (KxErrorHandler_DetailsAddString(1, line.c_str()) == S_OK) ++accepted;
  EXPECT_EQ(accepted, 81);  // (81 * 100 + 100) * 2 = 16400 would pass the limit
  // 81 lines of 100 characters: the refused line left no partial text behind.
  EXPECT_EQ(wcslen(KxErrorHandler_DetailsInfo(nullptr, nullptr, nullptr)), 8100u);
  KxErrorHandler_DetailsInit();
  // With no detail lines the whole <Details> block is left out, not just emptied.
  BSTR plain = KxErrorHandler_ComposeErrorText(KXERRORCONTEXT(0), KX_E_DISK_FULL, nullptr);
  EXPECT_EQ(std::wstring(plain), L"An error occurred during the current operation." + kDiskFull);
  SysFreeString(plain);
}

// Answers every message box in place of showing it and remembers what it
// would have shown.
struct BoxWatch {
  struct Shown {
    std::wstring text;
    UINT style;
  };
  std::vector<Shown> shown;
  // The hook is a plain function pointer, so it must be static and gets its object through data.
  static int CALLBACK Hook(void* data, HWND, LPCWSTR text, LPCWSTR, UINT style) {
    static_cast<BoxWatch*>(data)->shown.push_back({text ? text : L"", style});
    return IDOK;
  }
  BoxWatch() {
    // The module keeps the address of this object until the destructor removes the hook, so a
    // BoxWatch must stay where it was built. The hook is installed only if the application data
    // was accepted.
    installed = KxMsgBoxSetAppData(GetModuleHandleW(nullptr), nullptr, L"Kx Test") && KxMsgBoxSetHook(Hook, this);
  }
  ~BoxWatch() { KxMsgBoxSetHook(nullptr, nullptr); }
  // A constructor cannot use ASSERT, so each test checks this flag before it relies on the watch.
  BOOL installed;
};

TEST(ErrorBox, CancelledShowsNothing) {
  BoxWatch watch;
  ASSERT_TRUE(watch.installed);
  // The result 1 equals IDOK, so a caller cannot tell a cancelled operation from a confirmed box.
  EXPECT_EQ(KxErrorHandler_MsgBox(nullptr, MB_OK, KXERRORCONTEXT(5), KX_E_CANCELLED, L"x", FALSE), 1);
  EXPECT_TRUE(watch.shown.empty());
}

TEST(ErrorBox, ShowsTheMessageAsTextWithItsDetails) {
  BoxWatch watch;
  ASSERT_TRUE(watch.installed);
  KxErrorHandler_DetailsInit();
  KxErrorHandler_DetailsAddString(KX_E_DISK_FULL, L"Writing %s", L"Take 100% sure.wav");
  // TRUE as the last argument puts "Warning: " in front of the message. The caller passes no
  // KXMB_DETAILS; the function adds it because a detail line is waiting.
  EXPECT_EQ(KxErrorHandler_MsgBox(nullptr, MB_OK | MB_ICONSTOP, KXERRORCONTEXT(5), KX_E_DISK_FULL,
                                  L"Take 100% sure.wav", TRUE),
            IDOK);
  ASSERT_EQ(watch.shown.size(), 1u);
  EXPECT_EQ(watch.shown[0].text, L"Warning: An error occurred while loading the project file Take 100% sure.wav." +
                                     kDiskFull + L"\r\n<Details>\r\nWriting Take 100% sure.wav\r\n\r\n</Details>");
  EXPECT_EQ(watch.shown[0].style, UINT(MB_OK | MB_ICONSTOP | KXMB_DETAILS));
  EXPECT_EQ(KxErrorHandler_DetailsInfo(nullptr, nullptr, nullptr), nullptr) << "the details are cleared";

  // Without detail lines the details bits go; tokens and directives stay text.
  EXPECT_EQ(KxErrorHandler_MsgBoxText(nullptr, MB_OK | KXMB_DETAILS, L"50% of $(AppName) %s %n", FALSE), IDOK);
  ASSERT_EQ(watch.shown.size(), 2u);
  EXPECT_EQ(watch.shown[1].text, L"50% of $(AppName) %s %n");
  EXPECT_EQ(watch.shown[1].style, UINT(MB_OK));

  // A message longer than one piece of the box's format arrives whole.
  std::wstring longText(1800, L'm');
  // The percent sign comes at the very end, so this also fails if only the later part of a long
  // text is read as a format.
  longText += L"%end";
  EXPECT_EQ(KxErrorHandler_MsgBoxText(nullptr, MB_OK, longText.c_str(), FALSE), IDOK);
  ASSERT_EQ(watch.shown.size(), 3u);
  EXPECT_EQ(watch.shown[2].text, longText);
}

TEST(SizeText, BytesAsText) {
  struct Case {
    LONGLONG bytes;
    const wchar_t* one;
    const wchar_t* two;
  } cases[] = {
      {1023, L"1023", L"1023 bytes"},           {-5, L"-5", L"-5 bytes"},
      {2000, L"1.95KB", L"1.95 KB"},            {1500000, L"1.43MB", L"1.43 MB"},
      {1023999, L"1,000.00KB", L"1,000.00 KB"}, {1024000000LL, L"0.95GB", L"0.95 GB"},
      {5000000000LL, L"4.66GB", L"4.66 GB"},
  };
  // Units step by 1024, but the next one is taken before the value reaches 1: 1024000000 bytes is
  // 976.56 MB and appears as 0.95 GB. Just below a step, rounding can reach a full thousand:
  // 1023999 / 1024 = 999.999 gives 1,000.00 KB. Counts below 1024, negative ones included, stay in
  // bytes.
  for (const auto& c : cases) {
    wchar_t buf[KX_SIZE_TEXT_CHARS];
    KxGetByteSizeText(c.bytes, buf);
    EXPECT_STREQ(buf, c.one) << c.bytes;
    KxGetByteSizeText2(c.bytes, buf);
    EXPECT_STREQ(buf, c.two) << c.bytes;
  }
  wchar_t buf[KX_SIZE_TEXT_CHARS];
  KxFormatDiskFreeSpace(L"", buf);
  EXPECT_STREQ(buf, L"-- Megabytes");
  KxFormatDiskFreeSpace(L"C:\\", buf);
  std::wstring s = buf;
  // " Megabytes" has 10 characters. Without this check a shorter text would make size() - 10 wrap
  // around, and substr would throw.
  ASSERT_GT(s.size(), 10u);
  EXPECT_EQ(s.substr(s.size() - 10), L" Megabytes");
  // The free space differs on each machine, so only the form of the number is checked.
  EXPECT_NE(s.find(L'.'), std::wstring::npos) << s;
}

}  // namespace
