// Transport information: conversions and the per-cycle update.
#include "driver/cycle/pure/transport_info.h"

#include <cstring>

#include "time/float_convert.h"

namespace rwdrv {

namespace {
// Converts between ticks, 100 ns times and frames in double precision, and turns one mixer cycle
// into the record the workstation reads. UpdateTransportInfo moves the current record into the
// previous one before overwriting it, so continuity and change flags come from comparing the two.
// The caller therefore has to pass the same pair of records each cycle, in order. The two
// extrapolation functions estimate positions between cycles, one from the finished record and one
// from frame counters.
constexpr double kTicksTimeScale = 600000000.0;  // 100 ns units per minute
constexpr double kTimeUnitsPerSecond = 10000000.0;

// Rounds to double precision: the x87 unit keeps intermediates wider, and a
// value compared with a stored one must be the stored value.
double AsStored(double v) {
  volatile double stored = v;
  return stored;
}

// Every converted value is held within +-2^61 (about 7000 years of 100 ns
// units): whatever tempo, rate and positions the mixer gives, a sum or
// difference of two such values stays inside 64 bits.
constexpr int64_t kHeldLimit = int64_t(1) << 61;

int64_t Clamped(int64_t v) { return v > kHeldLimit ? kHeldLimit : v < -kHeldLimit ? -kHeldLimit : v; }
int64_t Held(double v) { return Clamped(kx::TruncToInt64(v)); }

// The mixer's ticks a frame as a fraction: 15360 x (tempo / 1000) / 60 /
// rate = (32 x tempo) / (125 x rate).
uint64_t TicksNumerator(uint32_t tempo) { return 32u * uint64_t(tempo); }
uint64_t TicksDenominator(uint32_t rate) { return 125u * uint64_t(rate); }

uint64_t Magnitude(int64_t v) { return v < 0 ? 0u - uint64_t(v) : uint64_t(v); }

// The frame a playing cycle reaches across `c.lostRequests` lost requests
// of its own length from `continued`, where the last rendered cycle ended.
int64_t AcrossLostRequests(const CycleValues& c, int64_t continued) {
  const uint64_t lost = uint64_t(c.lostRequests) * c.frames;  // both 32 bits: no overflow
  return Clamped(continued + (lost > uint64_t(kHeldLimit) ? kHeldLimit : int64_t(lost)));
}
}  // namespace

// Each sample is a 4-byte float, so stereo at 48000 Hz gives a block of 8 bytes and 384000 bytes
// per second.
WaveFormat FloatFormat(uint32_t rate, uint16_t channels) {
  WaveFormat f;
  f.formatTag = 3;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.avgBytesPerSec = rate * 4u * channels;
  f.blockAlign = static_cast<uint16_t>(4u * channels);
  f.bitsPerSample = 32;
  f.extraSize = 0;
  return f;
}

// Ticks become quarters, then minutes, then 100 ns units: 15360 ticks at 15360 per quarter and 120
// beats per minute give 5000000, half a second. Both divisors are checked for zero first.
int64_t TicksToTime(uint32_t ticksPerQuarter, double tempo, int64_t ticks) {
  if (tempo == 0.0 || ticksPerQuarter == 0) return 0;
  return Held(static_cast<double>(ticks) / ticksPerQuarter / tempo *
                                  kTicksTimeScale + 0.5);
}

// Divides only by a constant, so a zero tempo needs no guard and gives 0.
int64_t TimeToTicks(uint32_t ticksPerQuarter, double tempo, int64_t time) {
  return Held(static_cast<double>(time) * tempo * ticksPerQuarter /
                                  kTicksTimeScale + 0.5);
}

int64_t FramesToTime(int64_t frames, uint32_t rate) {
  if (rate == 0) return 0;
  return Held(static_cast<double>(frames) / rate * kTimeUnitsPerSecond + 0.5);
}

int64_t TimeToFrames(int64_t time, uint32_t rate) {
  return Held(static_cast<double>(time) * 0.0000001 * rate + 0.5);
}

int64_t HostTicksFromMixer(int64_t mixerTicks) {
  return Held(static_cast<double>(mixerTicks) * kHostTicksPerQuarter /
                                  kMixerTicksPerQuarter + 0.5);
}

// The added half tick undoes the truncation in HostTicksFromMixer. Mixer tick 2 becomes host tick
// 3 (3.7 truncated); 3 * 0.625 would fall back to 1, while 3.5 * 0.625 = 2.19 gives 2 again.
int64_t MixerTicksFromHost(int64_t hostTicks) {
  if (hostTicks < 0) return hostTicks;
  return Held((static_cast<double>(hostTicks) + 0.5) * 0.625);
}

int64_t MixerTicksFromRecordValue(int64_t hostTicks) {
  if (hostTicks >= 0) return MixerTicksFromHost(hostTicks);
  // HostTicksFromMixer truncates toward zero, so below zero the mixer value
  // m of host value v lies in (|v| + 0.5) * 0.625 rounded up, negated.
  const double magnitude = (-static_cast<double>(hostTicks) + 0.5) * 0.625;
  // Mixer tick -2 was stored as -2 (-2.7 truncated); here 2.5 * 0.625 = 1.56 is rounded up to 2
  // and negated, which restores -2.
  const int64_t down = kx::TruncToInt64(magnitude);
  return -Clamped(static_cast<double>(down) < magnitude ? down + 1 : down);
}

int32_t LinkTicks(int64_t mixerTicks) {
  if (mixerTicks > INT32_MAX) return INT32_MAX;
  if (mixerTicks < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(mixerTicks);
}

bool MixerTicksOfFrame(int64_t frame, uint32_t tempo, uint32_t rate, int64_t* ticks) {
  const uint64_t num = TicksNumerator(tempo), den = TicksDenominator(rate);
  const uint64_t m = Magnitude(frame);
  if (den == 0 || (num != 0 && m > UINT64_MAX / num)) return false;
  const int64_t t = int64_t(m * num / den);  // below 2^57: den >= 125
  *ticks = frame < 0 ? -t : t;
  return true;
}

namespace {
// Whether the cycle's song position is that of `frame`, to within the one
// tick either side that the mixer's own sum of inexact steps may give.
bool AtSongPosition(const CycleValues& c, uint32_t rate, int64_t frame) {
  int64_t ticks = 0;
  const int64_t song = c.songPosition;
  return MixerTicksOfFrame(frame, c.tempo, rate, &ticks) && ticks >= song - 1 && ticks <= song + 1;
}
}  // namespace

void ResetPreviousInfo(TransportInfo* previous) {
  std::memset(previous, 0, sizeof(*previous));
  previous->size = kTransportInfoSize;
  previous->tempo = -1.0;
  previous->signatureFirst = 0xFFFFFFFFu;
  previous->signatureSecond = 0xFFFFFFFFu;
  previous->loopStartFrames = -1;
  previous->loopLengthFrames = -1;
  previous->loopOn = 0xFFFFFFFFu;
}

uint32_t UpdateTransportInfo(const CycleValues& c, uint32_t rate, const WaveFormat& format,
                             bool hostPpq, TransportInfo* cur, TransportInfo* prev,
                             uint32_t* linkFlags, int64_t* lostFrames) {
  *lostFrames = 0;
  uint32_t link = *linkFlags;
  *prev = *cur;
  cur->size = kTransportInfoSize;
  cur->frames = static_cast<int32_t>(c.frames);
  cur->format = format;
  cur->tempo = AsStored(static_cast<double>(c.tempo) * 0.001);

  auto toRecordTicks = [hostPpq](int32_t mixerTicks) -> int64_t {
    return hostPpq ? HostTicksFromMixer(mixerTicks) : mixerTicks;
  };
  cur->ticksPerQuarter = hostPpq ? kHostTicksPerQuarter : kMixerTicksPerQuarter;
  cur->position = toRecordTicks(c.songPosition);

  const bool resync = (link & LINK_RESYNC) != 0;
  if (resync) link &= ~LINK_PLAYING;
  const bool playing = (link & LINK_PLAYING) != 0;

  const double tempo = cur->tempo;
  cur->time = TicksToTime(kMixerTicksPerQuarter, tempo, c.songPosition);
  cur->playTime = playing ? Clamped(cur->playTime + FramesToTime(c.frames, rate)) : 0;

  switch (c.playMode) {
    case 1:
      if (playing) {
        // Where the previous cycle ended: its start plus its own length
        // (cycle lengths may differ from cycle to cycle).
        const int64_t continued = Clamped(prev->samplePosition + prev->frames);
        const int64_t across = c.lostRequests != 0 ? AcrossLostRequests(c, continued) : continued;
        if (c.lostRequests != 0 && AtSongPosition(c, rate, across)) {
          // The mixer played on through the lost requests: the cycle starts
          // at its exact frame, and their frames count as played.
          cur->samplePosition = across;
          cur->time = FramesToTime(across, rate);
          *lostFrames = across - continued;
        } else if (c.lostRequests != 0 || (prev->loopOn != 0 && cur->position < prev->position)) {
          cur->samplePosition = TimeToFrames(cur->time, rate);
        } else {
          cur->samplePosition = continued;
          cur->time = FramesToTime(cur->samplePosition, rate);
        }
        break;
      }
      cur->samplePosition = TimeToFrames(cur->time, rate);
      break;
    case 0:
    case 2:
      cur->samplePosition = TimeToFrames(cur->time, rate);
      break;
    default:
      break;  // not rendered; the values of the copy stay
  }

  cur->signatureFirst = c.signatureFirst;
  cur->signatureSecond = c.signatureSecond;

  cur->loopStartTicks = toRecordTicks(c.loopStart);
  cur->loopEndTicks = toRecordTicks(c.loopEnd);
  cur->loopStartFrames = TimeToFrames(TicksToTime(kMixerTicksPerQuarter, tempo, c.loopStart), rate);
  cur->loopLengthFrames =
      TimeToFrames(TicksToTime(kMixerTicksPerQuarter, tempo, c.loopEnd), rate) - cur->loopStartFrames;
  cur->loopOn = c.loopOn;

  uint32_t changes = 0;
  if ((link & (LINK_LOCATE_SENT | LINK_RESYNC)) || (!playing && cur->position != prev->position)) {
    link &= ~LINK_LOCATE_SENT;
    link |= LINK_MIXER_MOVED;
    changes |= INFO_POSITION;
  }
  if (cur->tempo != prev->tempo || resync) changes |= INFO_TEMPO;
  if (cur->signatureFirst != prev->signatureFirst || cur->signatureSecond != prev->signatureSecond ||
      resync)
    changes |= INFO_SIGNATURE;
  if (cur->loopStartTicks != prev->loopStartTicks || (link & (LINK_LOOP_SENT | LINK_RESYNC))) {
    link &= ~LINK_LOOP_SENT;
    link |= LINK_MIXER_LOOPED;
    changes |= INFO_LOOP;
  }
  if (cur->loopEndTicks != prev->loopEndTicks || cur->loopOn != prev->loopOn || resync) {
    link |= LINK_MIXER_LOOPED;
    changes |= INFO_LOOP;
  }

  cur->insideLoop = (cur->loopOn != 0 && cur->position <= cur->loopEndTicks) ? 1 : 0;
  cur->wrapped = (cur->loopOn != 0 && cur->insideLoop && prev->position >= cur->position) ? 1 : 0;
  cur->kind = 2;
  cur->flags |= kInfoUpdatedBits;
  cur->valid = 1;
  link &= ~LINK_RESYNC;
  *linkFlags = link;
  return changes;
}

int64_t ExtrapolateMusicalPosition(const TransportInfo& cur, bool playing, int64_t elapsedMs) {
  if (!playing || elapsedMs <= 0) return cur.position;
  int64_t elapsed = elapsedMs * 10000;
  const int64_t cycle = FramesToTime(cur.frames, cur.format.samplesPerSec);
  // With 480 frames at 48000 Hz, a call after 25 ms is held to 10 ms; at 120 beats per minute and
  // 15360 ticks per quarter that adds 307 ticks.
  if (elapsed > cycle) elapsed = cycle;
  const int64_t add = TimeToTicks(cur.ticksPerQuarter, cur.tempo, elapsed);
  return add > 0 ? cur.position + add : cur.position;
}

int64_t ExtrapolateSamplePosition(int64_t framesPlayed, int64_t origin, int64_t elapsedMs,
                                  uint32_t rate, int32_t cycleFrames, int64_t* lastReported) {
  int64_t ahead = TimeToFrames(elapsedMs * 10000, rate);
  if (ahead > cycleFrames) ahead = cycleFrames > 0 ? cycleFrames : 0;
  int64_t v = framesPlayed - origin + ahead;
  if (v < 0) {
    v = 0;
  } else if (v < *lastReported) {
    v = *lastReported;
  }
  *lastReported = v;
  return v;
}

}  // namespace rwdrv
