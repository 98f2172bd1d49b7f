// The hand-off under load, two real processes: rwmixer.exe drives the
// module's device role free-running, tarn60.exe renders with a random extra
// time per cycle around the device's spin bound, so that answers come while
// the device spins, right as it stops spinning, and while it sleeps. Every
// cycle must be answered in time and carry its own audio (a stale answer
// would serve the previous cycle's samples, which the mixer's check finds).
// In the default mode the driver watches for requests between cycles too.
// The cycle count per mode is KX_STRESS_CYCLES (default 50000; scripts/bench
// --stress runs 1000000).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device_double.h"
#include "mixer_run.h"

namespace {

using kxtest::MixerRun;
using kxtest::RunMixer;

long StressCycles() {
  const char* v = std::getenv("KX_STRESS_CYCLES");
  const long n = v ? std::strtol(v, nullptr, 10) : 0;
  return n > 0 ? n : 50000;
}

TEST(HandOffStress, EveryCycleIsAnsweredInTimeWithItsOwnAudio) {
  struct Case {
    const char* what;
    const wchar_t* handoff;
    const wchar_t* render;  // the workstation's extra render time per cycle, us
    bool driverWatches;     // else no request counts as caught while the driver watched
  } cases[] = {
      {"event only", L"event", L"0:100", false},
      {"a fixed spin of 50 us, answers from 0 to 100 us", L"spin:50", L"0:100", true},
      {"a fixed spin of 5 us, answers right at its end", L"spin:5", L"0:10", true},
      {"the adaptive spin, answers around its bound", L"spin", L"0:240", true},
      {"the device spins, the driver waits on its event only", L"device-spin", L"0:240", false},
  };
  const std::wstring cycles = std::to_wstring(StressCycles());
  e2e::ChannelLayoutValues layout(2, 2);
  for (const Case& c : cases) {
    const MixerRun r = RunMixer(L"-free -frames 32 -idle-every 0 -cycles " + cycles + L" -script play@5 -handoff " +
                                c.handoff + L" -workstation \"-timeout 1800000 -render-us " + c.render + L"\"");
    EXPECT_EQ(0, r.exitCode) << c.what << "\n" << r.output;
    for (const char* line : {"time-outs         0", "mismatched        0", "drop-outs         0",
                             "unserved silent   0", "every sample verified"})
      EXPECT_TRUE(r.Has(line)) << c.what << ": " << line << "\n" << r.output;
    EXPECT_TRUE(r.Has(("cycles            " + std::string(cycles.begin(), cycles.end()) + " ").c_str()))
        << c.what << "\n" << r.output;
    if (!c.driverWatches) {
      EXPECT_TRUE(r.Has(", driver 0.0% of ")) << c.what << "\n" << r.output;
    }
  }
}

}  // namespace
