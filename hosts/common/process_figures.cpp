#include "process_figures.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace hosts {

namespace {

// One entry of the system's handle table (SystemHandleInformation, class 16).
struct SystemHandleEntry {
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ULONG access;
};
static_assert(sizeof(SystemHandleEntry) == 8 + 2 * sizeof(PVOID), "system handle entry");

// Handles owned by process `pid` in the system's handle table, for systems
// whose per-process handle count answers 0; 0 when the table is not offered.
DWORD CountHandlesInSystemTable(DWORD pid) {
  typedef LONG(WINAPI * QuerySystemInformationFn)(ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QuerySystemInformationFn>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation"));
  if (!query) return 0;
  HANDLE heap = GetProcessHeap();
  ULONG size = 1 << 16;
  for (int attempt = 0; attempt < 8; ++attempt, size *= 4) {
    void* table = HeapAlloc(heap, 0, size);
    if (!table) return 0;
    ULONG needed = 0;
    const LONG status = query(16, table, size, &needed);
    if (status == 0) {
      const ULONG count = *static_cast<ULONG*>(table);
      const auto* entries = reinterpret_cast<const SystemHandleEntry*>(static_cast<BYTE*>(table) + sizeof(PVOID));
      DWORD n = 0;
      for (ULONG i = 0; i < count && sizeof(PVOID) + (i + 1) * sizeof(SystemHandleEntry) <= size; ++i)
        if (entries[i].ownerPid == pid) ++n;
      HeapFree(heap, 0, table);
      return n;
    }
    HeapFree(heap, 0, table);
    if (status != static_cast<LONG>(0xC0000004)) return 0;  // not STATUS_INFO_LENGTH_MISMATCH
  }
  return 0;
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
  if (!haveHandles || handles == 0) handles = CountHandlesInSystemTable(GetProcessId(process));
  f.valid = handles != 0 || haveMemory;
  f.handles = handles;
  // Private bytes: the commit charge (the older record's PagefileUsage is
  // the same figure where PrivateUsage is not filled in).
  f.privateBytes = haveMemory ? (memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage) : 0;
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    auto value = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    f.cpu100ns = value(kernel) + value(user);
  }
  return f;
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
  return found ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE | extraAccess, FALSE, found) : nullptr;
}

}  // namespace hosts
