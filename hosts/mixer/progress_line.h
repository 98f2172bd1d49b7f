// The mixer's one-line status during a long run: seconds, cycles so far,
// late cycles and time-outs, every few seconds. Shown when asked for
// (-progress), or on its own once the run has lasted ten seconds while the
// output is a terminal (there the line is rewritten in place; elsewhere each
// status is a line of its own).
#pragma once
#include <cstdint>

namespace mixer {

class ProgressLine {
 public:
  static constexpr double kIntervalSeconds = 2.0;
  static constexpr double kTerminalAfterSeconds = 10.0;

  // `asked`: -progress. `ticksPerSecond` and `startTicks`: the performance
  // counter's frequency and its value at the start of the run.
  void Start(bool asked, int64_t ticksPerSecond, int64_t startTicks);
  // Whether a status is due at `nowTicks` (a comparison: no system call).
  bool Due(int64_t nowTicks) const { return shown_ && nowTicks >= nextTicks_; }
  void Show(int64_t nowTicks, int64_t cycles, int64_t late, int64_t timeouts);
  // Ends a line rewritten in place, so that what follows starts on a line
  // of its own.
  void Finish();

 private:
  bool shown_ = false;
  bool inPlace_ = false;
  bool open_ = false;  // an in-place line is on the screen, without its line end
  int64_t ticksPerSecond_ = 1, startTicks_ = 0, nextTicks_ = 0;
};

}  // namespace mixer
