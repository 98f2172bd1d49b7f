// The SSSE3 and AVX2 variants of the format-copy kernels: floats to and from
// 16-, 24- (packed and in a slot) and 32-bit integers and 16/24-bit copies
// with a gain, eight samples per group, with the SSE2 variants' rules
// (copy_groups_sse2.h, copy_groups_avx2.h), so that every one gives exactly
// the plain loop's values. SSSE3 serves the packed 24-bit pairs (byte
// shuffles); AVX2 all of them. Each variant is an entry that sets the SSE
// control register of the rules and a body (noinline, stack realigned) under
// its target; the plain code around them stays baseline. An AVX2 run far
// larger than the caches writes its destination with non-temporal stores
// (the same values).
#include "wide_copy_variants.h"

#include <immintrin.h>

#include <type_traits>

#include "copy_groups_avx2.h"
#include "copy_groups_sse2.h"
#include "copy_groups_ssse3.h"
#include "copy_run.h"

namespace kx::audio {
namespace {

// A run of group (eight samples of D from eight of S) under the target: the
// bulk and the tail each a function of that target.
template <uint32_t D, uint32_t S, class Group>
__attribute__((target("ssse3"), always_inline)) inline void Ssse3Run(uint8_t* d, const uint8_t* s, size_t n,
                                                                     Group group) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  RunInEights<D, S, kOverWrite24<D, S>>(
      d, s, n,
      [group](uint8_t* o, const uint8_t* i, size_t count) __attribute__((target("ssse3"))) {
        size_t k = 0;
        for (; k + 16 <= count; k += 16) {
          group(o + k * db, i + k * sb);
          group(o + (k + 8) * db, i + (k + 8) * sb);
        }
        if (k < count) group(o + k * db, i + k * sb);
      },
      [group](uint8_t* o, const uint8_t* i) __attribute__((target("ssse3"))) { group(o, i); });
}

// The non-temporal stores of an AVX2 run's streamed bulk (as Sse2Streams): a
// group's 32 bytes in one move.
struct Avx2Streams : Sse2Streams {
  static constexpr size_t kWidest = 32;
  template <size_t Bytes>
  __attribute__((target("avx2"))) static void Store(uint8_t* d, const uint8_t* block) {
    if constexpr (Bytes == 32)
      _mm256_stream_si256(reinterpret_cast<__m256i*>(d), _mm256_load_si256(reinterpret_cast<const __m256i*>(block)));
    else
      Sse2Streams::Store<Bytes>(d, block);
  }
};

template <uint32_t D, uint32_t S, class Group>
__attribute__((target("avx2"), always_inline)) inline void Avx2Run(uint8_t* d, const uint8_t* s, size_t n,
                                                                   Group group) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  // The groups as a call of this target, for the frame (which has none).
  const auto call = [group](uint8_t* o, const uint8_t* i) __attribute__((target("avx2"))) { group(o, i); };
  RunInEights<D, S, kOverWrite24<D, S>>(
      d, s, n,
      [group, call](uint8_t* o, const uint8_t* i, size_t count) __attribute__((target("avx2"))) {
        if constexpr (kStreamable<D, kOverWrite24<D, S>>) {
          if (StreamsBulk<D>(o, count)) return StreamBulk<D, S, 0, Avx2Streams>(o, i, count, call);
        }
        size_t k = 0;
        for (; k + 16 <= count; k += 16) {
          group(o + k * db, i + k * sb);
          group(o + (k + 8) * db, i + (k + 8) * sb);
        }
        if (k < count) group(o + k * db, i + k * sb);
      },
      call);
}

// ---------------------------------------------------------------------------
// SSSE3: the SSE2 conversions of four lanes around the byte-shuffled packed
// 24-bit groups.
// ---------------------------------------------------------------------------

template <uint32_t D, uint32_t S>
__attribute__((target("ssse3"), noinline)) KX_SIMD_ENTRY void Ssse3Body(uint8_t* d, const uint8_t* s, size_t n,
                                                                         uint32_t gainBits) {
  using namespace sse2;
  const bool unity = gainBits == 0x3F800000u;
  const __m128 gain = _mm_castsi128_ps(_mm_set1_epi32(int32_t(gainBits)));
  if constexpr (S == kFloat32) {
    static_assert(D == kPcm24, "packed 24 bits from floats");
    if (unity) {
      Ssse3Run<D, S>(d, s, n, [](uint8_t* o, const uint8_t* i) __attribute__((target("ssse3"), always_inline)) {
        const EightF x = LoadFloats(i);
        ssse3::Store24x8<kOverWrite24<D, S>>(o, {FromFloat4<D>(x.lo), FromFloat4<D>(x.hi)});
      });
    } else {
      const __m128d g = _mm_mul_pd(_mm_cvtps_pd(gain), _mm_set1_pd(kFull<D>));  // exact: a power of two
      Ssse3Run<D, S>(d, s, n, [g](uint8_t* o, const uint8_t* i) __attribute__((target("ssse3"), always_inline)) {
        const EightF x = LoadFloats(i);
        ssse3::Store24x8<kOverWrite24<D, S>>(o, {FromFloatGain4<D>(x.lo, g), FromFloatGain4<D>(x.hi, g)});
      });
    }
  } else if constexpr (D == kFloat32) {
    static_assert(S == kPcm24, "floats from packed 24 bits");
    auto run = [&](auto unityTag) __attribute__((target("ssse3"), always_inline)) {
      constexpr bool kUnity = decltype(unityTag)::value;
      Ssse3Run<D, S>(d, s, n, [gain](uint8_t* o, const uint8_t* i) __attribute__((target("ssse3"), always_inline)) {
        // The value times 2^8, times 2^-31: the same number as the value times 2^-23.
        const ssse3::Lanes8 v = ssse3::Load24x8High(i);
        StoreFloats(o, {ToFloat4<32, kUnity>(v.lo, gain), ToFloat4<32, kUnity>(v.hi, gain)});
      });
    };
    if (unity) run(std::true_type());
    else run(std::false_type());
  } else {
    static_assert(D == kPcm24 && S == kPcm24, "a packed 24-bit copy with a gain");
    const __m128d g = _mm_cvtps_pd(gain);
    Ssse3Run<D, S>(d, s, n, [g](uint8_t* o, const uint8_t* i) __attribute__((target("ssse3"), always_inline)) {
      const ssse3::Lanes8 v = ssse3::Load24x8(i);
      ssse3::Store24x8<0>(o, {IntGain4<D>(v.lo, g), IntGain4<D>(v.hi, g)});
    });
  }
}

template <uint32_t D, uint32_t S>
void KX_KERNEL_CALL Ssse3Copy(void* dst, const void* src, uint32_t n, float gain) {
  if (!VectorTakes<D, S>(dst, src, gain)) return FormatKernel<D, S, D == S ? '=' : 'F'>(dst, src, n, gain);
  uint32_t gainBits;
  std::memcpy(&gainBits, &gain, 4);
  ScopedMxcsr csr;
  Ssse3Body<D, S>(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), n, gainBits);
}

// ---------------------------------------------------------------------------
// AVX2: eight lanes at once.
// ---------------------------------------------------------------------------

template <uint32_t D, uint32_t S>
__attribute__((target("avx2"), noinline)) KX_SIMD_ENTRY void Avx2Body(uint8_t* d, const uint8_t* s, size_t n,
                                                                       uint32_t gainBits) {
  using namespace avx2;
  const bool unity = gainBits == 0x3F800000u;
  const __m256 gain = _mm256_castsi256_ps(_mm256_set1_epi32(int32_t(gainBits)));
  if constexpr (S == kFloat32) {
    if (unity) {
      Avx2Run<D, S>(d, s, n, [](uint8_t* o, const uint8_t* i) __attribute__((target("avx2"), always_inline)) {
        StoreInts<D, kOverWrite24<D, S>>(o, FromFloat8<D>(LoadFloats(i)));
      });
    } else {
      const __m256d g = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(gain)), _mm256_set1_pd(kFull<D>));
      Avx2Run<D, S>(d, s, n, [g](uint8_t* o, const uint8_t* i) __attribute__((target("avx2"), always_inline)) {
        StoreInts<D, kOverWrite24<D, S>>(o, FromFloatGain8<D>(LoadFloats(i), g));
      });
    }
  } else if constexpr (D == kFloat32) {
    auto run = [&](auto unityTag) __attribute__((target("avx2"), always_inline)) {
      constexpr bool kUnity = decltype(unityTag)::value;
      Avx2Run<D, S>(d, s, n, [gain](uint8_t* o, const uint8_t* i) __attribute__((target("avx2"), always_inline)) {
        StoreFloats(o, ToFloat8<S, kUnity>(i, gain));
      });
    };
    if (unity) run(std::true_type());
    else run(std::false_type());
  } else {
    static_assert(D == S, "an integer copy with a gain");
    const __m256d g = _mm256_cvtps_pd(_mm256_castps256_ps128(gain));
    Avx2Run<D, S>(d, s, n, [g](uint8_t* o, const uint8_t* i) __attribute__((target("avx2"), always_inline)) {
      StoreInts<D>(o, IntGain8<D>(LoadInts<S>(i), g));
    });
  }
}

template <uint32_t D, uint32_t S>
void KX_KERNEL_CALL Avx2Copy(void* dst, const void* src, uint32_t n, float gain) {
  if (!VectorTakes<D, S>(dst, src, gain)) return FormatKernel<D, S, D == S ? '=' : 'F'>(dst, src, n, gain);
  uint32_t gainBits;
  std::memcpy(&gainBits, &gain, 4);
  ScopedMxcsr csr;
  Avx2Body<D, S>(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), n, gainBits);
}

// ---------------------------------------------------------------------------
// The pairs and their variants.
// ---------------------------------------------------------------------------

struct WidePair {
  uint32_t dst, src;
  FormatCopyFn ssse3, avx2;
};

const WidePair kWide[] = {
    // dst              src             SSSE3                          AVX2
    {kPcm16,         kFloat32,       nullptr,                       Avx2Copy<kPcm16, kFloat32>},
    {kPcm24,         kFloat32,       Ssse3Copy<kPcm24, kFloat32>,   Avx2Copy<kPcm24, kFloat32>},
    {kPcm24Unpacked, kFloat32,       nullptr,                       Avx2Copy<kPcm24Unpacked, kFloat32>},
    {kPcm32,         kFloat32,       nullptr,                       Avx2Copy<kPcm32, kFloat32>},
    {kFloat32,       kPcm16,         nullptr,                       Avx2Copy<kFloat32, kPcm16>},
    {kFloat32,       kPcm24,         Ssse3Copy<kFloat32, kPcm24>,   Avx2Copy<kFloat32, kPcm24>},
    {kFloat32,       kPcm24Unpacked, nullptr,                       Avx2Copy<kFloat32, kPcm24Unpacked>},
    {kFloat32,       kPcm32,         nullptr,                       Avx2Copy<kFloat32, kPcm32>},
    {kPcm16,         kPcm16,         nullptr,                       Avx2Copy<kPcm16, kPcm16>},
    {kPcm24,         kPcm24,         Ssse3Copy<kPcm24, kPcm24>,     Avx2Copy<kPcm24, kPcm24>},
};

}  // namespace

FormatCopyFn Ssse3FormatCopy(uint32_t dstType, uint32_t srcType) {
  const WidePair* w = FindTypePair(kWide, dstType, srcType);
  return w ? w->ssse3 : nullptr;
}

FormatCopyFn Avx2FormatCopy(uint32_t dstType, uint32_t srcType) {
  const WidePair* w = FindTypePair(kWide, dstType, srcType);
  return w ? w->avx2 : nullptr;
}

}  // namespace kx::audio
