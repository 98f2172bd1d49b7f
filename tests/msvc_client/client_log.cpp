// CLog as a caller built by the platform's own compiler uses it: its names,
// its thiscall members, its deleting destructor in the first virtual slot
// (delete calls it with the flags argument), the constructor's result, and
// memory from the class's own new and delete.
#include "kx.h"

#include "client.h"

namespace {

// Reads the log file back (at most 4 KB) as 8-bit text.
int ReadBack(const wchar_t* file, char* text, int room) {
  HANDLE f = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  DWORD got = 0;
  const BOOL ok = ReadFile(f, text, room - 1, &got, nullptr);
  CloseHandle(f);
  text[ok ? got : 0] = 0;
  return ok ? int(got) : -1;
}

bool Contains(const char* text, const char* part) {
  for (; *text; ++text) {
    int i = 0;
    while (part[i] && text[i] == part[i]) ++i;
    if (!part[i]) return true;
  }
  return false;
}

// How far the stack pointer moved over a call: 0 when the callee removed
// exactly the arguments its convention gives it (a deleting destructor that
// takes no flags argument leaves 4 bytes behind).
template <typename Call>
int StackDrift(Call call) {
  unsigned before = 0, after = 0;
  __asm__ volatile("movl %%esp, %0" : "=r"(before));
  call();
  __asm__ volatile("movl %%esp, %0" : "=r"(after));
  return int(before - after);
}

// The constructor through its exported name, as the platform compiler calls
// it: thiscall, the object's address as its result.
bool ConstructorReturnsTheObject() {
  typedef CLog*(__thiscall * Constructor)(void*);
  const Constructor construct =
      reinterpret_cast<Constructor>(GetProcAddress(GetModuleHandleW(L"TarnReWire.dll"), "??0CLog@@QAE@XZ"));
  if (!construct) return false;
  alignas(8) static unsigned char room[sizeof(CLog)];
  CLog* made = construct(room);
  const bool same = made == reinterpret_cast<CLog*>(room);
  if (made) made->~CLog();
  return same;
}

// The platform compiler's delete[] of an array of objects with a virtual
// destructor: the first virtual slot with flags 3 (free, array).
void DeleteArrayThroughTable(CLog* first) {
  typedef void*(__thiscall * DeletingDestructor)(CLog*, unsigned);
  DeletingDestructor slot0 = **reinterpret_cast<DeletingDestructor**>(first);
  slot0(first, 3);
}

}  // namespace

extern "C" void ClientCheckLog(const wchar_t* logFile) {
  DeleteFileW(logFile);
  CLog* log = new CLog;
  ClientCheck(log != nullptr, "new CLog (the class's operator new, the constructor's result)");
  if (!log) return;
  ClientCheck(log->Init(logFile, LOGFLAGS_ERROR | LOGFLAGS_INFO | LOGFLAGS_SOURCE, -1) == S_OK, "CLog::Init");
  ClientCheck(lstrcmpW(log->GetLogFileName(), logFile) == 0, "CLog::GetLogFileName");
  ClientCheck(log->Write(LOGFLAGS_ERROR, L"C:\\src\\client.cpp", 12, L"%s %d", L"written by", 64) == S_OK,
              "CLog::Write (cdecl, variadic)");
  ClientCheck(log->Write(LOGFLAGS_DEBUG, L"client.cpp", 13, L"not logged") == S_OK, "CLog::Write of a level not logged");
  log->Shutdown();
  ClientCheck(log->Write(LOGFLAGS_ERROR, L"client.cpp", 14, L"after shutdown") == KX_E_INIT_FAILED,
              "CLog::Write after CLog::Shutdown");
  ClientCheck(StackDrift([log] { delete log; }) == 0, "delete: the first virtual slot, flags 1, stack balanced");
  ClientCheck(ConstructorReturnsTheObject(), "the constructor returns the object");

  static char text[4096];
  const int n = ReadBack(logFile, text, sizeof text);
  ClientCheck(n > 0 && Contains(text, "ERR      client.cpp(  12): written by 64") && !Contains(text, "not logged") &&
                  !Contains(text, "after shutdown"),
              "the log file's line");

  {
    CLog onStack;  // the complete destructor at the end of the scope
    ClientCheck(onStack.Init(logFile, LOGFLAGS_INFO, 0) == S_OK, "CLog on the stack");
    onStack.Write(LOGFLAGS_INFO, nullptr, 0, L"second");
  }
  CLog* several = new CLog[3];
  ClientCheck(several != nullptr, "new CLog[3]");
  if (several) {
    for (int i = 0; i < 3; ++i) several[i].Init(logFile, LOGFLAGS_INFO, 0);
    ClientCheck(StackDrift([several] { DeleteArrayThroughTable(several); }) == 0,
                "delete[]: the first virtual slot, flags 3, stack balanced");
  }
  ClientCheck(ReadBack(logFile, text, sizeof text) > n && Contains(text, "INFOsecond"), "the second log line");
  DeleteFileW(logFile);
}
