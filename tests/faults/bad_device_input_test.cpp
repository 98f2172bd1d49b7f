// Bad input at the device role's boundaries, through the module's exports:
// cycle records with any size word and frame count, every message code and
// length from the driver's end on both pipes, pipes flooded beyond their
// capacity, and event lists of any capacity. Each gets a defined result and
// nothing is written out of bounds (guard samples and guard events).
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "fault_messages.h"
#include "interface/link_messages.h"
#include "link_pattern.h"
#include "device/device_role.h"
#include "device_default_settings.h"
#include "interface/shared_block.h"
#include "test_paths.h"
#include "wait_until.h"

namespace {

constexpr int kChannels = 10;
constexpr uint32_t kFrames = 256;  // N of the device's format
constexpr uint32_t kRoom = 1024;   // each mixer buffer: N and guard samples
constexpr float kUntouched = -12345.0f;
constexpr int kEventRoom = 80;

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new kxtest::DeviceDefaultSettings);

MixerEvent Guard() {
  MixerEvent e;
  memset(&e, 0xA5, sizeof e);
  return e;
}

// A mixer cycle: the record inside guard bytes, buffers with guard samples,
// an event array with guard events around the list's stated capacity.
struct Cycle {
  struct {
    CycleInputRecord in;
    uint8_t after[64];
  } record;
  std::vector<std::vector<float>> buffers = std::vector<std::vector<float>>(kMaxChannels, std::vector<float>(kRoom));
  std::vector<MixerEvent> events = std::vector<MixerEvent>(kEventRoom);
  CycleOutputRecord out{};
  CycleInputRecord& in = record.in;

  void Prepare(int32_t position, uint32_t frames, int32_t capacity = 16, MixerEvent* list = nullptr) {
    memset(&record, 0xEE, sizeof record);
    memset(&in, 0, sizeof in);
    in.size = sizeof in;
    in.songPosition = position;
    in.framesToRender = frames;
    in.playMode = PLAY_PLAYING;
    for (int k = 0; k < kMaxChannels; ++k) {
      in.buffers[k] = buffers[k].data();
      std::fill(buffers[k].begin(), buffers[k].end(), kUntouched);
    }
    for (int k = 0; k < kChannels; ++k) SetBit(in.requestedBits, k);
    std::fill(events.begin(), events.end(), Guard());
    out = CycleOutputRecord{56, {20, 24, 0, capacity, list ? list : events.data()}, {}};
  }
  void Drive() { RWDEFDriveAudio(&in, &out); }
  ::testing::AssertionResult Holds(int32_t position, uint32_t frames) const {
    for (int k = 0; k < kMaxChannels; ++k)
      for (uint32_t f = 0; f < kRoom; ++f) {
        const bool written = k < kChannels && f < frames;
        const float want = written ? kxtest::PatternSample(position, k, f) : kUntouched;
        if (memcmp(&buffers[k][f], &want, 4) != 0)
          return ::testing::AssertionFailure() << "channel " << k << " frame " << f << ": " << buffers[k][f];
      }
    return ::testing::AssertionSuccess();
  }
  // Events in the array past the first `n` are untouched.
  ::testing::AssertionResult GuardsFrom(int n) const {
    const MixerEvent g = Guard();
    for (int i = n; i < kEventRoom; ++i)
      if (memcmp(&g, &events[i], sizeof g) != 0) return ::testing::AssertionFailure() << "event slot " << i;
    return ::testing::AssertionSuccess();
  }
};

class BadDeviceInput : public ::testing::Test {
 protected:
  void SetUp() override {
    DeviceOpenRecord r = {16, {12, 44100, int32_t(kFrames)}};
    ASSERT_EQ(RW_OK, RWDEFOpenDevice(&r));
  }
  void TearDown() override {
    RWDEFCloseDevice();
    peer_.Kill();
  }
  void StartPeer(const std::wstring& exe, const std::wstring& args) {
    ASSERT_TRUE(peer_.Start(kxtest::TestBinDir() + exe, args));
    ASSERT_TRUE(peer_.WaitReady()) << "the peer ended with " << peer_.Wait(0);
  }
  kxtest::ChildProcess peer_;
  Cycle c_;
};

TEST_F(BadDeviceInput, CycleRecordsOfAnySizeWordAndFrameCount) {
  StartPeer(L"\\link_peer.exe", L"ready={ready}");  // fails with 8 if it ever sees more than N frames
  const struct {
    int32_t size;
    uint32_t frames, served;
  } cases[] = {
      {1116, kFrames, kFrames},
      {0, kFrames, kFrames},  // nothing copied: the header keeps the previous cycle
      {1, kFrames, kFrames},
      {1080, kFrames, kFrames},
      {1084, kFrames, kFrames},
      {1117, kFrames, kFrames},  // never more than the header's cycle area
      {0x7FFFFFFF, kFrames, kFrames},
      {-1, kFrames, kFrames},
      {int32_t(0x80000000), kFrames, kFrames},
      {1116, kFrames + 1, kFrames},  // frames above N are served as N
      {1116, 0xFFFFFFFFu, kFrames},
      {1116, 0x80000000u, kFrames},
      {0, 0xFFFFFFFFu, kFrames},
      {1116, 0, 0},
  };
  int32_t position = 1;
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << "size " << t.size << " frames " << t.frames);
    // A whole record first: then a record that copies less leaves this
    // cycle's position and frames in the header.
    const int32_t previous = position++;
    c_.Prepare(previous, t.frames);
    c_.Drive();
    const int32_t now = position++;
    c_.Prepare(now, t.frames);
    c_.in.size = t.size;
    c_.Drive();
    // The song position lies at 1080: it is this cycle's when the size word
    // covers it, the previous one's otherwise (a negative size copies nothing).
    const bool positionCopied = t.size >= 1084;
    EXPECT_EQ(uint32_t(1u << kChannels) - 1, c_.out.servedBits[0]);
    EXPECT_TRUE(c_.Holds(positionCopied ? now : previous, t.served));
    for (uint8_t b : c_.record.after) ASSERT_EQ(0xEE, b) << "the record's guard";
  }
  EXPECT_EQ(~0u, peer_.Wait(0)) << "the driver's end saw a frame count above N";
}

TEST_F(BadDeviceInput, EveryMessageCodeAndLengthOnBothPipesHasItsDefinedEffect) {
  // The events the messages on the cycle pipe must become, in order.
  std::vector<MixerEvent> want;
  for (const faults::Message& m : faults::AllMessages()) {
    if (m.size == 0 || m.size > faults::kLongest) continue;  // refused by the library
    MixerEvent e;
    memset(&e, 0, sizeof e);
    if (m.code == MSG_REQUEST_STOP) e.type = EVENT_REQUEST_STOP;
    else if (m.code == MSG_REQUEST_PLAY) e.type = EVENT_REQUEST_PLAY;
    else if (m.code == MSG_REQUEST_REPOSITION && m.size >= 8) e.type = EVENT_REQUEST_REPOSITION, e.first = First(m);
    else if (m.code == MSG_REQUEST_LOOP && m.size >= 16)
      e.type = EVENT_REQUEST_LOOP, e.first = First(m), e.second = Second(m), e.loopOn = Third(m) != 0 ? 1 : 0;
    else continue;
    want.push_back(e);
  }
  StartPeer(L"\\fault_peer.exe", L"messages {ready}");
  std::vector<MixerEvent> got;
  int32_t position = 0;
  // Cycles run while the peer sends (at its own pace) and 100 more after it
  // ended, for what is still queued.
  const kxtest::Deadline deadline;
  for (int after = 0; after < 100 && !deadline.Passed();) {
    c_.Prepare(++position, kFrames, 64);
    c_.Drive();
    RWDEFIdle();
    ASSERT_LE(c_.out.events.count, 64);
    ASSERT_TRUE(c_.GuardsFrom(c_.out.events.count));
    got.insert(got.end(), c_.events.begin(), c_.events.begin() + c_.out.events.count);
    // Whatever the messages made of the stream, the buffers stay in bounds:
    // silence or (answered without audio) untouched, never past N.
    for (int k = 0; k < kChannels; ++k) ASSERT_EQ(kUntouched, c_.buffers[k][kFrames]) << "channel " << k;
    if (peer_.Wait(0) != ~0u) ++after, Sleep(1);
  }
  EXPECT_EQ(0u, peer_.Wait(0)) << "the library's results for each length (20 + index of a surprise)";
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(0, memcmp(&want[i], &got[i], sizeof(MixerEvent))) << "event " << i << " of type " << want[i].type;
  // The peer is gone: idle polling has ended the stream; cycles are silent.
  RWDEFIdle();
  c_.Prepare(++position, kFrames);
  c_.Drive();
  EXPECT_EQ(0.0f, c_.buffers[0][0]);
  EXPECT_EQ(0u, c_.out.servedBits[0]);
}

TEST_F(BadDeviceInput, FloodedPipesReachTheMixerInOrderThroughListsOfAnyCapacity) {
  StartPeer(L"\\fault_peer.exe", L"flood {ready}");
  const DWORD queued = peer_.Wait();
  ASSERT_GT(queued, 100u) << "repositions the cycle pipe took before it was full";
  ASSERT_LT(queued, 8192u / 8);
  // Lists that cannot take an event: capacity 0, negative, full, a count
  // below zero, no array. Then capacity 1. Nothing is lost, nothing written
  // outside a list, and the order holds.
  MixerEvent* const array = c_.events.data();
  const struct {
    int32_t capacity, count;
    bool noArray;
  } lists[] = {{0, 0, false}, {-5, 0, false}, {3, 3, false}, {4, 9, false}, {8, -1, false}, {8, 0, true}, {1, 0, false}};
  std::vector<int32_t> positions;
  int32_t position = 0;
  for (int round = 0; round < 3000 && positions.size() < queued; ++round) {
    for (const auto& l : lists) {
      c_.Prepare(++position, kFrames, l.capacity, l.noArray ? nullptr : array);
      if (l.noArray) c_.out.events.events = nullptr;
      c_.out.events.count = l.count;
      c_.Drive();
      RWDEFIdle();
      if (l.capacity == 1) {
        ASSERT_EQ(1, c_.out.events.count) << "capacity 1 with requests waiting";
        ASSERT_EQ(EVENT_REQUEST_REPOSITION, c_.events[0].type);
        positions.push_back(c_.events[0].first);
        ASSERT_TRUE(c_.GuardsFrom(1));
      } else {
        ASSERT_EQ(l.count, c_.out.events.count) << "capacity " << l.capacity << " count " << l.count;
        ASSERT_TRUE(c_.GuardsFrom(0)) << "capacity " << l.capacity << " count " << l.count;
      }
    }
  }
  ASSERT_EQ(queued, positions.size());
  for (size_t i = 0; i < positions.size(); ++i) ASSERT_EQ(int32_t(i), positions[i]) << "request " << i;
  c_.Prepare(++position, kFrames, 8);
  c_.Drive();
  EXPECT_EQ(0, c_.out.events.count) << "nothing more was sent";
}

TEST_F(BadDeviceInput, PipesFullTowardTheDriverSkipCyclesAndRefuseQuitRequests) {
  // A driver that streams and answers but never reads a pipe.
  StartPeer(L"\\fault_peer.exe", L"hold {ready}");
  auto requestNumber = []() {
    HANDLE m = OpenFileMappingW(FILE_MAP_READ, FALSE, kx::kBlockName);
    auto* v = m ? static_cast<volatile LONG*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 4096)) : nullptr;
    const LONG n = v ? v[kx::kRequestNumberOffset / 4] : -1;
    if (v) UnmapViewOfFile(const_cast<LONG*>(v));
    if (m) CloseHandle(m);
    return n;
  };
  // Until the device has read the peer's stream start its cycles are
  // silence and send nothing: cycles run until the first request is out.
  LONG last = requestNumber();
  int32_t position = 0;
  const bool streaming = kxtest::WaitUntil(
      [&] {
        c_.Prepare(++position, kFrames);
        c_.Drive();
        return requestNumber() != last || peer_.Wait(0) != ~0u;
      },
      kxtest::kPeerWaitMs, 1);
  ASSERT_TRUE(streaming && peer_.Wait(0) == ~0u) << "no request went out to the streaming peer";
  last = requestNumber();
  // Each cycle queues one message 11 until the cycle pipe is full; from
  // then on a cycle sends nothing, wakes nobody and delivers nothing.
  int skipped = 0;
  for (int i = 0; i < 9000 && skipped < 3; ++i) {
    c_.Prepare(++position, kFrames);
    c_.Drive();
    const LONG n = requestNumber();
    if (n == last) {
      ++skipped;
      EXPECT_EQ(0u, c_.out.servedBits[0]);
      EXPECT_TRUE(c_.Holds(0, 0)) << "a skipped cycle leaves the mixer's buffers as they were";
    } else {
      ASSERT_EQ(0, skipped) << "a cycle went out after the pipe was full";
    }
    last = n;
  }
  EXPECT_EQ(3, skipped);
  EXPECT_GT(last, 1000) << "requests sent before the pipe was full";
  // Quit requests on the control pipe: sent until it is full, then refused.
  int sent = 0, refused = 0;
  for (int i = 0; i < 5000; ++i) {
    const int32_t r = RWDEFQuitPanelApp();
    ASSERT_TRUE(r == RW_OK || r == RW_ERR_DOES_NOT_FIT) << r;
    if (r == RW_OK) {
      ASSERT_EQ(0, refused) << "a request fitted again with nobody reading";
      ++sent;
    } else {
      ++refused;
    }
  }
  EXPECT_GT(sent, 1000);
  EXPECT_GT(refused, 0);
  RWDEFCloseDevice();
  EXPECT_EQ(0u, peer_.Wait()) << "the peer saw the port go";
}

}  // namespace
