#include "device/cycle/channel_serve.h"

#include <string.h>

namespace kx {

void ServeChannels(const float* const* channelBuffers, int count, const CycleInputRecord* in, uint32_t frames,
                   CycleOutputRecord* out) {
  for (int k = 0; k < count; ++k) {
    if (!TestBit(in->requestedBits, k) || !in->buffers[k]) continue;
    memcpy(in->buffers[k], channelBuffers[k], frames * sizeof(float));
    SetBit(out->servedBits, k);
  }
}

}  // namespace kx
