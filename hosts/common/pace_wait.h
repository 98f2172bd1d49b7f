// The real-time pace of the hosts and the benchmarks: each cycle waits for
// its own moment, start + k periods in absolute system time. The waitable
// timer takes the wait until kTimerLead100ns before the moment (the Wine
// server times its waits only to the millisecond), ntdll's relative delay the
// rest, so that cycles start within tens of microseconds of their moment.
#pragma once
#include <windows.h>

#include <stdint.h>

namespace hosts {

class PaceWait {
 public:
  static constexpr int64_t kTimerLead100ns = 20000;

  PaceWait()
      : timer_(CreateWaitableTimerW(nullptr, FALSE, nullptr)),
        delay_(reinterpret_cast<DelayFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution")))) {}
  ~PaceWait() {
    if (timer_) CloseHandle(timer_);
  }
  PaceWait(const PaceWait&) = delete;
  PaceWait& operator=(const PaceWait&) = delete;

  // System time in 100 ns units (to 100 ns under Wine).
  static int64_t Now100ns() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  }
  // Waits until `due` (system time, 100 ns units); at once when it passed.
  void Until(int64_t due) const {
    LARGE_INTEGER when;
    when.QuadPart = delay_ ? due - kTimerLead100ns : due;
    if (timer_ && Now100ns() < when.QuadPart && SetWaitableTimer(timer_, &when, 0, nullptr, nullptr, FALSE))
      WaitForSingleObject(timer_, INFINITE);
    if (!delay_) return;
    const int64_t left = due - Now100ns();
    if (left <= 0) return;
    LARGE_INTEGER relative;
    relative.QuadPart = -left;
    delay_(FALSE, &relative);
  }

 private:
  typedef LONG(WINAPI* DelayFunction)(BOOLEAN alertable, LARGE_INTEGER* interval);
  HANDLE timer_;
  DelayFunction delay_;
};

}  // namespace hosts
