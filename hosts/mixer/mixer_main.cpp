// rwmixer.exe: a small ReWire mixer. It loads the device module through the
// ReWire library stand-in, opens the device, asks it to start the
// workstation, drives audio cycles (at the pace of real time or free-running)
// with a transport that a small script moves, checks every served sample
// against the workstation's test pattern, writes the master pair to a WAV
// file, asks the workstation to quit at the end and prints a summary.
//
// Options and exit statuses: `rwmixer -help` (mixer_options.cpp).
// In real time each cycle waits for its moment (the timer, then a precise delay: pace_wait.h); a cycle
// whose hand-off plus copy takes longer than its period is late. The summary
// gives the handle count and private bytes of both processes at the start and
// the end of the checked run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mmsystem.h>
#include <string>
#include <vector>

#include "console_interrupt.h"
#include "host_cli.h"
#include "interface/link_messages.h"
#include "interface/block_owner.h"
#include "interface/shared_block.h"
#include "support/win32_handles.h"
#include "mixer_cycle.h"
#include "mixer_options.h"
#include "pace_wait.h"
#include "pattern_check.h"
#include "process_figures.h"
#include "progress_line.h"
#include "rewire_code_text.h"
#include "rewire_api.h"
#include "step_script.h"
#include "time_samples.h"
#include "trace_marks.h"
#include "wav_writer.h"

namespace {

constexpr const wchar_t* kDeviceName = L"Tarn Pro 6.0";

const hosts::StepShape kSteps[] = {
    {L"play", 0}, {L"stop", 0}, {L"jump", 1}, {L"loop", 3}, {L"tempo", 1}, {L"format", 2},
};

using mixer::Options;

using mixer::Buffers;
using mixer::Transport;

struct Summary {
  int64_t cycles = 0, timeouts = 0, late = 0, lateStarts = 0, silentBeforeStart = 0, dropouts = 0;
  // Unserved cycles that the device zero-filled: expected while the format
  // is one the link refuses, a failure otherwise.
  int64_t refusedSilent = 0, unservedSilent = 0;
  uint64_t samplesChecked = 0, mismatched = 0;
  int channelsServed = 0;
  std::vector<double> handoffUs;
  kx::HandoffFigures handoffStart{}, handoffEnd{};  // the block's figures around the measured cycles
  std::vector<std::string> events;
  hosts::ProcessFigures mixerStart, mixerEnd, workstationStart, workstationEnd;
  // The Wine server's process time around the measured cycles (100 ns
  // units), when the environment names its process.
  bool serverKnown = false;
  uint64_t serverStart = 0, serverEnd = 0;
};

std::string EventText(const MixerEvent& e, int64_t cycle) {
  char text[128];
  switch (e.type) {
    case EVENT_REQUEST_PLAY: snprintf(text, sizeof text, "cycle %lld: play", static_cast<long long>(cycle)); break;
    case EVENT_REQUEST_STOP: snprintf(text, sizeof text, "cycle %lld: stop", static_cast<long long>(cycle)); break;
    case EVENT_REQUEST_REPOSITION:
      snprintf(text, sizeof text, "cycle %lld: reposition to %d", static_cast<long long>(cycle), e.first);
      break;
    case EVENT_REQUEST_LOOP:
      snprintf(text, sizeof text, "cycle %lld: loop %d..%d %s", static_cast<long long>(cycle), e.first, e.second,
               e.loopOn ? "on" : "off");
      break;
    default: snprintf(text, sizeof text, "cycle %lld: event %u", static_cast<long long>(cycle), e.type); break;
  }
  return text;
}

// "<what>: <the ReWire code in words> (ReWire code N)", and the system's
// reason when there is one (the error of the failed load).
// `reason`: the code's words (null: ReWireCodeText); `subject`: the file the
// system's reason is about.
void ReportReWireFailure(const std::wstring& what, int32_t code, DWORD systemError, const wchar_t* codeText = nullptr,
                         const std::wstring& subject = L"") {
  std::wstring reason = codeText ? codeText : mixer::ReWireCodeText(code);
  std::wstring codes = L"ReWire code " + std::to_wstring(code);
  if (systemError != 0) {
    const std::wstring system = hosts::SystemErrorText(systemError, subject);
    if (!system.empty()) reason += L"; " + system;
    codes += L", " + hosts::SystemErrorCode(systemError);
  }
  hosts::ReportFailure(L"rwmixer", what, reason, codes);
}

class Mixer {
 public:
  explicit Mixer(const Options& o) : o_(o), checker_(o.rate) {}
  int Run();

 private:
  // One cycle. `checked`: part of the run (counted and checked).
  bool Cycle(bool checked, bool afterQuit, bool idle = true);
  void ApplyStep(const hosts::Step& s);

  const Options& o_;
  RWXDevice dev_{};
  Transport transport_;
  Buffers buffers_;
  int channels_ = 0;
  uint32_t rate_ = 0, frames_ = 0;
  mixer::PatternChecker checker_;
  mixer::WavWriter wav_;
  Summary summary_;
  mixer::CycleOutcome outcome_;
  bool started_ = false;  // a cycle carried the workstation's audio
  LARGE_INTEGER frequency_{};
  int64_t lastCycleEnd_ = 0;  // performance counter at the end of the last hand-off
  mixer::ProgressLine progress_;
};

void Mixer::ApplyStep(const hosts::Step& s) {
  Transport& t = transport_;
  if (s.name == L"play") {
    if (!t.playing) t.jumped = true;
    t.playing = true;
  } else if (s.name == L"stop") {
    t.playing = false;
  } else if (s.name == L"jump") {
    t.position = static_cast<double>(s.args[0]);
    t.jumped = t.playing;
  } else if (s.name == L"loop") {
    t.loopStart = static_cast<int32_t>(s.args[0]);
    t.loopEnd = static_cast<int32_t>(s.args[1]);
    t.loopOn = static_cast<uint32_t>(s.args[2]);
  } else if (s.name == L"tempo") {
    t.tempo = static_cast<uint32_t>(s.args[0]);
  } else if (s.name == L"format") {
    rate_ = static_cast<uint32_t>(s.args[0]);
    frames_ = static_cast<uint32_t>(s.args[1]);
    const AudioFormatRecord f{12, static_cast<int32_t>(rate_), static_cast<int32_t>(frames_)};
    dev_.setAudioInfo(&f);
    buffers_.Make(channels_, frames_);
    checker_.SetRate(rate_);
  }
}

bool Mixer::Cycle(bool checked, bool afterQuit, bool idle) {
  mixer::CycleOutcome& o = outcome_;
  mixer::DriveCycle(dev_, transport_, buffers_, channels_, frames_, checker_, false, frequency_, &o);
  lastCycleEnd_ = o.endTicks;
  // A cycle during which the console's interrupt came is not part of the run:
  // the workstation may be shutting down on the same interrupt.
  if (checked && hosts::Interrupted()) checked = false;
  const int served = o.served;
  const mixer::CycleCheck& c = o.check;
  for (int i = 0; i < o.eventCount; ++i) summary_.events.push_back(EventText(o.events[i], summary_.cycles));
  const double us = o.us;
  if (served) {
    if (!c.silent) started_ = true;
    if (checked) {
      summary_.handoffUs.push_back(us);
      if (o_.realtime && us > 1e6 * frames_ / rate_) ++summary_.late;
      summary_.channelsServed = std::max(summary_.channelsServed, served);
      summary_.samplesChecked += static_cast<uint64_t>(served) * frames_;
      summary_.mismatched += c.mismatched;
      if (c.silent && !started_) ++summary_.silentBeforeStart;
      if (c.silent && started_ && !afterQuit) ++summary_.dropouts;
    }
  } else if (checked && !afterQuit) {
    // A time-out is a failed cycle: late, and its wait is among the figures.
    if (o.TimedOut()) {
      ++summary_.timeouts;
      ++summary_.late;
      summary_.handoffUs.push_back(us);
    }
    else if (!kx::FormatAccepted(static_cast<int32_t>(rate_), frames_)) ++summary_.refusedSilent;
    else ++summary_.unservedSilent;
  }
  if (checked) ++summary_.cycles;
  if (!served) buffers_.Clear();  // the WAV holds silence where nothing was served
  if (checked && channels_ >= 2) {
    const float* master[2] = {buffers_.pointers[0], buffers_.pointers[1]};
    wav_.Append(master, frames_);
  }
  transport_.Advance(frames_, rate_);
  if (idle) dev_.idle();
  return served > 0;
}

// The hand-off's figures as the device and the driver write them in the
// shared block (by its name, read only); all 0 without a block.
kx::HandoffFigures ReadHandoffFigures() {
  kx::HandoffFigures f = {};
  kx::UniqueKernelHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, kx::kBlockName));
  if (!mapping) return f;
  kx::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, kx::kCycleWordsEnd));
  if (view) memcpy(&f, static_cast<const uint8_t*>(view.get()) + kx::kFiguresOffset, sizeof f);
  return f;
}

// The way each side took, as the block says (not as the variable asks).
std::wstring HandoffModeText(const kx::HandoffFigures& f) {
  std::wstring device = f.deviceMode == 1   ? L"spin, adaptive bound"
                        : f.deviceMode == 2 ? L"spin, fixed bound " + std::to_wstring(f.deviceFixedUs) + L" us"
                                            : L"event";
  return L"device " + device + L"; driver " + (f.driverWatches ? L"watches, adaptive" : L"event");
}

double Share(int32_t part, int32_t whole) { return whole > 0 ? 100.0 * part / whole : 0; }

int Mixer::Run() {
  QueryPerformanceFrequency(&frequency_);
  std::vector<hosts::Step> steps;
  std::wstring error;
  if (!hosts::ParseSteps(o_.script, &steps, &error) ||
      !hosts::CheckSteps(steps, kSteps, sizeof kSteps / sizeof kSteps[0], &error)) {
    mixer::ReportBadArguments(error);
    return mixer::kExitBadArguments;
  }
  RWXMixerStartImp();
  std::wstring path = o_.path;
  if (path.empty()) {
    wchar_t found[MAX_PATH];
    const int32_t rw = RWXFindDeviceImp(kDeviceName, found, MAX_PATH);
    if (rw != RW_OK) {
      ReportReWireFailure(L"no \"Device Path\" registered for " + std::wstring(kDeviceName) + L" (give -path)", rw, 0);
      return mixer::kExitDevice;
    }
    path = found;
  }
  if (!o_.handoff.empty()) SetEnvironmentVariableW(kx::kHandoffModeVariable, o_.handoff.c_str());
  const int32_t loaded = RWXLoadDeviceImp(path.c_str(), &dev_);
  if (loaded != RW_OK) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const mixer::LoadTarget target = attributes == INVALID_FILE_ATTRIBUTES ? mixer::LoadTarget::kMissing
                                     : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? mixer::LoadTarget::kFolder
                                                                                : mixer::LoadTarget::kFile;
    ReportReWireFailure(L"cannot load the device module " + path, loaded, error,
                        mixer::DeviceLoadFailureText(loaded, target), path);
    return mixer::kExitDevice;
  }
  rate_ = o_.rate;
  frames_ = o_.frames;
  DeviceOpenRecord open{16, {12, static_cast<int32_t>(rate_), static_cast<int32_t>(frames_)}};
  const int32_t opened = dev_.openDevice(&open);
  if (opened != RW_OK) {
    ReportReWireFailure(L"the device did not open", opened, 0);
    RWXUnloadDeviceImp(&dev_);
    return mixer::kExitDevice;
  }
  static DeviceInfoRecord info;
  std::memset(&info, 0, sizeof info);
  info.size = sizeof info;
  dev_.getDeviceInfo(&info);
  channels_ = info.channelCount;
  {
    int32_t version = 0;
    char name[64] = {};
    dev_.getDeviceNameAndVersion(&version, name);
    std::printf("device: %s, version %d.%d.%d, %d channels\n", name, version / 1000000, version / 1000 % 1000,
                version % 1000, info.channelCount);
    for (int k = 0; k < info.channelCount && k < kMaxChannels; ++k)
      std::printf("  %2d %-31s%s%s\n", k, info.channelNames[k], TestBit(info.defaultChannelBits, k) ? " default" : "",
                  TestBit(info.stereoPairBits, k / 2) ? (k % 2 ? " stereo R" : " stereo L") : "");
    std::fflush(stdout);
  }
  buffers_.Make(channels_, frames_);
  // A WAV file that cannot be written fails the run before it starts.
  if (!o_.wav.empty() && !wav_.Open(o_.wav, rate_, 2)) {
    const DWORD error = GetLastError();
    hosts::ReportFailure(L"rwmixer", L"cannot write " + o_.wav, hosts::SystemErrorText(error, o_.wav),
                         hosts::SystemErrorCode(error));
    dev_.closeDevice();
    RWXUnloadDeviceImp(&dev_);
    RWXMixerStopImp();
    return mixer::kExitMismatch;
  }

  if (!o_.workstation.empty()) SetEnvironmentVariableW(L"TARN60_OPTIONS", o_.workstation.c_str());
  dev_.launchPanelApp();
  timeBeginPeriod(1);
  const double period = static_cast<double>(frames_) / rate_;
  int result = 0;

  // Wait until the workstation streams (cycles are driven meanwhile: the
  // device answers them with silence).
  const DWORD waitStart = GetTickCount();
  bool streaming = false;
  while (!streaming && !hosts::Interrupted() && GetTickCount() - waitStart < o_.waitMs) {
    streaming = Cycle(false, false);
    if (!streaming) Sleep(static_cast<DWORD>(period * 1000));
  }
  if (!streaming && !hosts::Interrupted()) {
    fwprintf(stderr, L"rwmixer: the workstation did not stream within %lu ms\n", o_.waitMs);
    result = mixer::kExitWorkstation;
  } else if (streaming) {
    const int64_t cycles = o_.cycles >= 0 ? o_.cycles : static_cast<int64_t>(o_.seconds / period);
    size_t next = 0;
    // Nothing grows during the run: the figures' room is taken and touched now.
    summary_.handoffUs.resize(static_cast<size_t>(cycles));
    summary_.handoffUs.clear();
    HANDLE workstation = hosts::OpenChildProcess(L"tarn60.exe");
    // Real time: every cycle waits for its own moment, start + k periods in
    // absolute system time (hosts::PaceWait); a cycle that starts after
    // the next one's moment is counted as a late start. The warm-up's
    // cycles (k below 0) keep the same pace, so that the checked run
    // continues it.
    const hosts::PaceWait pace;
    // Handles and memory before the first cycle (counting handles takes
    // the system many requests), with everything the run holds open; the
    // process times at the checked run's start and end.
    summary_.mixerStart = hosts::FiguresOf(GetCurrentProcess());
    summary_.workstationStart = hosts::FiguresOf(workstation);
    const int64_t start100ns = hosts::PaceWait::Now100ns();
    const int64_t first = -o_.warmup;
    bool begun = false;
    // The checked run's start: the figures it is measured against.
    auto begin = [&] {
      begun = true;
      summary_.mixerStart.cpu100ns = hosts::CpuTime100ns(GetCurrentProcess());
      summary_.handoffStart = ReadHandoffFigures();
      summary_.workstationStart.cpu100ns = hosts::CpuTime100ns(workstation);
      summary_.serverKnown = hosts::ServerCpu100ns(&summary_.serverStart);
      if (o_.traceMarks) TraceMark("kx-bench: begin");
      LARGE_INTEGER runStart;
      QueryPerformanceCounter(&runStart);
      progress_.Start(o_.progress, frequency_.QuadPart, runStart.QuadPart);
    };
    // The console's interrupt ends the run at a cycle boundary.
    for (int64_t k = first; k < cycles && !hosts::Interrupted(); ++k) {
      if (k == 0) begin();
      while (k >= 0 && next < steps.size() && steps[next].atCycle <= k) ApplyStep(steps[next++]);
      const bool checked = k >= 0;
      if (o_.realtime) {
        const int64_t due = start100ns + static_cast<int64_t>((k - first) * period * 1e7);
        pace.Until(due);
        const int64_t now100ns = hosts::PaceWait::Now100ns();
        if (checked && now100ns > due + static_cast<int64_t>(period * 1e7)) ++summary_.lateStarts;
      }
      Cycle(checked, false, o_.idleEvery > 0 && (k - first) % o_.idleEvery == 0);
      if (!checked) continue;
      if (progress_.Due(lastCycleEnd_))
        progress_.Show(lastCycleEnd_, summary_.cycles, summary_.late, summary_.timeouts);
    }
    if (!begun) begin();  // no checked cycle: a run of none
    progress_.Finish();
    if (o_.traceMarks) TraceMark("kx-bench: end");
    const uint64_t mixerCpuEnd = hosts::CpuTime100ns(GetCurrentProcess());
    const uint64_t workstationCpuEnd = hosts::CpuTime100ns(workstation);
    summary_.handoffEnd = ReadHandoffFigures();
    summary_.serverKnown = summary_.serverKnown && hosts::ServerCpu100ns(&summary_.serverEnd);
    summary_.mixerEnd = hosts::FiguresOf(GetCurrentProcess());
    summary_.workstationEnd = hosts::FiguresOf(workstation);
    summary_.mixerEnd.cpu100ns = mixerCpuEnd;
    summary_.workstationEnd.cpu100ns = workstationCpuEnd;
    if (workstation) CloseHandle(workstation);
    // Ask the workstation to quit; it acts on it at its next cycle.
    dev_.quitPanelApp();
    const DWORD quitStart = GetTickCount();
    while (dev_.isPanelAppLaunched() && GetTickCount() - quitStart < 30000) {
      Cycle(false, true);
      Sleep(static_cast<DWORD>(period * 1000));
    }
    if (dev_.isPanelAppLaunched()) {
      fwprintf(stderr, L"rwmixer: the workstation did not quit\n");
      result = mixer::kExitWorkstation;
    }
  }
  timeEndPeriod(1);
  const bool wavOk = wav_.Close();
  dev_.closeDevice();
  RWXUnloadDeviceImp(&dev_);
  RWXMixerStopImp();

  const Summary& s = summary_;
  if (!o_.handoffTimes.empty() && !WriteTimes(o_.handoffTimes.c_str(), s.handoffUs))
    fwprintf(stderr, L"rwmixer: cannot write %ls\n", o_.handoffTimes.c_str());
  printf("rwmixer summary\n");
  printf("  format            %u Hz, %u frames, %d channels\n", rate_, frames_, channels_);
  printf("  cycles            %lld (%s)\n", static_cast<long long>(s.cycles), o_.realtime ? "real time" : "free-running");
  printf("  channels served   %d\n", s.channelsServed);
  printf("  samples checked   %llu\n", static_cast<unsigned long long>(s.samplesChecked));
  printf("  mismatched        %llu\n", static_cast<unsigned long long>(s.mismatched));
  printf("  time-outs         %lld", static_cast<long long>(s.timeouts));
  if (o_.expectedTimeouts) printf(" (%lld expected)", static_cast<long long>(o_.expectedTimeouts));
  printf("\n");
  printf("  drop-outs         %lld\n", static_cast<long long>(s.dropouts));
  printf("  unserved silent   %lld\n", static_cast<long long>(s.unservedSilent));
  printf("  refused silent    %lld\n", static_cast<long long>(s.refusedSilent));
  printf("  late cycles       %lld%s\n", static_cast<long long>(s.late), s.timeouts ? " (time-outs included)" : "");
  printf("  late starts       %lld\n", static_cast<long long>(s.lateStarts));
  printf("  silent at start   %lld\n", static_cast<long long>(s.silentBeforeStart));
  printf("  hand-off          median %.0f us, 99th %.0f us, max %.0f us\n", Percentile(s.handoffUs, 0.5),
         Percentile(s.handoffUs, 0.99), Percentile(s.handoffUs, 1.0));
  const double perCycle = s.cycles > 0 ? 0.1 / static_cast<double>(s.cycles) : 0;  // 100 ns units to us
  // The process time of another process is not always its own (Wine gives
  // the caller's): the workstation reports its own (tarn60 -render-times).
  printf("  cpu per cycle     mixer %.1f us", static_cast<double>(s.mixerEnd.cpu100ns - s.mixerStart.cpu100ns) * perCycle);
  if (s.serverKnown) printf(", wine server %.1f us", static_cast<double>(s.serverEnd - s.serverStart) * perCycle);
  printf("\n");
  printf("  hand-off mode     %ls\n", HandoffModeText(s.handoffEnd).c_str());
  {
    // The measured cycles only: the figures at their end less those at their start.
    const kx::HandoffFigures& a = s.handoffStart;
    const kx::HandoffFigures& b = s.handoffEnd;
    const int32_t answers = b.deviceAnswers - a.deviceAnswers, requests = b.driverRequests - a.driverRequests;
    printf("  caught watching   device %.1f%% of %d answers (spin off %d), driver %.1f%% of %d requests (watch off %d)\n",
           Share(b.deviceCaught - a.deviceCaught, answers), answers, b.deviceSpinOff - a.deviceSpinOff,
           Share(b.driverCaught - a.driverCaught, requests), requests, b.driverWatchOff - a.driverWatchOff);
  }
  printf("  mixer process     handles %lu -> %lu, private bytes %llu -> %llu\n", s.mixerStart.handles,
         s.mixerEnd.handles, static_cast<unsigned long long>(s.mixerStart.privateBytes),
         static_cast<unsigned long long>(s.mixerEnd.privateBytes));
  printf("  workstation       handles %lu -> %lu, private bytes %llu -> %llu%s\n", s.workstationStart.handles,
         s.workstationEnd.handles, static_cast<unsigned long long>(s.workstationStart.privateBytes),
         static_cast<unsigned long long>(s.workstationEnd.privateBytes),
         s.workstationStart.valid ? "" : " (process not found)");
  printf("  transport events  %zu\n", s.events.size());
  for (const auto& e : s.events) printf("    %s\n", e.c_str());
  if (!o_.wav.empty()) printf("  wav               %ls%s\n", o_.wav.c_str(), wavOk ? "" : " (write failed)");
  const bool interrupted = hosts::Interrupted();
  if (result == 0 && (s.mismatched || s.timeouts != o_.expectedTimeouts || s.dropouts || s.unservedSilent || !wavOk ||
                      s.samplesChecked == 0))
    result = mixer::kExitMismatch;
  // A run cut short is no verified run, whatever its cycles so far showed.
  if (interrupted) {
    printf("  result            interrupted after %lld cycles\n", static_cast<long long>(s.cycles));
    return hosts::kExitInterrupted;
  }
  printf("  result            %s\n", result == 0 ? "every sample verified" : "FAILED");
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  switch (mixer::ParseOptions(argc, argv, &o)) {
    case mixer::Parsed::kHelp: return hosts::kExitHelp;
    case mixer::Parsed::kBad: return mixer::kExitBadArguments;
    case mixer::Parsed::kRun: break;
  }
  hosts::CatchInterrupt();
  Mixer m(o);
  return m.Run();
}
