// Channel-copy kernels: convert one channel of an interleaved buffer into one
// channel of another. Pure computation (see sample_layout.h).
#pragma once
#include "format_copy_kernels.h"
#include "sample_layout.h"

namespace kx::audio {

// dst (frame 0), dst channel count, dst channel index, src (frame 0), src
// channel count, src channel index, frame count.
using ChannelCopyFn = void(KX_KERNEL_CALL*)(void* dst, int32_t dstChannels, int32_t dstChannel,
                                            const void* src, int32_t srcChannels, int32_t srcChannel,
                                            uint32_t frames);

// The plain kernel of a pair, or null when the pair has none.
ChannelCopyFn PlainChannelCopy(uint32_t dstType, uint32_t srcType);

// One particular implementation of a pair (kPlain, kSse2, kAvx2), or null
// when it has none (channel_copy_variants.cpp). Every one gives the plain
// loop's values.
ChannelCopyFn ChannelCopyVariant(uint32_t dstType, uint32_t srcType, Variant v);

// The kernel the lookups hand out on a processor whose support word is
// cpuSupport and whose further extensions are extensions (kExt* of
// simd_extensions.h): with SSE2, the pair's AVX2 variant where the processor
// and the system support it and the pair has one, else its SSE2 variant;
// else the plain loop.
ChannelCopyFn SelectChannelCopy(uint32_t dstType, uint32_t srcType, uint32_t cpuSupport, uint32_t extensions);

}  // namespace kx::audio
