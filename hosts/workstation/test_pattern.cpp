// The workstation's test pattern.
#include "test_pattern.h"

#include <vector>

namespace tarn {

namespace {

constexpr uint32_t kFrameKeys = 0x10000;  // the frame part repeats every 65536 frames
constexpr float kScale = 1.0f / 33554432.0f;  // 2^-25: quiet, never 0 but for channel 0 frame 0

// The frame part of every sample: (frame & 0xFFFF) << 7, scaled. A sample is
// its frame part plus its channel (< 128) scaled, and both and their sum are
// exact in float (integers below 2^23 times 2^-25), so the sum is the very
// value PatternSample computes.
const float* FrameParts() {
  static const std::vector<float> parts = [] {
    std::vector<float> p(kFrameKeys);
    for (uint32_t f = 0; f < kFrameKeys; ++f) p[f] = static_cast<float>(f << 7) * kScale;
    return p;
  }();
  return parts.data();
}

}  // namespace

float PatternSample(uint32_t channel, int64_t frame) {
  const uint32_t key = (static_cast<uint32_t>(frame & 0xFFFF) << 7) | (channel & 0x7F);
  return static_cast<float>(key) * kScale;
}

void RenderPatternPair(uint32_t channel, int64_t start, int32_t frames, float* out) {
  const float* parts = FrameParts();
  const float left = static_cast<float>(channel & 0x7F) * kScale;
  const float right = static_cast<float>((channel + 1) & 0x7F) * kScale;
  uint32_t f = static_cast<uint32_t>(start & 0xFFFF);
  for (int32_t i = 0; i < frames; ++i) {
    out[2 * i] = parts[f] + left;
    out[2 * i + 1] = parts[f] + right;
    f = (f + 1) & (kFrameKeys - 1);
  }
}

}  // namespace tarn
