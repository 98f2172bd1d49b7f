// Format-copy kernels: convert a flat run of samples from one sample type to
// another with a gain on the ToFloat scale. Pure computation (see
// sample_layout.h).
#pragma once
#include "float_state.h"
#include "sample_layout.h"

namespace kx::audio {

// dst, src, number of samples (frames x channels), gain.
using FormatCopyFn = void(KX_KERNEL_CALL*)(void* dst, const void* src, uint32_t count, float gain);

// The implementations a marked pair can have; every one gives the plain
// loop's values.
enum class Variant { kPlain, kX87, kSse, kSse2, kSsse3, kAvx2 };

// The plain kernel of a pair, or null when the pair has none.
FormatCopyFn PlainFormatCopy(uint32_t dstType, uint32_t srcType);

// The kernel the lookup hands out on a processor whose support word is
// cpuSupport and whose further extensions are extensions (kExt* of
// simd_extensions.h): with SSE2, the pair's AVX2 variant, else its SSSE3
// variant, where the processor has them; else the variant its processor
// class selects, else the plain loop.
FormatCopyFn SelectFormatCopy(uint32_t dstType, uint32_t srcType, uint32_t cpuSupport, uint32_t extensions = 0);

// Whether the pair is one of those with processor-specific variants.
bool IsMarkedFormatPair(uint32_t dstType, uint32_t srcType);

// One particular implementation of a pair, or null when it has none.
FormatCopyFn FormatCopyVariant(uint32_t dstType, uint32_t srcType, Variant v);

// Walks n samples of type S into type D with op(dst sample, src sample).
// A wider destination walks from the last sample to the first and a narrower
// one from the first to the last, so that dst may equal src.
template <uint32_t D, uint32_t S, class Op>
inline void Walk(void* dst, const void* src, uint32_t n, Op op) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  if constexpr (db > sb) {
    for (size_t i = n; i-- > 0;) op(d + i * db, s + i * sb);
  } else {
    for (size_t i = 0; i < n; ++i) op(d + i * db, s + i * sb);
  }
}

// Whether a gain is unity, decided on its bits (no floating-point operation
// under the caller's state).
inline bool IsUnity(float gain) {
  uint32_t bits;
  std::memcpy(&bits, &gain, 4);
  return bits == 0x3F800000u;
}

// The Float rule over a run: unity gain skips the multiplication. Runs in a
// ScopedX87 (see FloatRun).
template <uint32_t D, uint32_t S>
__attribute__((noinline)) void FloatRunBody(void* dst, const void* src, uint32_t n, float gain) {
  if (IsUnity(gain)) {
    Walk<D, S>(dst, src, n, ConvertFloat<D, S>);
  } else {
    const double g = gain;
    Walk<D, S>(dst, src, n, [g](uint8_t* d, const uint8_t* s) { ConvertFloatGain<D, S>(d, s, g); });
  }
}

// The Float rule over a run under the x87 state it is defined in.
template <uint32_t D, uint32_t S>
inline void FloatRun(void* dst, const void* src, uint32_t n, float gain) {
  ScopedX87 fpu;
  FloatRunBody<D, S>(dst, src, n, gain);
}

// The kernel of one rule:
//   'F' Float rule;
//   'E' Exact rule at unity gain (integer shift), Float rule otherwise;
//   '=' same type: at unity gain a block move (nothing when dst equals src),
//       Float rule otherwise.
template <uint32_t D, uint32_t S, char Rule>
void KX_KERNEL_CALL FormatKernel(void* dst, const void* src, uint32_t n, float gain) {
  if constexpr (Rule == '=') {
    static_assert(D == S, "a copy keeps the type");
    if (IsUnity(gain)) {
      if (dst != src) std::memmove(dst, src, size_t(n) * LayoutOf(D).bytes);
      return;
    }
  } else if constexpr (Rule == 'E') {
    if (IsUnity(gain)) {
      Walk<D, S>(dst, src, n, ConvertExact<D, S>);
      return;
    }
  }
  FloatRun<D, S>(dst, src, n, gain);
}

}  // namespace kx::audio
