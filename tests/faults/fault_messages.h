// The messages the fault peer sends: every code with lengths 0, 1, one
// short of its payload, its payload and the longest a pipe carries, and
// one byte more. The integers at 4, 8 and 12 name the message, so the
// events the device makes of them can be told apart.
#pragma once
#include <stdint.h>
#include <string.h>

#include <vector>

#include "interface/link_messages.h"

namespace faults {

constexpr uint32_t kLongest = 8192;

struct Message {
  uint8_t code;
  uint32_t size;
};

inline uint32_t PayloadOf(uint8_t code) {
  return code == MSG_REQUEST_REPOSITION ? kx::kRepositionMessageBytes
         : code == MSG_REQUEST_LOOP     ? kx::kLoopMessageBytes
                                        : 4;
}

inline std::vector<Message> AllMessages() {
  static const uint8_t codes[] = {0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 100, 255};
  std::vector<Message> all;
  for (uint8_t c : codes) {
    const uint32_t payload = PayloadOf(c);
    for (uint32_t size : {0u, 1u, payload - 1, payload, kLongest, kLongest + 1}) all.push_back({c, size});
  }
  return all;
}

inline int32_t First(const Message& m) { return int32_t(m.code) * 100000 + int32_t(m.size); }
inline int32_t Second(const Message& m) { return -int32_t(m.size); }
inline int32_t Third(const Message& m) { return int32_t(m.size % 5) + 1; }

// Writes the message into bytes (room for kLongest + 1).
inline void Encode(const Message& m, uint8_t* bytes) {
  memset(bytes, 0x5A, kLongest + 1);
  bytes[0] = m.code;
  kx::WriteInt32(bytes + 4, First(m));
  kx::WriteInt32(bytes + 8, Second(m));
  kx::WriteInt32(bytes + 12, Third(m));
}

}  // namespace faults
