// The audio the link's test driver renders: every sample names the cycle
// (by its song position), the channel and the frame, as an integer-valued
// float (exact in both processes).
#pragma once
#include <stdint.h>

namespace kxtest {

inline float PatternSample(int32_t songPosition, int channel, uint32_t frame) {
  int32_t cycle = songPosition % 97;
  if (cycle < 0) cycle += 97;
  return float(cycle * 100000 + channel * 1000 + int32_t(frame % 1000));
}

}  // namespace kxtest
