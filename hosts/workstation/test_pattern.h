// The frame-exact test pattern the workstation renders and the mixer checks:
// every sample is a value made of its channel and its absolute frame (the
// mixer's sample position of that frame), so a sample in the wrong channel,
// at the wrong position or from another cycle never matches.
#pragma once
#include <cstdint>

namespace tarn {

// Sample of channel `channel` (0..127) at absolute frame `frame`: exact in
// 32-bit float (an integer below 2^23 times a power of two).
float PatternSample(uint32_t channel, int64_t frame);

}  // namespace tarn
