// The floor of the per-cycle hand-off: one cycle passed from one process to
// another and back through two named auto-reset events, set in one process
// and waited in the other, exactly the primitives the link uses.
//
//   event_roundtrip [--count N] [--warmup N] [--period-us P] [--times <path>]
// prints the median, 99th percentile and maximum round trip in microseconds.
// With --period-us every measured round trip waits for its own moment (start
// + i * P, absolute, hosts/common/pace_wait.h) as a mixer at real-time pace does,
// and the round trips longer than P are counted.
// With --times the measured round trips go to a text file, one time in us a
// line, in ascending order (for a distribution plot).
// With --trace-marks it marks the begin and end of the measured round trips
// (trace_marks.h), so a server trace can be cut to them.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "pace_wait.h"
#include "time_samples.h"
#include "trace_marks.h"

namespace {

struct Events {
  HANDLE ping = nullptr;  // parent -> child ("driver event")
  HANDLE pong = nullptr;  // child -> parent ("device event")
  ~Events() {
    if (ping) CloseHandle(ping);
    if (pong) CloseHandle(pong);
  }
};

void Names(DWORD owner, wchar_t* ping, wchar_t* pong) {
  swprintf(ping, 64, L"Local\\kx.bench.roundtrip.%lu.ping", static_cast<unsigned long>(owner));
  swprintf(pong, 64, L"Local\\kx.bench.roundtrip.%lu.pong", static_cast<unsigned long>(owner));
}

// Child: answer every ping with a pong until the parent sets the stop count.
int RunChild(DWORD owner, long total) {
  wchar_t ping[64], pong[64];
  Names(owner, ping, pong);
  Events ev;
  ev.ping = OpenEventW(EVENT_ALL_ACCESS, FALSE, ping);
  ev.pong = OpenEventW(EVENT_ALL_ACCESS, FALSE, pong);
  if (!ev.ping || !ev.pong) return 2;
  for (long i = 0; i < total; ++i) {
    if (WaitForSingleObject(ev.ping, 10000) != WAIT_OBJECT_0) return 3;
    SetEvent(ev.pong);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  long count = 20000, warmup = 2000;
  double periodUs = 0;
  bool marks = false;
  const wchar_t* timesPath = nullptr;
  DWORD owner = 0;
  bool child = false;
  for (int i = 1; i < argc; ++i) {
    if (!wcscmp(argv[i], L"--count") && i + 1 < argc) count = wcstol(argv[++i], nullptr, 10);
    else if (!wcscmp(argv[i], L"--warmup") && i + 1 < argc) warmup = wcstol(argv[++i], nullptr, 10);
    else if (!wcscmp(argv[i], L"--trace-marks")) marks = true;
    else if (!wcscmp(argv[i], L"--times") && i + 1 < argc) timesPath = argv[++i];
    else if (!wcscmp(argv[i], L"--period-us") && i + 1 < argc) periodUs = wcstod(argv[++i], nullptr);
    else if (!wcscmp(argv[i], L"--child") && i + 1 < argc) { child = true; owner = wcstoul(argv[++i], nullptr, 10); }
  }
  if (count < 1 || warmup < 0 || periodUs < 0) return 1;
  if (child) return RunChild(owner, count + warmup);

  owner = GetCurrentProcessId();
  wchar_t ping[64], pong[64];
  Names(owner, ping, pong);
  Events ev;
  ev.ping = CreateEventW(nullptr, FALSE, FALSE, ping);
  ev.pong = CreateEventW(nullptr, FALSE, FALSE, pong);
  if (!ev.ping || !ev.pong) return 2;

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t cmd[2 * MAX_PATH];
  swprintf(cmd, 2 * MAX_PATH, L"\"%ls\" --child %lu --count %ld --warmup %ld", self,
           static_cast<unsigned long>(owner), count, warmup);
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 4;

  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  std::vector<double> us(count);
  for (long i = 0; i < warmup; ++i) {
    SetEvent(ev.ping);
    if (WaitForSingleObject(ev.pong, 10000) != WAIT_OBJECT_0) return 5;
  }
  const hosts::PaceWait pace;
  const int64_t start100ns = hosts::PaceWait::Now100ns();
  if (marks) TraceMark("kx-bench: begin");
  for (long i = 0; i < count; ++i) {
    if (periodUs > 0) pace.Until(start100ns + int64_t(double(i) * periodUs * 10.0));
    QueryPerformanceCounter(&t0);
    SetEvent(ev.ping);
    if (WaitForSingleObject(ev.pong, 10000) != WAIT_OBJECT_0) return 5;
    QueryPerformanceCounter(&t1);
    us[i] = double(t1.QuadPart - t0.QuadPart) * 1e6 / double(freq.QuadPart);
  }
  if (marks) TraceMark("kx-bench: end");
  long over = 0;
  for (double t : us) over += periodUs > 0 && t > periodUs ? 1 : 0;
  WaitForSingleObject(pi.hProcess, 10000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  std::sort(us.begin(), us.end());
  if (timesPath) WriteTimes(timesPath, us);
  auto pct = [&](double p) { return us[std::min<long>(count - 1, long(p * (count - 1) + 0.5))]; };
  std::printf("event_roundtrip: %ld round trips after %ld warm-up\n", count, warmup);
  std::printf("  median %.1f us   p99 %.1f us   max %.1f us\n", pct(0.5), pct(0.99), us.back());
  if (periodUs > 0) std::printf("  paced every %.0f us: %ld of %ld round trips longer than the period\n", periodUs, over, count);
  return code == 0 ? 0 : 6;
}
