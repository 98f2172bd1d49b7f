// The cycle-number protocol's spin-then-wait: the device's "sleeps" word, the
// driver's event only for a sleeping device, the spin bound and its setting.
// Both ends are SharedBlock owners in this process on a block and events of
// the test's own names (the hand-off between two processes is in
// tests/e2e/handoff_stress_test.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include "interface/block_owner.h"
#include "wait_until.h"

namespace {

using kx::AnswerSpin;
using kx::AnswerWait;

const kx::LinkNames kNames = {L"kx.test.AnswerWait.Block", L"kx.test.AnswerWait.DeviceEvent",
                              L"kx.test.AnswerWait.DriverEvent"};

struct Link : ::testing::Test {
  kx::SharedBlock device, driver;
  void SetUp() override {
    ASSERT_TRUE(device.Create(kNames.block, 2, 64));
    const int32_t format[3] = {12, 44100, 64};
    memcpy(device.header(), format, sizeof format);
    ASSERT_TRUE(device.CreateEvents(kNames));
    ASSERT_TRUE(driver.Open(kNames.block, 2));
    ASSERT_TRUE(driver.OpenEvents(kNames));
  }
  bool DeviceEventSet() const { return WaitForSingleObject(device.deviceEvent(), 0) == WAIT_OBJECT_0; }
  // A spin of a fixed bound; false (the test skips) where the process may
  // run on one processor only or the counter cannot be calibrated.
  static bool FixedSpin(AnswerSpin* spin, const wchar_t* setting) {
    spin->Configure(setting);
    return spin->mode() == AnswerSpin::Mode::Fixed;
  }
};

TEST_F(Link, ADeviceThatDoesNotSpinIsWokenAfterEveryAnswer) {
  EXPECT_TRUE(driver.DeviceSleeps());  // as the device made the block
  for (uint32_t n = 1; n <= 3; ++n) {
    device.PublishRequest(n);
    EXPECT_TRUE(driver.DeviceSleeps());
    driver.PublishAnswer(driver.RequestNumber(), kx::ANSWER_AUDIO);
    EXPECT_TRUE(DeviceEventSet()) << n;  // and taken: the event is auto-reset
    kx::AnswerKind kind = kx::ANSWER_NO_AUDIO;
    EXPECT_TRUE(device.ReadAnswer(n, &kind)) << n;
    EXPECT_EQ(kx::ANSWER_AUDIO, kind) << n;
  }
}

TEST_F(Link, ASpinningDeviceTakesTheAnswerWithoutTheEvent) {
  AnswerSpin spin;
  if (!FixedSpin(&spin, L"spin:1000")) GTEST_SKIP() << "one processor, or no time stamp counter";
  device.PublishRequest(7, &spin);
  EXPECT_FALSE(driver.DeviceSleeps());
  driver.PublishAnswer(7, kx::ANSWER_NO_AUDIO);
  EXPECT_FALSE(DeviceEventSet());
  EXPECT_EQ(AnswerWait::NoAudio, device.WaitForAnswer(7, 2000, &spin));
  // An event-only cycle after it says again that the device sleeps.
  device.PublishRequest(8);
  EXPECT_TRUE(driver.DeviceSleeps());
}

struct LateAnswer {
  kx::SharedBlock* driver;
  uint32_t number;
};

// Answers once the device has said that it sleeps: after its spin ran out,
// however late this thread or the device's runs.
DWORD WINAPI AnswerLate(void* p) {
  const auto* a = static_cast<const LateAnswer*>(p);
  kxtest::WaitUntil([a] { return a->driver->DeviceSleeps(); }, kxtest::kPeerWaitMs, 1);
  a->driver->PublishAnswer(a->number, kx::ANSWER_AUDIO);
  return 0;
}

// An answer after the spin ran out: the device has said that it sleeps, so
// the driver sets the event and the wait ends with the answer, not at the
// time-out; answers to older requests on the way are passed over.
TEST_F(Link, AnAnswerAfterTheSpinWakesTheSleepingDevice) {
  AnswerSpin spin;
  if (!FixedSpin(&spin, L"spin:20")) GTEST_SKIP() << "one processor, or no time stamp counter";
  for (uint32_t n = 11; n <= 13; ++n) {
    device.PublishRequest(n, &spin);
    driver.PublishAnswer(n - 1, kx::ANSWER_AUDIO);  // stale, while the device spins
    LateAnswer late = {&driver, n};
    HANDLE t = CreateThread(nullptr, 0, AnswerLate, &late, 0, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(AnswerWait::Audio, device.WaitForAnswer(n, kxtest::kPeerWaitMs, &spin)) << n;
    EXPECT_TRUE(driver.DeviceSleeps());
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
  }
}

TEST_F(Link, AStaleAnswerIsNoAnswerAndTheWaitEndsAtItsTimeOut) {
  AnswerSpin spin;
  if (!FixedSpin(&spin, L"spin:50")) GTEST_SKIP() << "one processor, or no time stamp counter";
  device.PublishRequest(21, &spin);
  driver.PublishAnswer(20, kx::ANSWER_AUDIO);
  EXPECT_EQ(AnswerWait::TimedOut, device.WaitForAnswer(21, 100, &spin));
  device.PublishRequest(22);
  driver.PublishAnswer(21, kx::ANSWER_AUDIO);
  EXPECT_EQ(AnswerWait::TimedOut, device.WaitForAnswer(22, 100));
}

TEST(AnswerSpinSetting, ModesAndBounds) {
  struct Case {
    const wchar_t* text;
    bool understood;
    AnswerSpin::Mode mode;
    uint32_t us;
  } cases[] = {
      {nullptr, true, AnswerSpin::Mode::Adaptive, 0},
      {L"spin", true, AnswerSpin::Mode::Adaptive, 0},
      {L"event", true, AnswerSpin::Mode::EventOnly, 0},
      {L"spin:1", true, AnswerSpin::Mode::Fixed, 1},
      {L"spin:1000", true, AnswerSpin::Mode::Fixed, 1000},
      {L"spin:0", false, AnswerSpin::Mode::Adaptive, 0},
      {L"spin:1001", false, AnswerSpin::Mode::Adaptive, 0},
      {L"spin:99999999999", false, AnswerSpin::Mode::Adaptive, 0},
      {L"spin:", false, AnswerSpin::Mode::Adaptive, 0},
      {L"spin:5x", false, AnswerSpin::Mode::Adaptive, 0},
      {L"Event", false, AnswerSpin::Mode::Adaptive, 0},
      {L"device-spin", true, AnswerSpin::Mode::Adaptive, 0},
      {L"device-spin:30", true, AnswerSpin::Mode::Fixed, 30},
      {L"device-event", false, AnswerSpin::Mode::Adaptive, 0},
      {L"device-", false, AnswerSpin::Mode::Adaptive, 0},
  };
  for (const Case& c : cases) {
    AnswerSpin::Mode mode = AnswerSpin::Mode::EventOnly;
    uint32_t us = 0;
    EXPECT_EQ(c.understood, AnswerSpin::ParseMode(c.text, &mode, &us)) << (c.text ? c.text : L"(unset)");
    EXPECT_EQ(c.mode, mode) << (c.text ? c.text : L"(unset)");
    EXPECT_EQ(c.us, us) << (c.text ? c.text : L"(unset)");
  }
  AnswerSpin event;
  event.Configure(L"event");
  EXPECT_EQ(0u, event.bound());
}

// The driver's side follows the same setting: it watches for requests
// unless the setting is "event" or one of the "device-" forms; a setting
// not understood is the default.
TEST(AnswerSpinSetting, TheDriverWatchesUnlessTheSettingTurnsItsSideOff) {
  const struct {
    const wchar_t* text;
    bool watches;
  } cases[] = {
      {nullptr, true},          {L"spin", true},         {L"spin:40", true},       {L"nonsense", true},
      {L"event", false},        {L"device-spin", false}, {L"device-spin:40", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.watches, AnswerSpin::DriverWatches(c.text)) << (c.text ? c.text : L"(unset)");
}

// The adaptive bound: the cap until the history is full, then four times
// the median answer time plus the tail (none on two processors), at most
// the cap, and none for answers slower than half the cap.
TEST(AnswerSpinSetting, TheAdaptiveBoundFollowsTheMedianAnswer) {
  AnswerSpin spin;
  spin.Configure(L"spin");
  if (spin.mode() != AnswerSpin::Mode::Adaptive) GTEST_SKIP() << "one processor, or no time stamp counter";
  const double t = spin.ticksPerUs();
  const uint64_t cap = uint64_t(AnswerSpin::kSpinCapUs * t);
  const uint64_t tail = kx::TickClock::Processors() > 2 ? uint64_t(AnswerSpin::kSpinTailUs * t) : 0;
  EXPECT_EQ(tail, spin.tail());
  EXPECT_EQ(cap, spin.bound());
  struct Case {
    double medianUs, outlierUs;
    uint64_t bound;
  } cases[] = {
      {10, 2000000, uint64_t(uint64_t(10 * t) * 4) + tail},
      {30, 0, uint64_t(uint64_t(30 * t) * 4) + tail},
      {50, 0, tail ? cap : uint64_t(uint64_t(50 * t) * 4)},
      {100, 0, cap},
      {150, 1, 0},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < AnswerSpin::kSpinHistory; ++i)
      spin.Record(i < 3 ? uint64_t(c.outlierUs * t) : uint64_t(c.medianUs * t));
    EXPECT_EQ(c.bound, spin.bound()) << c.medianUs;
  }
}

// The driver's plan after an answer: whichever series is steadier. A mixer
// that runs free asks again a few microseconds after each answer however
// long the render took, so its next request lies in the window even after a
// render longer than any before (also when its renders are longer than half
// the period, so that its requests are neither a period apart nor sooner
// than half of one); a mixer at its pace asks at its moments, a
// period apart, whatever the render took, and the window starts past half
// the period (the driver sleeps until shortly before the request). A request
// at pace that came late (the mixer woke late) does not move the next
// request's moment: the next one, on time, still lies in the window, even
// with the small wake-up error of a driver whose sleeps wake on time.
TEST(RequestWatchPlan, TheWindowHoldsTheNextRequestRunningFreeAndAtPace) {
  kx::RequestWatch probe;
  probe.Configure(L"spin");
  if (!probe.enabled()) GTEST_SKIP() << "one processor, or no time stamp counter";
  const struct Case {
    const char* name;
    bool paced;           // requests at a period's moments, else a gap after each answer
    double renderFromUs;  // the renders before take this to 300 us more
    double lastRenderUs;  // the render before the request the plan is for
    double lastLateUs;    // how late the last request came after its moment (at pace)
    double gapUs;         // from each answer to the next request (running free)
  } cases[] = {
      {"running free, a render as long as before", false, 50, 300, 0, 8},
      {"running free, a render longer than any before", false, 50, 900, 0, 8},
      {"running free, renders longer than half the period", false, 750, 900, 0, 100},
      {"at pace, a render as long as before", true, 50, 300, 0, 0},
      {"at pace, a render longer than any before", true, 50, 900, 0, 0},
      {"at pace, after a request that came late", true, 50, 300, 150, 0},
      {"at pace, after a request that came very late", true, 50, 100, 500, 0},
  };
  const uint32_t frames = 64, rate = 44100;
  const double periodUs = 1e6 * frames / rate, originUs = 1e6;
  for (const Case& c : cases) {
    kx::RequestWatch w;
    w.Configure(L"spin");
    const kx::TickClock& clock = w.clock();
    for (int i = 0; i < kx::RequestWatch::kHistory; ++i) {
      const uint64_t planned = clock.Ticks(1000.0 * i);
      w.WokeAt(planned, planned + clock.Ticks(10));
    }
    double requestUs = originUs, answerUs = 0;
    for (int i = 0; i < 40; ++i) {
      const double renderUs = i == 39 ? c.lastRenderUs : c.renderFromUs + (i * 37 % 11) * 30;
      if (i) requestUs = c.paced ? originUs + i * periodUs + (i % 2 ? 8 : 0) + (i == 39 ? c.lastLateUs : 0)
                                 : answerUs + c.gapUs + (i % 3);
      answerUs = requestUs + renderUs;
      w.RequestSeen(clock.Ticks(requestUs), frames, rate);
      w.Answered(clock.Ticks(answerUs));
    }
    const double nextUs = c.paced ? originUs + 40 * periodUs : answerUs + c.gapUs;
    kx::RequestWatch::Plan plan;
    ASSERT_EQ(kx::RequestWatch::Next::Watch, w.PlanNext(&plan)) << c.name;
    EXPECT_LE(plan.watchFrom, clock.Ticks(nextUs)) << c.name;
    EXPECT_GE(plan.watchUntil, clock.Ticks(nextUs)) << c.name;
    EXPECT_GE(plan.watchFrom, clock.Ticks(answerUs)) << c.name;
    if (c.paced) {
      EXPECT_GT(plan.watchFrom, clock.Ticks(nextUs - periodUs / 2)) << c.name;
    }
  }
}

}  // namespace
