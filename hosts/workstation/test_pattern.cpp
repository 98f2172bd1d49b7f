// The workstation's test pattern.
#include "test_pattern.h"

namespace tarn {

float PatternSample(uint32_t channel, int64_t frame) {
  const uint32_t key = (static_cast<uint32_t>(frame & 0xFFFF) << 7) | (channel & 0x7F);
  return static_cast<float>(key) * (1.0f / 33554432.0f);  // 2^-25: quiet, never 0 but for channel 0 frame 0
}

}  // namespace tarn
