// One audio cycle of a mixer: its transport (song position in ticks, moved by
// the cycles), its channel buffers, the request it hands the device, and the
// check of what came back against the workstation's pattern. rwmixer and
// rwchaos drive the device through this one unit.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pattern_check.h"
#include "rewire_api.h"

namespace mixer {

// The mixer's transport: song position in ticks, moved by the cycles.
struct Transport {
  double position = 0;
  bool playing = false;
  bool jumped = false;  // the next cycle reports a jump
  uint32_t tempo = 120000;
  int32_t loopStart = 0, loopEnd = 0;
  uint32_t loopOn = 0;

  uint32_t Mode() const { return playing ? (jumped ? 2 : 1) : 0; }
  void Advance(uint32_t frames, uint32_t rate);
};

struct Buffers {
  std::vector<std::vector<float>> channels;
  std::vector<float*> pointers;
  void Make(int count, uint32_t frames);
  // Every sample set to kUntouched before a cycle: a cycle the device left
  // unserved either zero-filled the buffers (its silence without a hand-off)
  // or left them as they were (a time-out).
  static constexpr float kUntouched = -1234.5f;
  void Mark();
  void Clear();
  bool ZeroFilled() const;
};

constexpr int kEventCapacity = 64;

// What one cycle gave: the channels served, whether the unserved buffers were
// zero-filled (the device's silence) or left as marked (a time-out), the
// pattern check, the hand-off time and the transport events the device
// handed back.
struct CycleOutcome {
  int served = 0;
  bool zeroFilled = false;
  CycleCheck check;
  double us = 0;
  int64_t endTicks = 0;  // performance counter at the end of the hand-off
  int eventCount = 0;
  MixerEvent events[kEventCapacity] = {};
  bool TimedOut() const { return served == 0 && !zeroFilled; }
};

// Drives one cycle of `frames` frames on every one of `channels` channels
// with the transport's state, checks it (every request the workstation was
// handed moves the checker's timeline, served or not: a time-out leaves the
// buffers as marked, while the silence the device serves without a hand-off
// fills them with zeros) and calls the idle poll when `idle`. The transport
// is not advanced: the caller does that after it looked at the outcome.
void DriveCycle(const RWXDevice& dev, const Transport& t, Buffers& buffers, int channels, uint32_t frames,
                PatternChecker& checker, bool idle, const LARGE_INTEGER& frequency, CycleOutcome* outcome);

}  // namespace mixer
