// rwmixer.exe's command line: its options, their parsing and its help.
#pragma once
#include <stdint.h>

#include <string>

#include "host_cli.h"

namespace mixer {

// Exit statuses (also in the help and the README).
constexpr int kExitVerified = 0;        // every sample verified
constexpr int kExitBadArguments = hosts::kExitUsage;
constexpr int kExitDevice = 2;          // the device could not be found, loaded or opened
constexpr int kExitWorkstation = 3;     // the workstation never streamed or never quit
constexpr int kExitMismatch = 4;        // mismatched samples, time-outs (other than the expected),
                                        // drop-outs, unserved silent cycles, no WAV
// and hosts::kExitInterrupted (130): stopped by Ctrl-C

struct Options {
  std::wstring path, wav, script, workstation;
  uint32_t rate = 44100, frames = 512;
  double seconds = 10.0;
  int64_t cycles = -1;
  int64_t warmup = 0;  // cycles at the run's pace before the checked run, outside its figures
  bool realtime = true;
  uint32_t waitMs = 60000;
  int64_t idleEvery = 1;
  int64_t expectedTimeouts = 0;  // the checked run is verified with exactly this many
  bool traceMarks = false;
  std::wstring handoffTimes;  // where the checked cycles' hand-off times go (empty: nowhere)
  std::wstring handoff;  // the device's wait for answers: TARN_REWIRE_HANDOFF (empty: as set)
  bool progress = false;  // a status line every few seconds, whatever the output
};

enum class Parsed { kRun, kHelp, kBad };

// Reads the command line into *o. kHelp: the help (or the version) was printed; kBad: the
// problem and the usage line were printed.
Parsed ParseOptions(int argc, wchar_t** argv, Options* o);
// The problem and the usage line, on stderr (for arguments found bad later,
// such as a script that does not parse).
void ReportBadArguments(const std::wstring& problem);

}  // namespace mixer
