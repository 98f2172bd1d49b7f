// Bad input at the driver role's boundary: the real workstation (tarn60.exe)
// streams to the test's own device end, which sends every message code with
// every length on both pipes and floods both pipes. The driver ignores what
// it has no use for, and every later cycle is still answered bit-exact.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device_double.h"
#include "fault_messages.h"
#include "interface/link_messages.h"
#include "rewire_settings_guard.h"
#include "test_pattern.h"
#include "wait_until.h"

namespace {

constexpr int32_t kQuarter = 15360;
constexpr int64_t kQuarterFrames = 17640;  // 150 bpm at 44100 Hz

class BadDriverInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.reset(new e2e::DeviceDouble);
    ASSERT_TRUE(dev_->Open(44100, 512, 10));
    ASSERT_TRUE(dev_->Launch(L"-timeout 120000 -settings " + settingsApp_));
    ASSERT_TRUE(dev_->WaitStreaming(30000));
    // Stopped cycles until the workstation renders.
    bool answered = true;
    k_ = -1;
    const bool rendering = kxtest::WaitUntil(
        [&] {
          answered = answered && dev_->Cycle(At(++k_)).answered;
          return !answered || dev_->Channel(1)[0] != 0.0f;
        },
        kxtest::kPeerWaitMs, 2);
    ASSERT_TRUE(answered) << "a cycle of the streaming workstation timed out";
    ASSERT_TRUE(rendering) << "the workstation never rendered";
  }
  void TearDown() override {
    dev_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Halvard Media Software\\" + settingsApp_).c_str());
  }
  static e2e::CycleParams At(int k) {
    e2e::CycleParams p;
    p.songPosition = k * kQuarter;
    return p;
  }
  // One more cycle: answered with audio, every channel its own pattern.
  ::testing::AssertionResult NextCycleIsBitExact() {
    ++k_;
    for (uint32_t c = 0; c < 10; ++c) std::fill(dev_->Channel(c), dev_->Channel(c) + 512, -7.0f);
    const e2e::Answer a = dev_->Cycle(At(k_));
    if (!a.answered || a.kind != kx::ANSWER_AUDIO) return ::testing::AssertionFailure() << "not answered with audio";
    for (uint32_t c = 0; c < 10; ++c)
      for (uint32_t i = 0; i < 512; ++i)
        if (dev_->Channel(c)[i] != tarn::PatternSample(c, k_ * kQuarterFrames + i))
          return ::testing::AssertionFailure() << "channel " << c << " frame " << i;
    return ::testing::AssertionSuccess();
  }
  // Wakes the driver until it has read everything queued on `pipe`.
  bool Drained(uint32_t pipe) {
    return kxtest::WaitUntil(
        [&] {
          dev_->Wake();
          return RWDComDoesMessageFitImp(dev_->Port(), pipe, faults::kLongest) == RW_OK;
        },
        kxtest::kPeerWaitMs, 2);
  }
  // Cycles until the workstation, asked to quit, has disconnected.
  void CyclesUntilDisconnected() {
    kxtest::WaitUntil(
        [&] {
          dev_->Cycle(At(++k_));
          return dev_->Connection() != RW_PANEL_CONNECTED;
        },
        kxtest::kPeerWaitMs, 1);
  }
  // The workstation saves its settings and the channel layout when it quits.
  kxtest::ReWireSettingsGuard guard_;
  const std::wstring settingsApp_ = L"TarnFaultTest" + std::to_wstring(GetCurrentProcessId());
  std::unique_ptr<e2e::DeviceDouble> dev_;
  int k_ = 0;
};

TEST_F(BadDriverInput, EveryMessageCodeAndLengthOnBothPipesLeavesTheCyclesIntact) {
  static uint8_t bytes[faults::kLongest + 1];
  for (uint32_t pipe : {kx::kCyclePipe, kx::kControlPipe}) {
    for (const faults::Message& m : faults::AllMessages()) {
      SCOPED_TRACE(testing::Message() << "pipe " << pipe << " code " << int(m.code) << " size " << m.size);
      faults::Encode(m, bytes);
      // A stray message 11 may be taken for the next cycle's (the driver
      // answers the request number it finds): the cycle's own message then
      // waits in the pipe. Wait for an empty pipe before each message.
      ASSERT_TRUE(Drained(pipe));
      const int32_t r = RWDComSendImp(dev_->Port(), pipe, m.size, bytes);
      if (m.size == 0 || m.size > faults::kLongest) {
        EXPECT_EQ(RW_ERR_BAD_PARAMETER, r);
        continue;
      }
      ASSERT_EQ(RW_OK, r);
      ASSERT_TRUE(Drained(pipe));
      ASSERT_TRUE(NextCycleIsBitExact());
    }
  }
  // A quit request of the longest length is still a quit request.
  faults::Encode({MSG_QUIT_PANEL, faults::kLongest}, bytes);
  ASSERT_EQ(RW_OK, RWDComSendImp(dev_->Port(), kx::kControlPipe, faults::kLongest, bytes));
  CyclesUntilDisconnected();
  EXPECT_EQ(0, dev_->WaitExit(30000));
}

TEST_F(BadDriverInput, PipesFloodedTowardTheDriverAreReadAndTheLinkGoesOn) {
  for (uint32_t pipe : {kx::kCyclePipe, kx::kControlPipe}) {
    SCOPED_TRACE(testing::Message() << "pipe " << pipe);
    const uint8_t nothing = 0;
    int queued = 0;
    while (RWDComSendImp(dev_->Port(), pipe, 1, &nothing) == RW_OK) ++queued;
    EXPECT_GT(queued, 1000);
    if (pipe == kx::kCyclePipe) {
      // No room for the cycle's message: the device skips the cycle.
      EXPECT_FALSE(dev_->Cycle(At(++k_)).answered);
    }
    ASSERT_TRUE(Drained(pipe));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(NextCycleIsBitExact());
  }
  dev_->SendQuit();
  CyclesUntilDisconnected();
  EXPECT_EQ(0, dev_->WaitExit(30000));
}

}  // namespace
