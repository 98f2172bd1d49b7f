#include "console_interrupt.h"

#include <windows.h>

namespace hosts {

namespace {

volatile LONG g_interrupted = 0;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&g_interrupted, 1);
  return TRUE;
}

}  // namespace

bool CatchInterrupt() { return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0; }

bool Interrupted() { return g_interrupted != 0; }

}  // namespace hosts
