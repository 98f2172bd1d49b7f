// Timers: a dispatch table of five operations on a 64-bit stamp, filled once
// at kernel start with the functions of the chosen time source. The table,
// the scale and the start stamp are written only during start-up and read
// afterwards without a lock.
#include "time/timer.h"

#include "kx.h"
#include "time/timer_scale.h"

namespace {

struct TimerOps {
  DWORD (*milliseconds)(const LONGLONG* stamp);
  DWORD (*microseconds)(const LONGLONG* stamp);
  void (*reset)(LONGLONG* stamp);
  DWORD (*deltaMilliseconds)(LONGLONG* stamp);
  DWORD (*deltaMicroseconds)(LONGLONG* stamp);
};

enum class Source { kNotChosen, kTickCount, kCounter };

Source g_source = Source::kNotChosen;
kx::CounterScale g_scale = {};
LONGLONG g_startStamp = 0;
bool g_lateDone = false;

// ---- tick count: the stamp's low 32 bits hold milliseconds ----

uint32_t TickStamp(const LONGLONG* stamp) { return uint32_t(*stamp); }
DWORD TickMs(const LONGLONG* stamp) { return kx::TickMilliseconds(GetTickCount(), TickStamp(stamp)); }
DWORD TickUs(const LONGLONG* stamp) { return kx::TickMicroseconds(GetTickCount(), TickStamp(stamp)); }
void TickReset(LONGLONG* stamp) { *stamp = LONGLONG(GetTickCount()); }
DWORD TickDeltaMs(LONGLONG* stamp) {
  uint32_t now = GetTickCount();
  DWORD d = kx::TickMilliseconds(now, TickStamp(stamp));
  *stamp = LONGLONG(now);
  return d;
}
DWORD TickDeltaUs(LONGLONG* stamp) {
  uint32_t now = GetTickCount();
  DWORD d = kx::TickMicroseconds(now, TickStamp(stamp));
  *stamp = LONGLONG(now);
  return d;
}

// ---- performance counter: the stamp holds a counter reading ----

LONGLONG Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}
uint64_t Since(LONGLONG now, const LONGLONG* stamp) { return uint64_t(now) - uint64_t(*stamp); }
DWORD CounterMs(const LONGLONG* stamp) { return kx::CounterMilliseconds(Since(Counter(), stamp), g_scale); }
DWORD CounterUs(const LONGLONG* stamp) { return kx::CounterMicroseconds(Since(Counter(), stamp), g_scale); }
void CounterReset(LONGLONG* stamp) { *stamp = Counter(); }
DWORD CounterDeltaMs(LONGLONG* stamp) {
  LONGLONG now = Counter();
  DWORD d = kx::CounterMilliseconds(Since(now, stamp), g_scale);
  *stamp = now;
  return d;
}
DWORD CounterDeltaUs(LONGLONG* stamp) {
  LONGLONG now = Counter();
  DWORD d = kx::CounterMicroseconds(Since(now, stamp), g_scale);
  *stamp = now;
  return d;
}

constexpr TimerOps kTickOps = {TickMs, TickUs, TickReset, TickDeltaMs, TickDeltaUs};
constexpr TimerOps kCounterOps = {CounterMs, CounterUs, CounterReset, CounterDeltaMs, CounterDeltaUs};

TimerOps g_ops = kTickOps;  // the tick count until start-up finds a usable counter

}  // namespace

namespace kx {

void TimerStart() {
  if (g_source != Source::kNotChosen) return;
  LARGE_INTEGER frequency;
  CounterScale scale;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 &&
      ScaleFromFrequency(uint64_t(frequency.QuadPart), &scale)) {
    g_scale = scale;
    g_ops = kCounterOps;
    g_source = Source::kCounter;
  } else {
    g_source = Source::kTickCount;
  }
  g_ops.reset(&g_startStamp);
}

bool TimerUsesCounter() { return g_source == Source::kCounter; }

}  // namespace kx

KX_EXTERN_C DWORD KXAPI KxGetMillisec(void) { return g_ops.milliseconds(&g_startStamp); }
KX_EXTERN_C DWORD KXAPI KxGetMicrosec(void) { return g_ops.microseconds(&g_startStamp); }
KX_EXTERN_C DWORD KXAPI KxGetMillisecEx(LONGLONG* stamp) { return stamp ? g_ops.milliseconds(stamp) : 0; }
KX_EXTERN_C DWORD KXAPI KxGetMicrosecEx(LONGLONG* stamp) { return stamp ? g_ops.microseconds(stamp) : 0; }
KX_EXTERN_C DWORD KXAPI KxDeltaMillisecEx(LONGLONG* stamp) { return stamp ? g_ops.deltaMilliseconds(stamp) : 0; }
KX_EXTERN_C DWORD KXAPI KxDeltaMicrosecEx(LONGLONG* stamp) { return stamp ? g_ops.deltaMicroseconds(stamp) : 0; }

// The second start step: this library chooses no other source at that
// point; it only records that the step ran.
KX_EXTERN_C HRESULT KXAPI KxTimer_LateInitialize(void) {
  g_lateDone = true;
  return S_OK;
}
