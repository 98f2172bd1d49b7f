// Messages between the device and the driver over the two pipes of the
// device's ReWire message port, and the events to the mixer that the
// driver's transport requests become.
//
// Byte 0 is the code; longer messages carry 32-bit little-endian integers at
// offsets 4, 8 and 12 (bytes 1-3 carry nothing and are not read).
//   pipe 1: 6, 8, 9, 10, 12, 13 driver -> device; 11, 14 device -> driver
//   pipe 0: 15 device -> driver; 5, 6, 7, 8 read by the device's idle poll
#pragma once
#include <stdint.h>
#include <string.h>

#include "interface/rewire_records.h"

enum LinkMessageCode : uint8_t {
  MSG_PANEL_ACTIVE = 5,
  MSG_STREAM_START = 6,
  MSG_PANEL_INACTIVE = 7,
  MSG_STREAM_STOP = 8,
  MSG_REQUEST_STOP = 9,
  MSG_REQUEST_PLAY = 10,
  MSG_RENDER_CYCLE = 11,
  MSG_REQUEST_REPOSITION = 12,
  MSG_REQUEST_LOOP = 13,
  MSG_FORMAT_CHANGED = 14,
  MSG_QUIT_PANEL = 15,
};

enum MixerEventType : uint16_t {
  EVENT_REQUEST_REPOSITION = 11,
  EVENT_REQUEST_LOOP = 14,
  EVENT_REQUEST_PLAY = 15,
  EVENT_REQUEST_STOP = 16,
};

namespace kx {

// The port: signature (string IDS_PORT_SIGNATURE, the same in every language), pipes and
// their capacities, and the receive buffers of each side.
constexpr const char* kPortSignature = "TRN6";
constexpr int32_t kPipeCount = 2;
constexpr uint32_t kControlPipe = 0;  // quit request; panel state for the idle poll
constexpr uint32_t kCyclePipe = 1;    // cycles, format changes, stream and transport
constexpr int32_t kPipeCapacity = 8192;
constexpr uint32_t kDeviceReceiveBytes = 8192;
constexpr uint32_t kDriverReceiveBytes = 32768;

constexpr uint16_t kRepositionMessageBytes = 8;
constexpr uint16_t kLoopMessageBytes = 16;

#pragma pack(push, 4)
struct RepositionMessage {
  uint8_t code;  // MSG_REQUEST_REPOSITION
  uint8_t unused[3];
  int32_t position;  // 15360 units per quarter note
};
struct LoopMessage {
  uint8_t code;  // MSG_REQUEST_LOOP
  uint8_t unused[3];
  int32_t start;  // 15360 units per quarter note
  int32_t end;
  int32_t on;  // non-zero = on
};
#pragma pack(pop)
static_assert(sizeof(RepositionMessage) == kRepositionMessageBytes, "RepositionMessage");
static_assert(offsetof(RepositionMessage, position) == 4, "RepositionMessage");
static_assert(sizeof(LoopMessage) == kLoopMessageBytes, "LoopMessage");
static_assert(offsetof(LoopMessage, start) == 4, "LoopMessage");
static_assert(offsetof(LoopMessage, end) == 8, "LoopMessage");
static_assert(offsetof(LoopMessage, on) == 12, "LoopMessage");

inline int32_t ReadInt32(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void WriteInt32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }

// Encoders: write the message into `out` (room for its size) and return its size.
inline uint16_t EncodeCode(uint8_t code, uint8_t* out) {
  out[0] = code;
  return 1;
}
inline uint16_t EncodeReposition(int32_t position, uint8_t* out) {
  const RepositionMessage m = {MSG_REQUEST_REPOSITION, {}, position};
  memcpy(out, &m, sizeof m);
  return kRepositionMessageBytes;
}
inline uint16_t EncodeLoop(int32_t start, int32_t end, int32_t on, uint8_t* out) {
  const LoopMessage m = {MSG_REQUEST_LOOP, {}, start, end, on};
  memcpy(out, &m, sizeof m);
  return kLoopMessageBytes;
}

// The mixer event a transport request from the driver becomes. Returns false
// when the message is no transport request, or is shorter than its payload
// (12 under 8 bytes, 13 under 16 bytes: such a message is dropped).
inline bool TransportRequestToEvent(const uint8_t* message, uint32_t size, MixerEvent* event) {
  if (size == 0) return false;
  memset(event, 0, sizeof(*event));
  switch (message[0]) {
    case MSG_REQUEST_STOP:
      event->type = EVENT_REQUEST_STOP;
      return true;
    case MSG_REQUEST_PLAY:
      event->type = EVENT_REQUEST_PLAY;
      return true;
    case MSG_REQUEST_REPOSITION: {
      if (size < kRepositionMessageBytes) return false;
      RepositionMessage m;
      memcpy(&m, message, sizeof m);
      event->type = EVENT_REQUEST_REPOSITION;
      event->first = m.position;
      return true;
    }
    case MSG_REQUEST_LOOP: {
      if (size < kLoopMessageBytes) return false;
      LoopMessage m;
      memcpy(&m, message, sizeof m);
      event->type = EVENT_REQUEST_LOOP;
      event->first = m.start;
      event->second = m.end;
      event->loopOn = m.on != 0 ? 1 : 0;  // the whole int32, non-zero = on
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kx
