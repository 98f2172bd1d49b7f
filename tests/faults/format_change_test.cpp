// Format changes while the workstation streams, run as a user runs them:
// rwmixer.exe (the mixer, checking every served sample) and tarn60.exe (the
// workstation) in two processes. A block that grows is served from the
// first cycle after the change, whether or not the mixer polls idle; a
// format the link refuses is silence at once, never a time-out.
#include <gtest/gtest.h>

#include <vector>

#include "device_double.h"
#include "mixer_run.h"

namespace {

struct Case {
  const char* what;
  int32_t extra, mono;
  const wchar_t* args;
  std::vector<const char*> summary;  // lines the summary must hold
};

void RunCase(const Case& c) {
  e2e::ChannelLayoutValues layout(c.extra, c.mono);
  const kxtest::MixerRun r = kxtest::RunMixer(c.args);
  EXPECT_EQ(0, r.exitCode) << c.what << "\n" << r.output;
  for (const char* line : c.summary) EXPECT_TRUE(r.Has(line)) << c.what << ": " << line << "\n" << r.output;
}

const char* const kEveryCycleServed[] = {"mismatched        0", "time-outs         0", "drop-outs         0",
                                         "unserved silent   0", "every sample verified"};

std::vector<const char*> Served(std::vector<const char*> more) {
  more.insert(more.end(), std::begin(kEveryCycleServed), std::end(kEveryCycleServed));
  return more;
}

TEST(FormatChange, AGrowingBlockIsServedFromTheFirstCycleWhateverTheIdleRate) {
  const Case cases[] = {
      {"largest layout, 64 to 8192 frames, no idle poll", 52, 32,
       L"-frames 64 -free -cycles 150 -script play@5,format:44100:8192@50 -idle-every 0",
       Served({"90 channels", "8192 frames", "refused silent    0"})},
      {"default layout, 512 to 8192 frames, no idle poll", 2, 2,
       L"-free -cycles 150 -script play@5,format:44100:8192@50 -idle-every 0", Served({"8192 frames"})},
      {"grows twice and shrinks, idle poll every 7 cycles", 2, 2,
       L"-free -cycles 200 -script play@5,format:48000:2048@40,format:44100:8192@80,format:48000:128@120 "
       L"-idle-every 7",
       Served({"48000 Hz, 128 frames"})},
      {"stopped transport, no idle poll", 2, 2, L"-free -cycles 120 -script format:44100:4096@30 -idle-every 0",
       Served({"4096 frames"})},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(FormatChange, ARefusedFormatIsSilenceAtOnceUntilAnAcceptedOne) {
  // Cycles 40 to 79 run under the refused format: each is silence without a
  // hand-off; from cycle 80 on the workstation is served again.
  const Case cases[] = {
      {"sample rate 0", 2, 2, L"-free -cycles 120 -script play@5,format:0:512@40,format:44100:512@80 -idle-every 0",
       Served({"refused silent    40"})},
      {"no frames", 2, 2, L"-free -cycles 120 -script play@5,format:44100:0@40,format:48000:256@80",
       Served({"refused silent    40", "48000 Hz, 256 frames"})},
      {"a rate beyond the link's", 2, 2,
       L"-free -cycles 120 -script play@5,format:4294967295:512@40,format:44100:1024@80",
       Served({"refused silent    40", "44100 Hz, 1024 frames"})},
  };
  for (const Case& c : cases) RunCase(c);
}

}  // namespace
