// Scripts of timed steps for the two hosts: "name:arg:arg@cycle,...", e.g.
// "play@20,locate:49152@60,loop:0:98304:1@80,stop@120". Each host gives the
// names their meaning; this unit only splits and checks the text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hosts {

struct Step {
  std::wstring name;
  std::vector<int64_t> args;
  uint32_t atCycle = 0;  // the step is due once this many cycles have passed
};

// Parses a script; false (and `error` set) on a malformed step. An empty
// text is an empty script.
bool ParseSteps(const std::wstring& text, std::vector<Step>* steps, std::wstring* error);

// Checks every step against the names a host knows and their argument
// counts ({name, count} pairs); false with `error` set for the first misfit.
struct StepShape {
  const wchar_t* name;
  size_t args;
};
bool CheckSteps(const std::vector<Step>& steps, const StepShape* shapes, size_t shapeCount, std::wstring* error);

}  // namespace hosts
