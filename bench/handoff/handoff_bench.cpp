// The per-cycle hand-off of the real hosts against its floor: rwmixer.exe
// drives the module's device role, which starts tarn60.exe with the module's
// driver role; the mixer's summary gives the hand-off time per cycle
// (RWDEFDriveAudio: header, message, event round trip, copy-out), and the
// bare event round trip (event_roundtrip.exe) is measured just before each
// case in the same run.
//
//   bench_handoff [--cycles N] [--repeat R]      free-running cases: 32, 64, 128, 512
//                                                and 2048 frames at 10 and 90 channels,
//                                                R runs (3) of N cycles (3000) each
//   bench_handoff --realtime [--seconds S] [--frames F] [--ladder-seconds L]
//                                                real time at F frames (64) for S s (60);
//                                                while cycles are late, the next larger
//                                                power of two for L s (30) each
//   bench_handoff --soak                         real time at 64 frames for one hour,
//                                                no ladder
// The channel count is set through the device's registry settings
// (ExtraChannels, ExtraMonoChannels), which are put back afterwards.
// Figures only: lines beginning "ROW|" are the summary rows for scripts/bench.
// Never fails on time; exits non-zero only when a run could not be made or a
// sample was wrong.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "child_run.h"
#include "rewire_settings_guard.h"

namespace {

struct Layout {
  int channels;
  DWORD extra, mono;
};
const Layout kLayouts[] = {{10, 2, 2}, {90, 52, 32}};
const int kFrames[] = {32, 64, 128, 512, 2048};
constexpr int kRate = 44100;

struct Triple {
  double median = -1, p99 = -1, max = -1, over = -1;
};

// The bare round trip, free-running or (periodUs > 0) paced like the mixer.
Triple RoundTrip(long count, double periodUs = 0) {
  std::wstring cmd = L"\"" + bench::BenchFolder() + L"\\event_roundtrip.exe\" --count " + std::to_wstring(count) +
                     L" --warmup 500";
  if (periodUs > 0) cmd += L" --period-us " + std::to_wstring(periodUs);
  const bench::ChildResult r = bench::RunChild(cmd);
  Triple t;
  t.over = bench::NumberAfter(r.output, "us: ");
  if (!r.started || r.exitCode != 0) return t;
  t.median = bench::NumberAfter(r.output, "median ");
  t.p99 = bench::NumberAfter(r.output, "p99 ");
  t.max = bench::NumberAfter(r.output, "max ");
  return t;
}

struct MixerRun {
  bool ok = false;
  Triple handoff;
  double served = -1, mismatched = -1, timeouts = -1, late = -1, lateStarts = -1, cycles = -1;
  std::string summary;
};

MixerRun Mixer(const std::wstring& options) {
  const std::wstring out = bench::OutFolder();
  const std::wstring cmd = L"\"" + out + L"\\rwmixer.exe\" -path \"" + out +
                           L"\\Audio Hardware Drivers\\TarnReWire.dll\" -rate " + std::to_wstring(kRate) + L" " +
                           options;
  const bench::ChildResult r = bench::RunChild(cmd);
  MixerRun m;
  m.summary = r.output;
  const size_t at = r.output.find("rwmixer summary");
  if (!r.started || at == std::string::npos) return m;
  const std::string s = r.output.substr(at);
  m.ok = r.exitCode == 0;
  m.handoff.median = bench::NumberAfter(s, "hand-off          median ");
  m.handoff.p99 = bench::NumberAfter(s, "us, 99th ");
  m.handoff.max = bench::NumberAfter(s, "us, max ");
  m.served = bench::NumberAfter(s, "channels served   ");
  m.mismatched = bench::NumberAfter(s, "mismatched        ");
  m.timeouts = bench::NumberAfter(s, "time-outs         ");
  m.late = bench::NumberAfter(s, "late cycles       ");
  m.lateStarts = bench::NumberAfter(s, "late starts       ");
  m.cycles = bench::NumberAfter(s, "cycles            ");
  return m;
}

void SetLayout(kxtest::ReWireSettingsGuard& settings, const Layout& l) {
  settings.SetNumber(L"ExtraChannels", l.extra);
  settings.SetNumber(L"ExtraMonoChannels", l.mono);
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// Each case runs `repeat` times, alternating with the round trip, so that a
// change of the machine's pace between runs shows in both; the figures are
// the median of the runs' medians and 99th percentiles and the largest
// maximum.
int FreeRunning(long cycles, int repeat) {
  kxtest::ReWireSettingsGuard settings;
  std::printf("bench_handoff: rwmixer.exe against tarn60.exe, free-running, %d x %ld cycles per case at %d Hz;\n"
              "floor: the event round trip (event_roundtrip.exe, %ld round trips) run before each of them\n\n",
              repeat, cycles, kRate, cycles);
  std::printf("%8s %6s | %9s %9s %9s | %10s %9s %9s | %6s | %6s %10s\n", "channels", "frames", "hand-off", "p99",
              "max", "round trip", "p99", "max", "ratio", "served", "mismatched");
  int result = 0;
  for (const Layout& l : kLayouts) {
    SetLayout(settings, l);
    for (int frames : kFrames) {
      std::vector<double> hm, hp, fm, fp;
      double hmax = 0, fmax = 0, served = 1e9, mismatched = 0;
      bool ok = true;
      for (int r = 0; r < repeat; ++r) {
        const Triple floor = RoundTrip(cycles);
        const MixerRun m = Mixer(L"-free -frames " + std::to_wstring(frames) + L" -cycles " + std::to_wstring(cycles));
        ok = ok && m.ok && floor.median > 0;
        fm.push_back(floor.median), fp.push_back(floor.p99), fmax = std::max(fmax, floor.max);
        hm.push_back(m.handoff.median), hp.push_back(m.handoff.p99), hmax = std::max(hmax, m.handoff.max);
        served = std::min(served, m.served);
        mismatched += m.mismatched;
      }
      if (!ok) result = 1;
      const double h = MedianOf(hm), f = MedianOf(fm);
      const double ratio = f > 0 && h > 0 ? h / f : -1;
      std::printf("%8d %6d | %6.0f us %6.0f us %6.0f us | %7.1f us %6.0f us %6.0f us | %6.2f | %6.0f %10.0f%s\n",
                  l.channels, frames, h, MedianOf(hp), hmax, f, MedianOf(fp), fmax, ratio, served, mismatched,
                  ok ? "" : "  (a run failed)");
      std::printf("ROW|hand-off median, free-running|%d ch, %d frames|%.0f us|%.1f us round trip|%.2f\n", l.channels,
                  frames, h, f, ratio);
      std::fflush(stdout);
    }
  }
  return result;
}

int RealTime(int frames, double seconds, double ladderSeconds) {
  kxtest::ReWireSettingsGuard settings;
  SetLayout(settings, kLayouts[0]);
  std::printf("bench_handoff: rwmixer.exe at real-time pace (waitable timer) against tarn60.exe, %d channels\n",
              kLayouts[0].channels);
  int result = 0;
  for (int f = frames; f <= 8192; f *= 2) {
    const double s = f == frames ? seconds : ladderSeconds;
    const double period = 1e6 * f / kRate;
    // The floor's run is at most a minute: its figure is the rate of round
    // trips over the period, which a longer run does not change.
    const long count = long(std::min(s, 60.0) * 1e6 / period);
    const Triple floor = RoundTrip(count, period);
    // The workstation waits for the quit request past the run's end.
    const MixerRun m = Mixer(L"-frames " + std::to_wstring(f) + L" -seconds " + std::to_wstring(s) +
                             L" -workstation \"-timeout " + std::to_wstring(long(s + 120) * 1000) + L"\"");
    const size_t at = m.summary.find("rwmixer summary");
    std::printf("\n%d frames at %d Hz (period %.0f us) for %.0f s\n"
                "floor, the bare event round trip paced the same way: %.0f of %ld longer than the period; "
                "median %.1f us, p99 %.1f us, max %.1f us\n%s",
                f, kRate, period, s, floor.over, count, floor.median, floor.p99, floor.max,
                at == std::string::npos ? "(no summary)\n" : m.summary.substr(at).c_str());
    if (!m.ok) result = 1;
    std::printf("ROW|real time, late / wrong samples|%d frames, %.0f s|%.0f late, %.0f wrong, %.0f cycles, max %.0f "
                "us|bare round trip: %.0f of %ld over %.0f us|\n",
                f, s, m.late, m.mismatched, m.cycles, m.handoff.max, floor.over, count, period);
    const size_t mp = m.summary.find("mixer process     ");
    const size_t wp = m.summary.find("workstation       ");
    if (mp != std::string::npos && wp != std::string::npos) {
      const std::string mixer = m.summary.substr(mp + 18, m.summary.find('\n', mp) - mp - 18);
      const std::string ws = m.summary.substr(wp + 18, m.summary.find('\n', wp) - wp - 18);
      std::printf("ROW|real time, mixer process|%d frames, %.0f s|%s|start -> end|\n", f, s, mixer.c_str());
      std::printf("ROW|real time, workstation process|%d frames, %.0f s|%s|start -> end|\n", f, s, ws.c_str());
    }
    std::fflush(stdout);
    if ((m.late == 0 && m.ok) || ladderSeconds <= 0) break;
  }
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  long cycles = 3000;
  int repeat = 3;
  int frames = 64;
  double seconds = 60, ladderSeconds = 30;
  bool realtime = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    const bool v = i + 1 < argc;
    if (a == L"--cycles" && v) cycles = wcstol(argv[++i], nullptr, 10);
    else if (a == L"--repeat" && v) repeat = int(wcstol(argv[++i], nullptr, 10));
    else if (a == L"--realtime") realtime = true;
    else if (a == L"--soak") realtime = true, seconds = 3600, ladderSeconds = 0;
    else if (a == L"--seconds" && v) seconds = wcstod(argv[++i], nullptr);
    else if (a == L"--ladder-seconds" && v) ladderSeconds = wcstod(argv[++i], nullptr);
    else if (a == L"--frames" && v) frames = int(wcstol(argv[++i], nullptr, 10));
    else {
      std::fwprintf(stderr, L"bench_handoff: unknown argument %ls\n", a.c_str());
      return 2;
    }
  }
  if (cycles < 1 || repeat < 1 || frames < 1 || frames > 8192 || seconds <= 0) return 2;
  if (!realtime) return FreeRunning(cycles, repeat);
  return RealTime(frames, seconds, ladderSeconds);
}
