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

#include "copy_run.h"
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

// Bytes a group of eight samples of type T may read past its own: packed
// 24-bit samples are read as four bytes each, each read overlapping the next
// sample. The run keeps these reads inside the source.
template <uint32_t T>
constexpr size_t kOverRead = T == kPcm24 ? 1 : 0;
// Bytes a group of eight packed 24-bit samples written from a wider source
// may write past its own: two, which lie before the next group's source
// also in place. From a source of the same size the writes are exact.
template <uint32_t D, uint32_t S>
constexpr size_t kOverWrite = D == kPcm24 && LayoutOf(S).bytes > 3 ? 2 : 0;

// Four packed 24-bit samples at p as 32-bit lanes, sign-extended (each read
// with the byte after it, which the shifts drop).
KX_SSE2_INLINE __m128i Load24x4(const uint8_t* p) {
  const __m128i ab = _mm_unpacklo_epi32(_mm_loadu_si32(p), _mm_loadu_si32(p + 3));
  const __m128i cd = _mm_unpacklo_epi32(_mm_loadu_si32(p + 6), _mm_loadu_si32(p + 9));
  return _mm_srai_epi32(_mm_slli_epi32(_mm_unpacklo_epi64(ab, cd), 8), 8);
}

// Four 32-bit lanes as four packed 24-bit samples at p, written as two
// eight-byte halves of two samples each; the first half's two bytes after
// its samples are covered by the second, the second's by the next call
// unless Last, which writes the last six bytes exactly.
template <bool Last>
KX_SSE2_INLINE void Store24x4(uint8_t* p, __m128i v) {
  const __m128i low24 = _mm_set1_epi64x(0x0000000000FFFFFFll), next24 = _mm_set1_epi64x(0x0000FFFFFF000000ll);
  const __m128i pairs = _mm_or_si128(_mm_and_si128(v, low24), _mm_and_si128(_mm_srli_epi64(v, 8), next24));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pairs);
  const __m128i second = _mm_unpackhi_epi64(pairs, pairs);
  if constexpr (Last) {
    const uint32_t four = uint32_t(_mm_cvtsi128_si32(second));
    const uint16_t two = uint16_t(_mm_extract_epi16(second, 2));
    std::memcpy(p + 6, &four, 4);
    std::memcpy(p + 10, &two, 2);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 6), second);
  }
}

template <uint32_t T>
KX_SSE2_INLINE Eight LoadInts(const uint8_t* p) {
  if constexpr (T == kPcm16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return {_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16), _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)};
  } else if constexpr (T == kPcm24) {
    return {Load24x4(p), Load24x4(p + 12)};
  } else {
    static_assert(LayoutOf(T).bytes == 4 && !LayoutOf(T).bigEndian && !LayoutOf(T).isFloat, "32-bit integers");
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))};
  }
}

// Stores eight values already within the type's range (16 bits: saturated
// here); Over: bytes it may write past them (kOverWrite).
template <uint32_t T, size_t Over = 0>
KX_SSE2_INLINE void StoreInts(uint8_t* p, Eight v) {
  if constexpr (T == kPcm16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v.lo, v.hi));
  } else if constexpr (T == kPcm24) {
    Store24x4<false>(p, v.lo);
    Store24x4<Over == 0>(p + 12, v.hi);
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
// range, into the low two lanes: clipped (NaN to the low limit), truncated;
// 16-bit lanes are limited by the pack of StoreInts.
template <uint32_t D>
KX_SSE2_INLINE __m128i FromScaled2(__m128d y) {
  if constexpr (D == kPcm16) {
    // As FromFloat4: the low limit, NaN and 0x80000000 saturate in the pack.
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_set1_pd(kFull<D> - 1), y));
  } else {
    y = _mm_max_pd(y, _mm_set1_pd(-kFull<D>));
    return _mm_cvttpd_epi32(_mm_min_pd(y, _mm_set1_pd(kFull<D> - 1)));
  }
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
// A run: groups of eight while their accesses (with the overlapping ones of
// kOverRead and kOverWrite) stay inside the buffers, streamed past the
// caches when the destination is far larger than them (StreamBulk), then
// the last samples through zero-filled groups on the stack. Each group reads
// all of its source before it writes, and writes nothing of the next group's
// source, so that a destination no wider than its source may be the source.
// ---------------------------------------------------------------------------

template <uint32_t D, uint32_t S, class Group>
KX_SSE2_INLINE void Run(uint8_t* d, const uint8_t* s, size_t n, Group group) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  constexpr size_t kOver = kOverWrite<D, S>;
  // Samples after a group that its reads or writes reach into.
  constexpr size_t readReach = (kOverRead<S> + sb - 1) / sb, writeReach = (kOver + db - 1) / db;
  constexpr size_t reach = readReach > writeReach ? readReach : writeReach;
  const size_t bulk = n > reach ? n - reach : 0;
  // The groups as a call of this target, for the frames (which have none).
  const auto call = [group](uint8_t* o, const uint8_t* i) __attribute__((target("sse2"))) { group(o, i); };
  size_t i = 0;
  if constexpr (kStreamable<D, kOver>) {
    if (StreamsBulk<D>(d, bulk & ~size_t(7))) {
      i = bulk & ~size_t(7);
      StreamBulk<D, S, kOverRead<S>, Sse2Streams>(d, s, i, call);
    }
  }
  for (; i + 16 <= bulk; i += 16) {
    group(d + i * db, s + i * sb);
    group(d + (i + 8) * db, s + (i + 8) * sb);
  }
  for (; i + 8 <= bulk; i += 8) group(d + i * db, s + i * sb);
  for (; i < n; i += 8) ThroughStack<D, S, kOver, kOverRead<S>>(d + i * db, s + i * sb, n - i < 8 ? n - i : 8, call);
}

}  // namespace kx::audio::sse2

#undef KX_SSE2_INLINE
