// Help through the module: the paths registered at process attach, the
// current paths and clean failures where no viewer or file is there.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx.h"

namespace {

std::wstring ModuleHelp(const wchar_t* ext) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(GetModuleHandleW(L"TarnReWire.dll"), path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.rfind(L'.')) + ext;
}

TEST(Help, BothPathsAreRegisteredWhenTheModuleIsLoaded) {
  wchar_t path[MAX_PATH] = L"x";
  ASSERT_GT(KxHelp_GetHelpFilePath(KXHELP_WINHELP, path, MAX_PATH), 0);
  EXPECT_EQ(lstrcmpiW(path, ModuleHelp(L".hlp").c_str()), 0) << path;
  ASSERT_GT(KxHelp_GetHelpFilePath(KXHELP_HTMLHELP, path, MAX_PATH), 0);
  EXPECT_EQ(lstrcmpiW(path, ModuleHelp(L".chm").c_str()), 0) << path;
}

TEST(Help, CurrentPathsAreKeptWithinTheirSize) {
  wchar_t saved[MAX_PATH];
  KxHelp_GetHelpFilePath(KXHELP_HTMLHELP, saved, MAX_PATH);
  const std::wstring longPath(400, L'p');
  ASSERT_TRUE(KxHelp_SetHelpFilePath(KXHELP_HTMLHELP, longPath.c_str()));
  wchar_t back[MAX_PATH + 8];
  EXPECT_EQ(KxHelp_GetHelpFilePath(KXHELP_HTMLHELP, back, MAX_PATH + 8), 259);
  wchar_t small[8] = {};
  EXPECT_EQ(KxHelp_GetHelpFilePath(KXHELP_HTMLHELP, small, 8), 7);
  EXPECT_FALSE(KxHelp_SetHelpFilePath(2, L"x"));
  EXPECT_EQ(KxHelp_GetHelpFilePath(2, small, 8), 0);
  KxHelp_SetHelpFilePath(KXHELP_HTMLHELP, saved);
}

TEST(Help, PopupHelpFailsCleanlyWithoutATopicFileOrViewer) {
  const DWORD map[] = {1251, 1, 1255, 2, DWORD(-1), 3, 1007, 4, 0, 0};
  HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // A long path plus "::/Popup.txt" stays within bounds.
  const std::wstring longChm = L"C:\\" + std::wstring(250, L'q') + L".chm";
  const struct {
    int type;
    int control;
    const DWORD* map;
    const wchar_t* path;
  } cases[] = {
      {KXHELP_HTMLHELP, 4242, map, L"C:\\missing.chm"},  // control not in the map
      {KXHELP_HTMLHELP, 0, map, L"C:\\missing.chm"},
      {KXHELP_HTMLHELP, -1, map, L"C:\\missing.chm"},
      {KXHELP_HTMLHELP, 1251, map, L"C:\\missing.chm"},  // no such file
      {KXHELP_HTMLHELP, 1251, map, longChm.c_str()},
      {KXHELP_WINHELP, 1251, map, L"C:\\missing.hlp"},
      {KXHELP_WINHELP, 4242, map, L"C:\\missing.hlp"},
      {7, 1251, map, L"C:\\missing.hlp"},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(KxHelp_ContextPopupHelp(c.type, w, 0, c.control, c.map, c.path)) << c.type << " " << c.control;
  EXPECT_FALSE(KxHelp_ContextHelp(KXHELP_HTMLHELP, w, 0, 0, L""));
  EXPECT_FALSE(KxHelp_ContextHelp(KXHELP_WINHELP, w, 0, 0, L"C:\\missing.hlp"));
  EXPECT_FALSE(KxHelp_ContextHelp(KXHELP_HTMLHELP, w, 0, 0, L"C:\\missing.chm"));
  DestroyWindow(w);
}

TEST(Help, PluginPathIsEmptyWhenNoFileExists) {
  wchar_t buf[MAX_PATH] = L"not empty";
  EXPECT_EQ(KxHelp_CreatePluginHelpFilePath(KXHELP_HTMLHELP, GetModuleHandleW(L"TarnReWire.dll"), buf, MAX_PATH, TRUE),
            0);
  EXPECT_STREQ(buf, L"");
  EXPECT_EQ(KxHelp_CreateUnsharedHelpFilePath(KXHELP_HTMLHELP, GetModuleHandleW(L"TarnReWire.dll"), buf, MAX_PATH),
            0);
  wchar_t small[6] = L"x";
  EXPECT_EQ(KxHelp_CreateHelpFilePath(KXHELP_HTMLHELP, GetModuleHandleW(L"TarnReWire.dll"), small, 6, nullptr), 0);
  EXPECT_STREQ(small, L"") << "a cut path names another file";
}

// German help beside this program: the localised file is reported only when
// its whole path is in the buffer, and only files count, never a folder with
// a help file's name.
TEST(Help, ACutPathIsNeverReportedAsFoundAndOnlyFilesMatch) {
  wchar_t exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  const std::wstring stem = std::wstring(exe).substr(0, std::wstring(exe).rfind(L'.'));
  const std::wstring german = stem + L"DEU.chm", folder = stem + L"DEA.chm", wild = stem + L"DEZ.chm";
  CloseHandle(CreateFileW(german.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_EQ(KxAudioDriver_TranslateDriver(1031), S_OK);
  wchar_t path[MAX_PATH] = {};
  EXPECT_GT(KxHelp_CreateHelpFilePath(KXHELP_HTMLHELP, nullptr, path, MAX_PATH, nullptr), 0);
  EXPECT_EQ(path, german);
  wchar_t small[10] = L"x";
  EXPECT_EQ(KxHelp_CreateHelpFilePath(KXHELP_HTMLHELP, nullptr, small, 10, nullptr), 0);
  EXPECT_STREQ(small, L"");
  DeleteFileW(german.c_str());

  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_EQ(KxHelp_CreateHelpFilePath(KXHELP_HTMLHELP, nullptr, path, MAX_PATH, nullptr), 0) << path;
  EXPECT_EQ(path, stem + L".chm") << "the plain path, not the folder";
  CloseHandle(CreateFileW(wild.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_GT(KxHelp_CreateHelpFilePath(KXHELP_HTMLHELP, nullptr, path, MAX_PATH, nullptr), 0);
  EXPECT_EQ(path, wild) << "the wildcard passes over the folder to the file";
  DeleteFileW(wild.c_str());
  RemoveDirectoryW(folder.c_str());
  EXPECT_EQ(KxAudioDriver_TranslateDriver(1033), S_OK);
}

}  // namespace

namespace {

TEST(Help, TranslatingToAnotherLanguageRebuildsThePathsEnglishKeepsThem) {
  ASSERT_TRUE(KxHelp_SetHelpFilePath(KXHELP_WINHELP, L"C:\\kept.hlp"));
  ASSERT_TRUE(KxHelp_SetHelpFilePath(KXHELP_HTMLHELP, L"C:\\kept.chm"));
  EXPECT_EQ(KxAudioDriver_TranslateDriver(1033), S_OK);
  wchar_t path[MAX_PATH];
  KxHelp_GetHelpFilePath(KXHELP_HTMLHELP, path, MAX_PATH);
  EXPECT_STREQ(path, L"C:\\kept.chm");
  EXPECT_EQ(KxAudioDriver_TranslateDriver(1031), S_OK);
  KxHelp_GetHelpFilePath(KXHELP_HTMLHELP, path, MAX_PATH);
  EXPECT_EQ(lstrcmpiW(path, ModuleHelp(L".chm").c_str()), 0) << path;  // no German file beside the module
  KxHelp_GetHelpFilePath(KXHELP_WINHELP, path, MAX_PATH);
  EXPECT_EQ(lstrcmpiW(path, ModuleHelp(L".hlp").c_str()), 0) << path;
  EXPECT_EQ(KxAudioDriver_TranslateDriver(1033), S_OK);
}

}  // namespace

namespace {

// A shared help folder named in the maker's shared-information key for the
// test's duration; the value as it was comes back afterwards.
class SharedHelpFolder : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kKey = L"Software\\Halvard Media Software\\Shared Information";
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    dir_ = std::wstring(tmp) + L"kx_shared_help_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir_.c_str(), nullptr);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    DWORD bytes = sizeof(saved_);
    had_ = RegQueryValueExW(key_, L"HelpFolder", nullptr, nullptr, reinterpret_cast<BYTE*>(saved_), &bytes) ==
           ERROR_SUCCESS;
    SetFolder(dir_);
  }
  void TearDown() override {
    if (had_)
      RegSetValueExW(key_, L"HelpFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_),
                     DWORD((lstrlenW(saved_) + 1) * sizeof(wchar_t)));
    else
      RegDeleteValueW(key_, L"HelpFolder");
    RegCloseKey(key_);
    for (const auto& f : files_) DeleteFileW(f.c_str());
    RemoveDirectoryW(dir_.c_str());
    KxAudioDriver_TranslateDriver(1033);
  }
  void SetFolder(const std::wstring& folder) {
    RegSetValueExW(key_, L"HelpFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD((folder.size() + 1) * sizeof(wchar_t)));
  }
  std::wstring Make(const wchar_t* name) {
    const std::wstring p = dir_ + L"\\" + name;
    CloseHandle(CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    files_.push_back(p);
    return p;
  }
  HINSTANCE Module() const { return GetModuleHandleW(L"TarnReWire.dll"); }
  std::wstring dir_;
  std::vector<std::wstring> files_;
  HKEY key_ = nullptr;
  wchar_t saved_[MAX_PATH] = {};
  bool had_ = false;
};

TEST_F(SharedHelpFolder, PathsInTheSharedFolderAndTheirGermanVariant) {
  wchar_t buf[MAX_PATH] = {};
  ASSERT_EQ(KxHelp_CreateSharedHelpFilePath(KXHELP_HTMLHELP, Module(), buf, MAX_PATH, L"Tarn.txt"), 1);
  EXPECT_EQ(std::wstring(buf), dir_ + L"\\Tarn.chm");
  ASSERT_EQ(KxHelp_CreateSharedHelpFilePath(KXHELP_WINHELP, Module(), buf, MAX_PATH, nullptr), 1);
  EXPECT_EQ(std::wstring(buf), dir_ + L"\\TarnReWire.hlp");
  // The plug-in path takes the shared file only once it exists.
  EXPECT_EQ(KxHelp_CreatePluginHelpFilePath(KXHELP_HTMLHELP, Module(), buf, MAX_PATH, TRUE), 0);
  const std::wstring shared = Make(L"TarnReWire.chm");
  EXPECT_EQ(KxHelp_CreatePluginHelpFilePath(KXHELP_HTMLHELP, Module(), buf, MAX_PATH, TRUE), 1);
  EXPECT_EQ(std::wstring(buf), shared);
  EXPECT_EQ(KxHelp_CreatePluginHelpFilePath(KXHELP_HTMLHELP, Module(), buf, MAX_PATH, FALSE), 1);
  EXPECT_EQ(std::wstring(buf), shared);  // no unshared file: the shared one
  // Switching the driver to German finds the German file in the shared folder.
  const std::wstring german = Make(L"TarnReWire_DEU.chm");
  ASSERT_EQ(KxAudioDriver_TranslateDriver(1031), S_OK);
  KxHelp_GetHelpFilePath(KXHELP_HTMLHELP, buf, MAX_PATH);
  EXPECT_EQ(std::wstring(buf), german);
  KxHelp_GetHelpFilePath(KXHELP_WINHELP, buf, MAX_PATH);
  EXPECT_EQ(std::wstring(buf), dir_ + L"\\TarnReWire.hlp");
  // A path cut by the buffer is not reported.
  wchar_t small[12] = L"x";
  EXPECT_EQ(KxHelp_CreateSharedHelpFilePath(KXHELP_HTMLHELP, Module(), small, 12, nullptr), 0);
  EXPECT_STREQ(small, L"");
  EXPECT_EQ(KxHelp_CreatePluginHelpFilePath(KXHELP_HTMLHELP, Module(), small, 12, TRUE), 0);
  EXPECT_STREQ(small, L"");
  // A folder that does not exist is no shared folder.
  SetFolder(dir_ + L"\\missing");
  EXPECT_EQ(KxHelp_CreateSharedHelpFilePath(KXHELP_HTMLHELP, Module(), buf, MAX_PATH, nullptr), 0);
}

}  // namespace
