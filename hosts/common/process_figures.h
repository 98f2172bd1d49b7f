// Handle count and private bytes of a process, as the system reports them;
// and the workstation process a mixer started (a child of this process by
// its executable name). Used outside the audio path only.
#pragma once
#include <windows.h>

#include <cstdint>

namespace hosts {

struct ProcessFigures {
  bool valid = false;
  DWORD handles = 0;
  uint64_t privateBytes = 0;
  uint64_t cpu100ns = 0;  // kernel and user time of all its threads so far
};

// Figures of `process` (a handle with query access, and PROCESS_DUP_HANDLE
// where the system does not count handles itself); valid false when the
// system answers neither.
ProcessFigures FiguresOf(HANDLE process);

// Opens the newest running child of this process whose executable is `exe`
// (for instance L"tarn60.exe") for querying (and `extraAccess`, such as
// PROCESS_TERMINATE); null when there is none.
HANDLE OpenChildProcess(const wchar_t* exe, DWORD extraAccess = 0);

}  // namespace hosts
