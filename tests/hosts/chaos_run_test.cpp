// One seeded chaos run of the link for about a minute (rwchaos.exe: kills,
// closes, stalls, format and layout changes, transport, idle withheld, pipes
// flooded), with the device and the workstation of the build. It passes only
// with every sample verified, no hang, every reconnect within the run's limit
// (10 s: generous for a loaded machine of two processors; the one-second
// goal is a figure of the long run) and the mixer's handles and private
// bytes flat. A failure prints the seed and the step to replay.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "mixer_run.h"

namespace {

constexpr const wchar_t* kSeed = L"0x5eed27";

TEST(ChaosRun, AMinuteOfOneSeedVerifiesEverySampleWithoutAHangOrALeak) {
  const kxtest::CapturedRun r = kxtest::RunCaptured(L"\"" + kxtest::OutDir() + L"\\rwchaos.exe\" -path \"" +
                                                    kxtest::ModulePath() + L"\" -seed " + kSeed +
                                                    L" -seconds 60 -verbose");
  RecordProperty("chaos", r.output);
  EXPECT_EQ(0, r.exitCode) << r.output;
  const size_t wrong = r.output.find("wrong samples     ");
  ASSERT_NE(std::string::npos, wrong) << r.output;
  EXPECT_EQ("0", r.output.substr(wrong + 18, r.output.find_first_of("\r\n", wrong) - wrong - 18)) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("every sample verified")) << r.output;
}

}  // namespace
