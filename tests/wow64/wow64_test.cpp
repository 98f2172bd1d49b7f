// The 32-bit programs where users run them: on 64-bit Windows (the suite's
// 64-bit prefix, KX_TEST_WOW64=1) as well as on a 32-bit system. There the
// ReWire key lives in the registry view of 32-bit programs (below
// WOW6432Node), the install folder is "Program Files (x86)", and the system
// folder a 32-bit program names holds the 32-bit system files. The same
// checks run in both prefixes; what differs is asserted per system.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <string>

#include "captured_run.h"
#include "kx.h"
#include "rewire_settings_guard.h"
#include "test_paths.h"

namespace {

bool ExpectWow64() {
  wchar_t v[8];
  return GetEnvironmentVariableW(L"KX_TEST_WOW64", v, 8) == 1 && v[0] == L'1';
}

bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring Folder(int csidl) {
  wchar_t path[MAX_PATH];
  return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? path : L"";
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// "Device Path" of the device in one registry view; empty when absent.
std::wstring DevicePath(REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Propellerhead Software\\ReWire\\Tarn Pro 6.0", 0,
                    KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
    return L"";
  wchar_t path[MAX_PATH + 1] = {};
  DWORD bytes = sizeof(path) - sizeof(wchar_t), type = 0;
  const LONG got = RegQueryValueExW(key, L"Device Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes);
  RegCloseKey(key);
  return got == ERROR_SUCCESS && type == REG_SZ ? path : L"";
}

// The image machine of a file (0 when it cannot be read).
WORD Machine(const std::wstring& file) {
  HANDLE f = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  IMAGE_DOS_HEADER dos{};
  IMAGE_FILE_HEADER header{};
  DWORD n = 0, signature = 0;
  WORD machine = 0;
  if (ReadFile(f, &dos, sizeof dos, &n, nullptr) && n == sizeof dos &&
      SetFilePointer(f, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
      ReadFile(f, &signature, 4, &n, nullptr) && ReadFile(f, &header, sizeof header, &n, nullptr))
    machine = header.Machine;
  CloseHandle(f);
  return machine;
}

TEST(Wow64, RunsOnTheSystemItIsMeantFor) { EXPECT_EQ(RunsUnderWow64(), ExpectWow64()); }

// The system folder a 32-bit program names holds 32-bit system files; on
// 64-bit Windows the 64-bit ones are reached only through "sysnative".
TEST(Wow64, SystemFoldersServeThe32BitFiles) {
  const std::wstring system = Folder(CSIDL_SYSTEM);
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(Machine(system + L"\\kernel32.dll"), IMAGE_FILE_MACHINE_I386);
  const std::wstring windows = Folder(CSIDL_WINDOWS);
  const WORD native = Machine(windows + L"\\sysnative\\kernel32.dll");
  if (ExpectWow64())
    EXPECT_EQ(native, IMAGE_FILE_MACHINE_AMD64);
  else
    EXPECT_EQ(native, 0) << "no sysnative folder on a 32-bit system";
  // The kernel's own folders follow the 32-bit program's view.
  wchar_t made[KX_PATH_CHARS];
  ASSERT_EQ(KxGetSpecialFolderVer(made, KX_PATH_CHARS, CSIDL_PROGRAM_FILES_COMMON, L"KxTest Wow64", 6, 0), S_OK);
  const std::wstring common = Folder(CSIDL_PROGRAM_FILES_COMMON);
  EXPECT_EQ(std::wstring(made).rfind(common, 0), 0u) << made;
  EXPECT_EQ(Contains(made, L"(x86)"), ExpectWow64()) << made;
  EXPECT_NE(GetFileAttributesW(made), INVALID_FILE_ATTRIBUTES) << "created";
  RemoveDirectoryW(made);
  RemoveDirectoryW((common + L"\\Halvard\\KxTest Wow64").c_str());
  RemoveDirectoryW((common + L"\\Halvard").c_str());
}

// An installation in the program files folder as a 32-bit installer makes it
// (on 64-bit Windows "Program Files (x86)"): the mixer there loads the
// module, the device starts the workstation beside it, every sample is
// verified, and the workstation's driver registers the installed module in
// the registry view of 32-bit programs, the one 32-bit mixers read.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = Folder(CSIDL_PROGRAM_FILES) + L"\\KxTest " + std::to_wstring(GetCurrentProcessId());
    root_ = base_ + L"\\Tarn Pro 6.0";
    CreateDirectoryW(base_.c_str(), nullptr);
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW(drivers().c_str(), nullptr);
    for (const wchar_t* f : {L"rwmixer.exe", L"tarn60.exe", L"ReWire.dll"})
      ASSERT_TRUE(CopyFileW((kxtest::OutDir() + L"\\" + f).c_str(), (root_ + L"\\" + f).c_str(), FALSE)) << f;
    ASSERT_TRUE(CopyFileW(kxtest::ModulePath().c_str(), module().c_str(), FALSE));
  }
  void TearDown() override {
    for (const wchar_t* f : {L"rwmixer.exe", L"tarn60.exe", L"ReWire.dll"}) DeleteFileW((root_ + L"\\" + f).c_str());
    DeleteFileW(module().c_str());
    RemoveDirectoryW(drivers().c_str());
    RemoveDirectoryW(root_.c_str());
    RemoveDirectoryW(base_.c_str());
  }
  std::wstring drivers() const { return root_ + L"\\Audio Hardware Drivers"; }
  std::wstring module() const { return drivers() + L"\\TarnReWire.dll"; }

  std::wstring base_, root_;
};

TEST_F(Installed, RunsFromTheProgramFilesFolderAndRegistersInThe32BitView) {
  kxtest::ReWireSettingsGuard guard;
  EXPECT_EQ(Contains(root_, L"(x86)"), ExpectWow64()) << root_;
  const kxtest::CapturedRun r = kxtest::RunCaptured(L"\"" + root_ + L"\\rwmixer.exe\" -path \"" + module() +
                                                    L"\" -free -cycles 100 -workstation \"-timeout 60000\"");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("every sample verified"), std::string::npos) << r.output;
  EXPECT_EQ(_wcsicmp(DevicePath(KEY_WOW64_32KEY).c_str(), module().c_str()), 0) << DevicePath(KEY_WOW64_32KEY);
  if (ExpectWow64()) {
    EXPECT_NE(_wcsicmp(DevicePath(KEY_WOW64_64KEY).c_str(), module().c_str()), 0)
        << "the 64-bit view is not where 32-bit mixers look";
  }
}

}  // namespace
