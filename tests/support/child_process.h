// A second process for two-process tests: started with a command line, its
// readiness signalled through a named event the test creates, ended by the
// test or by itself.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "support/win32_handles.h"
#include "wait_until.h"

namespace kxtest {

// The running processes that `parent` started from a file named `exe`.
inline std::vector<DWORD> Children(DWORD parent, const wchar_t* exe) {
  std::vector<DWORD> pids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32W e = {sizeof(e)};
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
    if (e.th32ParentProcessID == parent && !_wcsicmp(e.szExeFile, exe)) pids.push_back(e.th32ProcessID);
  CloseHandle(snap);
  return pids;
}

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
    ready_.reset(CreateEventW(nullptr, TRUE, FALSE, name));
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    for (size_t at; (at = cmd.find(L"{ready}")) != std::wstring::npos;) cmd.replace(at, 7, readyName_);
    STARTUPINFOW si = {sizeof(si)};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, env ? CREATE_UNICODE_ENVIRONMENT : 0,
                        const_cast<wchar_t*>(env), nullptr, &si, process_.put()))
      return false;
    pid_ = process_.get().dwProcessId;
    return true;
  }

  // Waits until the child set its ready event or ended (true: ready).
  bool WaitReady(DWORD ms = kPeerWaitMs) {
    HANDLE both[2] = {ready_.get(), process()};
    return WaitForMultipleObjects(2, both, FALSE, ms) == WAIT_OBJECT_0;
  }

  // Waits for the child to end and returns its exit code (~0u: still running).
  DWORD Wait(DWORD ms = kPeerWaitMs) {
    if (!process() || WaitForSingleObject(process(), ms) != WAIT_OBJECT_0) return ~0u;
    DWORD code = ~0u;
    GetExitCodeProcess(process(), &code);
    return code;
  }

  void Kill() {
    if (process()) {
      TerminateProcess(process(), 99);
      WaitForSingleObject(process(), 10000);
      process_.reset();
    }
    ready_.reset();
  }

  HANDLE process() const { return process_.get().hProcess; }
  DWORD pid() const { return pid_; }

 private:
  std::wstring readyName_;
  kx::UniqueKernelHandle ready_;
  kx::UniqueProcessInformation process_;
  DWORD pid_ = 0;
};

}  // namespace kxtest
