#include "console_interrupt.h"

#include <windows.h>

namespace hosts {

namespace {

volatile LONG g_interrupted = 0;
HANDLE g_interruptEvent = nullptr;  // lives as long as the process

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&g_interrupted, 1);
  if (g_interruptEvent) SetEvent(g_interruptEvent);
  return TRUE;
}

}  // namespace

bool CatchInterrupt() {
  if (!g_interruptEvent) g_interruptEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

bool Interrupted() { return g_interrupted != 0; }

HANDLE InterruptEvent() { return g_interruptEvent; }

}  // namespace hosts
