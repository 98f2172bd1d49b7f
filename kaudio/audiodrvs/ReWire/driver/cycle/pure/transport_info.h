// Transport information of the host audio driver: the 184-byte record handed
// to the workstation with every transport notification and render call, the
// conversions between ticks, times and frames, and the per-cycle update that
// turns the mixer's cycle parameters into that record.
//
// Everything here is pure arithmetic on plain values (no system calls), so it
// can be exercised natively as well as in the module.
#pragma once
#include <cstddef>
#include <cstdint>

#include "interface/link_constants.h"

namespace rwdrv {

// Stereo or mono float format as the workstation sees it (the 18-byte
// WAVEFORMATEX layout, byte-packed).
#pragma pack(push, 1)
struct WaveFormat {
  uint16_t formatTag;       // 3 = IEEE float, 1 = PCM
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "WAVEFORMATEX is 18 bytes");

// Float format of `channels` channels at `rate` Hz.
WaveFormat FloatFormat(uint32_t rate, uint16_t channels);

// Record the workstation reads with notifications and render calls.
struct TransportInfo {
  uint32_t size;              // 184
  uint32_t flags;             // 0 fresh; bits kInfoUpdatedBits after every update
  uint32_t kind;              // 2
  int32_t frames;             // frames of this cycle (or of one side of a loop wrap)
  int64_t samplePosition;     // frames
  int64_t time;               // 100 ns
  int64_t playTime;           // 100 ns played since the transport last started
  WaveFormat format;          // the device's stereo float format
  uint8_t reserved58[38];
  double tempo;               // beats per minute
  uint32_t signatureSecond;   // header word at byte 1112
  uint32_t signatureFirst;    // header word at byte 1108
  uint32_t ticksPerQuarter;   // 24576 with host units, else 15360
  uint32_t reserved116;
  int64_t loopStartFrames;
  int64_t loopLengthFrames;
  uint32_t loopOn;            // as the mixer gives it
  uint32_t insideLoop;        // loop on and position not past the loop end
  uint32_t wrapped;           // loop on, inside, and the position did not advance
  uint32_t reserved148;
  int64_t position;           // ticks
  int64_t loopStartTicks;
  int64_t loopEndTicks;
  uint32_t valid;             // 1 after the first update
  uint32_t reserved180;
};
static_assert(sizeof(TransportInfo) == 184, "TransportInfo is 184 bytes");
static_assert(offsetof(TransportInfo, frames) == 12, "frames");
static_assert(offsetof(TransportInfo, samplePosition) == 16, "sample position");
static_assert(offsetof(TransportInfo, time) == 24, "time");
static_assert(offsetof(TransportInfo, playTime) == 32, "play time");
static_assert(offsetof(TransportInfo, format) == 40, "format");
static_assert(offsetof(TransportInfo, tempo) == 96, "tempo");
static_assert(offsetof(TransportInfo, signatureSecond) == 104, "second signature word");
static_assert(offsetof(TransportInfo, signatureFirst) == 108, "first signature word");
static_assert(offsetof(TransportInfo, ticksPerQuarter) == 112, "ticks per quarter");
static_assert(offsetof(TransportInfo, loopStartFrames) == 120, "loop start frames");
static_assert(offsetof(TransportInfo, loopLengthFrames) == 128, "loop length frames");
static_assert(offsetof(TransportInfo, loopOn) == 136, "loop on");
static_assert(offsetof(TransportInfo, insideLoop) == 140, "inside loop");
static_assert(offsetof(TransportInfo, wrapped) == 144, "wrapped");
static_assert(offsetof(TransportInfo, position) == 152, "position");
static_assert(offsetof(TransportInfo, loopStartTicks) == 160, "loop start ticks");
static_assert(offsetof(TransportInfo, loopEndTicks) == 168, "loop end ticks");
static_assert(offsetof(TransportInfo, valid) == 176, "valid");

constexpr uint32_t kTransportInfoSize = 184;
constexpr uint32_t kInfoUpdatedBits = 0xF0;
constexpr uint32_t kHostTicksPerQuarter = 24576;

// Change flags (argument 4 of NOTIFY_INFO_CHANGED).
constexpr uint32_t INFO_TEMPO = 0x10;
constexpr uint32_t INFO_SIGNATURE = 0x20;
constexpr uint32_t INFO_LOOP = 0x40;
constexpr uint32_t INFO_POSITION = 0x80;
constexpr uint32_t INFO_FORMAT = 0x100;

// Link flags of the output device that the update reads and writes.
constexpr uint32_t LINK_CONNECTED = 0x1;
constexpr uint32_t LINK_STREAMING = 0x2;
constexpr uint32_t LINK_STARTING = 0x4;
constexpr uint32_t LINK_PLAYING = 0x8;
constexpr uint32_t LINK_STOPPING = 0x10;
constexpr uint32_t LINK_MIXER_MOVED = 0x20;
constexpr uint32_t LINK_MIXER_LOOPED = 0x40;
constexpr uint32_t LINK_LOCATE_SENT = 0x80;
constexpr uint32_t LINK_LOOP_SENT = 0x100;
constexpr uint32_t LINK_RESYNC = 0x200;

// Conversions (double precision, results truncated toward zero and held
// within +-2^61; times in 100 ns units, tempos in beats per minute).
int64_t TicksToTime(uint32_t ticksPerQuarter, double tempo, int64_t ticks);
int64_t TimeToTicks(uint32_t ticksPerQuarter, double tempo, int64_t time);
int64_t FramesToTime(int64_t frames, uint32_t rate);
int64_t TimeToFrames(int64_t time, uint32_t rate);
int64_t HostTicksFromMixer(int64_t mixerTicks);
// Workstation position to the mixer's units; negative values ("not given")
// stay negative.
int64_t MixerTicksFromHost(int64_t hostTicks);
// A host-tick value of the record that is real whatever its sign (a loop
// the mixer gave, negative or not) back in the mixer's units: the exact
// inverse of HostTicksFromMixer.
int64_t MixerTicksFromRecordValue(int64_t hostTicks);
// Mixer ticks as a 32-bit field of a link message carries them: values
// beyond 32 bits saturate instead of wrapping.
int32_t LinkTicks(int64_t mixerTicks);

// Values of one cycle, as the mixer put them into the shared header.
struct CycleValues {
  int32_t songPosition;     // mixer ticks
  uint32_t frames;          // frames to render
  uint32_t playMode;        // 0 stopped, 1 playing, 2 playing after a jump
  uint32_t tempo;           // thousandths of a beat per minute
  uint32_t signatureFirst;
  uint32_t signatureSecond;
  int32_t loopStart;        // mixer ticks
  int32_t loopEnd;
  uint32_t loopOn;
  // Requests that came and went unrendered since the last rendered cycle
  // (the device gave up waiting for them). A playing cycle after them starts
  // where the last rendered cycle ended plus their frames (each as long as
  // this cycle) when its song position is that frame's, to within the one
  // tick the mixer's own rounding may take; otherwise (the mixer jumped,
  // wrapped or changed tempo or format meanwhile) at its own song position
  // converted to frames, as a jump does.
  uint32_t lostRequests;
};

// The previous record as the connect resets it: every value of the first
// cycle then counts as changed.
void ResetPreviousInfo(TransportInfo* previous);

// The mixer's song position of `frame`, exactly as the mixer counts it (in
// integers, no rounded time in between): at `tempo` thousandths of a beat
// per minute and `rate` Hz it moves 32 x tempo / (125 x rate) of its ticks
// a frame, and gives its position truncated toward zero. False when there
// is none (no rate) or the product is beyond 64 bits.
bool MixerTicksOfFrame(int64_t frame, uint32_t tempo, uint32_t rate, int64_t* ticks);

// One cycle's update. `current` and `previous` are the device's two records
// (previous := current first); `linkFlags` is read and changed in place (the
// caller publishes it); `hostPpq` selects 24576 ticks per quarter. Returns the
// change flags; the caller notifies them when the device runs.
// `*lostFrames` := the frames of lost requests that the record's timeline
// moved across (0 unless a playing cycle continued it across them): the
// frames the device counts as played move across them too.
uint32_t UpdateTransportInfo(const CycleValues& cycle, uint32_t rate,
                             const WaveFormat& format, bool hostPpq,
                             TransportInfo* current, TransportInfo* previous,
                             uint32_t* linkFlags, int64_t* lostFrames);

// Musical position between cycles: the record's position extrapolated by the
// time since the cycle began, in the record's own ticks per quarter, only
// while playing, and by at most one cycle's time.
int64_t ExtrapolateMusicalPosition(const TransportInfo& current, bool playing,
                                   int64_t elapsedMs);

// Sample position between cycles (never backwards except after Run): the
// frames played since `origin` and those of the time since the cycle began,
// but never more than `cycleFrames` (the cycle's own) past the frames
// played: a cycle that does not come (a stall) does not move it further.
// `origin` is -1 until the first cycle after Run; `lastReported` is updated.
int64_t ExtrapolateSamplePosition(int64_t framesPlayed, int64_t origin,
                                  int64_t elapsedMs, uint32_t rate,
                                  int32_t cycleFrames, int64_t* lastReported);

}  // namespace rwdrv
