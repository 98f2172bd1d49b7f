// The module in both roles with the test as the mixer: the test loads the
// device role through the library stand-in and drives its cycles, the real
// workstation (tarn60.exe) loads the driver role in a second process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_double.h"
#include "rewire_api.h"
#include "test_paths.h"
#include "test_pattern.h"
#include "wait_until.h"

namespace {

constexpr int kChannels = 10;
constexpr uint32_t kFrames = 512;
constexpr int64_t kQuarterFrames = 17640;  // 150 bpm at 44100 Hz

class DeviceRole : public ::testing::Test {
 protected:
  void SetUp() override {
    RWXMixerStartImp();
    ASSERT_EQ(RW_OK, RWXLoadDeviceImp(kxtest::ModulePath().c_str(), &dev_));
    const DeviceOpenRecord open{16, {12, 44100, static_cast<int32_t>(kFrames)}};
    ASSERT_EQ(RW_OK, dev_.openDevice(&open));
    for (auto& c : buffers_) c.assign(kFrames, 0.0f);
  }
  void TearDown() override {
    for (HANDLE p : workstations_) {
      TerminateProcess(p, 99);
      WaitForSingleObject(p, INFINITE);
      CloseHandle(p);
    }
    if (dev_.closeDevice) dev_.closeDevice();
    RWXUnloadDeviceImp(&dev_);
    RWXMixerStopImp();
  }
  HANDLE LaunchWorkstation() {
    std::wstring cmd = L"\"" + kxtest::OutDir() + L"\\tarn60.exe\" -REWIREDEVICE -timeout 60000";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    workstations_.push_back(pi.hProcess);
    return pi.hProcess;
  }
  // One stopped cycle at k quarters; returns the channels served.
  int Cycle(int k) {
    CycleInputRecord in{};
    in.size = sizeof in;
    for (int c = 0; c < kChannels; ++c) {
      SetBit(in.requestedBits, c);
      std::fill(buffers_[c].begin(), buffers_[c].end(), -7.0f);
      in.buffers[c] = buffers_[c].data();
    }
    in.songPosition = k * 15360;
    in.framesToRender = kFrames;
    in.tempo = 150000;
    in.signature1 = in.signature2 = 4;
    MixerEvent events[16] = {};
    CycleOutputRecord out{};
    out.size = sizeof out;
    out.events = {20, 24, 0, 16, events};
    dev_.driveAudio(&in, &out);
    int served = 0;
    for (int c = 0; c < kChannels; ++c) served += TestBit(out.servedBits, c);
    return served;
  }
  bool HoldsPattern(int k) const {
    for (int c = 0; c < kChannels; ++c)
      for (uint32_t i = 0; i < kFrames; ++i)
        if (buffers_[c][i] != tarn::PatternSample(c, k * kQuarterFrames + i)) return false;
    return true;
  }
  bool Silent() const {
    for (int c = 0; c < kChannels; ++c)
      for (float v : buffers_[c])
        if (v != 0.0f) return false;
    return true;
  }
  // Cycles until the workstation's audio arrives; the index of that cycle or -1.
  int CyclesUntilAudio(int from) {
    int k = from;
    const bool audio = kxtest::WaitUntil([&] {
      if (Cycle(k) == kChannels && !Silent()) return true;
      dev_.idle();
      ++k;
      return false;
    });
    return audio ? k : -1;
  }

  RWXDevice dev_{};
  e2e::ChannelLayoutValues layout_{2, 2};
  std::vector<float> buffers_[kChannels];
  std::vector<HANDLE> workstations_;
};

TEST_F(DeviceRole, AKilledWorkstationTurnsSilentAndANewOneStreamsAgain) {
  HANDLE first = LaunchWorkstation();
  ASSERT_NE(nullptr, first);
  int k = CyclesUntilAudio(0);
  ASSERT_GE(k, 0) << "the workstation never streamed";
  ASSERT_EQ(kChannels, Cycle(++k));
  EXPECT_TRUE(HoldsPattern(k));

  TerminateProcess(first, 99);
  WaitForSingleObject(first, INFINITE);
  // The hand-off waits out its time-out and delivers nothing: the buffers
  // keep what the mixer put there and no channel is marked served.
  EXPECT_EQ(0, Cycle(++k));
  EXPECT_EQ(-7.0f, buffers_[0][0]);
  // Idle polling finds the connection gone: from then on every cycle is
  // silence at once.
  dev_.idle();
  EXPECT_EQ(0, Cycle(++k));
  EXPECT_TRUE(Silent());

  ASSERT_NE(nullptr, LaunchWorkstation());
  k = CyclesUntilAudio(k + 1);
  ASSERT_GE(k, 0) << "the new workstation never streamed";
  ASSERT_EQ(kChannels, Cycle(++k));
  EXPECT_TRUE(HoldsPattern(k));
  EXPECT_EQ(RW_OK, dev_.quitPanelApp());
  kxtest::WaitUntil(
      [&] {
        Cycle(++k);
        return !dev_.isPanelAppLaunched();
      },
      kxtest::kPeerWaitMs, 2);
  EXPECT_FALSE(dev_.isPanelAppLaunched()) << "the workstation quit";
}

}  // namespace
