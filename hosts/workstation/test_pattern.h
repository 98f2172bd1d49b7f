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

// The pattern of channels `channel` and `channel` + 1 for `frames` frames
// from absolute frame `start`, interleaved into `out` (2 x frames floats):
// the same samples as PatternSample, from a table of the frame parts built
// on first use (at most 16 ns a frame less than computing each sample).
// The first call builds the table: make it before the audio path runs.
void RenderPatternPair(uint32_t channel, int64_t start, int32_t frames, float* out);

}  // namespace tarn
