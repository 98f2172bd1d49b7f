// The maker's shared folders from the shared-information key (saved and
// restored around each test) and the per-application folders.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx.h"

namespace {

constexpr wchar_t kShared[] = L"Software\\Halvard Media Software\\Shared Information";
constexpr const wchar_t* kValues[] = {L"SharedComponentsFolder", L"BrimlowThemesFolder", L"AudioTransitionsFolder"};

class SharedInfo : public ::testing::Test {
 protected:
  struct Saved {
    bool present;
    DWORD type;
    std::vector<BYTE> data;
  };
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kShared, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr), 0);
    for (const wchar_t* v : kValues) {
      Saved s{false, 0, std::vector<BYTE>(2048)};
      DWORD bytes = DWORD(s.data.size());
      s.present = RegQueryValueExW(key_, v, nullptr, &s.type, s.data.data(), &bytes) == ERROR_SUCCESS;
      s.data.resize(s.present ? bytes : 0);
      saved_.push_back(s);
      RegDeleteValueW(key_, v);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].present)
        RegSetValueExW(key_, kValues[i], 0, saved_[i].type, saved_[i].data.data(), DWORD(saved_[i].data.size()));
      else
        RegDeleteValueW(key_, kValues[i]);
    }
    RegCloseKey(key_);
  }
  void Set(const wchar_t* value, const void* data, DWORD bytes, DWORD type = REG_SZ) {
    ASSERT_EQ(RegSetValueExW(key_, value, 0, type, static_cast<const BYTE*>(data), bytes), 0);
  }
  HKEY key_ = nullptr;
  std::vector<Saved> saved_;
};

TEST_F(SharedInfo, SharedComponentsFolderGetsItsSlash) {
  wchar_t buf[KX_PATH_CHARS];
  EXPECT_EQ(KxGetSharedComponentsFolder(buf, KX_PATH_CHARS), E_FAIL) << "absent";
  EXPECT_EQ(KxGetSharedComponentsFolder(nullptr, KX_PATH_CHARS), E_INVALIDARG);
  const wchar_t folder[] = L"C:\\Shared";
  Set(L"SharedComponentsFolder", folder, sizeof(folder));
  EXPECT_EQ(KxGetSharedComponentsFolder(buf, KX_PATH_CHARS), S_OK);
  EXPECT_STREQ(buf, L"C:\\Shared\\");
  wchar_t small[12];
  wmemset(small, L'#', 12);
  EXPECT_EQ(KxGetSharedComponentsFolder(small, 10), E_FAIL) << "no room for the slash";
  EXPECT_STREQ(small, L"");
  EXPECT_EQ(small[10], L'#');
  // A stored text without its terminator is read whole and terminated.
  Set(L"SharedComponentsFolder", L"D:\\Comp", 7 * 2);
  EXPECT_EQ(KxGetSharedComponentsFolder(buf, KX_PATH_CHARS), S_OK);
  EXPECT_STREQ(buf, L"D:\\Comp\\");
}

TEST_F(SharedInfo, ExpandableValuesAreExpanded) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"KX_TEST_SHARED_ROOT", L"C:\\Expanded"));
  const wchar_t folder[] = L"%KX_TEST_SHARED_ROOT%\\Shared";
  Set(L"SharedComponentsFolder", folder, sizeof(folder), REG_EXPAND_SZ);
  wchar_t buf[KX_PATH_CHARS];
  EXPECT_EQ(KxGetSharedComponentsFolder(buf, KX_PATH_CHARS), S_OK);
  EXPECT_STREQ(buf, L"C:\\Expanded\\Shared\\");
  Set(L"BrimlowThemesFolder", folder, sizeof(folder), REG_EXPAND_SZ);
  EXPECT_EQ(KxGetSpecialHalvardFolder(buf, KX_PATH_CHARS, 0), S_OK);
  EXPECT_STREQ(buf, L"C:\\Expanded\\Shared");
  // The expanded text must fit whole: no cut folder.
  wchar_t small[16];
  EXPECT_EQ(KxGetSharedComponentsFolder(small, 16), E_FAIL);
  EXPECT_STREQ(small, L"");
  SetEnvironmentVariableW(L"KX_TEST_SHARED_ROOT", nullptr);
}

TEST_F(SharedInfo, SpecialFoldersAndTheirDefaults) {
  wchar_t buf[KX_PATH_CHARS];
  EXPECT_EQ(KxGetSpecialHalvardDefaultFolderName(buf, KX_PATH_CHARS, 0), S_OK);
  EXPECT_STREQ(buf, L"Brimlow Themes");
  EXPECT_EQ(KxGetSpecialHalvardDefaultFolderName(buf, KX_PATH_CHARS, 1), S_OK);
  EXPECT_STREQ(buf, L"Audio Transitions");
  for (int bad : {-1, 2}) {
    EXPECT_EQ(KxGetSpecialHalvardDefaultFolderName(buf, KX_PATH_CHARS, bad), E_INVALIDARG);
    EXPECT_EQ(KxGetSpecialHalvardFolder(buf, KX_PATH_CHARS, bad), E_INVALIDARG);
    EXPECT_EQ(KxSetSpecialHalvardFolder(L"C:\\x", bad), E_INVALIDARG);
  }
  EXPECT_EQ(KxGetSpecialHalvardFolder(buf, KX_PATH_CHARS, 1), E_FAIL) << "neither the folder nor the shared one";
  const wchar_t shared[] = L"C:\\Shared\\";
  Set(L"SharedComponentsFolder", shared, sizeof(shared));
  EXPECT_EQ(KxGetSpecialHalvardFolder(buf, KX_PATH_CHARS, 1), S_OK);
  EXPECT_STREQ(buf, L"C:\\Shared\\Audio Transitions\\");
  EXPECT_EQ(KxSetSpecialHalvardFolder(L"E:\\Themes\\", 0), S_OK);
  EXPECT_EQ(KxGetSpecialHalvardFolder(buf, KX_PATH_CHARS, 0), S_OK);
  EXPECT_STREQ(buf, L"E:\\Themes\\");
}

TEST(AppFolders, FolderBelowASystemFolderIsCreated) {
  wchar_t appData[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData), S_OK);
  wchar_t buf[KX_PATH_CHARS];
  ASSERT_EQ(KxGetSpecialFolderVer(buf, KX_PATH_CHARS, CSIDL_APPDATA, L"KxTest App", 6, 1), S_OK);
  const std::wstring expected = std::wstring(appData) + L"\\Halvard\\KxTest App\\6.1\\";
  EXPECT_EQ(std::wstring(buf), expected);
  EXPECT_NE(GetFileAttributesW(buf), INVALID_FILE_ATTRIBUTES);
  RemoveDirectoryW(buf);
  RemoveDirectoryW((std::wstring(appData) + L"\\Halvard\\KxTest App").c_str());
  RemoveDirectoryW((std::wstring(appData) + L"\\Halvard").c_str());

  EXPECT_EQ(KxGetSpecialFolderVer(buf, 100, CSIDL_APPDATA, L"KxTest App", 6, 1), E_INVALIDARG);
  // The application name is one folder name: it cannot lead elsewhere.
  for (const wchar_t* name : {L"..\\..\\Windows", L"a\\b", L"C:x", L"..", L"", static_cast<const wchar_t*>(nullptr)})
    EXPECT_EQ(KxGetSpecialFolderVer(buf, KX_PATH_CHARS, CSIDL_APPDATA, name, 6, 0), E_INVALIDARG);
}

}  // namespace
