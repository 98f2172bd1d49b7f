// The device's copy-out at the end of a hand-off: the cycle's audio from the
// shared block's channel buffers into the mixer's buffers.
#pragma once
#include <stdint.h>

#include "interface/rewire_records.h"

namespace kx {

// For every channel k below `count` whose bit is set in `in`'s requested
// bits and whose mixer buffer is given: copies `frames` samples from
// channelBuffers[k] to in->buffers[k] and sets bit k of `out`'s served bits.
// `frames` must not exceed a channel buffer; other bits of `out` stay as they
// are. No allocation, no system call.
void ServeChannels(const float* const* channelBuffers, int count, const CycleInputRecord* in, uint32_t frames,
                   CycleOutputRecord* out);

}  // namespace kx
