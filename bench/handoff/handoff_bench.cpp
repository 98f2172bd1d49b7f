// The per-cycle hand-off of the real hosts against its floor: rwmixer.exe
// drives the module's device role, which starts tarn60.exe with the module's
// driver role; the mixer's summary gives the hand-off time per cycle
// (RWDEFDriveAudio: header, message, event round trip, copy-out), and the
// bare event round trip (event_roundtrip.exe) is measured just before each
// case in the same run. The free-running cases' floor is that round trip
// plus memcpy of the case's bytes written by a process on another CPU
// (bench_link_copy.exe, measured once per case): what the copy-out of a
// large cycle cannot go below. A row notes the cycles in which the adaptive
// rule had a side's watch off.
//
//   bench_handoff [--cycles N] [--repeat R]      free-running cases: 32, 64, 128, 512
//                                                and 2048 frames at 10 and 90 channels,
//                                                R runs (3) of N cycles (3000) each
//   bench_handoff --realtime [--seconds S] [--frames F]... [--times-dir D]
//                                                real time at each F (64 and 32) for S s
//                                                (60); with D, the distributions of the
//                                                first F go there (hand-off per mode,
//                                                paced round trip)
//   bench_handoff --soak                         real time at 64 frames for one hour
//   --label L                                    names the real-time rows "real time, <mode>, L"
//                                                (scripts/bench: the processors the run was pinned to)
// Every case runs in each hand-off mode (rwmixer -handoff event, device-spin, spin).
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
Triple RoundTrip(long count, double periodUs = 0, const std::wstring& times = L"") {
  std::wstring cmd = L"\"" + bench::BenchFolder() + L"\\event_roundtrip.exe\" --count " + std::to_wstring(count) +
                     L" --warmup 500";
  if (periodUs > 0) cmd += L" --period-us " + std::to_wstring(periodUs);
  if (!times.empty()) cmd += L" --times \"" + times + L"\"";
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
  double renderMedian = -1;            // the workstation's render calls per cycle, us
  double cpuMixer = -1, cpuWorkstation = -1;  // process time per cycle, us
  double cpuServer = -1;                       // the Wine server's, when scripts/bench names it
  // "M+W+S = T us" (mixer, workstation, server and their sum) or "M+W us".
  std::string Cpu() const {
    char text[96];
    if (cpuServer >= 0)
      std::snprintf(text, sizeof text, "%.1f+%.1f+%.1f = %.1f us", cpuMixer, cpuWorkstation, cpuServer,
                    cpuMixer + cpuWorkstation + cpuServer);
    else
      std::snprintf(text, sizeof text, "%.1f+%.1f us", cpuMixer, cpuWorkstation);
    return text;
  }
  std::string summary;
  std::string caught;  // the summary's "caught watching" line: each side's share, and its watch off
  // The cycles the adaptive rule had each side's watch off (the summary's
  // "caught watching" line), and the answers and requests they are of.
  double spinOff = -1, answers = -1, watchOff = -1, requests = -1;
  // The hand-off less the workstation's own rendering: the link's cost.
  double LinkOwn() const { return handoff.median >= 0 && renderMedian >= 0 ? handoff.median - renderMedian : -1; }
  // "0 time-outs, verified" or "... FAILED".
  std::string Result() const {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f time-outs, %s", timeouts, ok ? "verified" : "FAILED");
    return text;
  }
};

// The ways the two sides wait, side by side in every case: the events only,
// the device spinning while the driver waits on its event, both watching.
const wchar_t* const kModes[] = {L"event", L"device-spin", L"spin"};
constexpr int kModeCount = sizeof kModes / sizeof kModes[0];

std::wstring g_timesDir;  // where distributions go (--times-dir); empty: none
std::string g_label;      // added to the real-time rows' case (--label); empty: none

std::wstring ReadText(const std::wstring& path) {
  std::wstring text;
  FILE* f = _wfopen(path.c_str(), L"r");
  if (!f) return text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, f))
    for (const char* c = buffer; *c; ++c) text += wchar_t(*c);
  std::fclose(f);
  return text;
}

// One run of the real hosts in hand-off mode `mode`; `workstation` adds to
// the workstation's options; `times` names the file of its hand-off times.
MixerRun Mixer(const std::wstring& options, const wchar_t* mode, const std::wstring& workstation = L"",
               const std::wstring& times = L"") {
  const std::wstring out = bench::OutFolder();
  const std::wstring renderTimes = bench::BenchFolder() + L"\\render_times.txt";
  DeleteFileW(renderTimes.c_str());
  std::wstring cmd = L"\"" + out + L"\\rwmixer.exe\" -path \"" + out +
                     L"\\Audio Hardware Drivers\\TarnReWire.dll\" -rate " + std::to_wstring(kRate) + L" -handoff " +
                     mode + L" " + options + L" -workstation \"-render-times " + renderTimes + L" " + workstation +
                     L"\"";
  if (!times.empty()) cmd += L" -handoff-times \"" + times + L"\"";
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
  m.cpuMixer = bench::NumberAfter(s, "cpu per cycle     mixer ");
  const size_t cpuLine = s.find("cpu per cycle     ");
  const std::string cpu = cpuLine == std::string::npos ? "" : s.substr(cpuLine, s.find('\n', cpuLine) - cpuLine);
  if (cpu.find("wine server ") != std::string::npos) m.cpuServer = bench::NumberAfter(cpu, "wine server ");
  const size_t c = s.find("caught watching   ");
  if (c != std::string::npos) m.caught = s.substr(c + 18, s.find('\n', c) - c - 18);
  m.answers = bench::NumberAfter(m.caught, "% of ");
  m.spinOff = bench::NumberAfter(m.caught, "(spin off ");
  const size_t driver = m.caught.find("driver ");
  if (driver != std::string::npos) m.requests = bench::NumberAfter(m.caught.substr(driver), "% of ");
  m.watchOff = bench::NumberAfter(m.caught, "(watch off ");
  const std::wstring wide = ReadText(renderTimes);
  const std::string rt(wide.begin(), wide.end());
  m.renderMedian = bench::NumberAfter(rt, "median ");
  m.cpuWorkstation = bench::NumberAfter(rt, "cpu per cycle: ");
  return m;
}

// The row's note when the adaptive rule had a side's watch off in some of
// the cycles (summed over runs): empty when it never had.
std::string WatchOffNote(double spinOff, double answers, double watchOff, double requests) {
  if (spinOff <= 0 && watchOff <= 0) return "";
  char text[160];
  std::snprintf(text, sizeof text, "; WATCH OFF by the adaptive rule: device in %.0f of %.0f answers, driver in %.0f of "
                "%.0f requests", std::max(0.0, spinOff), std::max(0.0, answers), std::max(0.0, watchOff),
                std::max(0.0, requests));
  return text;
}

// The floor's second part for a case of `channels` x `frames`: memcpy of the
// same bytes written by a process on another CPU, the median that
// bench_link_copy measures for them in that state. 0 when it could not be
// measured (one processor, a failed run).
double CopyFloorUs(int channels, int frames) {
  const bench::ChildResult r = bench::RunChild(L"\"" + bench::BenchFolder() + L"\\bench_link_copy.exe\" --channels " +
                                               std::to_wstring(channels) + L" --frames " + std::to_wstring(frames));
  const char* const key = "ROW|device copy-out, written on another CPU|";
  const size_t at = r.output.find(key);
  if (!r.started || at == std::string::npos) return 0;
  const std::string row = r.output.substr(at, r.output.find('\n', at) - at);
  const double us = bench::NumberAfter(row, ")|median ");
  return us > 0 ? us : 0;
}

void SetLayout(kxtest::ReWireSettingsGuard& settings, const Layout& l) {
  settings.SetNumber(L"ExtraChannels", l.extra);
  settings.SetNumber(L"ExtraMonoChannels", l.mono);
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// Each case runs `repeat` times in each mode, alternating with the round
// trip, so that a change of the machine's pace between runs shows in all;
// the figures are the median of the runs' medians and 99th percentiles and
// the largest maximum. The link's own cost is the hand-off less the
// workstation's render time, against the bare round trip.
int FreeRunning(long cycles, int repeat) {
  kxtest::ReWireSettingsGuard settings;
  std::printf("bench_handoff: rwmixer.exe against tarn60.exe, free-running, %d x %ld cycles per case and mode at %d Hz;\n"
              "floor: the event round trip (event_roundtrip.exe, %ld round trips) run before each of them, plus\n"
              "memcpy of the case's bytes written on another CPU (bench_link_copy.exe, the copy-out's floor);\n"
              "render: the workstation's own render calls per cycle; link: hand-off less render;\n"
              "cpu: process time per cycle, mixer + workstation\n\n",
              repeat, cycles, kRate, cycles);
  std::printf("%8s %6s %11s | %9s %9s %9s | %8s %8s | %10s %9s | %6s | %13s | %s\n", "channels", "frames", "mode",
              "hand-off", "p99", "max", "render", "link", "round trip", "copy", "ratio", "cpu", "result");
  int result = 0;
  for (const Layout& l : kLayouts) {
    SetLayout(settings, l);
    for (int frames : kFrames) {
      struct Runs {
        std::vector<double> hm, hp, render, cpuM, cpuW;
        double hmax = 0, timeouts = 0;
        std::string caught;  // of the last run
        double spinOff = 0, answers = 0, watchOff = 0, requests = 0;  // summed over the runs
        bool ok = true;
      } runs[kModeCount];
      std::vector<double> fm;
      const double copy = CopyFloorUs(l.channels, frames);
      for (int r = 0; r < repeat; ++r) {
        const Triple floor = RoundTrip(cycles);
        fm.push_back(floor.median);
        for (int k = 0; k < kModeCount; ++k) {
          const MixerRun m = Mixer(L"-free -frames " + std::to_wstring(frames) + L" -cycles " + std::to_wstring(cycles),
                                   kModes[k]);
          Runs& x = runs[k];
          x.ok = x.ok && m.ok && floor.median > 0;
          x.hm.push_back(m.handoff.median), x.hp.push_back(m.handoff.p99), x.hmax = std::max(x.hmax, m.handoff.max);
          x.render.push_back(m.renderMedian), x.cpuM.push_back(m.cpuMixer), x.cpuW.push_back(m.cpuWorkstation);
          x.timeouts += std::max(0.0, m.timeouts);
          x.caught = m.caught;
          x.spinOff += std::max(0.0, m.spinOff), x.answers += std::max(0.0, m.answers);
          x.watchOff += std::max(0.0, m.watchOff), x.requests += std::max(0.0, m.requests);
        }
      }
      const double trip = MedianOf(fm), f = trip + copy;
      for (int k = 0; k < kModeCount; ++k) {
        const Runs& x = runs[k];
        if (!x.ok) result = 1;
        const double h = MedianOf(x.hm), render = MedianOf(x.render), link = h - render;
        const double ratio = f > 0 && h > 0 ? link / f : -1;
        char res[64];
        std::snprintf(res, sizeof res, "%.0f time-outs, %s", x.timeouts, x.ok ? "verified" : "FAILED");
        const std::string off = WatchOffNote(x.spinOff, x.answers, x.watchOff, x.requests);
        std::printf("%8d %6d %11ls | %6.0f us %6.0f us %6.0f us | %5.1f us %5.0f us | %7.1f us %6.1f us | %6.2f | "
                    "%5.1f+%5.1f us | %s%s\n",
                    l.channels, frames, kModes[k], h, MedianOf(x.hp), x.hmax, render, link, trip, copy, ratio,
                    MedianOf(x.cpuM), MedianOf(x.cpuW), res, off.c_str());
        std::printf("ROW|hand-off, free-running, %ls|%d ch, %d frames|median %.0f us (render %.1f, link %.0f), p99 %.0f, "
                    "max %.0f; cpu %.1f+%.1f us; %s; caught watching: %s%s|%.1f us: round trip %.1f + copy written on "
                    "another CPU %.1f|%.2f\n",
                    kModes[k], l.channels, frames, h, render, link, MedianOf(x.hp), x.hmax, MedianOf(x.cpuM),
                    MedianOf(x.cpuW), res, x.caught.c_str(), off.c_str(), f, trip, copy, ratio);
      }
      std::fflush(stdout);
    }
  }
  return result;
}

// Real time at each of `frames` for `seconds`, both modes, beside the bare
// round trip paced the same way in the same run. At the first frame count
// the distributions go to the times folder (when one is given).
int RealTime(const std::vector<int>& frameCounts, double seconds) {
  kxtest::ReWireSettingsGuard settings;
  SetLayout(settings, kLayouts[0]);
  std::printf("bench_handoff: rwmixer.exe at real-time pace (waitable timer) against tarn60.exe, %d channels,\n"
              "hand-off modes event, device-spin and spin, beside the bare event round trip paced the same way;\n"
              "cpu: process time per cycle, mixer+workstation+wine server = together\n",
              kLayouts[0].channels);
  int result = 0;
  for (size_t i = 0; i < frameCounts.size(); ++i) {
    const int f = frameCounts[i];
    const double period = 1e6 * f / kRate;
    const bool keep = i == 0 && !g_timesDir.empty();
    // The floor's run is at most a minute: its figure is the rate of round
    // trips over the period, which a longer run does not change.
    const long count = long(std::min(seconds, 60.0) * 1e6 / period);
    const Triple floor = RoundTrip(count, period, keep ? g_timesDir + L"\\roundtrip-paced.txt" : L"");
    std::printf("\n%d frames at %d Hz (period %.0f us) for %.0f s\n"
                "floor, the bare event round trip paced the same way: %.0f of %ld longer than the period; "
                "median %.1f us, p99 %.1f us, max %.1f us\n",
                f, kRate, period, seconds, floor.over, count, floor.median, floor.p99, floor.max);
    for (const wchar_t* mode : kModes) {
      // The workstation waits for the quit request past the run's end.
      // After a warm-up as long as the round trip's, in which both sides
      // learn the pace.
      const MixerRun m = Mixer(L"-frames " + std::to_wstring(f) + L" -seconds " + std::to_wstring(seconds) +
                                   L" -warmup 500",
                               mode,
                               L"-timeout " + std::to_wstring(long(seconds + 120) * 1000),
                               keep ? g_timesDir + L"\\handoff-" + mode + L".txt" : L"");
      const size_t at = m.summary.find("rwmixer summary");
      std::printf("-- %ls: workstation render median %.1f us, cpu per cycle %.1f us\n%s", mode, m.renderMedian,
                  m.cpuWorkstation, at == std::string::npos ? "(no summary)\n" : m.summary.substr(at).c_str());
      if (!m.ok) result = 1;
      const double ratio = floor.median > 0 && m.handoff.median > 0 ? m.handoff.median / floor.median : -1;
      const std::string label = g_label.empty() ? "" : ", " + g_label;
      std::printf("ROW|real time, %ls%s|%d frames, %.0f s|median %.0f us, p99 %.0f, max %.0f; %.0f late of %.0f; cpu "
                  "%s; %s; caught watching: %s%s|paced round trip median %.1f us, %.0f of %ld over %.0f "
                  "us|%.2f\n",
                  mode, label.c_str(), f, seconds, m.handoff.median, m.handoff.p99, m.handoff.max, m.late, m.cycles,
                  m.Cpu().c_str(), m.Result().c_str(), m.caught.c_str(),
                  WatchOffNote(m.spinOff, m.answers, m.watchOff, m.requests).c_str(), floor.median, floor.over, count,
                  period, ratio);
      const size_t mp = m.summary.find("mixer process     ");
      const size_t wp = m.summary.find("workstation       ");
      if (mp != std::string::npos && wp != std::string::npos) {
        const std::string mixer = m.summary.substr(mp + 18, m.summary.find('\n', mp) - mp - 18);
        const std::string ws = m.summary.substr(wp + 18, m.summary.find('\n', wp) - wp - 18);
        std::printf("ROW|real time, %ls%s, mixer process|%d frames, %.0f s|%s|start -> end|\n", mode, label.c_str(),
                    f, seconds, mixer.c_str());
        std::printf("ROW|real time, %ls%s, workstation process|%d frames, %.0f s|%s|start -> end|\n", mode,
                    label.c_str(), f, seconds, ws.c_str());
      }
      std::fflush(stdout);
    }
  }
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  long cycles = 3000;
  int repeat = 3;
  std::vector<int> frames;
  double seconds = 60;
  bool realtime = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    const bool v = i + 1 < argc;
    if (a == L"--cycles" && v) cycles = wcstol(argv[++i], nullptr, 10);
    else if (a == L"--repeat" && v) repeat = int(wcstol(argv[++i], nullptr, 10));
    else if (a == L"--realtime") realtime = true;
    else if (a == L"--soak") realtime = true, seconds = 3600, frames = {64};
    else if (a == L"--seconds" && v) seconds = wcstod(argv[++i], nullptr);
    else if (a == L"--frames" && v) frames.push_back(int(wcstol(argv[++i], nullptr, 10)));
    else if (a == L"--times-dir" && v) g_timesDir = argv[++i];
    else if (a == L"--label" && v) {
      const std::wstring l = argv[++i];
      g_label.assign(l.begin(), l.end());
    }
    else {
      std::fwprintf(stderr, L"bench_handoff: unknown argument %ls\n", a.c_str());
      return 2;
    }
  }
  if (frames.empty()) frames = {64, 32};
  for (int f : frames)
    if (f < 1 || f > 8192) return 2;
  if (cycles < 1 || repeat < 1 || seconds <= 0) return 2;
  if (!realtime) return FreeRunning(cycles, repeat);
  return RealTime(frames, seconds);
}
