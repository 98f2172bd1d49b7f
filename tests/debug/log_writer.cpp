// A second writer of one log for the two-process log tests:
//   log_writer <log file> <mark character> <line count> <ready event> <go event>
// Opens the log, sets the ready event, waits for the go event and writes
// <line count> lines "<mark> <number> <mark padding>" at level INFO.
// Exit code 0 when every write reported success.
#include <windows.h>

#include <cwchar>
#include <string>

#include "kx.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) return 2;
  CLog log;
  if (log.Init(argv[1], LOGFLAGS_INFO, -1) != S_OK) return 3;
  const wchar_t mark = argv[2][0];
  const int count = _wtoi(argv[3]);
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
  HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[5]);
  if (!ready || !go) return 4;
  SetEvent(ready);
  if (WaitForSingleObject(go, 20000) != WAIT_OBJECT_0) return 5;
  const std::wstring padding(60, mark);
  int failed = 0;
  for (int i = 0; i < count; ++i)
    if (log.Write(LOGFLAGS_INFO, nullptr, 0, L"%c %05d %s", mark, i, padding.c_str()) != S_OK) ++failed;
  log.Shutdown();
  CloseHandle(ready);
  CloseHandle(go);
  return failed ? 1 : 0;
}
