// Splitting a stereo buffer into two mono buffers and back. Samples move
// unchanged; 4-byte samples have processor-specific loops, and with AVX2
// 2-, 4- and 8-byte samples have loops of unaligned 32-byte moves, that move
// the same bytes.
#include <immintrin.h>
#include <mmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "kx.h"
#include "buffer_operations.h"
#include "sample_layout.h"
#include "simd_extensions.h"

namespace kx::audio {
namespace {

// An MMX quadword at any address, moved with movq (a byte copy would go
// through the floating-point stack, which MMX code shares).
typedef __m64 UnalignedM64 __attribute__((aligned(1), may_alias));

// Frame i starts at byte 2 * i * Size of s, left sample first. With Size 2, frame 3 is read from
// bytes 12 and 14 and written to byte 6 of l and r. memcpy lets the buffers have any alignment but
// requires that they do not overlap. The SIMD loops also use this for their leftover frames.
template <size_t Size>
void SplitPlain(uint8_t* l, uint8_t* r, const uint8_t* s, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    std::memcpy(l + i * Size, s + 2 * i * Size, Size);
    std::memcpy(r + i * Size, s + (2 * i + 1) * Size, Size);
  }
}

// The inverse of SplitPlain: with Size 4, frame 3 is read from byte 12 of l and of r and written
// to bytes 24 and 28 of d.
template <size_t Size>
void JoinPlain(uint8_t* d, const uint8_t* l, const uint8_t* r, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    std::memcpy(d + 2 * i * Size, l + i * Size, Size);
    std::memcpy(d + (2 * i + 1) * Size, r + i * Size, Size);
  }
}

// MMX: two frames of 4-byte samples per step.
__attribute__((target("mmx"))) void SplitMmx(uint8_t* l, uint8_t* r, const uint8_t* s, size_t frames) {
  size_t i = 0;
  // Runs only while two whole frames remain, so an odd last frame is never read past the end of
  // the buffer.
  for (; i + 2 <= frames; i += 2) {
    // a holds L0 R0 and b holds L1 R1; joining their low halves gives L0 L1 and their high halves
    // R0 R1.
    const __m64 a = *reinterpret_cast<const UnalignedM64*>(s + 8 * i);
    const __m64 b = *reinterpret_cast<const UnalignedM64*>(s + 8 * i + 8);
    *reinterpret_cast<UnalignedM64*>(l + 4 * i) = _mm_unpacklo_pi32(a, b);
    *reinterpret_cast<UnalignedM64*>(r + 4 * i) = _mm_unpackhi_pi32(a, b);
  }
  // MMX registers share the x87 register stack. Without this the stack stays marked full, and
  // later x87 arithmetic in the thread would give invalid results.
  _mm_empty();
  SplitPlain<4>(l + 4 * i, r + 4 * i, s + 8 * i, frames - i);
}

__attribute__((target("mmx"))) void JoinMmx(uint8_t* d, const uint8_t* l, const uint8_t* r, size_t frames) {
  size_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    // Here a holds L0 L1 and b holds R0 R1, so the low halves form frame 0 and the high halves
    // frame 1.
    const __m64 a = *reinterpret_cast<const UnalignedM64*>(l + 4 * i);
    const __m64 b = *reinterpret_cast<const UnalignedM64*>(r + 4 * i);
    *reinterpret_cast<UnalignedM64*>(d + 8 * i) = _mm_unpacklo_pi32(a, b);
    *reinterpret_cast<UnalignedM64*>(d + 8 * i + 8) = _mm_unpackhi_pi32(a, b);
  }
  _mm_empty();
  JoinPlain<4>(d + 8 * i, l + 4 * i, r + 4 * i, frames - i);
}

// SSE: eight frames of floats per step; all three buffers 16-byte aligned.
__attribute__((target("sse"))) KX_SIMD_ENTRY void SplitSse(uint8_t* l, uint8_t* r, const uint8_t* s, size_t frames) {
  auto* L = reinterpret_cast<float*>(l);
  auto* R = reinterpret_cast<float*>(r);
  auto* S = reinterpret_cast<const float*>(s);
  size_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    // These loads and the stores below fault on an address that is not a multiple of 16. A step
    // advances 32 bytes in each mono buffer and 64 in the stereo one, so aligned starts stay
    // aligned.
    __m128 a = _mm_load_ps(S + 2 * i), b = _mm_load_ps(S + 2 * i + 4);
    __m128 c = _mm_load_ps(S + 2 * i + 8), d = _mm_load_ps(S + 2 * i + 12);
    // a is L0 R0 L1 R1 and b is L2 R2 L3 R3. Elements 0 and 2 of each give L0 to L3; elements 1
    // and 3 give R0 to R3.
    _mm_store_ps(L + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_store_ps(R + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    _mm_store_ps(L + i + 4, _mm_shuffle_ps(c, d, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_store_ps(R + i + 4, _mm_shuffle_ps(c, d, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  // Up to seven frames remain. For 21 frames, i ends at 16 and the last five start at byte 64 of l
  // and r and byte 128 of s.
  SplitPlain<4>(l + 4 * i, r + 4 * i, s + 8 * i, frames - i);
}

__attribute__((target("sse"))) KX_SIMD_ENTRY void JoinSse(uint8_t* d, const uint8_t* l, const uint8_t* r, size_t frames) {
  auto* D = reinterpret_cast<float*>(d);
  auto* L = reinterpret_cast<const float*>(l);
  auto* R = reinterpret_cast<const float*>(r);
  size_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    // With L0 to L3 in a and R0 to R3 in b, the low unpack gives L0 R0 L1 R1 and the high one L2
    // R2 L3 R3, already in stereo order.
    __m128 a = _mm_load_ps(L + i), b = _mm_load_ps(R + i);
    __m128 c = _mm_load_ps(L + i + 4), e = _mm_load_ps(R + i + 4);
    _mm_store_ps(D + 2 * i, _mm_unpacklo_ps(a, b));
    _mm_store_ps(D + 2 * i + 4, _mm_unpackhi_ps(a, b));
    _mm_store_ps(D + 2 * i + 8, _mm_unpacklo_ps(c, e));
    _mm_store_ps(D + 2 * i + 12, _mm_unpackhi_ps(c, e));
  }
  JoinPlain<4>(d + 8 * i, l + 4 * i, r + 4 * i, frames - i);
}

// AVX2: 32 bytes of each mono buffer per step, any alignment; the rest by
// the plain loop. Shuffles only: the bytes move unchanged.
template <size_t Size>
__attribute__((target("avx2"), noinline)) KX_SIMD_ENTRY void SplitAvx2(uint8_t* l, uint8_t* r, const uint8_t* s,
                                                                        size_t frames) {
  constexpr size_t step = 32 / Size;  // frames per step
  size_t i = 0;
  for (; i + step <= frames; i += step) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * i * Size));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * i * Size + 32));
    __m256i left, right;
    if constexpr (Size == 2) {
      // Each half's left samples to its low eight bytes, right to its high;
      // then the quadwords in order: left 0-3, left 4-7, right 0-3, right 4-7.
      const __m256i split = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,  //
                                             0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
      const __m256i x = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(a, split), _MM_SHUFFLE(3, 1, 2, 0));
      const __m256i y = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(b, split), _MM_SHUFFLE(3, 1, 2, 0));
      left = _mm256_permute2x128_si256(x, y, 0x20);
      right = _mm256_permute2x128_si256(x, y, 0x31);
    } else if constexpr (Size == 4) {
      const __m256 x = _mm256_castsi256_ps(a), y = _mm256_castsi256_ps(b);
      left = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0))),
                                      _MM_SHUFFLE(3, 1, 2, 0));
      right = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))),
                                       _MM_SHUFFLE(3, 1, 2, 0));
    } else {
      static_assert(Size == 8, "2-, 4- and 8-byte samples");
      left = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), _MM_SHUFFLE(3, 1, 2, 0));
      right = _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l + i * Size), left);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r + i * Size), right);
  }
  SplitPlain<Size>(l + i * Size, r + i * Size, s + 2 * i * Size, frames - i);
}

template <size_t Size>
__attribute__((target("avx2"), noinline)) KX_SIMD_ENTRY void JoinAvx2(uint8_t* d, const uint8_t* l, const uint8_t* r,
                                                                       size_t frames) {
  constexpr size_t step = 32 / Size;
  size_t i = 0;
  for (; i + step <= frames; i += step) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + i * Size));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i * Size));
    // Pairs within each half, then the halves in order.
    __m256i lo, hi;
    if constexpr (Size == 2) lo = _mm256_unpacklo_epi16(a, b), hi = _mm256_unpackhi_epi16(a, b);
    else if constexpr (Size == 4) lo = _mm256_unpacklo_epi32(a, b), hi = _mm256_unpackhi_epi32(a, b);
    else lo = _mm256_unpacklo_epi64(a, b), hi = _mm256_unpackhi_epi64(a, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i * Size), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i * Size + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  JoinPlain<Size>(d + 2 * i * Size, l + i * Size, r + i * Size, frames - i);
}

// A low bit set in one address survives the OR, so a single test covers all three: addresses
// ending in 0, 8 and 0 combine to 8 and fail.
bool Aligned16(const void* a, const void* b, const void* c) {
  return ((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b) | reinterpret_cast<uintptr_t>(c)) & 15) == 0;
}

enum class Loop { kPlain, kMmx, kSse, kAvx2 };

// Whether the AVX2 loops run: SSE2 verified and AVX2 with the system's
// support.
bool Avx2Runs(uint32_t cpu, uint32_t extensions) { return (cpu & KXCPU_SSE2) && (extensions & kExtAvx2); }

// The loop for 4-byte samples: AVX2 where it runs; else MMX for 32-bit
// integers; for floats SSE when all three buffers are aligned, else MMX;
// the unpacked 24-bit type and processors without the extensions use the
// plain loop.
Loop LoopFor(uint32_t type, uint32_t cpu, uint32_t extensions, const void* a, const void* b, const void* c) {
  if (Avx2Runs(cpu, extensions)) return Loop::kAvx2;
  if (type == kPcm32) return (cpu & KXCPU_MMX) ? Loop::kMmx : Loop::kPlain;
  if (type != kFloat32) return Loop::kPlain;
  const bool aligned = Aligned16(a, b, c);
  if (aligned && (cpu & KXCPU_SSE)) return Loop::kSse;
  if (!aligned && (cpu & KXCPU_MMX)) return Loop::kMmx;
  return Loop::kPlain;
}

// Bytes per sample of the types these operations move; 0 for the others.
uint32_t StereoSampleBytes(uint32_t type) {
  // Packed 24-bit and big-endian types get 0, which both callers turn into kNotImpl.
  switch (type) {
    case kPcm8: return 1;
    case kPcm16: return 2;
    case kPcm32:
    case kFloat32:
    case kPcm24Unpacked: return 4;
    case kFloat64: return 8;
    default: return 0;
  }
}

}  // namespace

int32_t DeInterleave(void* left, void* right, const void* src, uint32_t type, uint32_t frames, uint32_t cpu,
                     uint32_t extensions) {
  auto* l = static_cast<uint8_t*>(left);
  auto* r = static_cast<uint8_t*>(right);
  auto* s = static_cast<const uint8_t*>(src);
  const bool avx2 = Avx2Runs(cpu, extensions);
  switch (StereoSampleBytes(type)) {
    case 1: SplitPlain<1>(l, r, s, frames); return S_OK;
    case 2: avx2 ? SplitAvx2<2>(l, r, s, frames) : SplitPlain<2>(l, r, s, frames); return S_OK;
    case 8: avx2 ? SplitAvx2<8>(l, r, s, frames) : SplitPlain<8>(l, r, s, frames); return S_OK;
    case 4:
      switch (LoopFor(type, cpu, extensions, left, right, src)) {
        case Loop::kAvx2: SplitAvx2<4>(l, r, s, frames); break;
        case Loop::kSse: SplitSse(l, r, s, frames); break;
        case Loop::kMmx: SplitMmx(l, r, s, frames); break;
        case Loop::kPlain: SplitPlain<4>(l, r, s, frames); break;
      }
      return S_OK;
    default: return E_NOTIMPL;
  }
}

int32_t Interleave(void* dst, const void* left, const void* right, uint32_t type, uint32_t frames, uint32_t cpu,
                   uint32_t extensions) {
  auto* d = static_cast<uint8_t*>(dst);
  auto* l = static_cast<const uint8_t*>(left);
  auto* r = static_cast<const uint8_t*>(right);
  const bool avx2 = Avx2Runs(cpu, extensions);
  switch (StereoSampleBytes(type)) {
    case 1: JoinPlain<1>(d, l, r, frames); return S_OK;
    case 2: avx2 ? JoinAvx2<2>(d, l, r, frames) : JoinPlain<2>(d, l, r, frames); return S_OK;
    case 8: avx2 ? JoinAvx2<8>(d, l, r, frames) : JoinPlain<8>(d, l, r, frames); return S_OK;
    case 4:
      switch (LoopFor(type, cpu, extensions, dst, left, right)) {
        case Loop::kAvx2: JoinAvx2<4>(d, l, r, frames); break;
        case Loop::kSse: JoinSse(d, l, r, frames); break;
        case Loop::kMmx: JoinMmx(d, l, r, frames); break;
        case Loop::kPlain: JoinPlain<4>(d, l, r, frames); break;
      }
      return S_OK;
    default: return E_NOTIMPL;
  }
}

}  // namespace kx::audio
