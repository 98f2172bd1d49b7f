// Transport script of the workstation: requests it sends to the mixer at
// given cycles, e.g. "play@20,locate:49152@60,loop:0:98304:1@80,stop@120,halt@150".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

enum class StepKind { Play, Stop, Locate, Loop, Halt };

struct ScriptStep {
  StepKind kind;
  int64_t a = -1, b = -1;  // locate: position; loop: start, length (host ticks)
  int32_t on = -1;         // loop: on
  uint32_t atCycle = 0;    // sent once this many cycles were rendered
};

// Parses a script; false (and `error` set) on any malformed step.
bool ParseScript(const std::wstring& text, std::vector<ScriptStep>* steps, std::wstring* error);

}  // namespace tarn
