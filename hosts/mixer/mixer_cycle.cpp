// One audio cycle of a mixer: request, hand-off, check.
#include "mixer_cycle.h"

#include "interface/link_constants.h"

namespace mixer {

void Transport::Advance(uint32_t frames, uint32_t rate) {
  jumped = false;
  if (!playing || rate == 0) return;
  // Tempo is in thousandths of a beat per minute: at 120000, 480 frames at 48000 Hz are 0.01 s, or
  // 0.02 quarters.
  position += static_cast<double>(frames) * kMixerTicksPerQuarter * (tempo * 0.001) / 60.0 / rate;
  // The overshoot is kept, so the loop's length stays exact: with a loop of 0 to 98304, position
  // 98310 becomes 6.
  if (loopOn && loopEnd > loopStart && position >= loopEnd) position = loopStart + (position - loopEnd);
}

void Buffers::Make(int count, uint32_t frames) {
  channels.assign(count, std::vector<float>(frames));
  pointers.resize(count);
  // The pointers stay valid until the next Make; Mark and Clear fill the samples in place.
  for (int k = 0; k < count; ++k) pointers[k] = channels[k].data();
}

void Buffers::Mark() {
  for (auto& c : channels) std::fill(c.begin(), c.end(), kUntouched);
}

void Buffers::Clear() {
  for (auto& c : channels) std::fill(c.begin(), c.end(), 0.0f);
}

bool Buffers::ZeroFilled() const {
  for (const auto& c : channels)
    for (float v : c)
      if (v != 0.0f) return false;
  return true;
}

void DriveCycle(const RWXDevice& dev, const Transport& t, Buffers& buffers, int channels, uint32_t frames,
                PatternChecker& checker, bool idle, const LARGE_INTEGER& frequency, CycleOutcome* o) {
  buffers.Mark();
  CycleInputRecord in{};
  in.size = sizeof in;
  for (int k = 0; k < channels; ++k) {
    SetBit(in.requestedBits, k);
    in.buffers[k] = buffers.pointers[k];
  }
  // Only the request loses the fraction of a tick; the transport keeps it, so rounding does not
  // add up over the cycles.
  in.songPosition = static_cast<int32_t>(t.position);
  in.framesToRender = frames;
  in.playMode = t.Mode();
  in.tempo = t.tempo;
  in.signature1 = 4;
  in.signature2 = 4;
  in.loopStart = t.loopStart;
  in.loopEnd = t.loopEnd;
  in.loopOn = t.loopOn;
  CycleOutputRecord out{};
  out.size = sizeof out;
  out.events.size = sizeof out.events;
  out.events.eventSize = sizeof(MixerEvent);
  out.events.capacity = kEventCapacity;
  out.events.events = o->events;

  LARGE_INTEGER t0, t1;
  // Only the device call lies between the two counter readings, so marking and checking do not
  // count towards the hand-off time.
  QueryPerformanceCounter(&t0);
  dev.driveAudio(&in, &out);
  QueryPerformanceCounter(&t1);

  o->served = 0;
  for (int k = 0; k < channels; ++k) o->served += TestBit(out.servedBits, k) ? 1 : 0;
  // The count comes from the device, and callers index events with it: -1 becomes 0 and 70 becomes
  // 64.
  o->eventCount = std::min<int>(std::max<int>(out.events.count, 0), kEventCapacity);
  o->zeroFilled = o->served == 0 && buffers.ZeroFilled();
  o->check = CycleCheck{};
  if (o->served || !o->zeroFilled) {
    // The checker gets the values as requested, with the position already cut to whole ticks.
    const CycleTransport ct{in.songPosition, frames, in.playMode, in.tempo, in.loopOn};
    o->check = checker.Check(ct, buffers.pointers.data(), out.servedBits, channels);
  }
  o->us = 1e6 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(frequency.QuadPart);
  o->endTicks = t1.QuadPart;
  if (idle) dev.idle();
}

}  // namespace mixer
