/*
 * Starts a program with its standard output in a pipe, gathers the text until the pipe ends, then
 * takes the exit code; callers pick figures out of that text by label. The folder helpers cut the
 * running program's own path.
 */
#include "child_run.h"

#include <cstdlib>
#include <cstring>

namespace bench {

ChildResult RunChild(const std::wstring& commandLine) {
  ChildResult r;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return r;
  // The child must inherit the write end only.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::wstring cmd = commandLine;
  r.started = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != 0;
  // While this copy stays open the pipe never ends, and the read loop below would hang after the
  // child exits.
  CloseHandle(writeEnd);
  if (r.started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) r.output.append(buffer, got);
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &r.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(readEnd);
  return r;
}

// With label "p99 " the text "p99 8.5 us" gives 8.5; a label with no number after it gives 0, not
// -1.
double NumberAfter(const std::string& text, const char* label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::strtod(text.c_str() + at + std::strlen(label), nullptr);
}

std::wstring BenchFolder() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self, n);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring OutFolder() {
  const std::wstring b = BenchFolder();
  return b.substr(0, b.find_last_of(L'\\'));
}

}  // namespace bench
