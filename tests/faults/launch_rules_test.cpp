// Starting the workstation from installations whose paths come near and
// go beyond 260 characters, and with "AllowStartUp" of other types and
// sizes. Each case runs the device role in a fresh process (device_probe),
// which reports what it started: 0 nothing; 1 + 16 + 32 one workstation
// that connected and quit (link_peer.exe serves as tarn60.exe).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "rewire_settings_guard.h"
#include "test_paths.h"

namespace {

constexpr DWORD kStartedAndQuit = 1 + 16 + 32;
constexpr size_t kSwitchAndQuotes = 27;  // '"' '\' "tarn60.exe" '"' " -REWIREDEVICE"

// A folder of exactly `length` characters holding the module and a
// workstation; removed again at the end.
class Installation {
 public:
  explicit Installation(size_t length) {
    // From the root of the temporary folder's drive, so short lengths are possible.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp, 2) + L"\\kxlaunch" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
    folders_.push_back(path);
    while (path.size() < length) {
      const size_t part = std::min<size_t>(length - path.size() - 1, 120);
      if (part == 0) {
        path += L"x";  // one short of a separator: lengthen the last part
      } else {
        path += L"\\" + std::wstring(part, L'd');
      }
      CreateDirectoryW(path.c_str(), nullptr);
      folders_.push_back(path);
    }
    folder_ = path;
    ok_ = path.size() == length &&
          CopyFileW(kxtest::ModulePath().c_str(), module().c_str(), FALSE) &&
          CopyFileW((kxtest::TestBinDir() + L"\\link_peer.exe").c_str(), (folder_ + L"\\tarn60.exe").c_str(), FALSE);
  }
  ~Installation() {
    DeleteFileW(module().c_str());
    DeleteFileW((folder_ + L"\\tarn60.exe").c_str());
    for (auto f = folders_.rbegin(); f != folders_.rend(); ++f) RemoveDirectoryW(f->c_str());
  }
  bool ok() const { return ok_; }
  std::wstring module() const { return folder_ + L"\\TarnReWire.dll"; }

 private:
  std::wstring folder_;
  std::vector<std::wstring> folders_;
  bool ok_ = false;
};

DWORD Launch(const std::wstring& module) {
  kxtest::ChildProcess probe;
  if (!probe.Start(kxtest::TestBinDir() + L"\\device_probe.exe", L"launch \"" + module + L"\"")) return ~0u;
  return probe.Wait(60000);
}

TEST(LaunchRules, ACommandLineOver260CharactersStartsNothing) {
  kxtest::ReWireSettingsGuard guard;
  // Folder 233: the command line is exactly 260 characters. Folder 245:
  // the module path is 260 characters, its command line far beyond. Folders
  // 246 and 300: the module path itself is beyond 260 characters; the device
  // still opens, and its command line stays empty.
  const struct {
    size_t folder;
    DWORD want;
  } cases[] = {{233, kStartedAndQuit}, {234, 0}, {245, 0}, {246, 0}, {300, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "folder of " << c.folder << " characters, command line of "
                                    << c.folder + kSwitchAndQuotes);
    Installation install(c.folder);
    ASSERT_TRUE(install.ok());
    EXPECT_EQ(c.want, Launch(install.module())) << "200: the device did not open";
  }
}

TEST(LaunchRules, AllowStartUpIsReadAsFourBytesWhateverItsType) {
  kxtest::ReWireSettingsGuard guard;
  Installation install(60);
  ASSERT_TRUE(install.ok());
  const wchar_t zeroText[] = L"0";  // bytes '0' 0 0 0: not zero
  const wchar_t empty[] = L"";
  const BYTE two[2] = {0, 0}, eight[8] = {0, 0, 0, 0, 1, 0, 0, 0}, one[1] = {1};
  const struct {
    const char* what;
    DWORD type;
    const void* bytes;
    DWORD size;
    DWORD want;
  } cases[] = {
      {"2 zero bytes", REG_BINARY, two, 2, 0},
      {"8 bytes, the first 4 zero", REG_BINARY, eight, 8, 0},
      {"empty text", REG_SZ, empty, sizeof empty, 0},
      {"text \"0\"", REG_SZ, zeroText, sizeof zeroText, kStartedAndQuit},
      {"1 byte of 1", REG_BINARY, one, 1, kStartedAndQuit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    guard.Set(L"AllowStartUp", c.type, c.bytes, c.size);
    EXPECT_EQ(c.want, Launch(install.module()));
  }
}

}  // namespace
