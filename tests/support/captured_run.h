// Runs a program to its end with its standard output and error captured
// together, for tests of what a program prints and the status it exits with.
#pragma once
#include <windows.h>

#include <string>

#include "support/win32_handles.h"

namespace kxtest {

struct CapturedRun {
  int exitCode = -1;   // -1: the program could not be started
  std::string output;  // standard output and standard error, as written
};

inline CapturedRun RunCaptured(std::wstring commandLine) {
  CapturedRun r;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  kx::UniqueKernelHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.put(), writeEnd.put(), &sa, 0)) return r;
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd.get();
  si.hStdError = writeEnd.get();
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  kx::UniqueProcessInformation process;
  const BOOL ok =
      CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, process.put());
  writeEnd.reset();  // the child's copy is the only writer left: reading ends at its end
  if (!ok) return r;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(readEnd.get(), buf, sizeof buf, &n, nullptr) && n > 0) r.output.append(buf, n);
  WaitForSingleObject(process.get().hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get().hProcess, &code);
  r.exitCode = static_cast<int>(code);
  return r;
}

}  // namespace kxtest
