// Decoding of the cycle pipe's messages into mixer events: every code with
// lengths 0, 1, one short of its payload, exact and longer; the decoder
// reads no byte beyond the length it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "interface/link_messages.h"

namespace {

// A message of exactly `size` bytes on the heap, so that a read past it is
// reported; payload bytes follow a pattern.
std::unique_ptr<uint8_t[]> Message(uint8_t code, uint32_t size) {
  std::unique_ptr<uint8_t[]> m(new uint8_t[size ? size : 1]);
  for (uint32_t i = 0; i < size; ++i) m[i] = uint8_t(0x10 + i);
  if (size) m[0] = code;
  return m;
}

}  // namespace

TEST(LinkDecode, EveryCodeAtEveryLength) {
  for (unsigned code = 0; code < 256; ++code) {
    for (uint32_t size : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 8192u}) {
      auto m = Message(uint8_t(code), size);
      MixerEvent e;
      std::memset(&e, 0xEE, sizeof e);
      const bool event = kx::TransportRequestToEvent(m.get(), size, &e);
      bool want = false;
      uint16_t type = 0;
      switch (code) {
        case MSG_REQUEST_STOP: want = size >= 1; type = EVENT_REQUEST_STOP; break;
        case MSG_REQUEST_PLAY: want = size >= 1; type = EVENT_REQUEST_PLAY; break;
        case MSG_REQUEST_REPOSITION: want = size >= 8; type = EVENT_REQUEST_REPOSITION; break;
        case MSG_REQUEST_LOOP: want = size >= 16; type = EVENT_REQUEST_LOOP; break;
        default: break;
      }
      ASSERT_EQ(event, want) << code << " " << size;
      if (!want) continue;
      EXPECT_EQ(e.type, type);
      const int32_t first = code == MSG_REQUEST_REPOSITION || code == MSG_REQUEST_LOOP ? 0x17161514 : 0;
      EXPECT_EQ(e.first, first) << code;
      EXPECT_EQ(e.second, code == MSG_REQUEST_LOOP ? 0x1B1A1918 : 0) << code;
      EXPECT_EQ(e.loopOn, code == MSG_REQUEST_LOOP ? 1 : 0) << code;  // 0x1F1E1D1C: on
      EXPECT_EQ(e.reserved0, 0);
    }
  }
}

TEST(LinkDecode, EncodedRequestsDecodeToTheirValues) {
  uint8_t buffer[kx::kLoopMessageBytes];
  MixerEvent e;
  ASSERT_TRUE(kx::TransportRequestToEvent(buffer, kx::EncodeReposition(-15360, buffer), &e));
  EXPECT_EQ(e.type, EVENT_REQUEST_REPOSITION);
  EXPECT_EQ(e.first, -15360);
  ASSERT_TRUE(kx::TransportRequestToEvent(buffer, kx::EncodeLoop(INT32_MIN, INT32_MAX, 1, buffer), &e));
  EXPECT_EQ(e.type, EVENT_REQUEST_LOOP);
  EXPECT_EQ(e.first, INT32_MIN);
  EXPECT_EQ(e.second, INT32_MAX);
  EXPECT_EQ(e.loopOn, 1);
  ASSERT_TRUE(kx::TransportRequestToEvent(buffer, kx::EncodeCode(MSG_REQUEST_PLAY, buffer), &e));
  EXPECT_EQ(e.type, EVENT_REQUEST_PLAY);
}
