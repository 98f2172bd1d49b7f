// Channel-copy kernels: convert one channel of an interleaved buffer into one
// channel of another. Pure computation (see sample_layout.h).
#pragma once
#include "sample_layout.h"

namespace kx::audio {

// dst (frame 0), dst channel count, dst channel index, src (frame 0), src
// channel count, src channel index, frame count.
using ChannelCopyFn = void(KX_KERNEL_CALL*)(void* dst, int32_t dstChannels, int32_t dstChannel,
                                            const void* src, int32_t srcChannels, int32_t srcChannel,
                                            uint32_t frames);

// The kernel of a pair, or null when the pair has none.
ChannelCopyFn ChannelCopy(uint32_t dstType, uint32_t srcType);

}  // namespace kx::audio
