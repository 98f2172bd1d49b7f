// AVX2 groups of eight samples for the format-copy variants between 32-bit
// floats and 16-, 24- and 32-bit integers, and for integer copies with a
// gain: the operations of copy_groups_sse2.h on eight lanes at once, with
// the same operand orders (NaN handling), the same lanes for a gain (double)
// and the same single roundings, so that every group gives exactly the plain
// loop's values. They need the SSE control register of ScopedMxcsr and
// contain no x87 code. Only for units that compile them under target("avx2").
#pragma once
#include <immintrin.h>

#include "format_copy_kernels.h"

#define KX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace kx::audio::avx2 {

// 2^(width - 1): full scale of an integer type on the ToFloat scale.
template <uint32_t T>
constexpr double kFull = double(1u << (LayoutOf(T).width - 1));

KX_AVX2_INLINE __m256i Join(__m128i lo, __m128i hi) { return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1); }

// Eight packed 24-bit samples at p (24 bytes) in the upper three bytes of
// 32-bit lanes (the low byte 0: the value times 2^8): the 16-byte blocks at
// bytes 0 and 8 side by side, samples 0-3 from bytes 0-11 of the first and
// 4-7 from bytes 4-15 of the second.
KX_AVX2_INLINE __m256i Load24x8High(const uint8_t* p) {
  const __m256i bytes = Join(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
  const __m256i spread = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,  //
                                          -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15);
  return _mm256_shuffle_epi8(bytes, spread);
}

// Eight lanes within the 24-bit range as eight packed samples at p: the low
// three bytes of each lane packed within each half; with Over, the halves
// stored as 16 bytes at 0 and at 12 (four bytes past the samples), else as
// exactly the 24 bytes (the halves' twelve bytes moved together, stored as
// 16 and 8 bytes).
template <size_t Over>
KX_AVX2_INLINE void Store24x8(uint8_t* p, __m256i v) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i halves = _mm256_shuffle_epi8(v, pack);
  if constexpr (Over >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(halves));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), _mm256_extracti128_si256(halves, 1));
  } else {
    const __m256i packed = _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    // movlpd: one eight-byte store (movq into memory may be split in two here).
    _mm_storel_pd(reinterpret_cast<double*>(p + 16), _mm_castsi128_pd(_mm256_extracti128_si256(packed, 1)));
  }
}

// Eight integer samples of type T as 32-bit lanes (a slot as its 32 bits).
template <uint32_t T>
KX_AVX2_INLINE __m256i LoadInts(const uint8_t* p) {
  if constexpr (T == kPcm16) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  } else if constexpr (T == kPcm24) {
    return _mm256_srai_epi32(Load24x8High(p), 8);
  } else {
    static_assert(LayoutOf(T).bytes == 4 && !LayoutOf(T).bigEndian && !LayoutOf(T).isFloat, "32-bit integers");
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
}

// Eight values already within the type's range (16 bits: saturated here);
// Over: bytes it may write past them (kOverWrite24).
template <uint32_t T, size_t Over = 0>
KX_AVX2_INLINE void StoreInts(uint8_t* p, __m256i v) {
  if constexpr (T == kPcm16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
  } else if constexpr (T == kPcm24) {
    Store24x8<Over>(p, v);
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
}

KX_AVX2_INLINE __m256 LoadFloats(const uint8_t* p) { return _mm256_loadu_ps(reinterpret_cast<const float*>(p)); }
KX_AVX2_INLINE void StoreFloats(uint8_t* p, __m256 x) { _mm256_storeu_ps(reinterpret_cast<float*>(p), x); }

// FromFloat / FromFloat32 of eight floats at unity gain, in float lanes.
template <uint32_t D>
KX_AVX2_INLINE __m256i FromFloat8(__m256 x) {
  const __m256 y = _mm256_mul_ps(x, _mm256_set1_ps(float(kFull<D>)));
  if constexpr (LayoutOf(D).width == 32) {
    // Truncation gives 0x80000000 for NaN and beyond either limit; from
    // 2^31 up that becomes 0x7FFFFFFF.
    const __m256i over = _mm256_castps_si256(_mm256_cmp_ps(y, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ));
    return _mm256_xor_si256(_mm256_cvttps_epi32(y), over);
  } else if constexpr (D == kPcm16) {
    // The high limit here; the low limit, NaN (kept by this operand order)
    // and 0x80000000 saturate in the pack to 16 bits.
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_set1_ps(float(kFull<D> - 1)), y));
  } else {
    // NaN becomes the low limit (operand order of the max).
    const __m256 low = _mm256_max_ps(y, _mm256_set1_ps(float(-kFull<D>)));
    return _mm256_cvttps_epi32(_mm256_min_ps(low, _mm256_set1_ps(float(kFull<D> - 1))));
  }
}

// FromFloat of four doubles already scaled to the integer range: clipped
// (NaN to the low limit), truncated; 16-bit lanes are limited by the pack
// of StoreInts.
template <uint32_t D>
KX_AVX2_INLINE __m128i FromScaled4(__m256d y) {
  if constexpr (D == kPcm16) {
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_set1_pd(kFull<D> - 1), y));
  } else {
    y = _mm256_max_pd(y, _mm256_set1_pd(-kFull<D>));
    return _mm256_cvttpd_epi32(_mm256_min_pd(y, _mm256_set1_pd(kFull<D> - 1)));
  }
}

// Eight floats times the gain (scaled to the integer range) into the integer
// type, in double lanes.
template <uint32_t D>
KX_AVX2_INLINE __m256i FromFloatGain8(__m256 x, __m256d gainScaled) {
  const __m128i lo = FromScaled4<D>(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(x)), gainScaled));
  const __m128i hi = FromScaled4<D>(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), gainScaled));
  return Join(lo, hi);
}

// Eight integer values times the gain back into their own type, in double
// lanes.
template <uint32_t D>
KX_AVX2_INLINE __m256i IntGain8(__m256i v, __m256d gain) {
  const __m128i lo = FromScaled4<D>(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), gain));
  const __m128i hi = FromScaled4<D>(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), gain));
  return Join(lo, hi);
}

// ToFloat of eight samples, times the gain unless Unity: the value (exact in
// a float up to 24 bits; a 32-bit value rounded once) times the exact power
// of two of its width; a packed 24-bit value from the upper three bytes of
// its lane times 2^-31, the same number.
template <uint32_t S, bool Unity>
KX_AVX2_INLINE __m256 ToFloat8(const uint8_t* p, __m256 gain) {
  constexpr int kBits = S == kPcm24 ? 32 : LayoutOf(S).width;
  const __m256i v = S == kPcm24 ? Load24x8High(p) : LoadInts<S>(p);
  const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(v), _mm256_set1_ps(float(1.0 / double(1u << (kBits - 1)))));
  return Unity ? x : _mm256_mul_ps(x, gain);
}

}  // namespace kx::audio::avx2

#undef KX_AVX2_INLINE
