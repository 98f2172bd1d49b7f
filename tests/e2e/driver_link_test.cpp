// The host audio driver across two processes: the real workstation
// (tarn60.exe, which loads the module as its audio driver) on one side, the
// test's own device end of the link on the other, the ReWire library
// stand-in in between.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "device_double.h"
#include "interface/link_messages.h"
#include "test_pattern.h"
#include "wait_until.h"

using e2e::Answer;
using e2e::CycleParams;
using e2e::DeviceDouble;

namespace {

constexpr int32_t kQuarter = 15360;        // mixer ticks
constexpr int64_t kQuarterFrames44 = 17640;  // 0.4 s at 44100 Hz (150 bpm)

// Whether channel `k` of the block holds the pattern for frames start..start+n-1.
::testing::AssertionResult HoldsPattern(const DeviceDouble& dev, uint32_t k, int64_t start, uint32_t n) {
  const float* c = dev.Channel(k);
  for (uint32_t i = 0; i < n; ++i) {
    const float want = tarn::PatternSample(k, start + i);
    if (c[i] != want)
      return ::testing::AssertionFailure() << "channel " << k << " frame " << i << " of a cycle starting at "
                                           << start << ": " << c[i] << ", want " << want;
  }
  return ::testing::AssertionSuccess();
}

bool IsSilent(const DeviceDouble& dev, uint32_t k, uint32_t n) {
  const float* c = dev.Channel(k);
  for (uint32_t i = 0; i < n; ++i)
    if (c[i] != 0.0f) return false;
  return true;
}

void Fill(const DeviceDouble& dev, uint32_t k, uint32_t n, float v) {
  float* c = dev.Channel(k);
  for (uint32_t i = 0; i < n; ++i) c[i] = v;
}

// A stopped cycle k at k quarters: the driver's sample position is then
// exactly k quarters of frames.
CycleParams StoppedAtQuarter(int k, uint32_t frames = 512) {
  CycleParams p;
  p.frames = frames;
  p.songPosition = k * kQuarter;
  return p;
}

class DriverLink : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsApp_ = L"TarnLinkTest" + std::to_wstring(GetCurrentProcessId());
    log_ = e2e::TempPath((L"tarn60_" + std::to_wstring(GetCurrentProcessId()) + L".log").c_str());
    DeleteFileW(log_.c_str());
  }
  void TearDown() override {
    dev_.reset();
    std::wstring key = L"Software\\Halvard Media Software\\" + settingsApp_;
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    DeleteFileW(log_.c_str());
  }
  std::wstring Options(const std::wstring& extra = L"") const {
    return L"-timeout 60000 -settings " + settingsApp_ + L" -log \"" + log_ + L"\" " + extra;
  }
  // Opens the device end and starts a workstation that streams to it.
  void Start(uint32_t rate, uint32_t frames, uint32_t channels, const std::wstring& extra = L"") {
    dev_.reset(new DeviceDouble);
    ASSERT_TRUE(dev_->Open(rate, frames, channels));
    ASSERT_TRUE(dev_->Launch(Options(extra)));
    ASSERT_TRUE(dev_->WaitStreaming(30000)) << "the workstation never started its stream";
  }
  // Runs stopped cycles at successive quarters until the workstation renders;
  // returns the index of the first rendered cycle (-1 when it never did).
  int CyclesUntilRendering() {
    int k = 0;
    bool answered = true;
    const bool rendering = kxtest::WaitUntil(
        [&] {
          answered = dev_->Cycle(StoppedAtQuarter(k, dev_->Frames())).answered;
          EXPECT_TRUE(answered) << "cycle " << k;
          if (!answered || !IsSilent(*dev_, 1, dev_->Frames())) return true;
          ++k;
          return false;
        },
        kxtest::kPeerWaitMs, 2);
    return rendering && answered ? k : -1;
  }
  // Asks the workstation to quit and keeps cycling until it is gone: every
  // request is answered while it is connected; it exits cleanly.
  void Quit() {
    dev_->SendQuit();
    const kxtest::Deadline deadline;
    for (int i = 0; dev_->Connection() == RW_PANEL_CONNECTED && !deadline.Passed(); ++i) {
      const Answer a = dev_->Cycle(StoppedAtQuarter(i));
      if (!a.answered) {
        EXPECT_NE(RW_PANEL_CONNECTED, dev_->Connection()) << "a connected workstation left a cycle unanswered";
      }
    }
    EXPECT_EQ(0, dev_->WaitExit(30000)) << "the workstation's exit status";
  }
  std::vector<std::string> Log() const { return e2e::ReadLines(log_); }

  // The default layout for every test; the stored values come back at the
  // end (the workstation saves the layout when it quits).
  e2e::ChannelLayoutValues layout_{2, 2};
  std::unique_ptr<DeviceDouble> dev_;
  std::wstring settingsApp_, log_;
};

TEST_F(DriverLink, EveryRequestedChannelIsBitExactFromTheFirstRenderedCycle) {
  struct Layout {
    int32_t extra, mono;
    uint32_t channels;
  } layouts[] = {{2, 2, 10}, {52, 32, 90}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.channels);
    e2e::ChannelLayoutValues values(l.extra, l.mono);
    Start(44100, 512, l.channels);
    const int first = CyclesUntilRendering();
    ASSERT_GE(first, 0);
    // The first rendered cycle already carries its own audio, and so does
    // every later one: the pattern is keyed to this cycle's position.
    for (int k = first; k < first + 20; ++k) {
      if (k > first) {
        ASSERT_TRUE(dev_->Cycle(StoppedAtQuarter(k)).answered);
      }
      for (uint32_t c = 0; c < l.channels; ++c)
        ASSERT_TRUE(HoldsPattern(*dev_, c, k * kQuarterFrames44, 512)) << "cycle " << k;
    }
    Quit();
  }
}

TEST_F(DriverLink, OnlyRequestedChannelsAreWritten) {
  Start(44100, 512, 10);
  ASSERT_GE(CyclesUntilRendering(), 0);
  const std::vector<int> requested = {0, 3, 7, 8};
  for (int k = 0; k < 5; ++k) {
    for (uint32_t c = 0; c < 10; ++c) Fill(*dev_, c, 512, -7.0f);
    CycleParams p = StoppedAtQuarter(100 + k);
    p.channels = requested;
    ASSERT_TRUE(dev_->Cycle(p).answered);
    for (uint32_t c = 0; c < 10; ++c) {
      const bool wanted = std::find(requested.begin(), requested.end(), static_cast<int>(c)) != requested.end();
      if (wanted) {
        EXPECT_TRUE(HoldsPattern(*dev_, c, (100 + k) * kQuarterFrames44, 512));
      } else {
        EXPECT_EQ(-7.0f, dev_->Channel(c)[0]) << "channel " << c << " was not requested";
      }
    }
  }
  Quit();
}

TEST_F(DriverLink, ACycleCrossingTheLoopEndIsRenderedInTwoCallsWithoutAGap) {
  Start(44100, 512, 10);
  ASSERT_GE(CyclesUntilRendering(), 0);
  // Play from 0 with a loop of one quarter (17640 frames): the cycle that
  // starts at frame 17408 wraps after 232 frames.
  CycleParams p;
  p.loopStart = 0;
  p.loopEnd = kQuarter;
  p.loopOn = 1;
  int64_t frame = 0;
  for (int k = 0; frame + 512 <= 17640 + 512; ++k, frame += 512) {
    p.playMode = k == 0 ? 2 : 1;
    p.songPosition = static_cast<int32_t>(frame * kQuarter / kQuarterFrames44);
    ASSERT_TRUE(dev_->Cycle(p).answered);
    ASSERT_TRUE(HoldsPattern(*dev_, 0, frame, 512)) << "cycle at frame " << frame;
    ASSERT_TRUE(HoldsPattern(*dev_, 9, frame, 512)) << "cycle at frame " << frame;
  }
  Quit();
  // The workstation saw the crossing cycle as two calls: the frames before
  // the wrap, then those after it from the loop start, flagged as wrapped.
  const auto lines = Log();
  bool found = false;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    unsigned code = 0, f1 = 0, room = 0, size = 0, w1 = 0, f2 = 0, size2 = 0, w2 = 0, room2 = 0, code2 = 0;
    long long sp1 = 0, pos1 = 0, sp2 = 0, pos2 = 0;
    int got1 = 0, got2 = 0;
    if (sscanf(lines[i].c_str(), "render code=0x%x frames=%u room=%u size=%u sp=%lld pos=%lld wrapped=%u got=%d",
               &code, &f1, &room, &size, &sp1, &pos1, &w1, &got1) != 8 || f1 == 512 || f1 == 0)
      continue;
    ASSERT_EQ(8, sscanf(lines[i + 1].c_str(),
                        "render code=0x%x frames=%u room=%u size=%u sp=%lld pos=%lld wrapped=%u got=%d", &code2,
                        &f2, &room2, &size2, &sp2, &pos2, &w2, &got2))
        << lines[i + 1];
    EXPECT_EQ(17408, sp1);
    EXPECT_NEAR(232, static_cast<int>(f1), 1);
    EXPECT_EQ(0u, w1);
    EXPECT_EQ(512u, f1 + f2);
    EXPECT_EQ(1u, w2);
    EXPECT_EQ(0, pos2) << "the frames after the wrap start at the loop start";
    EXPECT_EQ(sp1 + f1, sp2) << "the frames after the wrap follow on";
    EXPECT_EQ(2u, code2) << "only the cycle's first call is marked first";
    found = true;
    break;
  }
  EXPECT_TRUE(found) << "no split cycle in the workstation's log";
}

TEST_F(DriverLink, WorkstationRequestsReachTheMixerInItsUnits) {
  Start(44100, 512, 10, L"-script play@3,locate:49152@8,loop:24576:49152:1@13,stop@30");
  const int first = CyclesUntilRendering();
  ASSERT_GE(first, 0);
  // At least 60 cycles, and on until the workstation's four requests came.
  int k = 0;
  bool answered = true;
  kxtest::WaitUntil(
      [&] {
        CycleParams p = StoppedAtQuarter(0);
        if (k >= 20) p.playMode = 1;  // the mixer plays: a stop request may go out
        answered = answered && dev_->Cycle(p).answered;
        return !answered || (++k >= 60 && dev_->Requests().size() >= 4);
      },
      kxtest::kPeerWaitMs, 10);
  ASSERT_TRUE(answered) << "cycle " << k << " was not answered";
  Quit();
  const auto& r = dev_->Requests();
  ASSERT_EQ(4u, r.size());
  EXPECT_EQ(MSG_REQUEST_PLAY, r[0][0]);
  ASSERT_EQ(8u, r[1].size());
  EXPECT_EQ(MSG_REQUEST_REPOSITION, r[1][0]);
  EXPECT_EQ(30720, kx::ReadInt32(&r[1][4])) << "two host quarters are two mixer quarters";
  ASSERT_EQ(16u, r[2].size());
  EXPECT_EQ(MSG_REQUEST_LOOP, r[2][0]);
  EXPECT_EQ(15360, kx::ReadInt32(&r[2][4]));
  EXPECT_EQ(15360 + 30720, kx::ReadInt32(&r[2][8]));
  EXPECT_EQ(1, kx::ReadInt32(&r[2][12]));
  EXPECT_EQ(MSG_REQUEST_STOP, r[3][0]);
}

TEST_F(DriverLink, MixerTransportReachesTheWorkstationAsNotifications) {
  Start(44100, 512, 10);
  ASSERT_GE(CyclesUntilRendering(), 0);
  const struct {
    uint32_t mode;
    int32_t position;
  } script[] = {{0, 0}, {1, 0}, {1, 512}, {2, 4 * kQuarter}, {1, 4 * kQuarter + 512}, {0, 5 * kQuarter}};
  for (const auto& s : script) {
    CycleParams p;
    p.playMode = s.mode;
    p.songPosition = s.position;
    ASSERT_TRUE(dev_->Cycle(p).answered);
  }
  Quit();
  std::vector<std::string> seen;
  for (const auto& line : Log()) {
    for (const char* name : {"notify start ", "notify locate ", "notify stop "})
      if (line.rfind(name, 0) == 0) seen.push_back(name);
  }
  const std::vector<std::string> want = {"notify start ", "notify locate ", "notify stop "};
  EXPECT_EQ(want, seen);
  bool locateAtFourQuarters = false;
  for (const auto& line : Log())
    if (line.rfind("notify locate ", 0) == 0) locateAtFourQuarters = line.find("pos=98304 ") != std::string::npos;
  EXPECT_TRUE(locateAtFourQuarters) << "the jump reports its position in host ticks";
}

TEST_F(DriverLink, SettingsAreSavedAtQuitAndLoadedBack) {
  Start(44100, 512, 10);
  ASSERT_GE(CyclesUntilRendering(), 0);
  Quit();
  const std::wstring key = L"Software\\Halvard Media Software\\" + settingsApp_ +
                           L"\\6.0\\Metrics\\Audio Hardware\\Classes\\ReWire Driver Class\\ReWire Device Driver";
  DWORD v = 0, size = 4;
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"501", RRF_RT_REG_DWORD, nullptr, &v, &size));
  EXPECT_EQ(0xFFFFFFFFu, v);
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"503", RRF_RT_REG_DWORD, nullptr, &v, &size));
  EXPECT_EQ(15u, v);

  // Musical units switched off in the store: the next workstation gets the
  // mixer's own 15360 ticks a quarter.
  v = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"501", REG_DWORD, &v, 4));
  DeleteFileW(log_.c_str());
  Start(44100, 512, 10);
  ASSERT_GE(CyclesUntilRendering(), 0);
  ASSERT_TRUE(dev_->Cycle(StoppedAtQuarter(3)).answered);
  Quit();
  bool mixerUnits = false;
  for (const auto& line : Log())
    if (line.find("sp=52920 pos=46080 ") != std::string::npos) mixerUnits = true;
  EXPECT_TRUE(mixerUnits) << "three quarters reported as 46080 mixer ticks";
}

TEST_F(DriverLink, FormatChangeWhileStreamingGoesOnAtTheNewSize) {
  Start(44100, 512, 10);
  ASSERT_GE(CyclesUntilRendering(), 0);
  const Answer a = dev_->ChangeFormat(48000, 256);
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(kx::ANSWER_NO_AUDIO, a.kind) << "a format change renders nothing, so its answer carries no audio";
  for (int k = 1; k <= 10; ++k) {
    ASSERT_TRUE(dev_->Cycle(StoppedAtQuarter(k, 256)).answered);
    for (uint32_t c = 0; c < 10; ++c) ASSERT_TRUE(HoldsPattern(*dev_, c, k * 19200, 256)) << "cycle " << k;
  }
  Quit();
  bool announced = false;
  for (const auto& line : Log())
    if (line == "notify format-changed rate=48000") announced = true;
  EXPECT_TRUE(announced);
}

TEST_F(DriverLink, ABlockWithoutAnAcceptedFormatIsNotMappedUntilItHasOne) {
  Start(44100, 512, 10);
  ASSERT_GE(CyclesUntilRendering(), 0);
  // The driver answers the format change in the old block and lets it go;
  // the new block's header gives no format the link accepts.
  ASSERT_TRUE(dev_->FormatChanged().answered);
  ASSERT_TRUE(dev_->RecreateUnusable(256));
  EXPECT_FALSE(dev_->Cycle(StoppedAtQuarter(1, 256)).answered) << "without a block the driver answers nothing";
  dev_->SetFormatWords(44100, 256);
  for (int k = 2; k < 6; ++k) {
    ASSERT_TRUE(dev_->Cycle(StoppedAtQuarter(k, 256)).answered);
    for (uint32_t c = 0; c < 10; ++c) ASSERT_TRUE(HoldsPattern(*dev_, c, k * kQuarterFrames44, 256));
  }
  Quit();
}

TEST_F(DriverLink, AHaltedWorkstationGivesSilenceNotItsLastCycle) {
  Start(44100, 512, 10, L"-script halt@3");
  const int first = CyclesUntilRendering();
  ASSERT_GE(first, 0);
  int silentFrom = -1;
  const kxtest::Deadline deadline;
  for (int k = first + 1; !deadline.Passed(); ++k) {
    for (uint32_t c = 0; c < 10; ++c) Fill(*dev_, c, 512, -7.0f);
    const Answer a = dev_->Cycle(StoppedAtQuarter(k));
    ASSERT_TRUE(a.answered);
    ASSERT_EQ(kx::ANSWER_AUDIO, a.kind);
    bool silent = true;
    for (uint32_t c = 0; c < 10; ++c) silent = silent && IsSilent(*dev_, c, 512);
    if (silentFrom < 0 && silent) silentFrom = k;
    if (silentFrom >= 0) {
      ASSERT_TRUE(silent) << "cycle " << k << " after the halt";
    } else {
      for (uint32_t c = 0; c < 10; ++c) ASSERT_TRUE(HoldsPattern(*dev_, c, k * kQuarterFrames44, 512));
    }
    if (silentFrom >= 0 && k > silentFrom + 5) break;
    Sleep(5);
  }
  EXPECT_GE(silentFrom, 0) << "the halt never took effect";
  Quit();
}

TEST_F(DriverLink, AKilledWorkstationLeavesTheLinkForANewOne) {
  Start(44100, 512, 10);
  ASSERT_GE(CyclesUntilRendering(), 0);
  dev_->Kill();
  const Answer lost = dev_->Cycle(StoppedAtQuarter(1));
  EXPECT_FALSE(lost.answered) << "nobody is there to answer";
  EXPECT_EQ(RW_PANEL_GONE, dev_->Connection());
  ASSERT_TRUE(dev_->Launch(Options()));
  ASSERT_TRUE(dev_->WaitStreaming(30000));
  const int first = CyclesUntilRendering();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(dev_->Cycle(StoppedAtQuarter(first + 1)).answered);
  for (uint32_t c = 0; c < 10; ++c) EXPECT_TRUE(HoldsPattern(*dev_, c, (first + 1) * kQuarterFrames44, 512));
  Quit();
}

TEST_F(DriverLink, PortsPastTheBlocksEndGetNoTargets) {
  // The driver's settings ask for 10 channels, the block holds 6 of 8192
  // frames: exactly three granules of audio, nothing beyond.
  Start(44100, 8192, 6);
  ASSERT_GE(CyclesUntilRendering(), 0);
  for (int k = 1; k < 5; ++k) {
    ASSERT_TRUE(dev_->Cycle(StoppedAtQuarter(k, 8192)).answered);
    for (uint32_t c = 0; c < 6; ++c) ASSERT_TRUE(HoldsPattern(*dev_, c, k * kQuarterFrames44, 8192));
  }
  Quit();
}

}  // namespace
