// Help-file path building on a real folder of candidate files.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help.h"
#include "kx.h"

namespace {

class HelpFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    dir_ = std::wstring(tmp) + L"kx_help_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const auto& f : files_) DeleteFileW(f.c_str());
    RemoveDirectoryW(dir_.c_str());
  }
  void Make(const wchar_t* name) {
    const std::wstring p = dir_ + L"\\" + name;
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    files_.push_back(p);
  }
  std::wstring Path(const wchar_t* name) const { return dir_ + L"\\" + name; }
  std::wstring dir_;
  std::vector<std::wstring> files_;
};

TEST(HelpPath, NameAndExtensionOfTheModule) {
  const struct {
    const wchar_t* module;
    const wchar_t* name;
    int type;
    const wchar_t* want;
  } cases[] = {
      {L"C:\\Prog\\Tarn.dll", nullptr, 0, L"C:\\Prog\\Tarn.hlp"},
      {L"C:\\Prog\\Tarn.dll", nullptr, 1, L"C:\\Prog\\Tarn.chm"},
      {L"C:\\Prog\\Tarn.dll", L"Other.txt", 1, L"C:\\Prog\\Other.chm"},
      {L"C:\\Pro.g\\Tarn", nullptr, 0, L"C:\\Pro.g\\Tarn.hlp"},
  };
  for (const auto& c : cases) EXPECT_EQ(kx::HelpPathFor(c.module, c.name, c.type), c.want);
}

TEST_F(HelpFolder, LocalisedFilesInTheirOrder) {
  const std::wstring plain = Path(L"Tarn.chm");
  Make(L"Tarn.chm");
  EXPECT_EQ(kx::LocalisedHelpPath(plain, L"DEU"), L"");
  Make(L"TarnDEX.chm");
  EXPECT_EQ(kx::LocalisedHelpPath(plain, L"DEU"), Path(L"TarnDEX.chm"));  // the wildcard on "DE"
  Make(L"Tarn_DEU.chm");
  EXPECT_EQ(kx::LocalisedHelpPath(plain, L"DEU"), Path(L"Tarn_DEU.chm"));
  Make(L"TarnDEU.chm");
  EXPECT_EQ(kx::LocalisedHelpPath(plain, L"DEU"), Path(L"TarnDEU.chm"));
  Make(L"TarnENU.chm");
  EXPECT_EQ(kx::LocalisedHelpPath(plain, L"ENU"), L"");  // English keeps the plain file
  EXPECT_EQ(kx::LocalisedHelpPath(plain, L"enu"), L"");
  EXPECT_EQ(kx::LocalisedHelpPath(plain, L""), L"");
  EXPECT_EQ(kx::LocalisedHelpPath(plain, L"JPN"), L"");
}

TEST_F(HelpFolder, APathTooLongForTheAbbreviationIsNotLocalised) {
  const std::wstring longPath = L"C:\\" + std::wstring(252, L'a') + L".chm";  // 259 characters
  EXPECT_EQ(kx::LocalisedHelpPath(longPath, L"DEU"), L"");
}

}  // namespace
