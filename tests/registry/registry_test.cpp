// Registry helpers, registration and identifiers through the module's exports,
// on scratch keys below HKEY_CURRENT_USER that every test removes again.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "kx.h"

namespace {

constexpr wchar_t kScratch[] = L"Software\\KxTest Registry Scratch";

bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void MakeKey(const std::wstring& path) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), 0);
  RegCloseKey(k);
}

class ScratchKey : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    const std::wstring s = kScratch;
    for (const wchar_t* sub : {L"\\a\\a1\\deep", L"\\a\\a2", L"\\bb", L"\\a much longer name"}) MakeKey(s + sub);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kScratch); }
};

TEST_F(ScratchKey, CountsSubKeysAndTheLongestName) {
  DWORD nameSize = 0;
  EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, kScratch, &nameSize), 3u);
  EXPECT_EQ(nameSize, DWORD(wcslen(L"a much longer name") + 1));
  EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\a").c_str(), nullptr), 2u);
  EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\bb").c_str(), &nameSize), 0u);
  EXPECT_EQ(nameSize, 1u);
  EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\missing").c_str(), &nameSize), 0u);
}

TEST_F(ScratchKey, DeletesATreeWithAllItsSubKeys) {
  const std::wstring a = std::wstring(kScratch) + L"\\a";
  EXPECT_EQ(KxRegDeleteKey(HKEY_CURRENT_USER, a.c_str()), TRUE);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, a));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::wstring(kScratch) + L"\\bb"));
  EXPECT_EQ(KxRegDeleteKey(HKEY_CURRENT_USER, a.c_str()), TRUE) << "a missing key counts as deleted";
  EXPECT_EQ(KxRegDeleteKey(HKEY_CURRENT_USER, kScratch), TRUE);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kScratch));
}

// A path that names the root itself deletes nothing below it.
TEST_F(ScratchKey, NullEmptyOrRootOnlyPathsDeleteNothing) {
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kScratch, 0, KEY_ALL_ACCESS, &root), 0);
  for (const wchar_t* sub : {static_cast<const wchar_t*>(nullptr), L"", L"\\", L"\\\\"}) {
    EXPECT_EQ(KxRegDeleteKey(root, sub), FALSE) << (sub ? sub : L"(null)");
    EXPECT_EQ(KxRegGetSubKeyCount(HKEY_CURRENT_USER, kScratch, nullptr), 3u);
  }
  RegCloseKey(root);
}

}  // namespace
