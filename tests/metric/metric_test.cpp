// Metrics store through the module's exports, on a scratch application key
// below HKEY_CURRENT_USER that every test removes again.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "kx.h"

namespace {

// The application name becomes one key of the path and the version the next, as "6.0". kAppKey is
// the root that the tests delete; kMetricsKey below it holds the values.
constexpr wchar_t kApp[] = L"KxTest Metrics";
constexpr DWORD kVersion = KXMETRIC_VERSION(6, 0);
constexpr wchar_t kAppKey[] = L"Software\\Halvard Media Software\\KxTest Metrics";
constexpr wchar_t kMetricsKey[] = L"Software\\Halvard Media Software\\KxTest Metrics\\6.0\\Metrics";

bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY k = nullptr;
  // Any failure to open counts as absent, a refused access included.
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Writes a value past the module's setters, to produce states such as a wrong type or a missing
// terminator. The size is in bytes, not characters. A failed ASSERT leaves only this helper, and
// the calling test runs on.
void RawSet(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kMetricsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), 0);
  ASSERT_EQ(RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), bytes), 0);
  RegCloseKey(k);
}

// Each test starts with an open handle on an empty key. The tree is deleted first in case an
// aborted run left values behind, and TearDown closes the handle before deleting the tree under
// it.
class Metrics : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
    ASSERT_EQ(KxMetric_Open(&m_, kApp, kVersion, nullptr), S_OK);
    ASSERT_NE(m_, nullptr);
  }
  void TearDown() override {
    KxMetric_Close(m_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
  }
  // Starts as null because TearDown also runs when SetUp fails, and KxMetric_Close accepts null.
  tKXMETRIC* m_ = nullptr;
};

TEST_F(Metrics, OpenBuildsTheUserPathAndCreatesTheKey) {
  EXPECT_STREQ(m_->keyPath, kMetricsKey);
  EXPECT_NE(m_->valuesKey, nullptr);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kMetricsKey));
}

TEST_F(Metrics, NumbersAreLimitedToTheirRange) {
  // A stored 15 in 0..10 gives 10 and a stored -3 gives 0. Equal bounds of 0 and 0 mean no limit,
  // so 15 and the default -7 pass unchanged. With the key open the default is limited too: 20 in
  // 0..10 gives 10.
  struct Case {
    const wchar_t* stored;  // null: nothing stored
    LONG value, minimum, maximum, def, expected;
  } cases[] = {
      {L"501", 15, 0, 10, 5, 10},  {L"501", -3, 0, 10, 5, 0}, {L"501", 15, 0, 0, 5, 15},
      {nullptr, 0, 0, 10, 20, 10}, {nullptr, 0, 0, 0, -7, -7}, {L"501", 4, -10, 10, 99, 4},
  };
  for (const auto& c : cases) {
    // Clears what the round before stored. The result is ignored because the value may not exist
    // yet.
    RegDeleteValueW(m_->valuesKey, L"501");
    if (c.stored) {
      ASSERT_EQ(KxSetMetric(m_, 501, c.value), S_OK);
    }
    EXPECT_EQ(KxGetMetricEx(m_, 501, c.minimum, c.maximum, c.def), c.expected)
        << "stored " << (c.stored ? c.value : 0) << " range " << c.minimum << ".." << c.maximum;
  }
}

TEST_F(Metrics, NegativeAndPositiveIdsNameOneValue) {
  // The sign of the id is dropped when the value name is made, so -501 and 501 both use the name
  // "501".
  ASSERT_EQ(KxSetMetric(m_, -501, 42), S_OK);
  EXPECT_EQ(KxGetMetric(m_, 501), 42);
  DWORD type = 0, data = 0, bytes = sizeof(data);
  ASSERT_EQ(RegQueryValueExW(m_->valuesKey, L"501", nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes), 0);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(data, 42u);
  // An id without a stored value reads as 0.
  EXPECT_EQ(KxGetMetric(m_, 502), 0);
}

TEST_F(Metrics, BoolsFollowTheStoredNumberOrTheDefault) {
  // With an open key a default of 5 comes back as TRUE, that is 1, and not as 5. A stored 0 still
  // counts as stored and wins over a default of 1.
  EXPECT_EQ(KxGetMetricBool(m_, 7, 5), TRUE);
  EXPECT_EQ(KxGetMetricBool(m_, 7, 0), FALSE);
  ASSERT_EQ(KxSetMetric(m_, 7, 7), S_OK);
  EXPECT_EQ(KxGetMetricBool(m_, 7, 0), TRUE);
  ASSERT_EQ(KxSetMetric(m_, 7, 0), S_OK);
  EXPECT_EQ(KxGetMetricBool(m_, 7, 1), FALSE);
}

TEST_F(Metrics, AValueOfAnotherTypeCountsAsAbsent) {
  // 6 bytes are the two characters and the terminator.
  RawSet(L"9", REG_SZ, L"12", 6);  // a string where a number is expected
  EXPECT_EQ(KxGetMetricEx(m_, 9, 0, 0, 33), 33);
  EXPECT_EQ(KxGetMetricUsingName(m_, L"9", 34), 34);
}

TEST_F(Metrics, ValuesByName) {
  EXPECT_EQ(KxGetMetricUsingName(m_, L"Volume", -1), -1);
  ASSERT_EQ(KxSetMetricUsingName(m_, L"Volume", 80), S_OK);
  EXPECT_EQ(KxGetMetricUsingName(m_, L"Volume", -1), 80);
  EXPECT_EQ(KxDeleteMetricUsingName(m_, L"Volume", REG_DWORD), S_OK);
  EXPECT_EQ(KxGetMetricUsingName(m_, L"Volume", -1), -1);
  // Deleting a value that isn't there is an error while the key is open; a null handle gives
  // S_FALSE instead.
  EXPECT_EQ(KxDeleteMetricUsingName(m_, L"Volume", REG_DWORD), E_FAIL);
}

TEST_F(Metrics, ExistenceAndDeletionSelectTheNameByType) {
  // The type picks a prefix for the name: a number is "12", a string "S12", a multi-string "Z12"
  // and a binary block "B12". One id can therefore hold a value of each type, and deleting the
  // string leaves the number in place.
  ASSERT_EQ(KxSetMetric(m_, 12, 1), S_OK);
  ASSERT_EQ(KxSetMetricString(m_, 12, L"s"), S_OK);
  struct Case {
    DWORD type;
    HRESULT exists;
  } cases[] = {{REG_DWORD, S_OK}, {REG_SZ, S_OK}, {REG_BINARY, S_FALSE}, {REG_MULTI_SZ, S_FALSE}, {99, S_FALSE}};
  for (const auto& c : cases) EXPECT_EQ(KxDoesMetricExist(m_, 12, c.type), c.exists) << "type " << c.type;

  EXPECT_EQ(KxDeleteMetric(m_, 12, REG_SZ), S_OK);
  EXPECT_EQ(KxDoesMetricExist(m_, 12, REG_SZ), S_FALSE);
  EXPECT_EQ(KxDoesMetricExist(m_, 12, REG_DWORD), S_OK);
  EXPECT_EQ(KxDeleteMetric(m_, 12, REG_SZ), E_FAIL);
  // "B12" stored as a number is not a binary block.
  RawSet(L"B12", REG_DWORD, "\1\0\0\0", 4);
  EXPECT_EQ(KxDoesMetricExist(m_, 12, REG_BINARY), S_FALSE);
}

TEST_F(Metrics, StringsRoundTripAndFallBackToTheirDefault) {
  wchar_t buf[32];
  EXPECT_EQ(KxGetMetricStringEx(m_, 3, buf, 32, L"default", FALSE), 7);
  EXPECT_STREQ(buf, L"default");
  // Returned lengths leave out the terminator. Size 4 holds "def" and the terminator, so 3 comes
  // back.
  EXPECT_EQ(KxGetMetricStringEx(m_, 3, buf, 4, L"default", FALSE), 3) << "default cut to size - 1";
  EXPECT_STREQ(buf, L"def");
  EXPECT_EQ(KxGetMetricStringEx(m_, 3, buf, 32, nullptr, FALSE), 0);
  EXPECT_STREQ(buf, L"");

  ASSERT_EQ(KxSetMetricString(m_, 3, L"Take 1"), S_OK);
  DWORD type = 0, bytes = 0;
  ASSERT_EQ(RegQueryValueExW(m_->valuesKey, L"S3", nullptr, &type, nullptr, &bytes), 0);
  EXPECT_EQ(type, DWORD(REG_SZ));
  // Six characters and the terminator, at 2 bytes each.
  EXPECT_EQ(bytes, 14u);
  // Filled with marks so that zeros found later must come from the call.
  wmemset(buf, L'#', 32);
  EXPECT_EQ(KxGetMetricStringEx(m_, 3, buf, 32, L"default", FALSE), 6);
  EXPECT_STREQ(buf, L"Take 1");
  for (int i = 7; i < 32; ++i) ASSERT_EQ(buf[i], 0) << "rest of the buffer zero-filled at " << i;
}

TEST_F(Metrics, StoredEmptyStringIsKeptOnlyWhenEmptyIsSet) {
  ASSERT_EQ(KxSetMetricString(m_, 4, L""), S_OK);
  wchar_t buf[16];
  // The last argument decides whether a stored empty string counts as a value. With TRUE it is
  // returned as it is; with FALSE the default replaces it.
  EXPECT_EQ(KxGetMetricStringEx(m_, 4, buf, 16, L"dflt", TRUE), 0);
  EXPECT_STREQ(buf, L"");
  EXPECT_EQ(KxGetMetricStringEx(m_, 4, buf, 16, L"dflt", FALSE), 4);
  EXPECT_STREQ(buf, L"dflt");
}

TEST_F(Metrics, AStringTooLongForTheBufferIsNotRead) {
  ASSERT_EQ(KxSetMetricString(m_, 5, L"0123456789"), S_OK);
  wchar_t buf[8];
  wmemset(buf, L'#', 8);
  // The stored text needs 11 characters and only 5 are offered. Unlike a default, a stored string
  // is not cut to fit: the default is used instead, and "dflt" with its terminator fills the 5
  // exactly.
  EXPECT_EQ(KxGetMetricStringEx(m_, 5, buf, 5, L"dflt", FALSE), 4);
  EXPECT_STREQ(buf, L"dflt");
  EXPECT_EQ(buf[5], L'#') << "nothing written past the given size";
}

// Stored texts without their terminators: terminated when there is room,
// otherwise too small (the default applies); never an unterminated buffer.
TEST_F(Metrics, UnterminatedStoredStringsAreTerminatedOrTooSmall) {
  // "abcd" needs 5 characters with its terminator, so size 4 falls back to the default, cut to
  // "dfl". "ab\0cd" needs two more, 7 in all, so size 6 gives "dflt". The result of 6 counts both
  // strings with their own terminators, but not the final one.
  struct Case {
    DWORD type;
    const wchar_t* data;
    DWORD chars;  // stored characters, no terminator among them unless listed
    int size;
    int expected;
    const wchar_t* text;  // first string of the buffer afterwards
  } cases[] = {
      {REG_SZ, L"abcd", 4, 5, 4, L"abcd"},               // room for the terminator
      {REG_SZ, L"abcd", 4, 4, 3, L"dfl"},                // exactly fills: too small
      {REG_MULTI_SZ, L"ab\0cd", 5, 7, 6, L"ab"},         // both terminators missing
      {REG_MULTI_SZ, L"ab\0cd", 5, 6, 4, L"dflt"},       // no room for both
      {REG_MULTI_SZ, L"ab\0cd\0", 6, 7, 6, L"ab"},       // one missing
      {REG_MULTI_SZ, L"ab\0cd\0\0", 7, 7, 6, L"ab"},     // complete
  };
  for (const auto& c : cases) {
    const wchar_t* name = c.type == REG_SZ ? L"S6" : L"Z6";
    RawSet(name, c.type, c.data, c.chars * 2);
    // Larger than the largest size passed, so the character right behind the given size can be
    // checked for a stray write.
    wchar_t buf[16];
    wmemset(buf, L'#', 16);
    int got = c.type == REG_SZ ? KxGetMetricStringEx(m_, 6, buf, c.size, L"dflt", FALSE)
                               : KxGetMetricMultiStringEx(m_, 6, buf, c.size, L"dflt", FALSE);
    EXPECT_EQ(got, c.expected) << "type " << c.type << " chars " << c.chars << " size " << c.size;
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(buf[c.size - 1], 0) << "last character of the buffer is a terminator";
    EXPECT_EQ(buf[c.size], L'#') << "nothing written past the given size";
  }
}

TEST_F(Metrics, MultiStringsRoundTrip) {
  // The literal spells out the terminator of "two" and the compiler adds the final one. Reading it
  // back gives 8, the length without that final terminator.
  const wchar_t data[] = L"one\0two\0";  // 9 characters with the final terminator
  ASSERT_EQ(KxSetMetricMultiString(m_, 8, data, 9), S_OK);
  wchar_t buf[16];
  EXPECT_EQ(KxGetMetricMultiStringEx(m_, 8, buf, 16, nullptr, FALSE), 8);
  EXPECT_STREQ(buf, L"one");
  EXPECT_STREQ(buf + 4, L"two");
  EXPECT_EQ(buf[8], 0);
  EXPECT_EQ(KxGetMetricMultiStringEx(m_, 9, buf, 16, L"a default", FALSE), 9);
  EXPECT_STREQ(buf, L"a default");
}

TEST_F(Metrics, BinaryBlocks) {
  const BYTE block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  BYTE buf[24];
  // Starts at a value the call has to overwrite: a missing block must set the count to 0.
  DWORD count = 99;
  EXPECT_EQ(KxGetMetricBinaryEx(m_, 2, buf, sizeof(buf), &count), S_FALSE);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(KxGetMetricBinaryEx(m_, 2, buf, sizeof(buf), nullptr), E_INVALIDARG);

  ASSERT_EQ(KxSetMetricBinary(m_, 2, block, sizeof(block)), S_OK);
  memset(buf, 0xEE, sizeof(buf));
  // A caller can take the count from this failure, allocate 16 bytes and ask again.
  EXPECT_EQ(KxGetMetricBinaryEx(m_, 2, buf, 4, &count), KX_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(count, 16u) << "the size needed";
  EXPECT_EQ(buf[4], 0xEE) << "nothing written past the given size";

  memset(buf, 0xEE, sizeof(buf));
  EXPECT_EQ(KxGetMetricBinaryEx(m_, 2, buf, 20, &count), S_OK);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(memcmp(buf, block, 16), 0);
  // The zero fill covers the size passed, 20, and not the whole array of 24; byte 20 keeps its
  // mark.
  for (int i = 16; i < 20; ++i) EXPECT_EQ(buf[i], 0) << "unread rest zero-filled at " << i;
  EXPECT_EQ(buf[20], 0xEE);

  memset(buf, 0xEE, sizeof(buf));
  // This form returns the byte count itself. A missing block gives 0 and clears the whole buffer.
  EXPECT_EQ(KxGetMetricBinary(m_, 2, buf, 24), 16u);
  EXPECT_EQ(KxGetMetricBinary(m_, 3, buf, 24), 0u);
  for (BYTE b : buf) EXPECT_EQ(b, 0);
}

TEST_F(Metrics, SubKeyOfAParentIsBelowTheApplicationsMetricsKey) {
  tKXMETRIC* a = nullptr;
  tKXMETRIC* b = nullptr;
  ASSERT_EQ(KxMetric_Open(&a, kApp, kVersion, L"A"), S_OK);
  EXPECT_EQ(std::wstring(a->keyPath), std::wstring(kMetricsKey) + L"\\A");
  ASSERT_EQ(KxMetric_OpenSubKey(&b, a, L"B"), S_OK);
  ASSERT_NE(b, nullptr);
  // The parent's own sub key is not part of the new path: from a handle on "A", opening "B" gives
  // a sibling of "A" and not "A\B".
  EXPECT_EQ(std::wstring(b->keyPath), std::wstring(kMetricsKey) + L"\\B");
  ASSERT_EQ(KxSetMetric(b, 1, 11), S_OK);
  KxMetric_Close(b);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::wstring(kMetricsKey) + L"\\B"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kMetricsKey) + L"\\A\\B"));

  // Two-digit version numbers are read back as numbers.
  tKXMETRIC* v = nullptr;
  tKXMETRIC* w = nullptr;
  ASSERT_EQ(KxMetric_Open(&v, kApp, KXMETRIC_VERSION(12, 34), nullptr), S_OK);
  ASSERT_EQ(KxMetric_OpenSubKey(&w, v, L"C"), S_OK);
  EXPECT_EQ(std::wstring(w->keyPath), std::wstring(kAppKey) + L"\\12.34\\Metrics\\C");
  KxMetric_Close(w);
  KxMetric_Close(v);

  // A non-null start value shows that a failed open resets the caller's pointer to null.
  b = reinterpret_cast<tKXMETRIC*>(1);
  EXPECT_EQ(KxMetric_OpenSubKey(&b, nullptr, L"B"), E_FAIL);
  EXPECT_EQ(b, nullptr);
  KxMetric_Close(a);
}

TEST_F(Metrics, SubKeyOfAServiceHandleCannotBeParsed) {
  // Service keys lie below HKEY_LOCAL_MACHINE, so this test needs a process that may write there.
  // Their path doesn't have the form of an application's path, and opening a sub key from such a
  // handle fails.
  tKXMETRIC* s = nullptr;
  tKXMETRIC* b = nullptr;
  ASSERT_EQ(KxMetric_OpenService(&s, L"KxTest Service", kVersion, nullptr), S_OK);
  EXPECT_STREQ(s->keyPath, L"SYSTEM\\CurrentControlSet\\Services\\KxTest Service\\6.0\\Metrics");
  EXPECT_NE(s->machineKey, nullptr);
  EXPECT_EQ(KxMetric_OpenSubKey(&b, s, L"B"), E_FAIL);
  EXPECT_EQ(b, nullptr);
  KxMetric_Close(s);
  EXPECT_EQ(KxMetric_DeleteAllService(L"KxTest Service", kVersion), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\KxTest Service\\6.0\\Metrics"));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\KxTest Service");
  RegDeleteTreeW(HKEY_CURRENT_USER, L"SYSTEM\\CurrentControlSet\\Services\\KxTest Service");
  // RegDeleteKeyW refuses a key that still has sub keys, so going from the innermost key outwards
  // removes only parents that have become empty.
  RegDeleteKeyW(HKEY_CURRENT_USER, L"SYSTEM\\CurrentControlSet\\Services");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"SYSTEM\\CurrentControlSet");
  RegDeleteKeyW(HKEY_CURRENT_USER, L"SYSTEM");
}

TEST(MetricsWithoutKey, DefaultAndNullHandlesGiveDefaultsAndRefuseWrites) {
  // Without a key, reads give the default untouched: 20 is not limited to 10, and the bool default
  // 5 stays 5, both unlike an open key. Setters fail with E_FAIL, while existence checks and
  // deletes answer S_FALSE.
  for (tKXMETRIC* h : {static_cast<tKXMETRIC*>(nullptr), KXMETRIC_DEFAULT}) {
    wchar_t buf[8];
    BYTE bin[4] = {9, 9, 9, 9};
    DWORD count = 5;
    EXPECT_EQ(KxGetMetric(h, 1), 0);
    EXPECT_EQ(KxGetMetricEx(h, 1, 0, 10, 20), 20) << "default as given, not limited";
    EXPECT_EQ(KxGetMetricBool(h, 1, 5), 5);
    EXPECT_EQ(KxGetMetricUsingName(h, L"x", 6), 6);
    EXPECT_EQ(KxGetMetricStringEx(h, 1, buf, 8, L"d", FALSE), 1);
    EXPECT_STREQ(buf, L"d");
    EXPECT_EQ(KxGetMetricBinary(h, 1, bin, 4), 0u);
    // The output buffer is cleared even though there is no key to read from.
    EXPECT_EQ(bin[0] | bin[1] | bin[2] | bin[3], 0);
    EXPECT_EQ(KxGetMetricBinaryEx(h, 1, bin, 4, &count), KX_E_NOT_FOUND);
    EXPECT_EQ(KxSetMetric(h, 1, 1), E_FAIL);
    EXPECT_EQ(KxSetMetricUsingName(h, L"x", 1), E_FAIL);
    EXPECT_EQ(KxSetMetricString(h, 1, L"x"), E_FAIL);
    EXPECT_EQ(KxSetMetricMultiString(h, 1, L"x\0", 3), E_FAIL);
    EXPECT_EQ(KxSetMetricBinary(h, 1, bin, 4), E_FAIL);
    EXPECT_EQ(KxDoesMetricExist(h, 1, REG_DWORD), S_FALSE);
    EXPECT_EQ(KxDeleteMetric(h, 1, REG_DWORD), S_FALSE);
    EXPECT_EQ(KxDeleteMetricUsingName(h, L"x", REG_DWORD), S_FALSE);
  }
  EXPECT_EQ(KxMetric_Open(nullptr, kApp, kVersion, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(KxMetric_Close(nullptr), S_OK);
  EXPECT_EQ(KxMetric_CloseAndDeleteKey(nullptr), E_FAIL);
}

TEST(MetricsWithoutKey, PathsThatDoNotFitAreRefusedNotCut) {
  // The user template with "KxTest" + padding and version 6.0: 48 fixed
  // characters around the name, so a name of 211 makes a path of 259.
  const size_t fixed = wcslen(L"Software\\Halvard Media Software\\\\6.0\\Metrics");
  std::wstring fits(259 - fixed, L'k');
  std::wstring tooLong(260 - fixed, L'k');
  tKXMETRIC* m = reinterpret_cast<tKXMETRIC*>(1);
  EXPECT_EQ(KxMetric_Open(&m, tooLong.c_str(), kVersion, nullptr), E_INVALIDARG);
  EXPECT_EQ(m, nullptr);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Halvard Media Software\\" + tooLong));
  // Also looks for the name shortened by one character, which is what a cut path would have
  // created.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Halvard Media Software\\" + tooLong.substr(0, tooLong.size() - 1)));
  EXPECT_EQ(KxMetric_Open(&m, kApp, kVersion, std::wstring(260, L's').c_str()), E_INVALIDARG);
  EXPECT_EQ(KxMetric_DeleteKey(tooLong.c_str(), kVersion, nullptr), E_INVALIDARG);

  ASSERT_EQ(KxMetric_Open(&m, fits.c_str(), kVersion, nullptr), S_OK);
  EXPECT_EQ(wcslen(m->keyPath), 259u);
  // Closes the handle too, so m must not be used afterwards. Only the last key of the path goes,
  // which is why the application key is removed separately.
  EXPECT_EQ(KxMetric_CloseAndDeleteKey(m), S_OK);
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Halvard Media Software\\" + fits).c_str());
}

TEST(MetricsKeys, CloseAndDeleteAndDeleteKeyRemoveTrees) {
  tKXMETRIC* m = nullptr;
  ASSERT_EQ(KxMetric_Open(&m, kApp, kVersion, L"Driver"), S_OK);
  ASSERT_EQ(KxSetMetric(m, 1, 1), S_OK);
  tKXMETRIC* inner = nullptr;
  // A key below "Driver" shows that the delete takes the whole tree. Its handle is closed before
  // the parent is removed.
  ASSERT_EQ(KxMetric_Open(&inner, kApp, kVersion, L"Driver\\Inner"), S_OK);
  KxMetric_Close(inner);
  ASSERT_EQ(KxMetric_CloseAndDeleteKey(m), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kMetricsKey) + L"\\Driver"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kMetricsKey));

  ASSERT_EQ(KxMetric_Open(&m, kApp, kVersion, L"Page"), S_OK);
  KxMetric_Close(m);
  // Deletes by application, version and sub key, without an open handle. The Metrics key above it
  // stays until KxMetric_DeleteAll.
  EXPECT_EQ(KxMetric_DeleteKey(kApp, kVersion, L"Page"), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kMetricsKey) + L"\\Page"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kMetricsKey));
  EXPECT_EQ(KxMetric_DeleteAll(kApp, kVersion), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kMetricsKey));
  RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
}

}  // namespace
