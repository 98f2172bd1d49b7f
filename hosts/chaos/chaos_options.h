// rwchaos.exe's command line: its options, their parsing and its help.
#pragma once
#include <stdint.h>

#include <string>

#include "host_cli.h"

namespace chaos {

// Exit statuses (also in the help and the README).
constexpr int kExitPassed = 0;          // every sample verified, no hang, no leak
constexpr int kExitBadArguments = hosts::kExitUsage;
constexpr int kExitDevice = 2;          // the device could not be found, loaded or opened
constexpr int kExitFailed = 4;          // a wrong sample, a silence the link did not announce,
                                        // a reconnect past the limit, a leak
constexpr int kExitHang = 5;            // a step passed its deadline

struct Options {
  std::wstring path;                 // the device module (empty: its "Device Path")
  uint64_t seed = 1;
  bool seedGiven = false;            // else drawn from the clock, and printed
  double seconds = 60.0;             // length of the run (unless -steps)
  int64_t steps = -1;                // run exactly this many steps (a replay)
  uint32_t reconnectLimitMs = 10000; // a reconnect slower than this fails the run
  uint32_t handleTolerance = 16;     // growth of the mixer's handle count allowed
  uint64_t privateTolerance = 4u << 20;  // growth of the mixer's private bytes allowed
  bool verbose = false;              // a line per step
};

enum class Parsed { kRun, kHelp, kBad };

Parsed ParseOptions(int argc, wchar_t** argv, Options* o);

}  // namespace chaos
