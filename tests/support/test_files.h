// Reading a file's bytes in tests, while another process may still have it open.
#pragma once
#include <windows.h>

#include <string>

namespace kxtest {

// The whole file as bytes, or "(missing)" when it cannot be opened.
inline std::string ReadFileBytes(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "(missing)";
  std::string s(GetFileSize(f, nullptr), '\0');
  DWORD got = 0;
  if (!s.empty()) ReadFile(f, &s[0], DWORD(s.size()), &got, nullptr);
  CloseHandle(f);
  s.resize(got);
  return s;
}

}  // namespace kxtest
