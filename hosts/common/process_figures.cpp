#include "process_figures.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace hosts {

namespace {

// Handle values are multiples of four from four. A count ends after this
// many closed values in a row past the last open one: the system hands out
// the lowest free value, so open handles lie close together.
constexpr uintptr_t kHandleStep = 4;
constexpr DWORD kClosedRunEnd = 1024;
constexpr uintptr_t kLastHandleValue = uintptr_t(1) << 24;

// Whether `value` is an open handle of `process`: of this process by its
// flags; of another by a copy made here and let go at once (`process` needs
// PROCESS_DUP_HANDLE).
bool IsOpenHandle(HANDLE process, bool self, uintptr_t value) {
  const HANDLE h = reinterpret_cast<HANDLE>(value);
  if (self) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
  }
  HANDLE copy = nullptr;
  if (!DuplicateHandle(process, h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return false;
  CloseHandle(copy);
  return true;
}

// Open handles of `process`, counted one handle value at a time, for
// systems whose per-process handle count answers 0. (The system-wide
// handle table is not read: on such systems reading it while processes
// start and end can bring the whole system's object server down.)
DWORD CountOpenHandles(HANDLE process) {
  const bool self = process == GetCurrentProcess() || GetProcessId(process) == GetCurrentProcessId();
  DWORD open = 0, closedRun = 0;
  for (uintptr_t value = kHandleStep; value <= kLastHandleValue && closedRun < kClosedRunEnd; value += kHandleStep) {
    if (IsOpenHandle(process, self, value)) {
      ++open;
      closedRun = 0;
    } else {
      ++closedRun;
    }
  }
  return open;
}

}  // namespace

ProcessFigures FiguresOf(HANDLE process) {
  ProcessFigures f;
  if (!process) return f;
  DWORD handles = 0;
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof memory;
  const bool haveHandles = GetProcessHandleCount(process, &handles) != 0;
  const bool haveMemory =
      K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory) != 0;
  if (!haveHandles || handles == 0) handles = CountOpenHandles(process);
  f.valid = handles != 0 || haveMemory;
  f.handles = handles;
  // Private bytes: the commit charge (the older record's PagefileUsage is
  // the same figure where PrivateUsage is not filled in).
  f.privateBytes = haveMemory ? (memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage) : 0;
  f.cpu100ns = CpuTime100ns(process);
  return f;
}

uint64_t CpuTime100ns(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!process || !GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return value(kernel) + value(user);
}

bool ServerCpu100ns(uint64_t* cpu100ns) {
  wchar_t pid[16] = {};
  const DWORD n = GetEnvironmentVariableW(kServerPidVariable, pid, 16);
  if (n == 0 || n >= 16) return false;
  for (const wchar_t* c = pid; *c; ++c)
    if (*c < L'0' || *c > L'9') return false;
  wchar_t path[48];
  swprintf(path, 48, L"Z:\\proc\\%ls\\stat", pid);
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  char line[1024] = {};
  const size_t got = fread(line, 1, sizeof line - 1, f);
  fclose(f);
  line[got] = 0;
  // "pid (name) state ppid ...": utime and stime are the 12th and 13th
  // fields after the name, which may itself hold spaces or parentheses.
  const char* p = strrchr(line, ')');
  if (!p) return false;
  unsigned long long field[13] = {};
  int k = 0;
  for (++p; k < 13 && *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    field[k++] = strtoull(p, const_cast<char**>(&p), 10);  // the state letter reads as 0
    while (*p && *p != ' ') ++p;
  }
  if (k < 13) return false;
  constexpr unsigned long long kTick100ns = 100000;  // the table's clock tick, 10 ms
  *cpu100ns = (field[11] + field[12]) * kTick100ns;
  return true;
}

HANDLE OpenChildProcess(const wchar_t* exe, DWORD extraAccess) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, exe) == 0)
      found = entry.th32ProcessID;  // the snapshot lists older processes first
  CloseHandle(snapshot);
  return found ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE | SYNCHRONIZE | extraAccess,
                                 FALSE, found) : nullptr;
}

}  // namespace hosts
