// The device role through the module's exports, with the driver's side of
// the link played by link_peer.exe in a second process.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "interface/link_messages.h"
#include "link_pattern.h"
#include "device/device_role.h"
#include "device_default_settings.h"
#include "interface/shared_block.h"
#include "test_paths.h"
#include "wait_until.h"

namespace {

constexpr int kChannels = 10;  // the default settings, which this process reads
constexpr float kUntouched = -12345.0f;

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new kxtest::DeviceDefaultSettings);

std::wstring PeerExe() { return kxtest::TestBinDir() + L"\\link_peer.exe"; }

bool NamedObjectsExist() {
  HANDLE m = OpenFileMappingW(FILE_MAP_READ, FALSE, kx::kBlockName);
  HANDLE a = OpenEventW(SYNCHRONIZE, FALSE, kx::kDriverEventName);
  HANDLE b = OpenEventW(SYNCHRONIZE, FALSE, kx::kDeviceEventName);
  bool any = m || a || b;
  for (HANDLE h : {m, a, b})
    if (h) CloseHandle(h);
  return any;
}

// Size of the shared block and its format words, as another process sees them.
struct BlockProbe {
  SIZE_T size = 0;
  int32_t words[3] = {};
  bool Read() {
    HANDLE m = OpenFileMappingW(FILE_MAP_READ, FALSE, kx::kBlockName);
    if (!m) return false;
    void* v = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
    if (v) {
      MEMORY_BASIC_INFORMATION info;
      VirtualQuery(v, &info, sizeof(info));
      size = info.RegionSize;
      memcpy(words, v, sizeof(words));
      UnmapViewOfFile(v);
    }
    CloseHandle(m);
    return v != nullptr;
  }
};

int32_t Open(int32_t rate, int32_t frames) {
  DeviceOpenRecord r = {16, {12, rate, frames}};
  return RWDEFOpenDevice(&r);
}

// The mixer's side of a cycle: buffers for every channel with room to spare
// (guard samples show what the device must not touch), and an event list.
struct Cycle {
  static constexpr uint32_t kRoom = 8192;
  std::vector<std::vector<float>> buffers = std::vector<std::vector<float>>(kMaxChannels, std::vector<float>(kRoom));
  std::vector<MixerEvent> events = std::vector<MixerEvent>(64);
  CycleInputRecord in{};
  CycleOutputRecord out{};

  // position names the cycle; channels are the requested bits; capacity is
  // the event list's room.
  void Prepare(int32_t position, uint32_t frames, std::vector<int> channels, int32_t capacity = 16) {
    memset(&in, 0, sizeof(in));
    in.size = sizeof(in);
    in.songPosition = position;
    in.framesToRender = frames;
    in.playMode = PLAY_PLAYING;
    in.tempo = 120000;
    for (int k = 0; k < kMaxChannels; ++k) {
      in.buffers[k] = buffers[k].data();
      std::fill(buffers[k].begin(), buffers[k].end(), kUntouched);
    }
    for (int k : channels) SetBit(in.requestedBits, k);
    memset(events.data(), 0xA5, events.size() * sizeof(MixerEvent));
    out = CycleOutputRecord{56, {20, 24, 0, capacity, events.data()}, {}};
  }
  void Drive() { RWDEFDriveAudio(&in, &out); }

  // Channel k holds cycle `position`'s pattern in its first `frames`
  // samples and nothing was written after them.
  ::testing::AssertionResult HasPattern(int k, uint32_t frames) const {
    for (uint32_t f = 0; f < kRoom; ++f) {
      float want = f < frames ? kxtest::PatternSample(in.songPosition, k, f) : kUntouched;
      if (memcmp(&buffers[k][f], &want, 4) != 0)
        return ::testing::AssertionFailure() << "channel " << k << " frame " << f << ": " << buffers[k][f]
                                             << " instead of " << want;
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Holds(int k, float value, uint32_t frames) const {
    for (uint32_t f = 0; f < kRoom; ++f) {
      float want = f < frames ? value : kUntouched;
      if (buffers[k][f] != want)
        return ::testing::AssertionFailure() << "channel " << k << " frame " << f << ": " << buffers[k][f];
    }
    return ::testing::AssertionSuccess();
  }
  bool Served(int k) const { return TestBit(out.servedBits, k); }
  uint32_t ServedWord() const { return out.servedBits[0]; }
};

class Device : public ::testing::Test {
 protected:
  void TearDown() override {
    RWDEFCloseDevice();
    peer.Kill();
  }
  // Starts the link's driver with options and waits until it streams
  // (it sends stream start before it reports ready).
  void StartDriver(const std::wstring& options = L"") {
    ASSERT_TRUE(peer.Start(PeerExe(), L"ready={ready} " + options));
    ASSERT_TRUE(peer.WaitReady()) << "link_peer ended with " << peer.Wait(0);
  }
  kxtest::ChildProcess peer;
  Cycle c;
};

TEST_F(Device, EveryFailedOpenLeavesNoDeviceAndNoObjectBehind) {
  // A device process elsewhere that holds the port's signature.
  kxtest::ChildProcess holder;
  ASSERT_TRUE(holder.Start(kxtest::TestBinDir() + L"\\rewire_peer.exe", L"device TRN6 {ready}"));
  ASSERT_TRUE(holder.WaitReady());
  const struct {
    int32_t frames;
    bool portTaken;
    int32_t want;
  } cases[] = {
      {512, true, RW_ERR_SIGNATURE_IN_USE},   // the library's refusal, unchanged
      {0, false, RW_ERR_NO_MEMORY},           // no block for no frames
      {-1, false, RW_ERR_NO_MEMORY},
      {0x7fffffff, false, RW_ERR_NO_MEMORY},  // a block beyond any address space
  };
  for (const auto& t : cases) {
    if (!t.portTaken) holder.Kill();
    EXPECT_EQ(t.want, Open(44100, t.frames)) << t.frames;
    EXPECT_FALSE(NamedObjectsExist()) << t.frames;
    RWDEFCloseDevice();  // no device: nothing to close
    EXPECT_EQ(1, RWDEFIsCloseOK());
  }
  holder.Kill();
  // And the next open works: nothing of the failures (the library side
  // included) is still held.
  EXPECT_EQ(RW_OK, Open(44100, 512));
  EXPECT_TRUE(NamedObjectsExist());
  RWDEFCloseDevice();
  EXPECT_FALSE(NamedObjectsExist());
}

TEST_F(Device, SecondOpenReturns6AndKeepsTheFirst) {
  ASSERT_EQ(RW_OK, Open(44100, 512));
  EXPECT_EQ(RW_ERR_ALREADY_OPEN, Open(48000, 256));
  BlockProbe b;
  ASSERT_TRUE(b.Read());
  EXPECT_EQ(12, b.words[0]);
  EXPECT_EQ(44100, b.words[1]);
  EXPECT_EQ(512, b.words[2]);
  EXPECT_EQ(131072u, b.size);  // 65536 + 10 * 512 * 4 rounded up
}

TEST_F(Device, BlockSizeFollowsTheMaximumFrames) {
  const struct {
    int32_t frames;
    SIZE_T size;
  } cases[] = {{512, 131072}, {8192, 65536 + 327680}, {1, 131072}, {1638, 131072}, {1639, 196608}};
  for (const auto& t : cases) {
    ASSERT_EQ(RW_OK, Open(48000, t.frames));
    BlockProbe b;
    ASSERT_TRUE(b.Read());
    EXPECT_EQ(t.size, b.size) << t.frames;
    RWDEFCloseDevice();
  }
}

TEST_F(Device, WithoutAPanelRequestedChannelsGetSilence) {
  ASSERT_EQ(RW_OK, Open(44100, 512));
  const struct {
    uint32_t frames, zeroed;
  } cases[] = {{100, 100}, {0, 0}, {512, 512}, {600, 512} /* never more than the maximum */};
  for (const auto& t : cases) {
    c.Prepare(1, t.frames, {0, 3, 9, 10, 200});
    c.out.servedBits[7] = 0x80000000u;  // the mixer's own bits stay
    c.Drive();
    for (int k : {0, 3, 9}) EXPECT_TRUE(c.Holds(k, 0.0f, t.zeroed)) << t.frames;
    for (int k : {1, 10, 200}) EXPECT_TRUE(c.Holds(k, kUntouched, 0)) << t.frames;
    EXPECT_EQ(0u, c.ServedWord());
    EXPECT_EQ(0x80000000u, c.out.servedBits[7]);
    EXPECT_EQ(0, c.out.events.count);
  }
}

TEST_F(Device, HandOffCopiesThePatternOfRequestedChannelsOnly) {
  ASSERT_EQ(RW_OK, Open(44100, 512));
  StartDriver();
  const struct {
    uint32_t frames, copied;
    std::vector<int> channels;
    int32_t sizeWord;
  } cases[] = {
      {512, 512, {0, 1}, 1116},
      {256, 256, {0, 2, 5, 9, 10, 31, 255}, 1116},  // bits at or above the channel count are ignored
      {0, 0, {3, 4}, 1116},                          // nothing to copy, still served
      {600, 512, {6, 7}, 1116},                      // more than the maximum: served as the maximum
      {128, 128, {8}, 5000},                         // a size word above 1116 copies 1116 bytes
      {128, 128, {1}, 1000},                         // a short one copies what it says (position, frames stay)
  };
  int32_t position = 1;
  for (const auto& t : cases) {
    c.Prepare(position++, t.frames, t.channels);
    c.in.size = t.sizeWord;
    if (t.sizeWord < 1116) {
      // The header keeps the previous cycle's tail: send this cycle's
      // position and frames in a full record first.
      c.in.size = 1116;
      c.Drive();
      c.Prepare(c.in.songPosition, t.frames, t.channels);
      c.in.size = t.sizeWord;
    }
    c.Drive();
    SCOPED_TRACE(testing::Message() << "frames " << t.frames << " size " << t.sizeWord);
    uint32_t want = 0;
    for (int k : t.channels)
      if (k < kChannels) want |= 1u << k;
    EXPECT_EQ(want, c.ServedWord());
    for (int k = 0; k < kMaxChannels; ++k) {
      if (k < kChannels && (want >> k & 1))
        EXPECT_TRUE(c.HasPattern(k, t.copied));
      else
        EXPECT_TRUE(c.Holds(k, kUntouched, 0));
    }
  }
}

TEST_F(Device, EveryCycleCarriesItsOwnAudioAfterALateAnswerAndAStraySignal) {
  ASSERT_EQ(RW_OK, Open(44100, 256));
  StartDriver(L"late=3 extra=5 nodata=7");
  for (int32_t position = 1; position <= 9; ++position) {
    c.Prepare(position, 256, {0, 1, 4});
    c.Drive();
    SCOPED_TRACE(testing::Message() << "cycle " << position);
    if (position == 3 || position == 7) {
      // timed out / answered without audio: nothing delivered
      EXPECT_EQ(0u, c.ServedWord());
      for (int k : {0, 1, 4}) EXPECT_TRUE(c.Holds(k, kUntouched, 0));
    } else {
      EXPECT_EQ(0x13u, c.ServedWord());
      for (int k : {0, 1, 4}) EXPECT_TRUE(c.HasPattern(k, 256));
    }
  }
}

TEST_F(Device, StreamStartAndStopInTheDrainDecideTheSameCycle) {
  ASSERT_EQ(RW_OK, Open(44100, 128));
  c.Prepare(1, 128, {0});
  c.Drive();
  EXPECT_TRUE(c.Holds(0, 0.0f, 128));  // no panel yet: silence
  StartDriver(L"stop=3");               // stream start waits in the pipe
  for (int32_t position = 2; position <= 5; ++position) {
    c.Prepare(position, 128, {0});
    c.Drive();
    if (position <= 3) {
      EXPECT_TRUE(c.HasPattern(0, 128)) << position;
      EXPECT_EQ(1u, c.ServedWord());
    } else {
      EXPECT_TRUE(c.Holds(0, 0.0f, 128)) << position;  // stream stop read in this cycle's drain
      EXPECT_EQ(0u, c.ServedWord());
    }
  }
}

// The events the driver's requests 1..9 become (link_peer's sequence).
MixerEvent RequestEvent(int i) {
  MixerEvent e;
  memset(&e, 0, sizeof(e));
  switch (i % 4) {
    case 0: e.type = EVENT_REQUEST_LOOP, e.first = i * 10, e.second = i * 10 + 5, e.loopOn = 1; break;
    case 1: e.type = EVENT_REQUEST_REPOSITION, e.first = i * 100; break;
    case 2: e.type = EVENT_REQUEST_PLAY; break;
    default: e.type = EVENT_REQUEST_STOP; break;
  }
  return e;
}

TEST_F(Device, TransportRequestsReachTheNextCyclesInOrderWithinTheListCapacity) {
  ASSERT_EQ(RW_OK, Open(44100, 64));
  StartDriver(L"requests=1:9");
  c.Prepare(1, 64, {0});
  c.Drive();  // the driver sends nine requests after answering this cycle
  EXPECT_EQ(0, c.out.events.count);
  // Capacities 0, 4, 3 and 16: what does not fit waits for the next cycle.
  const struct {
    int32_t capacity;
    int first, count;
  } cycles[] = {{0, 1, 0}, {4, 1, 4}, {3, 5, 3}, {16, 8, 2}, {16, 10, 0}};
  int32_t position = 2;
  for (const auto& t : cycles) {
    c.Prepare(position++, 64, {0}, t.capacity);
    c.Drive();
    EXPECT_EQ(1u, c.ServedWord());  // the events do not stand in the way of the audio
    ASSERT_EQ(t.count, c.out.events.count) << "capacity " << t.capacity;
    for (int i = 0; i < t.count; ++i) {
      MixerEvent want = RequestEvent(t.first + i);
      EXPECT_EQ(0, memcmp(&want, &c.events[i], sizeof(want))) << "event " << t.first + i;
    }
    MixerEvent guard;
    memset(&guard, 0xA5, sizeof(guard));
    for (size_t i = t.count; i < c.events.size(); ++i)
      EXPECT_EQ(0, memcmp(&guard, &c.events[i], sizeof(guard))) << "written past the list at " << i;
  }
}

TEST_F(Device, IdlePollingNoticesTheDriverGone) {
  ASSERT_EQ(RW_OK, Open(44100, 64));
  StartDriver(L"exit=2");
  EXPECT_EQ(1, RWDEFIsPanelAppLaunched());
  EXPECT_EQ(0, RWDEFIsCloseOK());
  for (int32_t position = 1; position <= 2; ++position) {
    c.Prepare(position, 64, {1});
    c.Drive();
    EXPECT_TRUE(c.HasPattern(1, 64));
  }
  EXPECT_EQ(7u, peer.Wait());  // ended without disconnecting
  // Idle looks at the panel's process at a bounded rate (a tenth of a
  // second), not on every poll: the next look finds it gone.
  kxtest::WaitUntil(
      [] {
        RWDEFIdle();
        return !RWDEFIsPanelAppLaunched();
      },
      kxtest::kPeerWaitMs, 10);
  EXPECT_EQ(0, RWDEFIsPanelAppLaunched());
  EXPECT_EQ(1, RWDEFIsCloseOK());
  c.Prepare(3, 64, {1});
  c.Drive();  // silent at once, no message 8 came
  EXPECT_TRUE(c.Holds(1, 0.0f, 64));
  EXPECT_EQ(0u, c.ServedWord());
}

TEST_F(Device, ADriverThatStopsAnsweringCostsTheTimeOutUntilIdleSeesItGone) {
  ASSERT_EQ(RW_OK, Open(44100, 64));
  StartDriver(L"silent-after=1");
  c.Prepare(1, 64, {0});
  c.Drive();
  EXPECT_TRUE(c.HasPattern(0, 64));
  c.Prepare(2, 64, {0});
  c.Drive();  // no answer: the time-out, nothing delivered
  EXPECT_TRUE(c.Holds(0, kUntouched, 0));
  EXPECT_EQ(0u, c.ServedWord());
  peer.Kill();
  RWDEFIdle();
  c.Prepare(3, 64, {0});
  c.Drive();
  EXPECT_TRUE(c.Holds(0, 0.0f, 64));  // silence again
}

TEST(DeviceEntryPoints, EventInformationLeavesItsRecordUntouched) {
  void(WINAPI * const calls[])(void*) = {RWDEFGetEventInfo, RWDEFGetEventBusInfo, RWDEFGetEventChannelInfo,
                                         RWDEFGetEventControllerInfo, RWDEFGetEventNoteInfo};
  for (auto call : calls) {
    unsigned char record[512], before[512];
    memset(record, 0x5A, sizeof(record));
    memcpy(before, record, sizeof(record));
    call(record);
    EXPECT_EQ(0, memcmp(before, record, sizeof(record)));
  }
}

TEST_F(Device, QuitReachesAConnectedPanelOnly) {
  EXPECT_EQ(RW_OK, RWDEFQuitPanelApp());  // no device
  ASSERT_EQ(RW_OK, Open(44100, 64));
  EXPECT_EQ(RW_OK, RWDEFQuitPanelApp());  // no panel
  StartDriver();
  c.Prepare(1, 64, {0});
  c.Drive();
  EXPECT_EQ(RW_OK, RWDEFQuitPanelApp());
  EXPECT_EQ(~0u, peer.Wait(0));  // the request wakes nothing
  c.Prepare(2, 64, {0});
  c.Drive();  // the driver reads it at this cycle's wake-up
  EXPECT_EQ(15u, peer.Wait());
  RWDEFIdle();
  EXPECT_EQ(0, RWDEFIsPanelAppLaunched());
}

TEST_F(Device, FormatChangesRecreateTheBlockAndTellTheDriver) {
  ASSERT_EQ(RW_OK, Open(44100, 256));
  StartDriver();
  c.Prepare(1, 256, {0, 9});
  c.Drive();
  ASSERT_TRUE(c.HasPattern(9, 256));

  AudioFormatRecord same = {12, 44100, 256};
  RWDEFSetAudioInfo(&same);  // nothing changes, nothing is sent
  AudioFormatRecord smaller = {12, 48000, 128};
  RWDEFSetAudioInfo(&smaller);  // message 14 (1)
  BlockProbe b;
  ASSERT_TRUE(b.Read());
  EXPECT_EQ(48000, b.words[1]);
  EXPECT_EQ(128, b.words[2]);
  c.Prepare(2, 128, {0, 9});
  c.Drive();
  EXPECT_TRUE(c.HasPattern(9, 128));

  // Growing while the driver holds the old block: message 14 (2) makes the
  // driver let go first, then the device makes the larger block, and the
  // very next cycle is served.
  AudioFormatRecord larger = {12, 48000, 4096};
  RWDEFSetAudioInfo(&larger);
  c.Prepare(3, 4096, {0, 9});
  c.Drive();
  EXPECT_TRUE(c.HasPattern(9, 4096));

  // A format the link refuses: silence, and no block is touched.
  AudioFormatRecord impossible = {12, 48000, 0};
  RWDEFSetAudioInfo(&impossible);  // (3): the driver lets go of the block
  c.Prepare(5, 64, {0, 9});
  c.Drive();
  EXPECT_EQ(0u, c.ServedWord());
  EXPECT_TRUE(c.Holds(9, kUntouched, 0));  // no frames to serve under a maximum of 0
  RWDEFIdle();
  RWDEFSetAudioInfo(&same);  // works again: the driver holds no block, so nothing is announced
  kxtest::WaitUntil(
      [&] {
        RWDEFIdle();
        c.Prepare(6, 256, {0, 9});
        c.Drive();
        return c.Served(0);
      },
      kxtest::kPeerWaitMs, 10);
  EXPECT_TRUE(c.HasPattern(0, 256));
  RWDEFCloseDevice();
  EXPECT_EQ(103u, peer.Wait());  // three format changes reached the driver
}

}  // namespace
