// The whole system as a user runs it: rwmixer.exe loads the module's device
// role through the library stand-in and starts tarn60.exe, which loads the
// module as its audio driver; the mixer checks every served sample. The
// runs here are free-running (as fast as the cycles are answered).
#include <gtest/gtest.h>

#include <string>

#include "device_double.h"
#include "mixer_run.h"

namespace {

using kxtest::MixerRun;
using kxtest::RunMixer;

TEST(MixerAndWorkstation, EveryServedSampleIsVerified) {
  struct Case {
    const char* what;
    int32_t extra, mono;
    const wchar_t* args;
    std::vector<const char*> summary;  // lines the summary must hold
  } cases[] = {
      // At the pace of real time: the workstation's requests depend on the
      // transport state at the moment it sends them, so they are spaced far
      // apart in cycles of 11.6 ms.
      {"default layout, transport both ways", 2, 2,
       L"-seconds 4 -script loop:0:61440:1@10,play@100,jump:122880@200,tempo:90000@250,stop@320 "
       L"-workstation \"-timeout 120000 -script play@5,locate:49152@130,loop:24576:98304:1@160,stop@280\"",
       {"10 channels", "mismatched        0", "time-outs         0", "drop-outs         0", ": play",
        ": reposition to 30720", ": loop 15360..76800 on", ": stop", "every sample verified"}},
      {"largest layout", 52, 32, L"-free -cycles 200 -script play@10,stop@150",
       {"90 channels", "channels served   90", "mismatched        0", "every sample verified"}},
      // A workstation that stalls: the cycles the mixer gave up on are the
      // expected time-outs; every cycle served after them is its own request.
      {"one time-out while playing", 2, 2,
       L"-free -cycles 200 -script play@5 -expect-timeouts 1 -workstation \"-timeout 60000 -script stall:2100@50\"",
       {"mismatched        0", "time-outs         1 (1 expected)", "every sample verified"}},
      {"stalls of one, two and three time-outs while playing", 2, 2,
       L"-free -cycles 400 -script play@5 -expect-timeouts 6 "
       L"-workstation \"-timeout 60000 -script stall:2100@40,stall:4100@80,stall:6100@120\"",
       {"mismatched        0", "time-outs         6 (6 expected)", "drop-outs         0", "every sample verified"}},
      // A loop of the mixer's below zero, and requests beyond 32 bits: the
      // current loop start comes back as it is, the rest saturates.
      // In real time: the workstation sends its requests from a thread that
      // looks at its cycle count every 5 ms; the run goes on for 90 cycles
      // (a second) after the last of them.
      {"requests at the ends of the position range", 2, 2,
       L"-cycles 160 -script loop:-30720:15360:1@5 -workstation \"-timeout 60000 -script "
       L"locate:9223372036854775807@30,loop:-1:24576:1@50,loop:9223372036854775807:24576:1@70\"",
       {"mismatched        0", ": reposition to 2147483647", ": loop -30720..-15360 on",
        ": loop 2147483647..2147483647 on", "every sample verified"}},
      {"format changes while streaming", 2, 2,
       L"-free -cycles 300 -script play@10,format:48000:256@80,format:44100:1024@200",
       {"mismatched        0", "time-outs         0", "every sample verified"}},
  };
  for (const Case& c : cases) {
    e2e::ChannelLayoutValues layout(c.extra, c.mono);
    const MixerRun r = RunMixer(c.args);
    EXPECT_EQ(0, r.exitCode) << c.what << "\n" << r.output;
    for (const char* line : c.summary) EXPECT_TRUE(r.Has(line)) << c.what << ": " << line << "\n" << r.output;
  }
}

}  // namespace
