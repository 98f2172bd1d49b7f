// The two sleep words (1140, the device's; 1144, the driver's) between two
// real processes: this program plays the device and starts itself again as
// the driver. In each phase both sides take turns watching and sleeping:
// the device spins for a fixed bound or waits on its event only; the driver
// watches word 1128 for a random number of looks (none: it sleeps at once)
// before it says that it sleeps, looks once more and waits on its event.
// A wake-up lost in either direction leaves a side waiting for the full
// time-out, which both count as a failure.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "interface/block_owner.h"

namespace {

using kx::AnswerSpin;
using kx::AnswerWait;

const kx::LinkNames kNames = {L"kx.test.SleepWords.Block", L"kx.test.SleepWords.DeviceEvent",
                              L"kx.test.SleepWords.DriverEvent"};
constexpr wchar_t kDriverVariable[] = L"KX_SLEEP_WORDS_DRIVER";
constexpr uint32_t kCyclesPerPhase = 4000;
constexpr DWORD kWaitMs = 10000;  // far beyond any answer: reached only by a lost wake-up

struct Phase {
  const char* what;
  const wchar_t* deviceSetting;  // null: the device waits on its event only
  uint32_t driverMaxLooks;       // 0: the driver never watches
};
const Phase kPhases[] = {
    {"both sleep", nullptr, 0},
    {"the device spins, the driver sleeps", L"spin:20", 0},
    {"the device sleeps, the driver watches", nullptr, 4000},
    {"both watch for short, random times", L"spin:3", 400},
    {"both watch for long", L"spin:200", 20000},
};
constexpr uint32_t kPhases_ = sizeof kPhases / sizeof kPhases[0];
constexpr uint32_t kLastRequest = kPhases_ * kCyclesPerPhase;

uint32_t NextRandom(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

// The driver's side: answers every request until the last.
TEST(SleepWordsDriver, AnswersEveryRequest) {
  if (GetEnvironmentVariableW(kDriverVariable, nullptr, 0) == 0)
    GTEST_SKIP() << "runs as the child of SleepWords.NoWakeUpIsLostInEitherDirection";
  kx::SharedBlock block;
  ASSERT_TRUE(block.Open(kNames.block, 1));
  ASSERT_TRUE(block.OpenEvents(kNames));
  uint32_t answered = 0, random = 12345;
  while (answered < kLastRequest) {
    const uint32_t phase = answered / kCyclesPerPhase;
    const uint32_t maxLooks = kPhases[phase < kPhases_ ? phase : kPhases_ - 1].driverMaxLooks;
    const uint32_t looks = maxLooks ? NextRandom(&random) % maxLooks : 0;
    uint32_t number = block.RequestNumber();
    if (number == answered && looks) {
      block.SayDriverAwake();
      for (uint32_t i = 0; i < looks && (number = block.RequestNumber()) == answered; ++i) YieldProcessor();
    }
    while (number == answered) {
      block.SayDriverSleeps();
      number = block.RequestNumber();
      if (number != answered) break;
      ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(block.driverEvent(), kWaitMs)) << "lost wake-up, request " << answered + 1;
      number = block.RequestNumber();
    }
    answered = number;
    block.PublishAnswer(number, kx::ANSWER_AUDIO);
  }
}

TEST(SleepWords, NoWakeUpIsLostInEitherDirection) {
  if (GetEnvironmentVariableW(kDriverVariable, nullptr, 0) != 0) GTEST_SKIP() << "the driver's side";
  kx::SharedBlock device;
  ASSERT_TRUE(device.Create(kNames.block, 1, 64));
  const int32_t format[3] = {12, 44100, 64};
  memcpy(device.header(), format, sizeof format);
  ASSERT_TRUE(device.CreateEvents(kNames));
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  kxtest::ChildProcess driver;
  SetEnvironmentVariableW(kDriverVariable, L"1");
  const bool started = driver.Start(self, L"--gtest_filter=SleepWordsDriver.*");
  SetEnvironmentVariableW(kDriverVariable, nullptr);
  ASSERT_TRUE(started);
  uint32_t number = 0;
  for (const Phase& phase : kPhases) {
    AnswerSpin spin;
    spin.Configure(phase.deviceSetting ? phase.deviceSetting : L"event");
    uint32_t lost = 0;
    for (uint32_t k = 0; k < kCyclesPerPhase; ++k) {
      device.PublishRequest(++number, &spin);
      device.WakeSleepingDriver();
      if (device.WaitForAnswer(number, kWaitMs, &spin) == AnswerWait::TimedOut) {
        ++lost;
        break;
      }
    }
    EXPECT_EQ(0u, lost) << phase.what << ", request " << number;
    if (lost) break;
  }
  EXPECT_EQ(0u, driver.Wait(120000)) << "the driver's side failed (a lost wake-up, or no block)";
}

}  // namespace
