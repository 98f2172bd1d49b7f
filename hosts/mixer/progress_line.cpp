#include "progress_line.h"

#include <windows.h>

#include <cstdio>

namespace mixer {

namespace {
// A console (not a file or a pipe) behind standard output.
bool OutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}
}  // namespace

void ProgressLine::Start(bool asked, int64_t ticksPerSecond, int64_t startTicks) {
  inPlace_ = OutputIsTerminal();
  shown_ = asked || inPlace_;
  ticksPerSecond_ = ticksPerSecond > 0 ? ticksPerSecond : 1;
  startTicks_ = startTicks;
  const double first = asked ? kIntervalSeconds : kTerminalAfterSeconds;
  nextTicks_ = startTicks + static_cast<int64_t>(first * ticksPerSecond_);
}

void ProgressLine::Show(int64_t nowTicks, int64_t cycles, int64_t late, int64_t timeouts) {
  const double seconds = static_cast<double>(nowTicks - startTicks_) / ticksPerSecond_;
  std::printf("%srwmixer: %.0f s, cycles %lld, late %lld, time-outs %lld%s", inPlace_ ? "\r" : "", seconds,
              static_cast<long long>(cycles), static_cast<long long>(late), static_cast<long long>(timeouts),
              inPlace_ ? "   " : "\n");
  std::fflush(stdout);
  open_ = inPlace_;
  while (nextTicks_ <= nowTicks) nextTicks_ += static_cast<int64_t>(kIntervalSeconds * ticksPerSecond_);
}

void ProgressLine::Finish() {
  if (!open_) return;
  std::printf("\n");
  std::fflush(stdout);
  open_ = false;
}

}  // namespace mixer
