// Faults of the link with real processes: this process is the mixer (it
// holds the module's device role), tarn60.exe is the workstation the device
// starts, and rwmixer.exe is a mixer of its own where the mixer itself is
// the one that dies. Every case ends with the survivor still working and
// nothing left behind: handles, named objects, the library's port entry.
#include <windows.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "device_double.h"
#include "rewire_api.h"
#include "device/device_role.h"
#include "rewire_settings_guard.h"
#include "interface/shared_block.h"
#include "mixer_run.h"
#include "test_paths.h"
#include "process_figures.h"
#include "test_pattern.h"
#include "wait_until.h"

namespace {

constexpr int kChannels = 10;          // the default layout
constexpr uint32_t kFrames = 512;
constexpr int32_t kQuarter = 15360;    // mixer ticks
constexpr int64_t kQuarterFrames = 17640;  // a quarter at 150 bpm and 44100 Hz
constexpr float kUntouched = -7.0f;

// The workstation's own settings (saved when it shuts down) go to a key of
// the test's, removed at the end.
const std::wstring& SettingsApp() {
  static const std::wstring app = L"TarnFaultTest" + std::to_wstring(GetCurrentProcessId());
  return app;
}
std::wstring WorkstationOptions(const std::wstring& extra) { return extra + L" -settings " + SettingsApp(); }
void DeleteWorkstationSettings() {
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Halvard Media Software\\" + SettingsApp()).c_str());
}

bool NamedObjectsExist() {
  HANDLE m = OpenFileMappingW(FILE_MAP_READ, FALSE, kx::kBlockName);
  HANDLE a = OpenEventW(SYNCHRONIZE, FALSE, kx::kDriverEventName);
  HANDLE b = OpenEventW(SYNCHRONIZE, FALSE, kx::kDeviceEventName);
  const bool any = m || a || b;
  for (HANDLE h : {m, a, b})
    if (h) CloseHandle(h);
  return any;
}

// The link's cycle-number words as another process sees them.
struct LinkWords {
  bool mapped = false;
  uint32_t request = 0, answer = 0, kind = 0;
  bool Answered() const { return mapped && request == answer; }
};
LinkWords ReadLinkWords() {
  LinkWords w;
  HANDLE m = OpenFileMappingW(FILE_MAP_READ, FALSE, kx::kBlockName);
  if (!m) return w;
  if (auto* v = static_cast<volatile LONG*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 4096))) {
    w.mapped = true;
    w.request = uint32_t(v[kx::kRequestNumberOffset / 4]);
    w.answer = uint32_t(v[kx::kAnswerNumberOffset / 4]);
    w.kind = uint32_t(v[kx::kAnswerKindOffset / 4]);
    UnmapViewOfFile(const_cast<LONG*>(v));
  }
  CloseHandle(m);
  return w;
}

// The library's entry for the port's signature is free: a port of that
// signature can be made here.
bool SignatureFree() {
  if (RWDOpenImp(kReWireInterfaceVersion) != RW_OK) return false;
  const PipeRecord pipe = {12, 64, 64};
  uint32_t h = 0;
  const bool made = RWDComCreateImp("TRN6", 1, &pipe, &h) == RW_OK && h;
  if (h) RWDComDestroyImp(h);
  RWDCloseImp();
  return made;
}

// A process started by someone else, to wait for or to kill.
class Adopted {
 public:
  ~Adopted() { Release(); }
  bool Open(DWORD pid) {
    Release();
    h_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    return h_ != nullptr;
  }
  void Kill() {
    if (h_) TerminateProcess(h_, 99), WaitForSingleObject(h_, 10000);
  }
  // Exit code, or ~0u while it still runs after `ms`.
  DWORD Wait(DWORD ms) {
    DWORD code = ~0u;
    if (h_ && WaitForSingleObject(h_, ms) == WAIT_OBJECT_0) GetExitCodeProcess(h_, &code);
    return code;
  }
  void Release() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// This process as the mixer: the module's device role, its cycles with
// guard samples after the N frames of every channel.
class Mixer {
 public:
  static constexpr uint32_t kRoom = 1024 + 64;  // the largest format's N and guard samples
  uint32_t frames = kFrames;
  int64_t quarterFrames = kQuarterFrames;
  std::vector<std::vector<float>> buffers = std::vector<std::vector<float>>(kChannels, std::vector<float>(kRoom));

  bool Open() {
    frames = kFrames;
    quarterFrames = kQuarterFrames;
    DeviceOpenRecord r = {16, {12, 44100, int32_t(kFrames)}};
    return RWDEFOpenDevice(&r) == RW_OK;
  }
  // A format change; a quarter at 150 bpm is 0.4 s of frames.
  void SetFormat(int32_t rate, int32_t maxFrames) {
    const AudioFormatRecord f = {12, rate, maxFrames};
    RWDEFSetAudioInfo(&f);
    if (maxFrames > 0) frames = uint32_t(maxFrames);
    quarterFrames = rate * 2 / 5;
  }
  // Starts the workstation through the device, with its options.
  bool Launch(const std::wstring& options, Adopted* workstation) {
    const std::vector<DWORD> before = kxtest::Children(GetCurrentProcessId(), L"tarn60.exe");
    SetEnvironmentVariableW(L"TARN60_OPTIONS", WorkstationOptions(options).c_str());
    RWDEFLaunchPanelApp();
    SetEnvironmentVariableW(L"TARN60_OPTIONS", nullptr);
    for (DWORD pid : kxtest::Children(GetCurrentProcessId(), L"tarn60.exe"))
      if (std::find(before.begin(), before.end(), pid) == before.end()) return workstation->Open(pid);
    return false;
  }
  // One stopped cycle at quarter k, every channel requested.
  uint32_t Cycle(int k) { return Drive(k * kQuarter, 0, 150000, k * quarterFrames); }
  // One cycle at `position` (mixer ticks) in play mode `mode`, every channel
  // requested; `start` is the frame its audio must begin at.
  uint32_t Drive(int32_t position, uint32_t mode, uint32_t tempo, int64_t start) {
    CycleInputRecord in{};
    in.size = sizeof in;
    in.songPosition = position;
    in.playMode = mode;
    in.framesToRender = frames;
    in.tempo = tempo;
    in.signature1 = in.signature2 = 4;
    for (int c = 0; c < kChannels; ++c) {
      std::fill(buffers[c].begin(), buffers[c].end(), kUntouched);
      in.buffers[c] = buffers[c].data();
      SetBit(in.requestedBits, c);
    }
    MixerEvent events[8];
    CycleOutputRecord out{56, {20, 24, 0, 8, events}, {}};
    RWDEFDriveAudio(&in, &out);
    RWDEFIdle();
    position_ = position;
    start_ = start;
    return out.servedBits[0];
  }
  // Every channel of the last cycle holds the workstation's pattern at the
  // cycle's own position, and nothing past N was written.
  ::testing::AssertionResult BitExact() const {
    for (int c = 0; c < kChannels; ++c)
      for (uint32_t i = 0; i < kRoom; ++i) {
        const float want = i < frames ? tarn::PatternSample(c, start_ + i) : kUntouched;
        if (buffers[c][i] != want)
          return ::testing::AssertionFailure() << "channel " << c << " frame " << i << " of the cycle at "
                                               << position_ << ": " << buffers[c][i] << ", want " << want;
      }
    return ::testing::AssertionSuccess();
  }
  bool Silent() const {
    for (int c = 0; c < kChannels; ++c)
      for (uint32_t i = 0; i < frames; ++i)
        if (buffers[c][i] != 0.0f) return false;
    return true;
  }
  // Cycles from quarter `from` until the workstation renders (its first
  // cycles are silence while it starts); the quarter of the first rendered
  // cycle, or -1.
  int UntilRendering(int from) {
    int k = from;
    const bool rendering = kxtest::WaitUntil([&] { return Cycle(k++) == 0x3FF && !Silent(); });
    return rendering ? k - 1 : -1;
  }
  // Asks the workstation to quit and cycles until it is gone: no cycle may
  // cost the time-out, whatever moment the stream stops at.
  void Quit(int from) {
    ASSERT_EQ(RW_OK, RWDEFQuitPanelApp());
    const kxtest::Deadline deadline;
    for (int k = from; RWDEFIsPanelAppLaunched() && !deadline.Passed(); ++k) {
      const uint32_t served = Cycle(k);
      const LinkWords w = ReadLinkWords();
      ASSERT_TRUE(w.Answered() || !RWDEFIsPanelAppLaunched()) << "cycle " << k << " timed out while quitting";
      if (served) {
        ASSERT_TRUE(BitExact() || Silent());
      }
      Sleep(2);
    }
    EXPECT_EQ(0, RWDEFIsPanelAppLaunched());
  }

 private:
  int32_t position_ = 0;
  int64_t start_ = 0;
};

class LinkFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    guard_.reset(new kxtest::ReWireSettingsGuard);
    RWXMixerStartImp();
    // The first open and close in a process attach what stays for the
    // process (the library's directory); count handles after that.
    ASSERT_TRUE(mixer_.Open());
    RWDEFCloseDevice();
    handles_ = Handles();
  }
  void TearDown() override {
    RWDEFCloseDevice();
    workstation_.Kill();
    RWXMixerStopImp();
    DeleteWorkstationSettings();
    guard_.reset();
  }
  // Counted one handle value at a time where the per-process count answers 0.
  static DWORD Handles() { return hosts::FiguresOf(GetCurrentProcess()).handles; }
  // After the device closed and every workstation ended: nothing is left
  // (the test's own handle to the ended workstation is let go first).
  void ExpectNothingLeft() {
    workstation_.Release();
    EXPECT_FALSE(NamedObjectsExist()) << "the block or an event outlived the device";
    EXPECT_TRUE(SignatureFree()) << "the port's entry outlived the device";
    EXPECT_EQ(handles_, Handles()) << "handles of this process";
  }
  std::unique_ptr<kxtest::ReWireSettingsGuard> guard_;
  Mixer mixer_;
  Adopted workstation_;
  DWORD handles_ = 0;
};

TEST_F(LinkFaults, AWorkstationKilledMidStreamLeavesTheLinkForTheNextOne) {
  ASSERT_TRUE(mixer_.Open());
  ASSERT_TRUE(mixer_.Launch(L"-timeout 120000", &workstation_));
  int k = mixer_.UntilRendering(0);
  ASSERT_GE(k, 0) << "the workstation never rendered";
  ASSERT_TRUE(mixer_.BitExact());
  workstation_.Kill();
  // The device still counts the driver as streaming: the next cycle waits
  // the time-out and gets nothing; idle polling (in Cycle) sees the
  // connection gone, and from then on cycles are silent at once.
  EXPECT_EQ(0u, mixer_.Cycle(++k));
  const LinkWords w = ReadLinkWords();
  EXPECT_NE(w.request, w.answer) << "nobody could have answered";
  EXPECT_EQ(0, RWDEFIsPanelAppLaunched());
  EXPECT_EQ(0u, mixer_.Cycle(++k));
  EXPECT_TRUE(mixer_.Silent());
  EXPECT_EQ(w.request, ReadLinkWords().request) << "a silent cycle sends no request";

  ASSERT_TRUE(mixer_.Launch(L"-timeout 120000", &workstation_));
  k = mixer_.UntilRendering(k + 1);
  ASSERT_GE(k, 0) << "the next workstation never rendered";
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(0x3FFu, mixer_.Cycle(++k));
    ASSERT_TRUE(mixer_.BitExact());
  }
  mixer_.Quit(k + 1);
  EXPECT_EQ(0u, workstation_.Wait(30000)) << "the workstation's exit status";
  RWDEFCloseDevice();
  ExpectNothingLeft();
}

TEST_F(LinkFaults, OneAnswerLaterThanTheTimeOutLosesExactlyThatCycle) {
  ASSERT_TRUE(mixer_.Open());
  // The render of one cycle takes 2600 ms: 600 ms past the device's time-out.
  ASSERT_TRUE(mixer_.Launch(L"-timeout 120000 -script stall:2600@30", &workstation_));
  int k = mixer_.UntilRendering(0);
  ASSERT_GE(k, 0);
  int lost = 0, lostAt = -1;
  for (int i = 0; i < 80; ++i) {
    const uint32_t served = mixer_.Cycle(++k);
    if (served == 0) {
      ++lost;
      lostAt = k;
      const LinkWords w = ReadLinkWords();
      EXPECT_NE(w.request, w.answer) << "the lost cycle timed out";
      continue;
    }
    ASSERT_EQ(0x3FFu, served);
    ASSERT_TRUE(mixer_.BitExact()) << (lostAt >= 0 ? "after the late answer" : "before the late answer");
  }
  EXPECT_EQ(1, lost) << "the late cycle, and only it";
  mixer_.Quit(k + 1);
  EXPECT_EQ(0u, workstation_.Wait(30000));
  RWDEFCloseDevice();
  ExpectNothingLeft();
}

// Stalls of one, two and three time-outs, each twice, while the mixer plays
// and while it is stopped. The device gives up on the stalled request and the
// ones after it until the workstation answers again; the workstation renders
// only the newest request of what piled up. From the first answered cycle
// after every gap on, each cycle's audio starts at that cycle's own song
// position: the timeline does not stay behind by the skipped requests.
TEST_F(LinkFaults, AfterStallsOfOneTwoAndThreeTimeOutsEveryCycleIsTheMixersOwn) {
  ASSERT_TRUE(mixer_.Open());
  // 400 frames at 48000 Hz and 120 bpm are exactly 256 ticks: the frame of
  // a cycle's song position and the frames counted since the start agree.
  mixer_.SetFormat(48000, 400);
  constexpr int32_t kTicksPerCycle = 256;
  constexpr uint32_t kTempo = 120000;
  auto frameOf = [](int32_t ticks) { return int64_t(ticks) * 400 / kTicksPerCycle; };
  // Stalls by the workstation's rendered cycles: six while playing, six
  // after the test has stopped (it stops once it saw the first six gaps).
  ASSERT_TRUE(mixer_.Launch(L"-timeout 180000 -script stall:2300@40,stall:4300@80,stall:6300@120,stall:2300@160,"
                            L"stall:4300@200,stall:6300@240,stall:2300@360,stall:4300@400,stall:6300@440,"
                            L"stall:2300@480,stall:4300@520,stall:6300@560",
                            &workstation_));
  const int first = mixer_.UntilRendering(0);
  ASSERT_GE(first, 0) << "the workstation never rendered";
  const std::vector<int> wanted = {1, 2, 3, 1, 2, 3};
  std::vector<int> playingGaps, stoppedGaps;
  int32_t position = (first + 1) * kQuarter;
  int lostRun = 0, cycle = 0;
  for (; cycle < 1200 && stoppedGaps.size() < wanted.size(); ++cycle) {
    const bool playing = playingGaps.size() < wanted.size();
    const uint32_t mode = !playing ? 0 : cycle == 0 ? 2 : 1;
    const uint32_t served = mixer_.Drive(position, mode, kTempo, frameOf(position));
    if (served == 0) {
      ++lostRun;
      EXPECT_FALSE(ReadLinkWords().Answered()) << "an unserved cycle that was not a time-out";
    } else {
      if (lostRun) (playing ? playingGaps : stoppedGaps).push_back(lostRun);
      lostRun = 0;
      ASSERT_EQ(0x3FFu, served);
      ASSERT_TRUE(mixer_.BitExact()) << (playing ? "playing" : "stopped") << ", after "
                                     << playingGaps.size() + stoppedGaps.size() << " gaps";
    }
    position += kTicksPerCycle;
  }
  EXPECT_EQ(wanted, playingGaps) << "cycles lost to each stall while playing";
  EXPECT_EQ(wanted, stoppedGaps) << "cycles lost to each stall while stopped";
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(0x3FFu, mixer_.Drive(position, 0, kTempo, frameOf(position)));
    ASSERT_TRUE(mixer_.BitExact());
    position += kTicksPerCycle;
  }
  mixer_.Quit(position / kQuarter + 1);
  EXPECT_EQ(0u, workstation_.Wait(30000));
  RWDEFCloseDevice();
  ExpectNothingLeft();
}

TEST_F(LinkFaults, TheDeviceClosedUnderAStreamingDriverLetsTheWorkstationShutDown) {
  ASSERT_TRUE(mixer_.Open());
  // The driver learns that the port is gone, lets go of the block and the
  // events and tells the workstation as of a quit request: it shuts down in
  // order (exit 0) long before its own time-out, and its driver does not
  // hang on a link whose device is gone.
  ASSERT_TRUE(mixer_.Launch(L"-timeout 120000", &workstation_));
  int k = mixer_.UntilRendering(0);
  ASSERT_GE(k, 0);
  RWDEFCloseDevice();
  EXPECT_EQ(0u, workstation_.Wait(30000)) << "halted, closed and released as on a quit request";
  workstation_.Release();
  ExpectNothingLeft();

  // A new device and a new workstation stream again.
  ASSERT_TRUE(mixer_.Open());
  ASSERT_TRUE(mixer_.Launch(L"-timeout 120000", &workstation_));
  k = mixer_.UntilRendering(k + 1);
  ASSERT_GE(k, 0);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(0x3FFu, mixer_.Cycle(++k));
    ASSERT_TRUE(mixer_.BitExact());
  }
  mixer_.Quit(k + 1);
  EXPECT_EQ(0u, workstation_.Wait(30000));
  RWDEFCloseDevice();
  ExpectNothingLeft();
}

TEST_F(LinkFaults, AFormatWithoutABlockLeavesTheDriverRenderingNothingUntilTheNext) {
  ASSERT_TRUE(mixer_.Open());
  ASSERT_TRUE(mixer_.Launch(L"-timeout 120000", &workstation_));
  int k = mixer_.UntilRendering(0);
  ASSERT_GE(k, 0);
  // No block can be made for no frames: the driver lets go of its block
  // and serves nothing, its thread waits on; cycles are silent.
  mixer_.SetFormat(48000, 0);
  // The driver reads message 14 at its own pace. Looking at the block opens
  // it by name and keeps it alive for that moment: a look that met the
  // driver between letting go and mapping again would hand it the old block.
  // So cycles run a while before the first look, and looks are rare.
  bool released = false;
  const kxtest::Deadline deadline;
  for (int i = 1; !released && !deadline.Passed(); ++i) {
    EXPECT_EQ(0u, mixer_.Cycle(++k));
    if (i >= 60 && i % 40 == 0) released = !ReadLinkWords().mapped;
    Sleep(5);
  }
  EXPECT_TRUE(released) << "the driver kept the block of the old format";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(0u, mixer_.Cycle(++k));
    EXPECT_EQ(kUntouched, mixer_.buffers[0][0]) << "no frames to serve under a maximum of 0";
    EXPECT_FALSE(ReadLinkWords().mapped) << "a block while the format has none";
  }
  // The next format maps again at once and streams bit-exact; then it grows.
  for (const auto& f : {std::make_pair(48000, 256), std::make_pair(44100, 1024)}) {
    mixer_.SetFormat(f.first, f.second);
    int served = -1;
    kxtest::WaitUntil(
        [&] {
          if (mixer_.Cycle(++k) == 0x3FF) served = k;  // growing waits for the old block to go (idle polling)
          return served >= 0;
        },
        kxtest::kPeerWaitMs, 2);
    ASSERT_GE(served, 0) << f.second << " frames never streamed";
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(0x3FFu, mixer_.Cycle(++k));
      ASSERT_TRUE(mixer_.BitExact()) << f.second << " frames";
    }
  }
  mixer_.Quit(k + 1);
  EXPECT_EQ(0u, workstation_.Wait(30000));
  RWDEFCloseDevice();
  ExpectNothingLeft();
}

// rwmixer.exe as the mixer that dies. The orphaned workstation learns from
// its transport thread that the port is gone: it lets go of the block and
// the events at once and quits as on the mixer's quit request. The next
// mixer then opens the device with a larger buffer (a block that an orphan
// still held could not grow) and every sample is verified.
TEST_F(LinkFaults, AMixerKilledMidStreamLeavesTheDeviceToTheNextMixerAndAWorkstationThatQuits) {
  kxtest::ChildProcess mixer;
  const std::wstring rwmixer = kxtest::OutDir() + L"\\rwmixer.exe";
  ASSERT_TRUE(mixer.Start(rwmixer, L"-path \"" + kxtest::ModulePath() + L"\" -free -cycles 100000000 -workstation \"" +
                                       WorkstationOptions(L"-timeout 120000") + L"\""));
  // Streaming once the driver has answered a few hundred requests.
  kxtest::WaitUntil([&] { return ReadLinkWords().answer > 200 || mixer.Wait(0) != ~0u; });
  ASSERT_TRUE(mixer.Wait(0) == ~0u && ReadLinkWords().answer > 200) << "rwmixer never streamed";
  const std::vector<DWORD> ws = kxtest::Children(mixer.pid(), L"tarn60.exe");
  ASSERT_EQ(1u, ws.size());
  ASSERT_TRUE(workstation_.Open(ws[0]));
  mixer.Kill();

  // Long before its own time-out of 120 s: a clean quit, and nothing of
  // the dead device's names left.
  EXPECT_EQ(0u, workstation_.Wait(60000)) << "the orphaned workstation did not quit as on a quit request";
  workstation_.Release();
  EXPECT_FALSE(NamedObjectsExist()) << "the block or an event outlived the orphaned workstation";

  const kxtest::MixerRun next = kxtest::RunMixer(L"-frames 8192 -free -cycles 200 -script play@5 -workstation \"" +
                                                 WorkstationOptions(L"-timeout 60000") + L"\"");
  RecordProperty("next_mixer", next.output);
  EXPECT_EQ(0, next.exitCode) << next.output;
  EXPECT_TRUE(next.Has("8192 frames")) << next.output;
  EXPECT_TRUE(next.Has("every sample verified")) << next.output;
  EXPECT_TRUE(SignatureFree());
}

// The test holds the device end itself, so that a request can be in flight
// exactly when the workstation closes its stream.
TEST(StreamStop, ARequestInFlightWhenTheStreamClosesIsAnsweredWithoutAudio) {
  kxtest::ReWireSettingsGuard guard;
  e2e::DeviceDouble dev;
  ASSERT_TRUE(dev.Open(44100, kFrames, kChannels));
  ASSERT_TRUE(dev.Launch(WorkstationOptions(L"-timeout 60000")));
  ASSERT_TRUE(dev.WaitStreaming(30000));
  e2e::CycleParams p;
  int i = 0;
  bool answered = true;
  const bool rendered = kxtest::WaitUntil(
      [&] {
        p.songPosition = i++ * kQuarter;
        answered = answered && dev.Cycle(p).answered;
        return !answered || dev.Channel(1)[0] != 0.0f;
      },
      kxtest::kPeerWaitMs, 2);
  ASSERT_TRUE(answered) << "a cycle of the streaming workstation timed out";
  ASSERT_TRUE(rendered);
  // The quit request is read at the next wake-up, which has nothing to
  // render: the request stays in flight until the stream stop answers it.
  dev.SendQuit();
  const e2e::Answer a = dev.Pending();
  EXPECT_TRUE(a.answered) << "the stream stop left the request to the time-out";
  EXPECT_EQ(kx::ANSWER_NO_AUDIO, a.kind);
  EXPECT_EQ(0, dev.WaitExit(30000));
  DeleteWorkstationSettings();
}

}  // namespace
