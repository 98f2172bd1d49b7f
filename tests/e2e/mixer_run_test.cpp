// The whole system as a user runs it: rwmixer.exe loads the module's device
// role through the library stand-in and starts tarn60.exe, which loads the
// module as its audio driver; the mixer checks every served sample. The
// runs here are free-running (as fast as the cycles are answered).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device_double.h"
#include "mixer_run.h"

namespace {

using kxtest::MixerRun;
using kxtest::RunMixer;

// The workstation's two positions of a rendered cycle, as its log gives
// them: the transport record's sample position (where the cycle's audio
// starts) and the device's GetSamplePosition asked at the cycle's start.
struct Positions {
  long cycle;
  long long record, device;
};
// A stall of the workstation: the GetSamplePosition asked at its end, and
// the index of the stalled cycle's positions.
struct Stall {
  size_t at;
  unsigned long ms;
  long long device;
};

void ReadPositions(const std::wstring& log, std::vector<Positions>* positions, std::vector<Stall>* stalls) {
  for (const std::string& line : e2e::ReadLines(log)) {
    Positions p;
    Stall s;
    if (std::sscanf(line.c_str(), "position %ld %lld %lld", &p.cycle, &p.record, &p.device) == 3) {
      positions->push_back(p);
    } else if (std::sscanf(line.c_str(), "stall %lu %lld", &s.ms, &s.device) == 2 && !positions->empty()) {
      s.at = positions->size() - 1;
      stalls->push_back(s);
    }
  }
}

// The smallest difference of the two positions over `count` playing cycles
// from index `from` on, each continuing the one before; a query can land a
// millisecond into its cycle, and then runs ahead by what that millisecond
// holds, so the smallest is the difference itself.
::testing::AssertionResult Offset(const std::vector<Positions>& p, size_t from, size_t count, int64_t frames,
                                  long long* offset) {
  if (from + count > p.size()) return ::testing::AssertionFailure() << "too few cycles logged after " << from;
  *offset = p[from].device - p[from].record;
  for (size_t i = from; i < from + count; ++i) {
    if (i > from && p[i].record != p[i - 1].record + frames)
      return ::testing::AssertionFailure() << "cycle " << p[i].cycle << " at " << p[i].record
                                           << " does not continue the one before at " << p[i - 1].record;
    *offset = std::min(*offset, p[i].device - p[i].record);
  }
  return ::testing::AssertionSuccess();
}

// The summary's "mixer process     handles <start> -> <end>" with the same
// count on both sides.
bool MixerHandlesKept(const std::string& output) {
  const size_t at = output.find("mixer process     handles ");
  if (at == std::string::npos) return false;
  unsigned long start = 0, end = 0;
  return std::sscanf(output.c_str() + at, "mixer process     handles %lu -> %lu", &start, &end) == 2 && start > 0 &&
         start == end;
}

TEST(MixerAndWorkstation, EveryServedSampleIsVerified) {
  struct Case {
    const char* what;
    int32_t extra, mono;
    const wchar_t* args;
    std::vector<const char*> summary;  // lines the summary must hold
    bool handlesKept;                  // the mixer holds as many handles at the end as at the start
  } cases[] = {
      // At the pace of real time: the workstation's requests depend on the
      // transport state at the moment it sends them, so they are spaced far
      // apart in cycles of 11.6 ms.
      {"default layout, transport both ways", 2, 2,
       L"-seconds 4 -script loop:0:61440:1@10,play@100,jump:122880@200,tempo:90000@250,stop@320 "
       L"-workstation \"-timeout 120000 -script play@5,locate:49152@130,loop:24576:98304:1@160,stop@280\"",
       {"10 channels", "mismatched        0", "time-outs         0", "drop-outs         0", ": play",
        ": reposition to 30720", ": loop 15360..76800 on", ": stop", "every sample verified"},
       true},
      {"largest layout", 52, 32, L"-free -cycles 200 -script play@10,stop@150",
       {"90 channels", "channels served   90", "mismatched        0", "every sample verified"}, true},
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
    if (c.handlesKept) {
      EXPECT_TRUE(MixerHandlesKept(r.output)) << c.what << "\n" << r.output;
    }
  }
}

// The workstation stalls for two and then four of the device's time-outs
// while the mixer plays. Its first cycle after each stall starts at the
// mixer's own frame (the stalled cycle's start and the frames of every cycle
// since, lost or not), the device's sample position moves with it, so the
// two positions differ after the stall as they did before, and the sample
// position asked at the end of the stall ran no more than one cycle ahead.
TEST(MixerAndWorkstation, TheWorkstationsTwoPositionsStayTogetherAcrossStalls) {
  struct Stalled {
    unsigned long ms;
    int64_t timeouts;
  };
  const Stalled stalled[] = {{4300, 2}, {8300, 4}};
  constexpr size_t kWindow = 40;  // cycles compared on each side of a stall
  for (const int64_t frames : {64, 512}) {
    SCOPED_TRACE(frames);
    e2e::ChannelLayoutValues layout(2, 2);
    const std::wstring log = e2e::TempPath(L"tarn60_positions.log");
    DeleteFileW(log.c_str());
    const MixerRun r = RunMixer(L"-free -frames " + std::to_wstring(frames) +
                                L" -cycles 600 -script play@5 -expect-timeouts 6 -workstation \"-timeout 90000 "
                                L"-script stall:4300@150,stall:8300@350 -log \\\"" + log + L"\\\"\"");
    ASSERT_EQ(0, r.exitCode) << r.output;
    std::vector<Positions> positions;
    std::vector<Stall> stalls;
    ReadPositions(log, &positions, &stalls);
    DeleteFileW(log.c_str());
    ASSERT_EQ(2u, stalls.size()) << "stall lines in the workstation's log";
    for (size_t i = 0; i < stalls.size(); ++i) {
      const Stall& s = stalls[i];
      SCOPED_TRACE(s.ms);
      ASSERT_EQ(stalled[i].ms, s.ms);
      ASSERT_GE(s.at, kWindow);
      ASSERT_LT(s.at + 1, positions.size());
      const Positions& last = positions[s.at];
      const Positions& next = positions[s.at + 1];
      EXPECT_EQ(last.record + stalled[i].timeouts * frames, next.record)
          << "the first cycle after the stall (" << next.cycle << ") starts at the mixer's own frame";
      EXPECT_GE(s.device, last.device) << "the sample position went backwards during the stall";
      EXPECT_LE(s.device, last.device + frames) << "the sample position ran ahead during the stall";
      long long before = 0, after = 0;
      ASSERT_TRUE(Offset(positions, s.at + 1 - kWindow, kWindow, frames, &before));
      ASSERT_TRUE(Offset(positions, s.at + 1, kWindow, frames, &after));
      EXPECT_EQ(before, after) << "GetSamplePosition less the record's sample position, before and after";
    }
  }
}

}  // namespace
