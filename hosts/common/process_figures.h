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

// The kernel and user time of all threads of `process` so far, in 100 ns
// units (0 when the system does not answer): the part of FiguresOf that
// costs one query, for the moments a run is timed from.
uint64_t CpuTime100ns(HANDLE process);

// The process time of the Wine server that serves this process, in 100 ns
// units: the environment variable kServerPidVariable names its process (the
// host system's process id; scripts/bench sets it), whose kernel and user
// time the host's process table (/proc/<pid>/stat, through the drive that
// maps the host's root, Z:) gives in its clock ticks of 10 ms. False when
// the variable is unset or the table cannot be read (not under Wine).
constexpr const wchar_t* kServerPidVariable = L"KX_WINESERVER_PID";
bool ServerCpu100ns(uint64_t* cpu100ns);

// Opens the newest running child of this process whose executable is `exe`
// (for instance L"tarn60.exe") for querying (and `extraAccess`, such as
// PROCESS_TERMINATE); null when there is none.
HANDLE OpenChildProcess(const wchar_t* exe, DWORD extraAccess = 0);

}  // namespace hosts
