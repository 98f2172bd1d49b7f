// A second process for two-process tests: started with a command line, its
// readiness signalled through a named event the test creates, ended by the
// test or by itself.
#pragma once
#include <windows.h>

#include <string>

namespace kxtest {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `exe` with `args`; a fresh named event is created first and its
  // name handed over as ReadyName() for the child to set.
  bool Start(const std::wstring& exe, const std::wstring& args, const wchar_t* env = nullptr) {
    static LONG counter = 0;
    wchar_t name[96];
    swprintf(name, 96, L"kxtest.ready.%lu.%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    readyName_ = name;
    ready_ = CreateEventW(nullptr, TRUE, FALSE, name);
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    for (size_t at; (at = cmd.find(L"{ready}")) != std::wstring::npos;) cmd.replace(at, 7, readyName_);
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, env ? CREATE_UNICODE_ENVIRONMENT : 0,
                        const_cast<wchar_t*>(env), nullptr, &si, &pi))
      return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    return true;
  }

  // Waits until the child set its ready event or ended (true: ready).
  bool WaitReady(DWORD ms = 20000) {
    HANDLE both[2] = {ready_, process_};
    return WaitForMultipleObjects(2, both, FALSE, ms) == WAIT_OBJECT_0;
  }

  // Waits for the child to end and returns its exit code (~0u: still running).
  DWORD Wait(DWORD ms = 20000) {
    if (!process_ || WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return ~0u;
    DWORD code = ~0u;
    GetExitCodeProcess(process_, &code);
    return code;
  }

  void Kill() {
    if (process_) {
      TerminateProcess(process_, 99);
      WaitForSingleObject(process_, 10000);
      CloseHandle(process_);
      process_ = nullptr;
    }
    if (ready_) CloseHandle(ready_);
    ready_ = nullptr;
  }

  HANDLE process() const { return process_; }
  DWORD pid() const { return pid_; }

 private:
  std::wstring readyName_;
  HANDLE ready_ = nullptr;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

}  // namespace kxtest
