// Markers that cut a Wine server trace (WINEDEBUG=+server) to a measured
// stretch: each asks the server to open an event named after the marker's
// text, which does not exist, so the request and its text appear in the
// server's own trace, on the line of the calling thread. One server request
// per marker; called outside the measured stretch only.
#pragma once
#include <windows.h>

inline void TraceMark(const char* text) {
  HANDLE h = OpenEventA(SYNCHRONIZE, FALSE, text);
  if (h) CloseHandle(h);
}
