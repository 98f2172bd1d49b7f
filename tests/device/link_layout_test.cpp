// The shared block's arithmetic and the link messages' encoding.
#include <gtest/gtest.h>

#include "interface/link_messages.h"
#include "interface/shared_block.h"

namespace {

struct LayoutCase {
  uint32_t granularity, channels;
  int64_t frames;
  uint32_t header, block, lastChannelOffset;
};

TEST(BlockLayout, HeaderAreaBlockSizeAndChannelOffsets) {
  const LayoutCase cases[] = {
      // default ten channels, 512 frames: header 65536, 86016 rounded up
      {65536, 10, 512, 65536, 131072, 65536 + 9 * 512 * 4},
      // 90 channels, 8192 frames: already a multiple of the granularity
      {65536, 90, 8192, 65536, 65536 + 2949120, 65536 + 89 * 8192 * 4},
      // a granularity that divides the header keeps it at its own size, which
      // is at least the end of the link's own words (kCycleWordsEnd, 1184)
      {4096, 1, 1, 4096, 8192, 4096},
      {1184, 2, 100, 1184, 2368, 1184 + 400},
  };
  for (const auto& c : cases) {
    kx::BlockLayout layout{};
    ASSERT_TRUE(kx::ComputeBlockLayout(c.granularity, c.channels, c.frames, &layout)) << c.channels;
    EXPECT_EQ(c.header, layout.headerArea);
    EXPECT_EQ(c.block, layout.blockSize);
    EXPECT_EQ(c.lastChannelOffset, layout.ChannelOffset(c.channels - 1));
    EXPECT_LE(layout.ChannelOffset(c.channels - 1) + layout.ChannelBytes(), layout.blockSize);
  }
}

TEST(BlockLayout, RefusesWhatCannotBeMade) {
  const LayoutCase cases[] = {
      {65536, 10, 0, 0, 0, 0},              // no frames
      {65536, 10, -5, 0, 0, 0},             // negative frames
      {65536, 0, 512, 0, 0, 0},             // no channels
      {65536, 257, 512, 0, 0, 0},           // more channels than the records carry
      {0, 10, 512, 0, 0, 0},                // no granularity
      {65536, 256, 0x7fffffff, 0, 0, 0},    // beyond the largest block
      {1128, 2, 16, 0, 0, 0},               // no room for the cycle-number words
      {1140, 2, 16, 0, 0, 0},               // no room for the device's waiting word
  };
  for (const auto& c : cases) {
    kx::BlockLayout layout{};
    EXPECT_FALSE(kx::ComputeBlockLayout(c.granularity, c.channels, c.frames, &layout))
        << c.granularity << " " << c.channels << " " << c.frames;
  }
}

TEST(LinkMessages, TransportRequestsBecomeEventsAndShortOnesAreDropped) {
  uint8_t bytes[16];
  MixerEvent e;
  ASSERT_TRUE(kx::TransportRequestToEvent(bytes, kx::EncodeReposition(-7680, bytes), &e));
  EXPECT_EQ(EVENT_REQUEST_REPOSITION, e.type);
  EXPECT_EQ(-7680, e.first);
  EXPECT_FALSE(kx::TransportRequestToEvent(bytes, 7, &e));

  // The loop flag is the whole int32 at 12, non-zero = on; the event says on with 1.
  const struct { int32_t on; uint8_t want; } flags[] = {
      {0, 0}, {1, 1}, {0x101, 1}, {0x100, 1}, {0x10000, 1}, {INT32_MIN, 1}, {-1, 1}};
  for (const auto& f : flags) {
    ASSERT_TRUE(kx::TransportRequestToEvent(bytes, kx::EncodeLoop(100, 200, f.on, bytes), &e)) << f.on;
    EXPECT_EQ(EVENT_REQUEST_LOOP, e.type);
    EXPECT_EQ(100, e.first);
    EXPECT_EQ(200, e.second);
    EXPECT_EQ(f.want, e.loopOn) << "loop flag " << f.on;
  }
  EXPECT_FALSE(kx::TransportRequestToEvent(bytes, 15, &e));

  const struct { uint8_t code; bool event; uint16_t type; } codes[] = {
      {MSG_REQUEST_STOP, true, EVENT_REQUEST_STOP}, {MSG_REQUEST_PLAY, true, EVENT_REQUEST_PLAY},
      {MSG_STREAM_START, false, 0}, {MSG_STREAM_STOP, false, 0}, {MSG_RENDER_CYCLE, false, 0},
      {MSG_PANEL_INACTIVE, false, 0}, {0, false, 0}, {255, false, 0}};
  for (const auto& c : codes) {
    bytes[0] = c.code;
    EXPECT_EQ(c.event, kx::TransportRequestToEvent(bytes, 1, &e)) << int(c.code);
    if (c.event) {
      EXPECT_EQ(c.type, e.type);
    }
  }
  EXPECT_FALSE(kx::TransportRequestToEvent(bytes, 0, &e));
}

TEST(BlockLayout, ChannelBuffersPastTheBlockAreRefused) {
  // 10 channels of 512 frames fill 20480 bytes of the audio area.
  EXPECT_TRUE(kx::ChannelInsideBlock(9, 512, 10 * 512 * 4));
  EXPECT_FALSE(kx::ChannelInsideBlock(10, 512, 10 * 512 * 4));
  EXPECT_FALSE(kx::ChannelInsideBlock(0, 512, 2047));
}

TEST(BlockLayout, OneFormatRuleForBothRoles) {
  const struct { int32_t rate; int64_t frames; bool accepted; } cases[] = {
      {44100, 512, true}, {1, 1, true}, {kx::kMaxFormatRate, kx::kMaxFormatFrames, true},
      {0, 512, false}, {-44100, 512, false}, {kx::kMaxFormatRate + 1, 512, false},
      {44100, 0, false}, {44100, -1, false}, {44100, int64_t(kx::kMaxFormatFrames) + 1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.accepted, kx::FormatAccepted(c.rate, c.frames)) << c.rate << " Hz, " << c.frames;
    // Every accepted format has a block of the most channels the device makes.
    kx::BlockLayout layout;
    if (c.accepted) EXPECT_TRUE(kx::ComputeBlockLayout(65536, 90, c.frames, &layout)) << c.frames;
  }
}

}  // namespace
