// The shared audio block between the device (mixer's process) and the driver
// (workstation's process): header layout, the link's cycle-number words, the
// block arithmetic and the format rule. The device creates the block and
// both events; the driver opens them by name (both through block_owner.h).
//
// Block layout, with G the allocation granularity and N the maximum frames:
//   0 .. 1127        SharedBlockHeader (format words and the cycle record)
//   1128 .. 1147     the cycle-number words 1128 to 1144
//   1148 .. 1183     the hand-off's figures (read by diagnostics only)
//                    (the word table below is their one description)
//   H                audio area: channel k's N float samples at H + k * N * 4
// H = 1128 rounded up to a multiple of G; the block size is
// H + channels * N * 4 rounded up to a multiple of G.
#pragma once
#include <stdint.h>

#include "interface/rewire_records.h"

#pragma pack(push, 4)
struct SharedBlockHeader {
  int32_t formatSize;      // word 0: size word of the mixer's AudioFormatRecord (12)
  int32_t sampleRate;      // word 1: Hz
  int32_t maxFrames;       // word 2: N
  CycleInputRecord cycle;  // the current cycle, copied before each message 11
};
#pragma pack(pop)
static_assert(sizeof(SharedBlockHeader) == 1128, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, sampleRate) == 4, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, maxFrames) == 8, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle) == 12, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.requestedBits) == 36, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.songPosition) == 1092, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.framesToRender) == 1096, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.playMode) == 1100, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.tempo) == 1104, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.signature1) == 1108, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.signature2) == 1112, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.loopStart) == 1116, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.loopEnd) == 1120, "SharedBlockHeader");
static_assert(offsetof(SharedBlockHeader, cycle.loopOn) == 1124, "SharedBlockHeader");

namespace kx {

constexpr uint32_t kHeaderBytes = 1128;
constexpr uint32_t kCycleAreaOffset = 12;
constexpr uint32_t kCycleAreaBytes = 1116;
static_assert(kCycleAreaOffset + kCycleAreaBytes == kHeaderBytes, "cycle area");

// The link's cycle number, in the bytes between the header and H (which
// belong to no header field): the word table, for both roles and every peer
// (block_owner.h speaks the protocol and points here). Aligned 32-bit words,
// read and written only with interlocked operations through the whole-block
// view.
//  - 1128, device: number of the request it waits for; incremented and
//    written after the cycle record and before each message 11 or 14.
//  - 1132, driver: number of the request it answered. The driver takes the
//    number from word 1128 when it handles the message (before it reads the
//    cycle parameters), writes the kind, then this word, after the channel
//    buffers, and then sets the device event when word 1140 says that the
//    device sleeps.
//  - 1136, driver: kind of that answer (AnswerKind).
//  - 1140, device: 1 while it waits (or may wait) on the device event for
//    request 1128, 0 while it spins on word 1132. Written 1 when the device
//    makes the block; before it waits after a spin it writes 1 and reads
//    1132 once more, and the driver reads 1140 after writing 1132, so that
//    either the device sees the answer or the driver sees that it sleeps.
//  - 1144, driver: 1 while it waits (or may wait) on the driver event, 0
//    while it watches word 1128 between cycles. Written 1 when the device
//    makes the block (a driver that never watches is woken by every
//    request); the mirror of 1140 under the same rule (SharedBlock's sleep
//    words): the driver writes 1 and reads 1128 (and its pipe) once more
//    before it waits, the device reads 1144 after writing 1128 and its
//    message, and sets the driver event only when it is 1.
//  - 1148 .. 1180, the hand-off's figures since the block was made, each
//    written by one side and read by nobody on the cycle path (a host's
//    summary reads them by the block's name): HandoffFigures.
// The device waits until word 1132 equals its request number, passing over
// stale signals, or until its time-out runs out; it reads the number before
// the kind, and serves channels only for an answer of kind ANSWER_AUDIO.
// Message 14 is a request on the old block: the device keeps it while it
// waits, the driver answers it there (kind ANSWER_NO_AUDIO: nothing was
// rendered) and then unmaps it. Only then does the device release the old
// block and make the new one, so that a block that grows never meets an old
// one still open under the name; the driver maps the new block at the next
// message 11 and answers through it. Protocol code: block_owner.h.
constexpr uint32_t kRequestNumberOffset = 1128;
constexpr uint32_t kAnswerNumberOffset = 1132;
constexpr uint32_t kAnswerKindOffset = 1136;
constexpr uint32_t kDeviceWaitsOffset = 1140;
constexpr uint32_t kDriverSleepsOffset = 1144;
constexpr uint32_t kFiguresOffset = 1148;
constexpr uint32_t kCycleWordsEnd = 1184;  // H is always at least this

// The hand-off's figures at kFiguresOffset: the way each side took (set when
// it starts) and how many answers or requests it caught while watching.
struct HandoffFigures {
  int32_t deviceMode;         // device: 0 event only, 1 adaptive spin, 2 fixed spin
  int32_t deviceFixedUs;      // device: the fixed bound, us
  int32_t deviceAnswers;      // device: answers it waited for
  int32_t deviceCaught;       // device: of those, taken while it spun
  int32_t deviceSpinOff;      // device: requests the adaptive rule gave no spin
  int32_t driverWatches;      // driver: 1 when its watch is on (several processors, a counter)
  int32_t driverRequests;     // driver: requests it answered (messages 11)
  int32_t driverCaught;       // driver: of those, seen while it watched word 1128
  int32_t driverWatchOff;     // driver: of those, with the watch off by the adaptive rule
};
static_assert(sizeof(HandoffFigures) == 36, "HandoffFigures");
static_assert(kFiguresOffset + sizeof(HandoffFigures) == kCycleWordsEnd, "HandoffFigures");

enum AnswerKind : int32_t {
  ANSWER_AUDIO = 0,     // the cycle's audio (possibly silence) is in the channel buffers
  ANSWER_NO_AUDIO = 1,  // answered without audio: a format change, stream stopping,
                        // disconnecting, thread ending
};

inline volatile long* BlockWord(void* blockView, uint32_t offset) {
  return reinterpret_cast<volatile long*>(static_cast<unsigned char*>(blockView) + offset);
}

// Names of the block and the events: the texts that strings
// IDS_SHARED_BLOCK_NAME, IDS_DEVICE_EVENT_NAME and IDS_DRIVER_EVENT_NAME of
// the module's table hold in every language.
constexpr const wchar_t* kBlockName = L"Halvard.Tarn6.ReWireDevice";
constexpr const wchar_t* kDeviceEventName = L"Halvard.Tarn6.ReWireDevice.Event";
constexpr const wchar_t* kDriverEventName = L"Halvard.Tarn6.ReWireDriver.Event";

// The device's hand-off time-out, in milliseconds.
constexpr uint32_t kHandoffTimeoutMs = 2000;

// Largest block either side makes or maps: keeps the arithmetic in 32 bits
// and a mixer's absurd buffer size from exhausting the address space.
constexpr uint32_t kMaxBlockBytes = 0x40000000u;

// The arithmetic of one block. Valid only when ComputeBlockLayout returned true.
struct BlockLayout {
  uint32_t headerArea;   // H
  uint32_t blockSize;    // whole block, a multiple of the granularity
  uint32_t frames;       // N
  uint32_t channels;     // channel buffers in the audio area
  uint32_t ChannelOffset(uint32_t k) const { return headerArea + k * frames * 4u; }  // from the block start
  uint32_t ChannelBytes() const { return frames * 4u; }
  uint32_t AudioAreaBytes() const { return blockSize - headerArea; }
};

// The link's one format rule, which both roles apply: a sample rate of
// 1 Hz up to the rate whose stereo float byte rate still fits 32 bits, and
// 1 to kMaxFormatFrames maximum frames (so that a block of the most
// channels the device makes stays below kMaxBlockBytes). A refused format
// gets no block: the device serves silence without a request, and the
// driver maps no block that carries one.
constexpr int32_t kMaxFormatRate = int32_t(0xFFFFFFFFu / 8u);
constexpr int32_t kMaxFormatFrames = 1 << 21;
constexpr bool FormatAccepted(int32_t sampleRate, int64_t maxFrames) {
  return sampleRate > 0 && sampleRate <= kMaxFormatRate && maxFrames > 0 && maxFrames <= kMaxFormatFrames;
}

// Whether channel buffer `channel` of `bufferFrames` float samples lies inside
// an audio area of `audioBytes` bytes.
constexpr bool ChannelInsideBlock(uint32_t channel, uint32_t bufferFrames, uint64_t audioBytes) {
  return (uint64_t(channel) + 1) * bufferFrames * 4u <= audioBytes;
}

constexpr uint64_t RoundUp(uint64_t value, uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// Computes H and the block size for `channels` buffers of `frames` samples
// with allocation granularity `granularity`. False when the granularity is
// 0, there are no frames or channels, the channels exceed 256, or the block
// would exceed kMaxBlockBytes.
inline bool ComputeBlockLayout(uint32_t granularity, uint32_t channels, int64_t frames, BlockLayout* out) {
  if (granularity == 0 || channels == 0 || channels > uint32_t(kMaxChannels) || frames <= 0) return false;
  const uint64_t header = RoundUp(kHeaderBytes, granularity);
  const uint64_t block = RoundUp(header + uint64_t(channels) * uint64_t(frames) * 4u, granularity);
  if (block > kMaxBlockBytes || header < kCycleWordsEnd) return false;
  out->headerArea = uint32_t(header);
  out->blockSize = uint32_t(block);
  out->frames = uint32_t(frames);
  out->channels = channels;
  return true;
}

}  // namespace kx
