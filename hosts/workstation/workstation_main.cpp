// tarn60.exe: a small workstation. Started with " -REWIREDEVICE" (by the
// module's device role, or by hand) it loads TarnReWire.dll from the
// "Audio Hardware Drivers" folder beside it as its audio output driver, opens the
// driver's device, the stream and every output port, and renders the test
// pattern into every port until the mixer asks it to quit.
//
// Options and exit statuses: `tarn60 -help` (workstation_options.cpp); they
// come from the command line and from the environment variable
// TARN60_OPTIONS, which a mixer that launches the workstation can set.
#include <windows.h>

#include <algorithm>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "interface/driver_interfaces.h"
#include "console_interrupt.h"
#include "host_cli.h"
#include "test_pattern.h"
#include "time_samples.h"
#include "driver/cycle/pure/transport_info.h"
#include "step_script.h"
#include "workstation_options.h"

using namespace rwdrv;

namespace {

// Signatures of the exports that Run looks up by name. GetProcAddress returns an untyped pointer,
// so only these typedefs fix the arguments and the calling convention.
typedef HRESULT(WINAPI* CreateDriverClassFn)(void**, DWORD);
typedef HRESULT(WINAPI* MetricOpenFn)(void**, const wchar_t*, DWORD, const wchar_t*);
typedef HRESULT(WINAPI* MetricCloseFn)(void*);

// Sizes the per-port arrays and caps the enumeration in Run. At two channels a port this gives
// channels 0 to 89, inside the 0 to 127 the pattern can tell apart.
constexpr int kMaxPorts = 45;
constexpr size_t kMaxLogLines = 200000;

struct LogLine {
  char text[160];
};

// State shared by the main thread and the driver's callbacks. wmain fills in the options, stalls
// and buffers before Run starts streaming; from then on the render callback advances the stall
// index, the random state and the timing fields, while the main thread polls cycles and waits on
// quitEvent.
struct Workstation {
  IKxAudioDevice* device = nullptr;
  IKxAudioPort* ports[kMaxPorts] = {};
  // Where each port's pattern goes on when a render call brings no transport information.
  int64_t nextFrame[kMaxPorts] = {};
  int portCount = 0;
  HANDLE quitEvent = nullptr;
  volatile LONG cycles = 0;
  // The script's stalls, by rendered cycle, taken by the render thread itself
  // at their cycle (the script's other steps go out from the main thread,
  // which looks at the cycle count every 5 ms: cycles may pass faster).
  struct Stall {
    uint32_t atCycle;
    DWORD ms;
  };
  std::vector<Stall> stalls;
  // Index of the first stall not yet taken; it only moves forward, which is why stalls must be
  // sorted by cycle.
  size_t nextStall = 0;
  std::vector<LogLine> log;
  // Counts the lines asked for, including those dropped once the log is full, so it can exceed
  // log.size().
  volatile LONG logCount = 0;
  bool logging = false;
  // Extra render time per cycle (-render-us) and the render times measured
  // (-render-times): from the start of a cycle's first render call to the
  // end of its last, in performance-counter ticks.
  DWORD renderLoUs = 0, renderHiUs = 0;
  // A fixed seed, so runs with the same options draw the same sequence of extra render times.
  uint32_t random = 0x2545f491;
  bool timing = false;
  double ticksPerUs = 0;
  LARGE_INTEGER cycleStart{}, lastEnd{};
  uint64_t cpuAtFirstCycle = 0;  // the process's time at its first rendered cycle, 100 ns
  std::vector<float> renderUs;  // room taken before streaming; never grows past it
};

Workstation g_ws;

// Callable from several threads without a lock: the interlocked increment gives each call a slot
// of its own, and log is not resized while streaming. Lines beyond the last slot are dropped.
void Log(const char* fmt, ...) {
  if (!g_ws.logging) return;
  const LONG i = InterlockedIncrement(&g_ws.logCount) - 1;
  if (i >= static_cast<LONG>(g_ws.log.size())) return;
  va_list ap;
  va_start(ap, fmt);
  // At most 159 characters are written. The slot was zeroed when log was sized, so its last byte
  // still ends the text when a long line is cut.
  _vsnprintf(g_ws.log[i].text, sizeof g_ws.log[i].text - 1, fmt, ap);
  va_end(ap);
}

// The meaning of arg5 depends on the code: a WaveFormat for a format change, a TransportInfo for
// the transport notifications. Either may be null, which is logged as zeros.
HRESULT CALLBACK OnNotify(void*, uint32_t code, uint32_t, uintptr_t arg4, uintptr_t arg5) {
  switch (code) {
    case NOTIFY_QUIT:
      Log("notify quit");
      // Only signals; Run's loop sees the event and does the shutdown on the main thread, outside
      // this callback.
      SetEvent(g_ws.quitEvent);
      break;
    case NOTIFY_FORMAT_CHANGED: {
      const auto* f = reinterpret_cast<const WaveFormat*>(arg5);
      Log("notify format-changed rate=%u", f ? f->samplesPerSec : 0);
      break;
    }
    case NOTIFY_LOCATE:
    case NOTIFY_TRANSPORT_STOP:
    case NOTIFY_TRANSPORT_START:
    case NOTIFY_INFO_CHANGED: {
      const auto* i = reinterpret_cast<const TransportInfo*>(arg5);
      const char* name = code == NOTIFY_LOCATE ? "locate"
                         : code == NOTIFY_TRANSPORT_STOP ? "stop"
                         : code == NOTIFY_TRANSPORT_START ? "start" : "info";
      Log("notify %s changes=0x%x pos=%lld sp=%lld tempo=%.3f loop=%lld..%lld on=%u", name,
          static_cast<unsigned>(arg4), i ? i->position : 0LL, i ? i->samplePosition : 0LL,
          i ? i->tempo : 0.0, i ? i->loopStartTicks : 0LL, i ? i->loopEndTicks : 0LL, i ? i->loopOn : 0u);
      break;
    }
    default:
      break;
  }
  return 0;
}

// At the start of a cycle: the previous cycle's render time goes into the
// record, and this cycle's start is taken.
uint64_t ProcessCpu() {
  // Kernel plus user time of all the process's threads, in FILETIME's 100 ns units, or 0 when the
  // query fails. The two 32-bit halves are joined into one number so that they can be added and
  // subtracted.
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return value(kernel) + value(user);
}

void RecordRenderTime() {
  // A zero cycleStart marks the first cycle: it sets the processor time baseline and has no
  // previous cycle to record.
  if (!g_ws.cycleStart.QuadPart) g_ws.cpuAtFirstCycle = ProcessCpu();
  // Staying within the reserved capacity keeps push_back from reallocating on the render thread;
  // later cycles are left out. The entry must be made before cycleStart is overwritten below.
  if (g_ws.cycleStart.QuadPart && g_ws.renderUs.size() < g_ws.renderUs.capacity())
    g_ws.renderUs.push_back(static_cast<float>((g_ws.lastEnd.QuadPart - g_ws.cycleStart.QuadPart) / g_ws.ticksPerUs));
  QueryPerformanceCounter(&g_ws.cycleStart);
}

// The cycle's extra render time: a random lo..hi microseconds, busy.
void BusyRender() {
  // A linear congruential step, wrapping modulo 2^32. Its low bits repeat with short periods, so
  // the draw below shifts the lowest 8 away.
  g_ws.random = g_ws.random * 1664525u + 1013904223u;
  const DWORD span = g_ws.renderHiUs - g_ws.renderLoUs;
  // Both ends are included: with lo 100 and hi 300 the span is 200, the remainder modulo 201 is 0
  // to 200, and the result 100 to 300. A zero span skips the draw.
  const double us = g_ws.renderLoUs + (span ? (g_ws.random >> 8) % (span + 1) : 0);
  LARGE_INTEGER start, now, f;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&start);
  // Spins on the counter because Sleep is too coarse for microseconds and would use no processor
  // time. Both sides of the test are scaled instead of divided: at 10000000 ticks a second, 250 us
  // are reached at 2500 ticks.
  do {
    YieldProcessor();
    QueryPerformanceCounter(&now);
  } while ((now.QuadPart - start.QuadPart) * 1e6 < us * f.QuadPart);
}

// "render per cycle: cycles N, median M us, p99 P us, max X us", then
// "cpu per cycle: C us" (the process's time from its first rendered cycle to
// the end, over the cycles).
void WriteRenderTimes(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"w");
  if (!f) return;
  const size_t n = g_ws.renderUs.size();
  fprintf(f, "render per cycle: cycles %zu, median %.1f us, p99 %.1f us, max %.1f us\n", n,
          Percentile(g_ws.renderUs, 0.5), Percentile(g_ws.renderUs, 0.99), Percentile(g_ws.renderUs, 1.0));
  // Dividing by 10 turns 100 ns units into microseconds: 5000000 units over 1000 cycles print as
  // 500.0. The test of n avoids a division by zero when nothing was recorded.
  fprintf(f, "cpu per cycle: %.1f us\n", n ? static_cast<double>(ProcessCpu() - g_ws.cpuAtFirstCycle) / 10.0 / n : 0.0);
  fclose(f);
}

// The device's sample position (GetSamplePosition), -1 when it fails.
int64_t SamplePosition() {
  int64_t v = -1;
  if (!g_ws.device || g_ws.device->vtbl->GetSamplePosition(g_ws.device, &v) != S_OK) return -1;
  return v;
}

int32_t CALLBACK OnRender(void*, uint32_t code, uint32_t cookie, uint32_t, uintptr_t buffer, uintptr_t frames,
                          uintptr_t room, uintptr_t infoAddress) {
  const uint32_t base = code & ~static_cast<uint32_t>(PORT_FIRST_IN_CYCLE);
  if (base == PORT_OPEN) return 1;
  if (base != PORT_RENDER) return 0;
  const int port = static_cast<int>(cookie);
  const auto* info = reinterpret_cast<const TransportInfo*>(infoAddress);
  if (code & PORT_FIRST_IN_CYCLE) {
    if (g_ws.timing) RecordRenderTime();
    // The cycle's two positions: the record's start and the device's count.
    if (g_ws.logging)
      Log("position %ld %lld %lld", g_ws.cycles, info ? info->samplePosition : 0LL, SamplePosition());
    while (g_ws.nextStall < g_ws.stalls.size() &&
           static_cast<uint32_t>(g_ws.cycles) >= g_ws.stalls[g_ws.nextStall].atCycle) {
      const DWORD ms = g_ws.stalls[g_ws.nextStall++].ms;
      Sleep(ms);
      // What a thread asking during the stall sees at its end.
      Log("stall %lu %lld", ms, g_ws.logging ? SamplePosition() : 0LL);
    }
    if (g_ws.renderHiUs > 0) BusyRender();
  }
  int32_t n = static_cast<int32_t>(room);
  if (info && info->size != 0 && static_cast<int32_t>(frames) < n) n = static_cast<int32_t>(frames);
  const int64_t start = (info && info->size != 0) ? info->samplePosition : g_ws.nextFrame[port];
  auto* out = reinterpret_cast<float*>(buffer);
  tarn::RenderPatternPair(static_cast<uint32_t>(2 * port), start, n, out);
  g_ws.nextFrame[port] = start + n;
  if (code & PORT_FIRST_IN_CYCLE) InterlockedIncrement(&g_ws.cycles);
  if (g_ws.timing) QueryPerformanceCounter(&g_ws.lastEnd);
  if (port == 0)
    Log("render code=0x%x frames=%u room=%u size=%u sp=%lld pos=%lld wrapped=%u got=%d", code,
        static_cast<unsigned>(frames), static_cast<unsigned>(room), info ? info->size : 0,
        info ? info->samplePosition : 0LL, info ? info->position : 0LL, info ? info->wrapped : 0u, n);
  return n;
}

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L'\\'));
}

using workstation::Options;

typedef LPCWSTR(WINAPI* ErrorMessageFn)(LPCWSTR, HRESULT, LPCWSTR);

// A driver status in words: the module's own text for its codes (its error
// tables), else the system's for a failure; empty when neither has one.
std::wstring StatusText(HMODULE module, HRESULT status) {
  // The export is optional: with no module loaded, or without the export, message stays null and
  // the system text is the only source.
  auto message = module ? reinterpret_cast<ErrorMessageFn>(GetProcAddress(module, "KxErrorHandler_GetErrorMessage"))
                        : nullptr;
  std::wstring text;
  if (message) {
    const wchar_t* composed = message(L"", status, nullptr);
    // Joins a message of several lines into one: a run of line breaks becomes a single space, then
    // trailing spaces and periods are cut. "Bad format." followed by CR LF ends as "Bad format".
    for (const wchar_t* c = composed; c && *c; ++c) {
      if (*c == L'\r' || *c == L'\n') {
        if (!text.empty() && text.back() != L' ') text += L' ';
      } else {
        text += *c;
      }
    }
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.')) text.pop_back();
    // The module's placeholder for a code it has no text for; clearing it lets the system text
    // take over.
    if (text.find(L"message missing") != std::wstring::npos) text.clear();
  }
  // A success code other than 0 is no system error: it has no system text.
  return text.empty() && FAILED(status) ? hosts::SystemErrorText(static_cast<DWORD>(status)) : text;
}

// Null until Run has loaded the module; StatusText accepts that.
HMODULE g_driver = nullptr;

void ReportStatus(const std::wstring& what, HRESULT status) {
  hosts::ReportFailure(L"tarn60", what, StatusText(g_driver, status), hosts::StatusCode(status));
}

void WriteLog(const std::wstring& path) {
  if (path.empty()) return;
  FILE* f = _wfopen(path.c_str(), L"w");
  if (!f) return;
  // logCount can be past the end of the log: 200500 requested lines still write 200000.
  const LONG n = g_ws.logCount < static_cast<LONG>(g_ws.log.size()) ? g_ws.logCount : g_ws.log.size();
  for (LONG i = 0; i < n; ++i) fprintf(f, "%s\n", g_ws.log[i].text);
  fclose(f);
}

// Step names with their argument counts. wmain checks the script against this table, and the
// counts must cover the arguments that SendStep and wmain read by index: loop uses args[0] to
// args[2].
const hosts::StepShape kSteps[] = {
    {L"play", 0}, {L"stop", 0}, {L"locate", 1}, {L"loop", 3}, {L"halt", 0}, {L"stall", 1},
};

// Sends one due step to the driver from the main thread. A stall matches no branch and does
// nothing here, since OnRender takes it.
void SendStep(const hosts::Step& s) {
  IKxAudioDevice* d = g_ws.device;
  HRESULT st = 0;
  if (s.name == L"play") {
    st = d->vtbl->RequestPlay(d, 0, 0, 2, 0);
    Log("request play st=%ld", st);
  } else if (s.name == L"stop") {
    st = d->vtbl->RequestStop(d, 0, 0, 0, 0);
    Log("request stop st=%ld", st);
  } else if (s.name == L"locate") {
    // A locate fills in only the position, and a loop below only its two bounds and its switch;
    // the places they leave alone get -1.
    st = d->vtbl->RequestLocate(d, s.args[0], -1, -1, 2, -1, 0);
    Log("request locate %lld st=%ld", s.args[0], st);
  } else if (s.name == L"loop") {
    st = d->vtbl->RequestLocate(d, -1, s.args[0], s.args[1], 2, static_cast<int32_t>(s.args[2]), 0);
    Log("request loop %lld %lld %lld st=%ld", s.args[0], s.args[1], s.args[2], st);
  } else if (s.name == L"halt") {
    st = d->vtbl->Halt(d);
    Log("halt st=%ld", st);
  }
}

// Leaves the calling function with kExitDriver on any nonzero status, success codes such as
// S_FALSE included. step must be a string literal, because the L"" before it widens it by literal
// concatenation.
#define CHECK(step, expr)                                     \
  do {                                                        \
    const HRESULT st_ = (expr);                               \
    if (st_ != 0) {                                           \
      ReportStatus(std::wstring(L"" step) + L" failed", st_); \
      return workstation::kExitDriver;                        \
    }                                                         \
  } while (0)

int Run(const Options& o) {
  const std::wstring driverPath = ExeFolder() + L"\\Audio Hardware Drivers\\TarnReWire.dll";
  HMODULE module = LoadLibraryW(driverPath.c_str());
  if (!module) {
    const DWORD error = GetLastError();
    hosts::ReportFailure(L"tarn60", L"cannot load the driver " + driverPath, hosts::SystemErrorText(error, driverPath),
                         hosts::SystemErrorCode(error));
    return workstation::kExitDriver;
  }
  g_driver = module;
  auto create = reinterpret_cast<CreateDriverClassFn>(GetProcAddress(module, "KxAudioDriver_CreateDriverClass"));
  auto metricOpen = reinterpret_cast<MetricOpenFn>(GetProcAddress(module, "KxMetric_Open"));
  auto metricClose = reinterpret_cast<MetricCloseFn>(GetProcAddress(module, "KxMetric_Close"));
  if (!create || !metricOpen || !metricClose) {
    hosts::ReportFailure(L"tarn60", L"the driver " + driverPath + L" lacks its entry points", L"",
                         hosts::SystemErrorCode(ERROR_PROC_NOT_FOUND));
    return workstation::kExitDriver;
  }
  void* settings = nullptr;
  CHECK("settings", metricOpen(&settings, o.settingsApp.c_str(), 0x06000000, nullptr));
  IKxAudioDriverClass* cls = nullptr;
  const HRESULT made = create(reinterpret_cast<void**>(&cls), 0);
  if (made == S_FALSE) {
    hosts::ReportFailure(L"tarn60", L"the driver class was not made", L"no ReWire mixer runs", hosts::StatusCode(made));
    return workstation::kExitDriver;
  }
  CHECK("driver class", made);
  CHECK("load settings", cls->vtbl->LoadSettings(cls, settings));
  IKxEnumAudioDevices* devices = nullptr;
  CHECK("device enumeration", cls->vtbl->EnumDevices(cls, &devices));
  uint32_t fetched = 0;
  const HRESULT got = devices->vtbl->Next(reinterpret_cast<IKxEnumAudioPorts*>(devices), 1,
                                          reinterpret_cast<void**>(&g_ws.device), &fetched);
  devices->vtbl->Release(reinterpret_cast<IKxEnumAudioPorts*>(devices));
  CHECK("device", got != 0 || fetched != 1 ? E_FAIL : 0);
  IKxAudioDevice* d = g_ws.device;
  d->vtbl->EnableTransportControl(d, 1);
  CHECK("open device", d->vtbl->Open(d));
  WaveFormat format{};
  CHECK("open stream", d->vtbl->OpenStream(d, &format, OnNotify, 0));

  IKxEnumAudioPorts* ports = nullptr;
  CHECK("port enumeration", d->vtbl->EnumOutputPorts(d, &ports));
  while (g_ws.portCount < kMaxPorts) {
    IKxAudioPort* port = nullptr;
    if (ports->vtbl->Next(ports, 1, reinterpret_cast<void**>(&port), &fetched) != 0 || !port) break;
    g_ws.ports[g_ws.portCount] = port;
    WaveFormat portFormat = format;
    const int64_t bufferTime = 0;
    CHECK("open port", port->vtbl->Open(port, &portFormat, 0, 0, 0, &bufferTime, OnRender,
                                        static_cast<uint32_t>(g_ws.portCount)));
    CHECK("start port", port->vtbl->Start(port, 0));
    ++g_ws.portCount;
  }
  ports->vtbl->Release(ports);
  CHECK("prepare and run", d->vtbl->PrepareAndRun(d));
  Log("running rate=%u ports=%d", format.samplesPerSec, g_ws.portCount);

  std::vector<hosts::Step> steps;
  std::wstring error;
  hosts::ParseSteps(o.script, &steps, &error);
  size_t next = 0;
  const DWORD started = GetTickCount();
  int result = 0;
  // The main thread waits for the quit request, the console's interrupt or
  // the run's time-out. Only while a script step waits for its cycle does it
  // look at the cycle count every kStepLookMs (cycles may pass faster):
  // otherwise nothing wakes it while the link streams, so that it makes no
  // server request of its own per cycle.
  constexpr DWORD kStepLookMs = 5;
  const HANDLE wakeUps[] = {g_ws.quitEvent, hosts::InterruptEvent()};
  const DWORD wakeUpCount = wakeUps[1] ? 2 : 1;
  for (;;) {
    const DWORD elapsed = GetTickCount() - started;
    const DWORD left = elapsed >= o.timeoutMs ? 0 : o.timeoutMs - elapsed;
    // (and, without the interrupt's event, at the interrupt's flag)
    const bool look = next < steps.size() || wakeUpCount < 2;
    const DWORD wait = look && left > kStepLookMs ? kStepLookMs : left;
    if (WaitForMultipleObjects(wakeUpCount, wakeUps, FALSE, wait) == WAIT_OBJECT_0) break;
    // The console's interrupt: the same clean shutdown as on the quit
    // request (Halt waits for the cycle being rendered to end).
    if (hosts::Interrupted()) {
      Log("interrupted cycles=%ld", g_ws.cycles);
      result = hosts::kExitInterrupted;
      break;
    }
    while (next < steps.size() && static_cast<uint32_t>(g_ws.cycles) >= steps[next].atCycle)
      SendStep(steps[next++]);
    if (GetTickCount() - started >= o.timeoutMs) {
      fwprintf(stderr, L"tarn60: no quit request within %lu ms\n", o.timeoutMs);
      result = workstation::kExitTimeout;
      break;
    }
  }

  // Shutting down: halt, ports stopped and closed, stream closed, device
  // closed, settings saved, released.
  d->vtbl->Halt(d);
  for (int i = 0; i < g_ws.portCount; ++i) {
    g_ws.ports[i]->vtbl->Stop(g_ws.ports[i]);
    g_ws.ports[i]->vtbl->Close(g_ws.ports[i]);
  }
  d->vtbl->CloseStream(d);
  d->vtbl->Close(d);
  const HRESULT saved = cls->vtbl->SaveSettings(cls);
  for (int i = 0; i < g_ws.portCount; ++i) g_ws.ports[i]->vtbl->Release(g_ws.ports[i]);
  d->vtbl->Release(d);
  cls->vtbl->Release(cls);
  metricClose(settings);
  Log("quit cycles=%ld saved=%ld", g_ws.cycles, saved);
  if (result == hosts::kExitInterrupted)
    fwprintf(stderr, L"tarn60: interrupted after %ld cycles; shut down cleanly\n", g_ws.cycles);
  if ((result == 0 || result == hosts::kExitInterrupted) && FAILED(saved)) {
    ReportStatus(L"saving the settings failed", saved);
    result = workstation::kExitDriver;
  } else if (saved != 0) {
    ReportStatus(L"the channel layout was not saved", saved);
  }
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  switch (workstation::ParseOptions(argc, argv, &o)) {
    case workstation::Parsed::kHelp: return hosts::kExitHelp;
    case workstation::Parsed::kBad: return workstation::kExitBadArguments;
    case workstation::Parsed::kRun: break;
  }
  tarn::RenderPatternPair(0, 0, 0, nullptr);  // the pattern's table, before any cycle
  std::vector<hosts::Step> steps;
  std::wstring error;
  if (!hosts::ParseSteps(o.script, &steps, &error) ||
      !hosts::CheckSteps(steps, kSteps, sizeof kSteps / sizeof kSteps[0], &error)) {
    workstation::ReportBadArguments(error);
    return workstation::kExitBadArguments;
  }
  if (!o.rewireDevice) {
    workstation::ReportBadArguments(L"start with -REWIREDEVICE to run as a ReWire device");
    return workstation::kExitBadArguments;
  }
  hosts::CatchInterrupt();
  g_ws.logging = !o.logPath.empty();
  if (g_ws.logging) g_ws.log.resize(kMaxLogLines);
  g_ws.quitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (const hosts::Step& s : steps)
    if (s.name == L"stall") g_ws.stalls.push_back({s.atCycle, static_cast<DWORD>(s.args[0])});
  std::stable_sort(g_ws.stalls.begin(), g_ws.stalls.end(),
                   [](const Workstation::Stall& a, const Workstation::Stall& b) { return a.atCycle < b.atCycle; });
  g_ws.renderLoUs = o.renderLoUs;
  g_ws.renderHiUs = o.renderHiUs;
  g_ws.timing = !o.renderTimesPath.empty();
  if (g_ws.timing) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    g_ws.ticksPerUs = f.QuadPart / 1e6;
    g_ws.renderUs.reserve(4000000);
  }
  const int result = Run(o);
  WriteLog(o.logPath);
  if (g_ws.timing) WriteRenderTimes(o.renderTimesPath);
  return result;
}
