// tarn60.exe's command line (and TARN60_OPTIONS): its options, their
// parsing and its help.
#pragma once
#include <windows.h>

#include <string>

#include "host_cli.h"

namespace workstation {

// Exit statuses (also in the help and the README).
constexpr int kExitQuit = 0;          // a clean quit after the mixer asked for it
constexpr int kExitBadArguments = hosts::kExitUsage;
constexpr int kExitDriver = 2;        // the driver could not be loaded, or a driver step failed
constexpr int kExitTimeout = 3;       // no quit request within the time-out

struct Options {
  bool rewireDevice = false;
  std::wstring script, logPath, settingsApp = L"Tarn Pro";
  DWORD timeoutMs = 120000;
  // Extra render time of each cycle, uniformly random in [renderLoUs,
  // renderHiUs] microseconds (busy, in the cycle's first render call).
  DWORD renderLoUs = 0, renderHiUs = 0;
  // Where to write the per-cycle render times (empty: not measured).
  std::wstring renderTimesPath;
};

enum class Parsed { kRun, kHelp, kBad };

// Reads the command line and then TARN60_OPTIONS into *o. kHelp: the help
// was printed; kBad: the problem and the usage line were printed.
Parsed ParseOptions(int argc, wchar_t** argv, Options* o);
// The problem and the usage line, on stderr.
void ReportBadArguments(const std::wstring& problem);

}  // namespace workstation
