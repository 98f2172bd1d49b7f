// Registry helpers, registration and identifiers through the module's exports,
// on scratch keys below HKEY_CURRENT_USER that every test removes again.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "kx.h"
#include "test_paths.h"

namespace {

// Calls the module's registry, GUID and registration exports, then looks at the outcome through
// the plain Win32 registry API, so that a helper is not judged by its own answer alone. The tests
// on key trees share a fixture that rebuilds the same small tree before each of them. The others
// work on real places: a class entry that is registered and removed again, and two settings whose
// earlier values are saved first and written back at the end.
constexpr wchar_t kScratch[] = L"Software\\KxTest Registry Scratch";

// A key that cannot be opened for reading, for whatever reason, counts as absent.
bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// RegCreateKeyExW also creates the missing parents, so one call for "\a\a1\deep" makes three
// levels. ASSERT_EQ needs a function returning void, and a failure leaves only this helper, not
// the test.
void MakeKey(const std::wstring& path) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), 0);
  RegCloseKey(k);
}

// The tree has three direct children, "a", "bb" and "a much longer name"; "a" in turn holds "a1"
// and "a2". The counts expected in the tests follow from this list.
class ScratchKey : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an aborted earlier run may have left, which would spoil the counts.
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    const std::wstring s = kScratch;
    for (const wchar_t* sub : {L"\\a\\a1\\deep", L"\\a\\a2", L"\\bb", L"\\a much longer name"}) MakeKey(s + sub);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kScratch); }
};

TEST_F(ScratchKey, CountsSubKeysAndTheLongestName) {
  DWORD nameSize = 0;
  EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, kScratch, &nameSize), 3u);
  // The size includes the terminator: 18 characters give 19. A key without children therefore
  // reports 1, not 0.
  EXPECT_EQ(nameSize, DWORD(wcslen(L"a much longer name") + 1));
  EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\a").c_str(), nullptr), 2u);
  EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\bb").c_str(), &nameSize), 0u);
  EXPECT_EQ(nameSize, 1u);
  // A missing key gives the same count as an empty one, so the count alone cannot tell them apart.
  EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\missing").c_str(), &nameSize), 0u);
}

TEST_F(ScratchKey, DeletesATreeWithAllItsSubKeys) {
  const std::wstring a = std::wstring(kScratch) + L"\\a";
  EXPECT_EQ(KxRegDeleteKey(HKEY_CURRENT_USER, a.c_str()), TRUE);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, a));
  // The sibling must survive, which shows that the deletion stays inside the named branch.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::wstring(kScratch) + L"\\bb"));
  EXPECT_EQ(KxRegDeleteKey(HKEY_CURRENT_USER, a.c_str()), TRUE) << "a missing key counts as deleted";
  EXPECT_EQ(KxRegDeleteKey(HKEY_CURRENT_USER, kScratch), TRUE);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kScratch));
}

// A path that names the root itself deletes nothing below it.
TEST_F(ScratchKey, NullEmptyOrRootOnlyPathsDeleteNothing) {
  HKEY root = nullptr;
  // The root handle is the scratch key itself, so a deletion that went wrong would hit only test
  // data. Full access rules out missing rights as the reason why nothing is deleted.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kScratch, 0, KEY_ALL_ACCESS, &root), 0);
  for (const wchar_t* sub : {static_cast<const wchar_t*>(nullptr), L"", L"\\", L"\\\\"}) {
    EXPECT_EQ(KxRegDeleteKey(root, sub), FALSE) << (sub ? sub : L"(null)");
    EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, kScratch, nullptr), 3u);
  }
  RegCloseKey(root);
}

TEST(GuidText, BothWays) {
  // The digits run in order through all the fields, so a swapped byte or field shows up in the
  // text.
  const GUID g = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  wchar_t buf[KX_GUID_TEXT_CHARS];
  EXPECT_EQ(KxGuidToString(g, buf, KX_GUID_TEXT_CHARS), S_OK);
  EXPECT_STREQ(buf, L"01234567-89ab-cdef-0123-456789abcdef");
  GUID back = {};
  EXPECT_EQ(KxGuidFromString(buf, &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, g));
  EXPECT_EQ(KxGuidFromString(L"01234567-89AB-CDEF-0123-456789ABCDEF", &back), S_OK) << "upper case reads too";
  EXPECT_TRUE(IsEqualGUID(back, g));

  wchar_t small[10];
  // The filler makes a write past the stated size visible: with 9 given, 8 digits and the
  // terminator fill indexes 0 to 8, and index 9 must still hold '#'.
  wmemset(small, L'#', 10);
  EXPECT_EQ(KxGuidToString(g, small, 9), S_OK);
  EXPECT_STREQ(small, L"01234567") << "cut to the buffer";
  EXPECT_EQ(small[9], L'#');

  // Among the refused forms are braces, one digit too few, one too many, a missing hyphen and a
  // letter that is no hex digit.
  for (const wchar_t* bad : {L"{01234567-89ab-cdef-0123-456789abcdef}", L"01234567-89ab-cdef-0123-456789abcde",
                             L"01234567-89ab-cdef-0123-456789abcdef0", L"0123456789ab-cdef-0123-456789abcdef",
                             L"01234567-89ab-cdef-0123-456789abcdeg", L""}) {
    EXPECT_EQ(KxGuidFromString(bad, &back), E_FAIL) << bad;
  }
}

// A class id of our own that no other component uses.
const CLSID kScratchClass = {0x5c1e7a11, 0x0b5e, 0x4d21, {0x9a, 0x3c, 0x6f, 0x10, 0x22, 0x7e, 0x8d, 0x41}};

// A null name reads the key's default value. The two texts in parentheses stand for failures, so a
// failed comparison prints what was absent.
std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name) {
  wchar_t buf[512] = L"";
  // One wide character is held back from the zeroed buffer, so a value stored without its
  // terminator still ends properly.
  DWORD bytes = sizeof(buf) - 2, type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return L"(no key)";
  LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &bytes);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buf) : L"(no value)";
}

TEST(Registration, InProcessServerEntriesOfAScratchClass) {
  wchar_t classText[64];
  // This form has braces, as the keys below CLSID do, unlike the text KxGuidToString writes.
  StringFromGUID2(kScratchClass, classText, 64);
  const std::wstring key = std::wstring(L"CLSID\\") + classText;
  HMODULE module = GetModuleHandleW(L"TarnReWire.dll");
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(KxRegisterServer(module, kScratchClass, L"Scratch class", TRUE), S_OK);
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, key, nullptr), L"Scratch class");
  const std::wstring server = ReadText(HKEY_CLASSES_ROOT, key + L"\\InProcServer32", nullptr);
  // Only the file name is compared, and without regard to case, because the folder depends on
  // where the module is installed.
  EXPECT_EQ(_wcsicmp(KxGetFileNamePtrW(server.c_str()), L"TarnReWire.dll"), 0) << server;
  EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, key + L"\\InProcServer32", L"ThreadingModel"), L"Both");

  // The last argument selects removal here; the class name is not needed for it.
  ASSERT_EQ(KxRegisterServer(module, kScratchClass, nullptr, FALSE), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key));
}

TEST(Registration, SelfRegistrationNeedsTheMarker) {
  // The module's version information has no "OLESelfRegister"; a test
  // program has no version information at all.
  EXPECT_EQ(KxSelfRegister_IsSupported(kxtest::ModulePath().c_str()), E_NOTIMPL);
  EXPECT_EQ(KxSelfRegister_Register(kxtest::ModulePath().c_str(), FALSE), E_NOTIMPL);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // E_FAIL covers both a file without version information and a file that does not exist, while
  // E_NOTIMPL above means that the information is there but lacks the marker.
  EXPECT_EQ(KxSelfRegister_IsSupported(self), E_FAIL);
  EXPECT_EQ(KxSelfRegister_IsSupported(L"C:\\no\\such.dll"), E_FAIL);
}

TEST(Registration, PowerUserProbeLeavesNoKey) {
  EXPECT_EQ(KxIsPowerUser(), TRUE);  // the test prefix's user may write machine-wide
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\~KxTestLoginPrivilege"));
}

TEST(SharedSettings, LocaleValueAndHiddenExtensions) {
  EXPECT_EQ(KxGetLocale(), 0u);
  const wchar_t* shared = L"Software\\Halvard Media Software\\Shared Information";
  HKEY k = nullptr;
  DWORD saved = 0, savedBytes = sizeof(saved), savedType = 0;
  // Both steps must succeed for the old value to count as present; otherwise the clean-up deletes
  // the value instead of restoring it.
  bool hadLocale = RegOpenKeyExW(HKEY_LOCAL_MACHINE, shared, 0, KEY_READ, &k) == ERROR_SUCCESS &&
                   RegQueryValueExW(k, L"Locale", nullptr, &savedType, reinterpret_cast<BYTE*>(&saved), &savedBytes) == 0;
  if (k) RegCloseKey(k);
  ASSERT_EQ(KxSetLocale(1031), S_OK);
  DWORD value = 0, bytes = sizeof(value);
  // The type filter makes the read fail unless the value was stored as a DWORD, so the type is
  // tested along with the number.
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, shared, L"Locale", RRF_RT_REG_DWORD, nullptr, &value, &bytes), 0);
  EXPECT_EQ(value, 1031u);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, shared, 0, KEY_WRITE, &k), 0);
  if (hadLocale)
    RegSetValueExW(k, L"Locale", 0, savedType, reinterpret_cast<BYTE*>(&saved), savedBytes);
  else
    RegDeleteValueW(k, L"Locale");
  RegCloseKey(k);

  const wchar_t* advanced = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, advanced, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr), 0);
  BYTE old[64];
  DWORD oldType = 0, oldBytes = sizeof(old);
  const bool had = RegQueryValueExW(k, L"HideFileExt", nullptr, &oldType, old, &oldBytes) == ERROR_SUCCESS;
  // Only a DWORD of zero means that extensions are shown. The text "0", 4 bytes with its
  // terminator, still counts as hidden, and so does a missing value, tested after the loop.
  struct Case {
    DWORD type;
    const void* data;
    DWORD bytes;
    BOOL hidden;
  } cases[] = {{REG_DWORD, "\0\0\0\0", 4, FALSE}, {REG_DWORD, "\1\0\0\0", 4, TRUE}, {REG_SZ, L"0", 4, TRUE}};
  for (const auto& c : cases) {
    RegSetValueExW(k, L"HideFileExt", 0, c.type, static_cast<const BYTE*>(c.data), c.bytes);
    EXPECT_EQ(KxIsExplorerFileExtHidden(), c.hidden) << "type " << c.type;
  }
  RegDeleteValueW(k, L"HideFileExt");
  EXPECT_EQ(KxIsExplorerFileExtHidden(), TRUE);
  // Without an earlier value nothing is written, and the deletion above has already restored that
  // state.
  if (had) RegSetValueExW(k, L"HideFileExt", 0, oldType, old, oldBytes);
  RegCloseKey(k);
}

}  // namespace
