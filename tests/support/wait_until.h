// Waiting for another process's state. How soon a second process runs is
// up to the machine (two processors kept busy by other work, a Wine server
// starting a process): a test waits for the state it needs until a generous
// time limit, never a fixed count of steps or a fixed sleep.
#pragma once
#include <windows.h>

namespace kxtest {

// The limit for another process to reach a state that it reaches at once on
// an idle machine: starting, streaming, rendering, draining a pipe, quitting.
constexpr DWORD kPeerWaitMs = 60000;

// A time limit from now, in milliseconds of GetTickCount.
class Deadline {
 public:
  explicit Deadline(DWORD ms = kPeerWaitMs) : start_(GetTickCount()), ms_(ms) {}
  bool Passed() const { return GetTickCount() - start_ >= ms_; }

 private:
  DWORD start_;
  DWORD ms_;
};

// Calls `ready` every `stepMs` until it gives true (true) or `ms` passed
// (false, after one last call).
template <class Ready>
bool WaitUntil(Ready ready, DWORD ms = kPeerWaitMs, DWORD stepMs = 5) {
  const Deadline deadline(ms);
  for (;;) {
    const bool passed = deadline.Passed();
    if (ready()) return true;
    if (passed) return false;
    Sleep(stepMs);
  }
}

}  // namespace kxtest
