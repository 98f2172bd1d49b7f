// rwchaos.exe: a seeded chaos run of the link. It loads the device module
// through the ReWire library stand-in like rwmixer, starts the workstation
// through the device, and drives cycles in real time while a random sequence
// of steps drawn from one seed disturbs the mixer, the device and the
// workstation (the table kSteps below: kind and weight). Every served sample
// is checked against the workstation's pattern (the mixer's cycle and pattern
// check); silence is allowed only where the link announces it: while no
// workstation streams (after a kill, a close, a start, before the first
// verified cycle), under a format the link refuses, and in the cycles a
// scripted stall of the workstation skips. Each reconnect is timed from the
// workstation's start to its first verified cycle. A watchdog thread gives
// every step a deadline: a step that passes it is a hang, reported with the
// seed and the step, and the run exits. The handle count and private bytes
// of this process are taken after the first reconnects and at the end, in
// the same format and layout, and must stay within their tolerance.
//
// Options and exit statuses: `rwchaos -help` (chaos_options.cpp).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mmsystem.h>
#include <string>
#include <vector>

#include "chaos_options.h"
#include "chaos_random.h"
#include "host_cli.h"
#include "interface/channel_layout.h"
#include "interface/link_constants.h"
#include "interface/shared_block.h"
#include "mixer_cycle.h"
#include "pattern_check.h"
#include "process_figures.h"
#include "rewire_api.h"
#include "rewire_code_text.h"
#include "support/win32_handles.h"
#include "test_pattern.h"
#include "time_samples.h"

namespace {

constexpr const wchar_t* kDeviceName = L"Tarn Pro 6.0";
constexpr const wchar_t* kDeviceKey = L"SOFTWARE\\Propellerhead Software\\ReWire\\Tarn Pro 6.0";
constexpr const wchar_t* kLayoutValues[2] = {L"ExtraChannels", L"ExtraMonoChannels"};
// Limits for the steps of a peer that may run late on a loaded machine of
// two processors: a workstation's start, its quit, its first audio.
constexpr DWORD kPeerWaitMs = 60000;
constexpr uint32_t kStartRate = 44100, kStartFrames = 512;
constexpr int kFiguresAfterReconnects = 3;  // the start figures are taken after this many

enum class Kind {
  kKill, kReopen, kStall, kFlood, kQuitFlood, kRate, kFrames, kLayout, kRefused,
  kPlay, kStop, kJump, kLoopOn, kLoopOff, kTempo, kIdleWithheld,
};

struct StepKind {
  Kind kind;
  const char* name;
  int weight;
};

// The steps and how often each is drawn.
const StepKind kSteps[] = {
    {Kind::kKill, "kill", 4},          // TerminateProcess of the workstation, started again
    {Kind::kReopen, "reopen", 3},      // the device closed and opened again, the workstation started again
    {Kind::kStall, "stall", 2},        // a workstation started with a stall of 0.5 to 5 time-outs
    {Kind::kFlood, "flood", 2},        // a workstation started with a burst of requests, idle withheld
    {Kind::kQuitFlood, "quit-flood", 1},  // the pipe to the workstation flooded with quit requests
    {Kind::kRate, "rate", 2},          // another sample rate
    {Kind::kFrames, "frames", 2},      // another buffer size
    {Kind::kLayout, "layout", 1},      // another channel layout: settings written, device loaded again
    {Kind::kRefused, "refused", 1},    // a format the link refuses, then an accepted one
    {Kind::kPlay, "play", 3},
    {Kind::kStop, "stop", 2},
    {Kind::kJump, "jump", 3},
    {Kind::kLoopOn, "loop-on", 2},
    {Kind::kLoopOff, "loop-off", 2},
    {Kind::kTempo, "tempo", 2},
    {Kind::kIdleWithheld, "idle-withheld", 2},  // no idle poll for 1 to 4 s
};
constexpr size_t kKindCount = sizeof kSteps / sizeof kSteps[0];

const uint32_t kRates[] = {22050, 32000, 44100, 48000, 88200, 96000};
const uint32_t kFramesTable[] = {32, 64, 128, 256, 441, 512, 1000, 1024, 2048, 4096};
struct Refused {
  int32_t rate, frames;
};
const Refused kRefusedFormats[] = {{48000, 0}, {0, 512}, {44100, kx::kMaxFormatFrames + 1}};

const StepKind& DrawKind(chaos::Random& r) {
  int total = 0;
  for (const StepKind& k : kSteps) total += k.weight;
  int pick = static_cast<int>(r.Range(0, total - 1));
  for (const StepKind& k : kSteps) {
    if (pick < k.weight) return k;
    pick -= k.weight;
  }
  return kSteps[0];
}

// The step under way, for the watchdog; written by the run, read by the
// watchdog thread.
struct Watch {
  volatile LONG step = -1;
  const char* volatile name = "start";
  volatile DWORD startTick = 0;
  volatile DWORD budgetMs = 0;
  uint64_t seed = 0;
  volatile HANDLE workstation = nullptr;
  volatile bool done = false;
};
Watch g_watch;

// The device's layout values as they were before the run, put back at its
// end (or when the watchdog ends it).
struct SavedLayout {
  bool present[2] = {};
  DWORD value[2] = {};
  bool taken = false;
  void Take() {
    kx::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS)
      for (int i = 0; i < 2; ++i) {
        DWORD size = sizeof value[i], type = 0;
        present[i] = RegQueryValueExW(key.get(), kLayoutValues[i], nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value[i]), &size) == ERROR_SUCCESS;
      }
    taken = true;
  }
  void Restore() const {
    if (!taken) return;
    kx::UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
      return;
    for (int i = 0; i < 2; ++i) {
      if (present[i])
        RegSetValueExW(key.get(), kLayoutValues[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value[i]), 4);
      else
        RegDeleteValueW(key.get(), kLayoutValues[i]);
    }
  }
};
SavedLayout g_layout;

bool WriteLayout(DWORD extraChannels, DWORD extraMono) {
  kx::UniqueRegKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  const DWORD v[2] = {extraChannels, extraMono};
  for (int i = 0; i < 2; ++i)
    if (RegSetValueExW(key.get(), kLayoutValues[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v[i]), 4) !=
        ERROR_SUCCESS)
      return false;
  return true;
}

// The workstation's own settings go to a key of the run's, removed at its end.
const std::wstring& SettingsApp() {
  static const std::wstring app = L"TarnChaos" + std::to_wstring(GetCurrentProcessId());
  return app;
}
void DeleteWorkstationSettings() {
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Halvard Media Software\\" + SettingsApp()).c_str());
}

DWORD WINAPI Watchdog(void*) {
  while (!g_watch.done) {
    Sleep(100);
    const DWORD budget = g_watch.budgetMs;
    if (budget && GetTickCount() - g_watch.startTick > budget && !g_watch.done) {
      fprintf(stdout, "rwchaos: HANG: step %ld (%s) passed its deadline of %lu ms; seed 0x%llx; replay with "
              "-seed 0x%llx -steps %ld\n", g_watch.step, g_watch.name, budget,
              static_cast<unsigned long long>(g_watch.seed), static_cast<unsigned long long>(g_watch.seed),
              g_watch.step + 1);
      fflush(stdout);
      if (g_watch.workstation) TerminateProcess(g_watch.workstation, 99);
      g_layout.Restore();
      DeleteWorkstationSettings();
      ExitProcess(chaos::kExitHang);
    }
  }
  return 0;
}

struct Figures {
  int64_t stepsOf[kKindCount] = {};
  int64_t steps = 0, cycles = 0, verified = 0;
  uint64_t samplesChecked = 0, wrongSamples = 0;
  int64_t dropouts = 0;           // silence the link did not announce
  int64_t announcedSilent = 0;    // silent cycles while no workstation streamed or under a refused format
  int64_t stallTimeouts = 0, stallSkipped = 0;
  int64_t unexplainedTimeouts = 0;
  std::vector<double> reconnectMs;
  hosts::ProcessFigures start, end;
};

class Chaos {
 public:
  explicit Chaos(const chaos::Options& o) : o_(o), random_(o.seed), checker_(kStartRate) {}
  int Run();

 private:
  // What the cycles of a stretch may show besides verified audio.
  enum class Allow {
    kNothing,      // every cycle verified
    kSettling,     // silence (and the time-out of a workstation that died) until the first verified cycle
    kRefused,      // the device's silence only: the format is refused
    kStall,        // the time-outs and skipped cycles of a scripted stall
    kNoPanel,      // the device's silence only: no workstation is connected
  };
  bool Load();
  bool Open();
  void CloseAndUnload();
  bool Launch(const std::wstring& script);
  // `clean`: the workstation must end with exit status 0 (a quit, not a kill).
  bool WaitWorkstationGone(const char* what, bool clean);
  // One cycle in real time; false once the run has failed.
  bool Cycle(Allow allow, bool idle);
  // Cycles until the first verified one (reconnect: timed from the launch).
  bool Settle(const char* what, DWORD limitMs, bool reconnect);
  bool Steady(int64_t cycles, bool idle = true);
  bool Step(const StepKind& k);
  bool Fail(const std::string& what);
  void SetFormat(int32_t rate, int32_t frames);
  std::wstring StepScript(const wchar_t* extra);

  const chaos::Options& o_;
  chaos::Random random_;
  RWXDevice dev_{};
  bool loaded_ = false, open_ = false;
  std::wstring path_;
  mixer::Transport transport_;
  mixer::Buffers buffers_;
  mixer::PatternChecker checker_;
  mixer::CycleOutcome outcome_;
  int channels_ = 0;
  uint32_t rate_ = kStartRate, frames_ = kStartFrames;
  DWORD extraChannels_ = kx::kDefaultExtraChannels, extraMono_ = kx::kDefaultExtraMonoChannels;
  kx::UniqueKernelHandle workstation_;
  LARGE_INTEGER frequency_{}, launchedAt_{}, nextDue_{};
  bool reconnectPending_ = false;
  bool sawStall_ = false;  // a stall's time-out or skipped cycle was seen
  bool failed_ = false;
  int64_t stepIndex_ = -1;
  const char* stepName_ = "start";
  Figures f_;
};

bool Chaos::Fail(const std::string& what) {
  if (!failed_)
    printf("rwchaos: FAILED at step %lld (%s), cycle %lld: %s; seed 0x%llx; replay with -seed 0x%llx -steps %lld\n",
           static_cast<long long>(stepIndex_), stepName_, static_cast<long long>(f_.cycles), what.c_str(),
           static_cast<unsigned long long>(o_.seed), static_cast<unsigned long long>(o_.seed),
           static_cast<long long>(stepIndex_ + 1));
  fflush(stdout);
  failed_ = true;
  return false;
}

bool Chaos::Load() {
  const int32_t loaded = RWXLoadDeviceImp(path_.c_str(), &dev_);
  if (loaded != RW_OK) {
    hosts::ReportFailure(L"rwchaos", L"cannot load the device module " + path_, mixer::ReWireCodeText(loaded),
                         L"ReWire code " + std::to_wstring(loaded));
    return false;
  }
  loaded_ = true;
  return true;
}

bool Chaos::Open() {
  DeviceOpenRecord open{16, {12, static_cast<int32_t>(rate_), static_cast<int32_t>(frames_)}};
  const int32_t opened = dev_.openDevice(&open);
  if (opened != RW_OK) {
    hosts::ReportFailure(L"rwchaos", L"the device did not open", mixer::ReWireCodeText(opened),
                         L"ReWire code " + std::to_wstring(opened));
    return false;
  }
  open_ = true;
  static DeviceInfoRecord info;
  std::memset(&info, 0, sizeof info);
  info.size = sizeof info;
  dev_.getDeviceInfo(&info);
  channels_ = info.channelCount;
  buffers_.Make(channels_, frames_);
  checker_ = mixer::PatternChecker(rate_);
  return true;
}

void Chaos::CloseAndUnload() {
  if (open_) dev_.closeDevice();
  open_ = false;
  if (loaded_) RWXUnloadDeviceImp(&dev_);
  loaded_ = false;
}

// The workstation's options for its next start: a long time-out of its own
// (the run ends it), the run's settings key and the step script.
bool Chaos::Launch(const std::wstring& script) {
  std::wstring options = L"-timeout 86400000 -settings " + SettingsApp();
  if (!script.empty()) options += L" -script " + script;
  SetEnvironmentVariableW(L"TARN60_OPTIONS", options.c_str());
  QueryPerformanceCounter(&launchedAt_);
  const int32_t launched = dev_.launchPanelApp();
  SetEnvironmentVariableW(L"TARN60_OPTIONS", nullptr);
  if (launched != RW_OK) return Fail("the device did not start the workstation: " + std::to_string(launched));
  workstation_.reset(hosts::OpenChildProcess(L"tarn60.exe", PROCESS_TERMINATE));
  g_watch.workstation = workstation_.get();
  reconnectPending_ = true;
  return true;
}

// Cycles (the idle poll sees the connection go) until the device no longer
// counts the workstation as launched and its process has ended.
bool Chaos::WaitWorkstationGone(const char* what, bool clean) {
  const DWORD start = GetTickCount();
  while (dev_.isPanelAppLaunched() ||
         (workstation_ && WaitForSingleObject(workstation_.get(), 0) == WAIT_TIMEOUT)) {
    if (GetTickCount() - start > kPeerWaitMs) return Fail(std::string("the workstation did not go after ") + what);
    if (!Cycle(Allow::kSettling, true)) return false;
  }
  DWORD exitCode = 0;
  if (clean && workstation_ && GetExitCodeProcess(workstation_.get(), &exitCode) && exitCode != 0)
    return Fail(std::string("the workstation ended with status ") + std::to_string(exitCode) + " after " + what);
  g_watch.workstation = nullptr;
  workstation_.reset();
  // No panel: every cycle is the device's silence at once.
  for (int i = 0; i < 3; ++i)
    if (!Cycle(Allow::kNoPanel, true)) return false;
  return true;
}

bool Chaos::Cycle(Allow allow, bool idle) {
  // Real time: each cycle at its own moment, one period after the last.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t period = frequency_.QuadPart * frames_ / (rate_ ? rate_ : kStartRate);
  if (nextDue_.QuadPart > now.QuadPart) {
    const DWORD ms = static_cast<DWORD>((nextDue_.QuadPart - now.QuadPart) * 1000 / frequency_.QuadPart);
    if (ms) Sleep(ms);
    nextDue_.QuadPart += period;
  } else {
    nextDue_.QuadPart = now.QuadPart + period;  // late: the next one period from now
  }
  mixer::CycleOutcome& c = outcome_;
  const mixer::Transport requested = transport_;
  mixer::DriveCycle(dev_, transport_, buffers_, channels_, frames_, checker_, idle, frequency_, &c);
  transport_.Advance(frames_, rate_);
  ++f_.cycles;
  f_.wrongSamples += c.check.mismatched;
  if (c.check.mismatched) {
    // Where the audio came from: the frame (modulo the pattern's 65536) of
    // channel 0's first sample, beside the frame of the request's position.
    const int64_t got = static_cast<int64_t>(buffers_.pointers[0][0] * 33554432.0f) >> 7;
    // The first sample that is not its channel's pattern at channel 0's frame.
    std::string first = "none";
    for (int k = 0; k < channels_ && first == "none"; ++k)
      for (uint32_t i = 0; i < frames_; ++i) {
        const float v = buffers_.pointers[k][i];
        if (v != tarn::PatternSample(static_cast<uint32_t>(k), got + i)) {
          const int64_t key = static_cast<int64_t>(v * 33554432.0f);
          first = "channel " + std::to_string(k) + " frame " + std::to_string(i) + ": " +
                  (v == mixer::Buffers::kUntouched ? std::string("untouched")
                   : v == 0.0f ? std::string("0")
                               : "channel " + std::to_string(key & 0x7F) + " frame " + std::to_string(key >> 7));
          break;
        }
      }
    const int64_t want = mixer::PatternChecker::FrameOfPosition(static_cast<int32_t>(requested.position),
                                                                requested.tempo, rate_) & 0xFFFF;
    return Fail(std::to_string(c.check.mismatched) + " wrong samples (" + std::to_string(rate_) + " Hz, " +
                std::to_string(frames_) + " frames, " + std::to_string(channels_) + " channels; mode " +
                std::to_string(requested.Mode()) + ", position " + std::to_string(static_cast<long long>(requested.position)) +
                ", loop " + std::to_string(requested.loopOn) + " " + std::to_string(requested.loopStart) + ".." +
                std::to_string(requested.loopEnd) + "; frame " + std::to_string(got) + " served, " +
                std::to_string(want) + " at the position, modulo 65536; first other sample at " + first + ")");
  }
  const bool verified = c.served == channels_ && !c.check.silent;
  if (c.served && !c.check.silent) f_.samplesChecked += static_cast<uint64_t>(c.served) * frames_;
  if (verified) {
    ++f_.verified;
    if (reconnectPending_) {
      LARGE_INTEGER t;
      QueryPerformanceCounter(&t);
      const double ms = 1000.0 * static_cast<double>(t.QuadPart - launchedAt_.QuadPart) / frequency_.QuadPart;
      f_.reconnectMs.push_back(ms);
      reconnectPending_ = false;
      if (ms > o_.reconnectLimitMs) return Fail("a reconnect took " + std::to_string(static_cast<long>(ms)) + " ms");
    }
    if (allow == Allow::kRefused) return Fail("audio served under a refused format");
    if (allow == Allow::kNoPanel) return Fail("audio served with no workstation connected");
    // A streaming workstation is a launched one as the device reports it.
    if (allow == Allow::kNothing && !dev_.isPanelAppLaunched())
      return Fail("the device does not count the streaming workstation as launched");
    return true;
  }
  if (c.served && c.served != channels_ && !c.check.silent)
    return Fail(std::to_string(c.served) + " of " + std::to_string(channels_) + " channels served");
  switch (allow) {
    case Allow::kNothing:
      if (c.TimedOut()) {
        ++f_.unexplainedTimeouts;
        return Fail("a time-out the workstation was not told to cause");
      }
      ++f_.dropouts;
      return Fail(c.served ? "silent audio served by a streaming workstation"
                           : "silence from the device while the workstation streamed");
    case Allow::kSettling: ++f_.announcedSilent; return true;
    case Allow::kRefused:
      // The device's answer to a format it refuses: the requested channels
      // zero-filled, or (for a request of more frames than the format's
      // maximum) nothing touched, at once rather than after a hand-off's wait.
      if (c.served || (c.TimedOut() && c.us >= kx::kHandoffTimeoutMs * 1000.0 / 2))
        return Fail(std::string("a cycle under a refused format that was not the device's silence: ") +
                    (c.served ? "channels served" : "a time-out"));
      ++f_.announcedSilent;
      return true;
    case Allow::kNoPanel:
      if (!c.zeroFilled) return Fail("a cycle without a workstation that was not the device's silence");
      ++f_.announcedSilent;
      return true;
    case Allow::kStall:
      sawStall_ = true;
      if (c.TimedOut()) ++f_.stallTimeouts;
      else ++f_.stallSkipped;
      return true;
  }
  return true;
}

bool Chaos::Settle(const char* what, DWORD limitMs, bool reconnect) {
  const DWORD start = GetTickCount();
  const int64_t verified = f_.verified;
  if (reconnect) reconnectPending_ = true;
  while (f_.verified == verified) {
    if (GetTickCount() - start > limitMs) return Fail(std::string("no verified cycle within the limit after ") + what);
    if (!Cycle(Allow::kSettling, true)) return false;
  }
  return true;
}

bool Chaos::Steady(int64_t cycles, bool idle) {
  for (int64_t i = 0; i < cycles; ++i)
    if (!Cycle(Allow::kNothing, idle)) return false;
  return true;
}

void Chaos::SetFormat(int32_t rate, int32_t frames) {
  const AudioFormatRecord f{12, rate, frames};
  dev_.setAudioInfo(&f);
  rate_ = static_cast<uint32_t>(rate);
  if (frames > 0 && frames <= 8192) frames_ = static_cast<uint32_t>(frames);
  buffers_.Make(channels_, frames_);
  checker_.SetRate(rate_);
}

bool Chaos::Step(const StepKind& k) {
  // Every draw for a step happens here, before anything runs: the sequence
  // depends on the seed alone.
  const int64_t steadyCycles = random_.Range(20, 120);
  switch (k.kind) {
    case Kind::kKill: {
      if (workstation_) TerminateProcess(workstation_.get(), 99);
      if (!WaitWorkstationGone("its kill", false) || !Launch(L"")) return false;
      return Settle("a restart", kPeerWaitMs, true) && Steady(steadyCycles);
    }
    case Kind::kReopen: {
      dev_.closeDevice();
      open_ = false;
      DWORD exitCode = 0;
      if (workstation_ && WaitForSingleObject(workstation_.get(), kPeerWaitMs) != WAIT_OBJECT_0)
        return Fail("the workstation did not quit after the device closed");
      if (workstation_ && GetExitCodeProcess(workstation_.get(), &exitCode) && exitCode != 0)
        return Fail("the workstation ended with status " + std::to_string(exitCode) + " after the device closed");
      g_watch.workstation = nullptr;
      workstation_.reset();
      if (!Open() || !Launch(L"")) return false;
      return Settle("the device opened again", kPeerWaitMs, true) && Steady(steadyCycles);
    }
    case Kind::kQuitFlood: {
      // Quit requests until the pipe to the workstation is full (or many
      // were sent): it quits cleanly, and the next one starts on empty pipes.
      for (int i = 0; i < 20000 && dev_.quitPanelApp() == RW_OK; ++i) {
      }
      if (!WaitWorkstationGone("a flood of quit requests", true) || !Launch(L"")) return false;
      return Settle("a restart", kPeerWaitMs, true) && Steady(steadyCycles);
    }
    case Kind::kStall:
    case Kind::kFlood: {
      // The workstation is told at its start: a stall at one of its first
      // rendered cycles, or a burst of requests (play and stop) at once.
      const int64_t at = random_.Range(20, 60);
      const int64_t stallMs = random_.Range(kx::kHandoffTimeoutMs / 2, kx::kHandoffTimeoutMs * 5);
      const int64_t withheldMs = random_.Range(1000, 4000);
      std::wstring script;
      if (k.kind == Kind::kStall) {
        script = L"stall:" + std::to_wstring(stallMs) + L"@" + std::to_wstring(at);
      } else {
        for (int i = 0; i < 400; ++i) script += std::wstring(i ? L"," : L"") + (i % 2 ? L"stop@" : L"play@") +
                                                 std::to_wstring(at);
      }
      dev_.quitPanelApp();
      if (!WaitWorkstationGone("its quit", true) || !Launch(script)) return false;
      if (!Settle("a restart", kPeerWaitMs, true)) return false;
      if (k.kind == Kind::kFlood) {
        // Idle withheld while the burst arrives: the pipe fills; audio goes on.
        const int64_t cycles = withheldMs * rate_ / 1000 / frames_ + static_cast<int64_t>(at) * 2;
        return Steady(cycles, false) && Steady(steadyCycles);
      }
      // Until the stall has come and gone: its time-outs and skipped cycles
      // (or the one late cycle of a stall shorter than the time-out), then
      // verified audio again.
      sawStall_ = false;
      const int64_t timeoutsBefore = f_.stallTimeouts, skippedBefore = f_.stallSkipped;
      const DWORD start = GetTickCount();
      while (!sawStall_ || !outcome_.served) {
        if (GetTickCount() - start > static_cast<DWORD>(stallMs) + kPeerWaitMs)
          return Fail("the stall never ended in verified audio (" + std::to_string(f_.stallTimeouts - timeoutsBefore) +
                      " time-outs, " + std::to_string(f_.stallSkipped - skippedBefore) + " skipped; the last cycle " +
                      (outcome_.served ? (outcome_.check.silent ? "served silence" : "served audio") : outcome_.zeroFilled ? "the device's silence" : "a time-out") +
                      ", the workstation " + (dev_.isPanelAppLaunched() ? "connected" : "not connected") + ")");
        if (!Cycle(Allow::kStall, true)) return false;
        // A stall shorter than the device's time-out costs no cycle: the
        // cycle it falls on is served late, after most of the stall.
        if (outcome_.us >= static_cast<double>(stallMs) * 500.0) sawStall_ = true;
        if (sawStall_ && outcome_.served == channels_ && !outcome_.check.silent) break;
      }
      return Steady(steadyCycles);
    }
    case Kind::kRate:
    case Kind::kFrames: {
      const uint32_t rate = k.kind == Kind::kRate ? random_.Pick(kRates) : rate_;
      const uint32_t frames = k.kind == Kind::kFrames ? random_.Pick(kFramesTable) : frames_;
      SetFormat(static_cast<int32_t>(rate), static_cast<int32_t>(frames));
      return Settle("a format change", kPeerWaitMs, false) && Steady(steadyCycles);
    }
    case Kind::kRefused: {
      const Refused r = random_.Pick(kRefusedFormats);
      const uint32_t rate = random_.Pick(kRates), frames = random_.Pick(kFramesTable);
      SetFormat(r.rate, r.frames);
      // The device's silence at once, or after the cycle under way.
      for (int64_t i = 0; i < steadyCycles; ++i)
        if (!Cycle(i < 2 ? Allow::kSettling : Allow::kRefused, true)) return false;
      SetFormat(static_cast<int32_t>(rate), static_cast<int32_t>(frames));
      return Settle("an accepted format after a refused one", kPeerWaitMs, false) && Steady(steadyCycles);
    }
    case Kind::kLayout: {
      // Settings the device reads when it is loaded: the workstation quits,
      // the device closes and goes, the settings change, and both start again.
      const DWORD extra = static_cast<DWORD>(random_.Range(0, 26) * 2);
      const DWORD mono = static_cast<DWORD>(random_.Range(0, 16) * 2);
      dev_.quitPanelApp();
      if (!WaitWorkstationGone("its quit", true)) return false;
      CloseAndUnload();
      if (!WriteLayout(extra, mono)) return Fail("the channel layout could not be written");
      extraChannels_ = extra;
      extraMono_ = mono;
      if (!Load() || !Open()) return Fail("the device did not load and open again");
      const int want = kFixedChannels + static_cast<int>(extra + mono);
      if (channels_ != want)
        return Fail("the device reports " + std::to_string(channels_) + " channels, the settings give " +
                    std::to_string(want));
      if (!Launch(L"")) return false;
      return Settle("a layout change", kPeerWaitMs, true) && Steady(steadyCycles);
    }
    case Kind::kPlay:
      if (!transport_.playing) transport_.jumped = true;
      transport_.playing = true;
      return Steady(steadyCycles);
    case Kind::kStop: transport_.playing = false; return Steady(steadyCycles);
    case Kind::kJump:
      transport_.position = static_cast<double>(random_.Range(0, 400) * 3840);
      transport_.jumped = transport_.playing;
      return Steady(steadyCycles);
    case Kind::kLoopOn: {
      const int32_t start = static_cast<int32_t>(random_.Range(0, 64) * 3840);
      transport_.loopStart = start;
      transport_.loopEnd = start + static_cast<int32_t>(random_.Range(1, 16) * 3840);
      transport_.loopOn = 1;
      return Steady(steadyCycles);
    }
    case Kind::kLoopOff: transport_.loopOn = 0; return Steady(steadyCycles);
    case Kind::kTempo:
      transport_.tempo = static_cast<uint32_t>(random_.Range(40, 240) * 1000 + random_.Range(0, 999));
      return Steady(steadyCycles);
    case Kind::kIdleWithheld: {
      const int64_t ms = random_.Range(1000, 4000);
      return Steady(ms * rate_ / 1000 / frames_, false) && Steady(steadyCycles);
    }
  }
  return true;
}

int Chaos::Run() {
  QueryPerformanceFrequency(&frequency_);
  g_watch.seed = o_.seed;
  if (o_.steps >= 0)
    printf("rwchaos: seed 0x%llx, %lld steps\n", static_cast<unsigned long long>(o_.seed),
           static_cast<long long>(o_.steps));
  else
    printf("rwchaos: seed 0x%llx, %.0f s\n", static_cast<unsigned long long>(o_.seed), o_.seconds);
  fflush(stdout);
  RWXMixerStartImp();
  path_ = o_.path;
  if (path_.empty()) {
    wchar_t found[MAX_PATH];
    if (RWXFindDeviceImp(kDeviceName, found, MAX_PATH) != RW_OK) {
      hosts::ReportFailure(L"rwchaos", L"no \"Device Path\" registered for Tarn Pro 6.0 (give -path)", L"", L"");
      return chaos::kExitDevice;
    }
    path_ = found;
  }
  g_layout.Take();
  // The run starts from the default layout and ends in it, for the figures.
  if (!WriteLayout(extraChannels_, extraMono_) || !Load() || !Open()) {
    g_layout.Restore();
    return chaos::kExitDevice;
  }
  timeBeginPeriod(1);
  kx::UniqueKernelHandle watchdog(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
  auto begin = [&](int64_t index, const char* name, DWORD budget) {
    stepIndex_ = index;
    stepName_ = name;
    g_watch.name = name;
    g_watch.step = static_cast<LONG>(index);
    g_watch.startTick = GetTickCount();
    g_watch.budgetMs = budget;
  };
  // Every step ends well within this: its peer waits (each up to a minute),
  // a stall of five time-outs and its own cycles.
  constexpr DWORD kStepBudgetMs = 4 * kPeerWaitMs;
  f_.reconnectMs.reserve(100000);
  begin(-1, "start", kStepBudgetMs);
  bool ok = Launch(L"") && Settle("the first start", kPeerWaitMs, true);
  const DWORD started = GetTickCount();
  // The format and layout the start figures were taken in; the end's are
  // taken in the same.
  struct Setup {
    uint32_t rate, frames;
    DWORD extra, mono;
  };
  Setup figuresSetup{kStartRate, kStartFrames, extraChannels_, extraMono_};
  bool haveStart = false;
  for (int64_t i = 0; ok; ++i) {
    if (o_.steps >= 0 ? i >= o_.steps : GetTickCount() - started >= o_.seconds * 1000) break;
    const StepKind& k = DrawKind(random_);
    begin(i, k.name, kStepBudgetMs);
    ++f_.steps;
    ++f_.stepsOf[&k - kSteps];
    const size_t reconnects = f_.reconnectMs.size();
    ok = Step(k);
    if (o_.verbose) {
      printf("step %lld %s: to cycle %lld, %u Hz, %u frames, %d channels", static_cast<long long>(i), k.name,
             static_cast<long long>(f_.cycles), rate_, frames_, channels_);
      if (f_.reconnectMs.size() > reconnects) printf(", reconnect %.0f ms", f_.reconnectMs.back());
      printf("\n");
      fflush(stdout);
    }
    if (ok && !haveStart && f_.reconnectMs.size() > kFiguresAfterReconnects) {
      f_.start = hosts::FiguresOf(GetCurrentProcess());
      figuresSetup = Setup{rate_, frames_, extraChannels_, extraMono_};
      haveStart = true;
    }
  }
  // The end: the format and layout of the start figures again, a fresh
  // workstation, then the end figures and a clean quit.
  begin(f_.steps, "end", kStepBudgetMs);
  const Setup& w = figuresSetup;
  if (ok && (w.rate != rate_ || w.frames != frames_ || w.extra != extraChannels_ || w.mono != extraMono_)) {
    dev_.quitPanelApp();
    ok = WaitWorkstationGone("its quit", true);
    CloseAndUnload();
    rate_ = w.rate;
    frames_ = w.frames;
    extraChannels_ = w.extra;
    extraMono_ = w.mono;
    ok = ok && WriteLayout(extraChannels_, extraMono_) && Load() && Open() && Launch(L"") &&
         Settle("the end's start", kPeerWaitMs, true);
  }
  if (ok) ok = Steady(50);
  if (ok) {
    f_.end = hosts::FiguresOf(GetCurrentProcess());
    if (!haveStart) f_.start = f_.end;  // too few reconnects to compare: said in the summary
  }
  if (open_) {
    dev_.quitPanelApp();
    if (ok) ok = WaitWorkstationGone("the end's quit", true);
  }
  g_watch.done = true;
  if (workstation_) TerminateProcess(workstation_.get(), 99);
  CloseAndUnload();
  timeEndPeriod(1);
  WaitForSingleObject(watchdog.get(), 1000);
  g_layout.Restore();
  DeleteWorkstationSettings();
  RWXMixerStopImp();

  const bool leaked = ok && (f_.end.handles > f_.start.handles + o_.handleTolerance ||
                             f_.end.privateBytes > f_.start.privateBytes + o_.privateTolerance);
  printf("rwchaos summary\n");
  printf("  seed              0x%llx\n", static_cast<unsigned long long>(o_.seed));
  printf("  steps             %lld in %.0f s\n", static_cast<long long>(f_.steps), (GetTickCount() - started) / 1000.0);
  for (size_t i = 0; i < kKindCount; ++i)
    printf("    %-15s %lld\n", kSteps[i].name, static_cast<long long>(f_.stepsOf[i]));
  printf("  cycles            %lld (%lld verified)\n", static_cast<long long>(f_.cycles),
         static_cast<long long>(f_.verified));
  printf("  samples checked   %llu\n", static_cast<unsigned long long>(f_.samplesChecked));
  printf("  wrong samples     %llu\n", static_cast<unsigned long long>(f_.wrongSamples));
  printf("  drop-outs         %lld\n", static_cast<long long>(f_.dropouts));
  printf("  time-outs         %lld in stalls, %lld unexplained\n", static_cast<long long>(f_.stallTimeouts),
         static_cast<long long>(f_.unexplainedTimeouts));
  printf("  skipped in stalls %lld\n", static_cast<long long>(f_.stallSkipped));
  printf("  announced silence %lld cycles\n", static_cast<long long>(f_.announcedSilent));
  printf("  hangs             0\n");
  size_t over1s = 0;
  for (double ms : f_.reconnectMs) over1s += ms > 1000.0 ? 1 : 0;
  printf("  reconnects        %zu: median %.0f ms, max %.0f ms, %zu over 1 s\n", f_.reconnectMs.size(),
         Percentile(f_.reconnectMs, 0.5), Percentile(f_.reconnectMs, 1.0), over1s);
  printf("  mixer process     handles %lu -> %lu, private bytes %llu -> %llu%s\n", f_.start.handles, f_.end.handles,
         static_cast<unsigned long long>(f_.start.privateBytes), static_cast<unsigned long long>(f_.end.privateBytes),
         leaked       ? " (grew past the tolerance)"
         : !haveStart ? " (not compared: too few reconnects)"
                      : "");
  const bool passed = ok && !leaked && f_.wrongSamples == 0;
  printf("  result            %s\n", passed ? "every sample verified" : "FAILED");
  if (!passed && ok)
    printf("rwchaos: FAILED: the mixer's handles or private bytes grew; seed 0x%llx\n",
           static_cast<unsigned long long>(o_.seed));
  fflush(stdout);
  return passed ? chaos::kExitPassed : chaos::kExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  chaos::Options o;
  switch (chaos::ParseOptions(argc, argv, &o)) {
    case chaos::Parsed::kHelp: return hosts::kExitHelp;
    case chaos::Parsed::kBad: return chaos::kExitBadArguments;
    case chaos::Parsed::kRun: break;
  }
  if (!o.seedGiven) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    o.seed = static_cast<uint64_t>(t.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
  }
  Chaos c(o);
  return c.Run();
}
