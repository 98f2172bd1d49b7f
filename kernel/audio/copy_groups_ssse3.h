// Packed 24-bit samples to and from 32-bit lanes with byte shuffles (SSSE3):
// eight samples, 24 bytes, read as the two 16-byte blocks at bytes 0 and 8
// and written as the same two blocks, so that a group touches exactly its
// own bytes. Only for units that compile them under target("ssse3") or a
// superset.
#pragma once
#include <tmmintrin.h>

#include <cstdint>

#define KX_SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline

namespace kx::audio::ssse3 {

// Eight 32-bit lanes as two groups of four.
struct Lanes8 {
  __m128i lo, hi;
};

// Eight packed samples at p in the upper three bytes of 32-bit lanes (the
// low byte 0: the value times 2^8): samples 0-3 are bytes 0-11 of the block
// at 0, samples 4-7 bytes 4-15 of the block at 8.
KX_SSSE3_INLINE Lanes8 Load24x8High(const uint8_t* p) {
  const __m128i first = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  const __m128i second = _mm_setr_epi8(-1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  return {_mm_shuffle_epi8(a, first), _mm_shuffle_epi8(b, second)};
}

// The same as sign-extended 32-bit lanes.
KX_SSSE3_INLINE Lanes8 Load24x8(const uint8_t* p) {
  const Lanes8 v = Load24x8High(p);
  return {_mm_srai_epi32(v.lo, 8), _mm_srai_epi32(v.hi, 8)};
}

// Eight lanes within the 24-bit range as eight packed samples at p. With
// Over (four), the low three bytes of lanes 0-3 and of lanes 4-7 each as the
// first twelve bytes of a 16-byte block at 0 and at 12, four bytes past the
// samples; else exactly the 24 bytes: lanes 0-3 as bytes 0-11 of the block
// at 0 and lanes 4-7 as bytes 4-15 of the block at 8, each block completed
// from the other.
template <size_t Over>
KX_SSSE3_INLINE void Store24x8(uint8_t* p, Lanes8 v) {
  const __m128i first = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i low = _mm_shuffle_epi8(v.lo, first);  // bytes 0-11 of the samples
  if constexpr (Over >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), _mm_shuffle_epi8(v.hi, first));
  } else {
    const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14);
    const __m128i high = _mm_shuffle_epi8(v.hi, second);  // bytes 12-23, at 4-15
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(low, _mm_slli_si128(high, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_or_si128(high, _mm_srli_si128(low, 8)));
  }
}

}  // namespace kx::audio::ssse3

#undef KX_SSSE3_INLINE
