// The device role's one device object, shared by its control code (open,
// close, the format change and launch: device_role.cpp) and its per-cycle
// code (cycle/: the hand-off and the pipe drains).
//
// Lock: `lock` covers the hand-off (header write, message 11, the wait, the
// copy back), the format-change exchange with the release and re-creation of
// the block, and the retries of a block still wanted. Nothing else takes it.
// `state` is changed from the audio thread (cycle drain) and the mixer's idle
// thread, with interlocked operations.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "device/device_role.h"
#include "device/panel_command_line.h"
#include "interface/block_owner.h"
#include "interface/channel_layout.h"
#include "interface/rewire_records.h"
#include "library/rewire_library.h"

namespace kx {

// Transport requests that found no room in one cycle's event list wait here
// for the next cycle, in order. When this is full too, the cycle pipe is not
// read further: the rest stays in the pipe. Nothing is lost.
constexpr int kEventBacklog = 256;

struct ReWireDevice {
  CRITICAL_SECTION lock;
  uint32_t port;
  int32_t pipeCount;
  volatile LONG panelLaunched;
  uint32_t handoffTimeoutMs;
  int32_t pipe0Capacity;
  int32_t pipe1Capacity;
  uint8_t* pipe1Buffer;
  uint8_t* pipe0Buffer;
  SharedBlock block;  // the mapping, its views, the channel table and both events
  AnswerSpin spin;    // how the hand-off waits for answers (set at open)
  volatile LONG state;
  wchar_t commandLine[kCommandLineChars];

  // Beyond the object's documented fields:
  bool lockReady;
  const ReWireDeviceSide* library;  // null once the device side is closed
  DeviceSettings settings;
  LinkNames names;
  AudioFormatRecord format;  // the mixer's current format, kept without a block too
  uint32_t requestNumber;    // of the last message 11 or 14
  bool blockWanted;          // an accepted format whose block could not be made yet
  MixerEvent backlog[kEventBacklog];
  int backlogHead;
  int backlogCount;
};

inline bool Streaming(const ReWireDevice* d) { return (d->state & DEVICE_STREAMING) != 0; }

}  // namespace kx
