// Runs a program of the benchmarks' own and collects what it prints.
#pragma once
#include <windows.h>

#include <string>

namespace bench {

struct ChildResult {
  bool started = false;
  DWORD exitCode = 0;
  std::string output;  // its standard output
};

// Runs `commandLine` with standard output into a pipe and waits for it;
// standard error stays this program's.
ChildResult RunChild(const std::wstring& commandLine);

// The number after `label` in `text` (the first occurrence), or -1.
double NumberAfter(const std::string& text, const char* label);

// This program's folder and the build's output folder above it (no
// trailing backslash).
std::wstring BenchFolder();
std::wstring OutFolder();

}  // namespace bench
