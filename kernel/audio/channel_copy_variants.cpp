// SSE2 and AVX2 variants of the channel-copy kernels between 32-bit floats
// and 16-, 24- and 32-bit integers, and the choice among them. A variant
// moves eight frames per group: the eight samples of the source channel
// gathered into 32-bit lanes (loaded as a block where the channel is a mono
// float buffer), converted with the format-copy groups' rules
// (copy_groups_sse2.h, copy_groups_avx2.h: exactly the plain loop's values
// at unity gain), and written back one sample per frame (stored as a block
// where the destination is a mono float, 16- or 32-bit buffer). The last
// frames go through a group on the stack. Destination and source spans that
// overlap go to the plain loop, whose frame-by-frame order then decides.
// Each variant runs under the SSE control register of the rules and has no
// x87 code; its body is a function of its target (stack realigned), the
// entry around it stays baseline.
#include <immintrin.h>

#include "kx.h"
#include "channel_copy_kernels.h"
#include "copy_groups_avx2.h"
#include "copy_groups_sse2.h"
#include "float_state.h"
#include "simd_extensions.h"

namespace kx::audio {
namespace {

// The 32-bit lane of one source sample: a float's bits, an integer's value
// (a packed 24-bit value from its low two bytes and its sign-extended top
// byte: two loads, which the compiler keeps as scalar loads).
template <uint32_t S>
inline int32_t LaneOf(const uint8_t* p) {
  if constexpr (S == kFloat32) {
    return int32_t(Load32(p));
  } else if constexpr (S == kPcm24) {
    uint16_t low;
    std::memcpy(&low, p, 2);
    return int32_t(uint32_t(int32_t(int8_t(p[2]))) << 16 | low);
  } else {
    return ReadInt<S>(p);
  }
}

// Writes eight 32-bit lanes of values in D's range (16 bits: already packed
// to t16) one sample per frame.
template <uint32_t D>
inline void Scatter(uint8_t* d, ptrdiff_t step, const int32_t* t32, const int16_t* t16) {
  for (int k = 0; k < 8; ++k, d += step) {
    if constexpr (D == kPcm16) WriteInt<D>(d, t16[k]);
    else if constexpr (D == kFloat32) Store32(d, uint32_t(t32[k]));
    else WriteInt<D>(d, t32[k]);
  }
}

// ToFloat's scale of an integer type: 2^-(width - 1).
template <uint32_t S>
constexpr float kToFloat = float(1.0 / double(1u << (LayoutOf(S).width - 1)));

// ---------------------------------------------------------------------------
// SSE2: two groups of four lanes.
// ---------------------------------------------------------------------------

template <uint32_t D, uint32_t S>
struct Sse2Channel {
  static constexpr uint32_t kDst = D, kSrc = S;

  template <bool Dense>
  __attribute__((target("sse2"), always_inline)) static inline sse2::Eight Load(const uint8_t* s, ptrdiff_t st) {
    if constexpr (Dense && S == kFloat32)
      return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16))};
    else if constexpr (Dense && S != kPcm24)
      return sse2::LoadInts<S>(s);
    else
      return {_mm_setr_epi32(LaneOf<S>(s), LaneOf<S>(s + st), LaneOf<S>(s + 2 * st), LaneOf<S>(s + 3 * st)),
              _mm_setr_epi32(LaneOf<S>(s + 4 * st), LaneOf<S>(s + 5 * st), LaneOf<S>(s + 6 * st),
                             LaneOf<S>(s + 7 * st))};
  }

  template <bool DenseDst, bool DenseSrc>
  __attribute__((target("sse2"), always_inline)) static inline void Group(uint8_t* d, ptrdiff_t dt, const uint8_t* s,
                                                                         ptrdiff_t st) {
    const sse2::Eight v = Load<DenseSrc>(s, st);
    alignas(16) int32_t t32[8];
    alignas(16) int16_t t16[8];
    if constexpr (D == kFloat32) {
      const __m128 scale = _mm_set1_ps(kToFloat<S>);
      const __m128 lo = _mm_mul_ps(_mm_cvtepi32_ps(v.lo), scale), hi = _mm_mul_ps(_mm_cvtepi32_ps(v.hi), scale);
      if constexpr (DenseDst) return sse2::StoreFloats(d, {lo, hi});
      _mm_store_ps(reinterpret_cast<float*>(t32), lo);
      _mm_store_ps(reinterpret_cast<float*>(t32 + 4), hi);
    } else {
      static_assert(S == kFloat32, "integers from floats");
      const sse2::Eight w = {sse2::FromFloat4<D>(_mm_castsi128_ps(v.lo)), sse2::FromFloat4<D>(_mm_castsi128_ps(v.hi))};
      if constexpr (DenseDst && D != kPcm24) return sse2::StoreInts<D>(d, w);
      if constexpr (D == kPcm16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(t16), _mm_packs_epi32(w.lo, w.hi));
      } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(t32), w.lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(t32 + 4), w.hi);
      }
    }
    Scatter<D>(d, dt, t32, t16);
  }

  // groups x eight frames (see RunBulk).
  template <bool DenseDst, bool DenseSrc>
  __attribute__((target("sse2"), noinline)) KX_SIMD_ENTRY static void Bulk(uint8_t* d, ptrdiff_t dt, const uint8_t* s,
                                                                          ptrdiff_t st, size_t groups) {
    for (size_t g = 0; g < groups; ++g, d += 8 * dt, s += 8 * st) Group<DenseDst, DenseSrc>(d, dt, s, st);
  }
};

// ---------------------------------------------------------------------------
// AVX2: eight lanes at once.
// ---------------------------------------------------------------------------

template <uint32_t D, uint32_t S>
struct Avx2Channel {
  static constexpr uint32_t kDst = D, kSrc = S;

  template <bool Dense>
  __attribute__((target("avx2"), always_inline)) static inline __m256i Load(const uint8_t* s, ptrdiff_t st) {
    if constexpr (Dense && S == kFloat32)
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    else if constexpr (Dense && S != kPcm24)
      return avx2::LoadInts<S>(s);
    else
      return _mm256_setr_epi32(LaneOf<S>(s), LaneOf<S>(s + st), LaneOf<S>(s + 2 * st), LaneOf<S>(s + 3 * st),
                               LaneOf<S>(s + 4 * st), LaneOf<S>(s + 5 * st), LaneOf<S>(s + 6 * st),
                               LaneOf<S>(s + 7 * st));
  }

  template <bool DenseDst, bool DenseSrc>
  __attribute__((target("avx2"), always_inline)) static inline void Group(uint8_t* d, ptrdiff_t dt, const uint8_t* s,
                                                                         ptrdiff_t st) {
    const __m256i v = Load<DenseSrc>(s, st);
    alignas(32) int32_t t32[8];
    alignas(16) int16_t t16[8];
    if constexpr (D == kFloat32) {
      const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(v), _mm256_set1_ps(kToFloat<S>));
      if constexpr (DenseDst) return avx2::StoreFloats(d, x);
      _mm256_store_ps(reinterpret_cast<float*>(t32), x);
    } else {
      static_assert(S == kFloat32, "integers from floats");
      const __m256i w = avx2::FromFloat8<D>(_mm256_castsi256_ps(v));
      if constexpr (DenseDst && D != kPcm24) return avx2::StoreInts<D>(d, w);
      if constexpr (D == kPcm16)
        _mm_store_si128(reinterpret_cast<__m128i*>(t16),
                        _mm_packs_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1)));
      else
        _mm256_store_si256(reinterpret_cast<__m256i*>(t32), w);
    }
    Scatter<D>(d, dt, t32, t16);
  }

  template <bool DenseDst, bool DenseSrc>
  __attribute__((target("avx2"), noinline)) KX_SIMD_ENTRY static void Bulk(uint8_t* d, ptrdiff_t dt, const uint8_t* s,
                                                                          ptrdiff_t st, size_t groups) {
    for (size_t g = 0; g < groups; ++g, d += 8 * dt, s += 8 * st) Group<DenseDst, DenseSrc>(d, dt, s, st);
  }
};

// ---------------------------------------------------------------------------
// The entry: the kernel's pointers and steps, the plain loop for
// overlapping spans and channel counts below one, the bulk under the rules'
// SSE state, and the last frames through a group on the stack.
// ---------------------------------------------------------------------------

// Whether n samples of size bytes every step bytes from a and from b share a byte.
bool SpansOverlap(const uint8_t* a, ptrdiff_t aStep, ptrdiff_t aBytes, const uint8_t* b, ptrdiff_t bStep,
                  ptrdiff_t bBytes, uint32_t n) {
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
  const uintptr_t a1 = a0 + uintptr_t(n - 1) * uintptr_t(aStep) + uintptr_t(aBytes);
  const uintptr_t b1 = b0 + uintptr_t(n - 1) * uintptr_t(bStep) + uintptr_t(bBytes);
  return a0 < b1 && b0 < a1;
}

// groups x eight frames through G's bulk of the sides' kind: a side whose
// step is its sample size is dense (loaded or stored as a block).
template <class G>
void RunBulk(uint8_t* d, ptrdiff_t dt, const uint8_t* s, ptrdiff_t st, size_t groups) {
  const bool dd = dt == LayoutOf(G::kDst).bytes, sd = st == LayoutOf(G::kSrc).bytes;
  if (dd && sd) G::template Bulk<true, true>(d, dt, s, st, groups);
  else if (dd) G::template Bulk<true, false>(d, dt, s, st, groups);
  else if (sd) G::template Bulk<false, true>(d, dt, s, st, groups);
  else G::template Bulk<false, false>(d, dt, s, st, groups);
}

template <class G>
void KX_KERNEL_CALL ChannelVariant(void* dst, int32_t dstChannels, int32_t dstChannel, const void* src,
                                   int32_t srcChannels, int32_t srcChannel, uint32_t frames) {
  constexpr uint32_t D = G::kDst, S = G::kSrc;
  constexpr ptrdiff_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  if (frames == 0) return;
  auto* d = static_cast<uint8_t*>(dst) + dstChannel * db;
  auto* s = static_cast<const uint8_t*>(src) + srcChannel * sb;
  const ptrdiff_t dt = dstChannels * db, st = srcChannels * sb;
  if (dstChannels < 1 || srcChannels < 1 || SpansOverlap(d, dt, db, s, st, sb, frames))
    return PlainChannelCopy(D, S)(dst, dstChannels, dstChannel, src, srcChannels, srcChannel, frames);
  ScopedMxcsr csr;
  const size_t bulk = frames & ~7u;
  if (bulk) RunBulk<G>(d, dt, s, st, bulk / 8);
  if (const size_t k = frames - bulk) {
    uint8_t in[8 * sb] = {}, out[8 * db];
    for (size_t i = 0; i < k; ++i) std::memcpy(in + i * sb, s + (bulk + i) * st, sb);
    G::template Bulk<true, true>(out, db, in, sb, 1);
    for (size_t i = 0; i < k; ++i) std::memcpy(d + (bulk + i) * dt, out + i * db, db);
  }
}

using ChannelFn = ChannelCopyFn;

struct ChannelPair {
  uint32_t dst, src;
  ChannelFn sse2, avx2;  // avx2 null: the SSE2 variant also where AVX2 runs
};

template <uint32_t D, uint32_t S>
constexpr ChannelFn kSse2 = ChannelVariant<Sse2Channel<D, S>>;
template <uint32_t D, uint32_t S>
constexpr ChannelFn kAvx2 = ChannelVariant<Avx2Channel<D, S>>;

// The AVX2 variant where it is faster than the SSE2 one: not for packed
// 24-bit sources, whose scalar gathers the eight-lane build slows down.
const ChannelPair kPairs[] = {
    // dst     src       SSE2                      AVX2
    {kFloat32, kPcm16,   kSse2<kFloat32, kPcm16>,  kAvx2<kFloat32, kPcm16>},
    {kFloat32, kPcm24,   kSse2<kFloat32, kPcm24>,  nullptr},
    {kFloat32, kPcm32,   kSse2<kFloat32, kPcm32>,  kAvx2<kFloat32, kPcm32>},
    {kPcm16,   kFloat32, kSse2<kPcm16, kFloat32>,  kAvx2<kPcm16, kFloat32>},
    {kPcm24,   kFloat32, kSse2<kPcm24, kFloat32>,  kAvx2<kPcm24, kFloat32>},
    {kPcm32,   kFloat32, kSse2<kPcm32, kFloat32>,  kAvx2<kPcm32, kFloat32>},
};

}  // namespace

ChannelCopyFn ChannelCopyVariant(uint32_t dstType, uint32_t srcType, Variant v) {
  if (v == Variant::kPlain) return PlainChannelCopy(dstType, srcType);
  const ChannelPair* p = FindTypePair(kPairs, dstType, srcType);
  if (!p) return nullptr;
  return v == Variant::kSse2 ? p->sse2 : v == Variant::kAvx2 ? p->avx2 : nullptr;
}

ChannelCopyFn SelectChannelCopy(uint32_t dstType, uint32_t srcType, uint32_t cpuSupport, uint32_t extensions) {
  const ChannelPair* p = (cpuSupport & KXCPU_SSE2) ? FindTypePair(kPairs, dstType, srcType) : nullptr;
  if (!p) return PlainChannelCopy(dstType, srcType);
  return (extensions & kExtAvx2) && p->avx2 ? p->avx2 : p->sse2;
}

}  // namespace kx::audio
