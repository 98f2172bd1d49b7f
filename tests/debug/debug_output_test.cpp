// KxDebugString to a file named in WIN.INI's "Debug" section (restored
// afterwards). The device is opened once per process without sharing and
// kept open, so the writes happen in a child run of this program.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "kx.h"
#include "support/win32_handles.h"
#include "test_files.h"

namespace {

constexpr wchar_t kChildVar[] = L"KX_DEBUG_STRING_CHILD";

bool IsChild() { return GetEnvironmentVariableW(kChildVar, nullptr, 0) > 0; }

// Runs this program again with only the writer test; returns its exit code.
DWORD RunChild() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --gtest_filter=DebugStringChild.*";
  SetEnvironmentVariableW(kChildVar, L"1");
  STARTUPINFOW si = {sizeof(si)};
  kx::UniqueProcessInformation process;
  BOOL ok = CreateProcessW(self, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, process.put());
  SetEnvironmentVariableW(kChildVar, nullptr);
  if (!ok) return 0xFFFFFFFF;
  WaitForSingleObject(process.get().hProcess, INFINITE);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.get().hProcess, &code);
  return code;
}

TEST(DebugStringChild, WritesLines) {
  if (!IsChild()) GTEST_SKIP() << "runs as the child of DebugString.AppendsToTheFileNamedInWinIni";
  EXPECT_TRUE(KxDebugString(L"first", TRUE, KXDEBUG_DEVICE));
  EXPECT_TRUE(KxDebugString(L"se", FALSE, KXDEBUG_DEVICE));
  EXPECT_TRUE(KxDebugString(L"cond", TRUE, KXDEBUG_DEVICE));
  std::wstring longText(1000, L'z');
  EXPECT_TRUE(KxDebugString(longText.c_str(), TRUE, KXDEBUG_DEVICE));
}

TEST(DebugString, AppendsToTheFileNamedInWinIni) {
  if (IsChild()) return;
  wchar_t saved[MAX_PATH];
  const DWORD had = GetProfileStringW(L"Debug", L"LogToFilePath", L"\x1", saved, MAX_PATH);
  const bool present = !(had == 1 && saved[0] == 1);
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring path = std::wstring(tmp) + L"kxdebug" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  WriteFile(f, "earlier\r\n", 9, &done, nullptr);
  CloseHandle(f);
  ASSERT_TRUE(WriteProfileStringW(L"Debug", L"LogToFilePath", path.c_str()));
  const DWORD code = RunChild();
  WriteProfileStringW(L"Debug", L"LogToFilePath", present ? saved : nullptr);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(kxtest::ReadFileBytes(path), "earlier\r\nfirst\r\nsecond\r\n" + std::string(640, 'z') + "\r\n");
  DeleteFileW(path.c_str());
}

TEST(DebugString, ScreenBoxDrawsWithoutFailing) {
  EXPECT_TRUE(KxDebugString("screen text", TRUE, KXDEBUG_SCREEN));
  EXPECT_TRUE(KxDebugString("more", FALSE, KXDEBUG_SCREEN));
}

}  // namespace
