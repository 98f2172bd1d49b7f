// SSE2 groups of eight samples for the format-copy variants between 32-bit
// floats and 16-, 24- and 32-bit integers, and for integer copies with a
// gain. Every group gives exactly the plain loop's values (the Float rule):
//   - float to integer at unity gain in float lanes: scaling by a power of
//     two is exact, clipping before truncation equals the rule's limits;
//   - float or integer to integer with a gain in double lanes: the product
//     of a float or a 16/24-bit value and a float gain has at most 48
//     significant bits, so that it is exact in a double, as in the plain
//     loop;
//   - integer to float in float lanes: a 16/24-bit value is exact in a float
//     and its product with the gain is rounded once, as in the plain loop; a
//     32-bit value (also a 24-bit slot, taken unclipped) is rounded once to
//     a float at unity gain and scaled exactly.
// The groups need the SSE control register of ScopedMxcsr (round to nearest,
// no flushing) and contain no x87 code. Only for units that compile them
// under target("sse2").
#pragma once
#include <emmintrin.h>

#include "format_copy_kernels.h"

#define KX_SSE2_INLINE __attribute__((target("sse2"), always_inline)) inline

namespace kx::audio::sse2 {

// 2^(width - 1): full scale of an integer type on the ToFloat scale.
template <uint32_t T>
constexpr double kFull = double(1u << (LayoutOf(T).width - 1));

// Eight samples as two groups of four 32-bit lanes.
struct Eight {
  __m128i lo, hi;
};
struct EightF {
  __m128 lo, hi;
};

// ---------------------------------------------------------------------------
// Integer samples to and from 32-bit lanes (the value of the type's width;
// a slot as its 32 bits).
// ---------------------------------------------------------------------------

// Four packed 24-bit samples (12 bytes in the low part of v) as 32-bit
// lanes, sign-extended: each sample is moved into the upper three bytes of
// its lane and shifted down arithmetically.
KX_SSE2_INLINE __m128i Unpack24(__m128i v) {
  const __m128i ab = _mm_unpacklo_epi32(_mm_slli_si128(v, 1), _mm_srli_si128(v, 2));
  const __m128i cd = _mm_unpacklo_epi32(_mm_srli_si128(v, 5), _mm_srli_si128(v, 8));
  return _mm_srai_epi32(_mm_unpacklo_epi64(ab, cd), 8);
}

// Four 32-bit lanes as four packed 24-bit samples in the low 12 bytes.
KX_SSE2_INLINE __m128i Pack24(__m128i v) {
  const __m128i low24 = _mm_set1_epi64x(0x0000000000FFFFFFll), next24 = _mm_set1_epi64x(0x0000FFFFFF000000ll);
  // In each 64-bit half: the first sample's three bytes, then the second's.
  const __m128i halves = _mm_or_si128(_mm_and_si128(v, low24), _mm_and_si128(_mm_srli_epi64(v, 8), next24));
  const __m128i lowHalf = _mm_set_epi32(0, 0, -1, -1);
  return _mm_or_si128(_mm_and_si128(halves, lowHalf), _mm_srli_si128(_mm_andnot_si128(lowHalf, halves), 2));
}

template <uint32_t T>
KX_SSE2_INLINE Eight LoadInts(const uint8_t* p) {
  if constexpr (T == kPcm16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return {_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16), _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)};
  } else if constexpr (T == kPcm24) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    return {Unpack24(a), Unpack24(_mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4)))};
  } else {
    static_assert(LayoutOf(T).bytes == 4 && !LayoutOf(T).bigEndian && !LayoutOf(T).isFloat, "32-bit integers");
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))};
  }
}

// Stores eight values already within the type's range (16 bits: saturated
// here).
template <uint32_t T>
KX_SSE2_INLINE void StoreInts(uint8_t* p, Eight v) {
  if constexpr (T == kPcm16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v.lo, v.hi));
  } else if constexpr (T == kPcm24) {
    const __m128i a = Pack24(v.lo), b = Pack24(v.hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm_srli_si128(b, 4));
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), v.hi);
  }
}

KX_SSE2_INLINE EightF LoadFloats(const uint8_t* p) {
  return {_mm_loadu_ps(reinterpret_cast<const float*>(p)), _mm_loadu_ps(reinterpret_cast<const float*>(p + 16))};
}
KX_SSE2_INLINE void StoreFloats(uint8_t* p, EightF x) {
  _mm_storeu_ps(reinterpret_cast<float*>(p), x.lo);
  _mm_storeu_ps(reinterpret_cast<float*>(p + 16), x.hi);
}

// ---------------------------------------------------------------------------
// The conversions of four lanes.
// ---------------------------------------------------------------------------

// FromFloat / FromFloat32 of four floats at unity gain, in float lanes.
template <uint32_t D>
KX_SSE2_INLINE __m128i FromFloat4(__m128 x) {
  const __m128 y = _mm_mul_ps(x, _mm_set1_ps(float(kFull<D>)));
  if constexpr (LayoutOf(D).width == 32) {
    // Truncation gives 0x80000000 for NaN and beyond either limit; from
    // 2^31 up that becomes 0x7FFFFFFF.
    const __m128i over = _mm_castps_si128(_mm_cmpge_ps(y, _mm_set1_ps(2147483648.0f)));
    return _mm_xor_si128(_mm_cvttps_epi32(y), over);
  } else if constexpr (D == kPcm16) {
    // The high limit here; the low limit, NaN (kept by this operand order)
    // and 0x80000000 saturate in the pack to 16 bits.
    return _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(float(kFull<D> - 1)), y));
  } else {
    // NaN becomes the low limit (operand order of the max).
    const __m128 low = _mm_max_ps(y, _mm_set1_ps(float(-kFull<D>)));
    return _mm_cvttps_epi32(_mm_min_ps(low, _mm_set1_ps(float(kFull<D> - 1))));
  }
}

// FromFloat / FromFloat32 of two doubles already scaled to the integer
// range, into the low two lanes: clipped (NaN to the low limit), truncated.
template <uint32_t D>
KX_SSE2_INLINE __m128i FromScaled2(__m128d y) {
  y = _mm_max_pd(y, _mm_set1_pd(-kFull<D>));
  return _mm_cvttpd_epi32(_mm_min_pd(y, _mm_set1_pd(kFull<D> - 1)));
}

// Four floats times the gain into the integer type, in double lanes.
template <uint32_t D>
KX_SSE2_INLINE __m128i FromFloatGain4(__m128 x, __m128d gainScaled) {
  const __m128i lo = FromScaled2<D>(_mm_mul_pd(_mm_cvtps_pd(x), gainScaled));
  const __m128i hi = FromScaled2<D>(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), gainScaled));
  return _mm_unpacklo_epi64(lo, hi);
}

// Four integer values times the gain back into their own type, in double
// lanes (v x gain is the rule's y scaled to the integer range).
template <uint32_t D>
KX_SSE2_INLINE __m128i IntGain4(__m128i v, __m128d gain) {
  const __m128i lo = FromScaled2<D>(_mm_mul_pd(_mm_cvtepi32_pd(v), gain));
  const __m128i hi = FromScaled2<D>(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(v, 8)), gain));
  return _mm_unpacklo_epi64(lo, hi);
}

// ToFloat of four 32-bit lanes holding values of Bits bits (or a 16-bit
// value in the upper half: Bits 32), times the gain unless Unity.
template <int Bits, bool Unity>
KX_SSE2_INLINE __m128 ToFloat4(__m128i v, __m128 gain) {
  const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(float(1.0 / double(1u << (Bits - 1)))));
  return Unity ? x : _mm_mul_ps(x, gain);
}

// ToFloat of eight samples, times the gain unless Unity. 16-bit samples go
// to the upper half of their lanes (v << 16, exact in a float), which saves
// the sign extension.
template <uint32_t S, bool Unity>
KX_SSE2_INLINE EightF ToFloat8(const uint8_t* p, __m128 gain) {
  if constexpr (S == kPcm16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero = _mm_setzero_si128();
    return {ToFloat4<32, Unity>(_mm_unpacklo_epi16(zero, v), gain), ToFloat4<32, Unity>(_mm_unpackhi_epi16(zero, v), gain)};
  } else {
    const Eight v = LoadInts<S>(p);
    constexpr int kBits = LayoutOf(S).width;
    return {ToFloat4<kBits, Unity>(v.lo, gain), ToFloat4<kBits, Unity>(v.hi, gain)};
  }
}

// ---------------------------------------------------------------------------
// A run: groups of eight, and the last samples through a zero-filled group
// on the stack (so that nothing is read or written past the buffers).
// Each group reads all of its source before it writes, so that a
// destination no wider than its source may be the source.
// ---------------------------------------------------------------------------

template <size_t DB, size_t SB, class Group>
KX_SSE2_INLINE void Run(uint8_t* d, const uint8_t* s, size_t n, Group group) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    group(d + i * DB, s + i * SB);
    group(d + (i + 8) * DB, s + (i + 8) * SB);
  }
  for (; i + 8 <= n; i += 8) group(d + i * DB, s + i * SB);
  if (i < n) {
    alignas(16) uint8_t in[8 * SB] = {};
    alignas(16) uint8_t out[8 * DB];
    std::memcpy(in, s + i * SB, (n - i) * SB);
    group(out, in);
    std::memcpy(d + i * DB, out, (n - i) * DB);
  }
}

}  // namespace kx::audio::sse2
