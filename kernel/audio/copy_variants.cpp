// Processor-specific variants of the format-copy kernels for the pairs
// between floats and integers that dominate rendering and reading, and for
// integer copies with a gain; and the choice among them by processor class.
//
// Every variant gives exactly the plain loop's values, whatever the
// caller's floating-point state: each runs under the x87 control word and
// the SSE control register its rule is computed in (float_state.h), set
// once per call. The float-to-integer variants of the x87 unit and of SSE
// work at unity gain, where scaling by a power of two is exact and clipping
// before truncation equals the plain rule, and hand a gain to the plain
// loop; the SSE2 variants are exact also with a gain where the product fits
// a double (copy_groups_sse2.h). Scalar prologues and tails use the plain
// per-sample conversion or a group on the stack.
#include <mmintrin.h>
#include <xmmintrin.h>
#include <emmintrin.h>

#include <type_traits>

#include "kx.h"
#include "copy_groups_sse2.h"
#include "format_copy_kernels.h"
#include "simd_extensions.h"
#include "wide_copy_variants.h"

namespace kx::audio {
namespace {

// Runs of at least this many samples are written with non-temporal stores
// (they would only evict the cache); shorter ones stay cache-resident for
// the reader that follows.
constexpr uint32_t kStreamSamples = 1u << 16;

// An MMX quadword at any address, loaded and stored with movq (a byte copy
// would go through the floating-point stack, which MMX code shares).
typedef __m64 UnalignedM64 __attribute__((aligned(1), may_alias));

template <uint32_t D>
constexpr double kScale = double(1u << (LayoutOf(D).width - 1));
template <uint32_t D>
constexpr double kLow = -kScale<D>;
template <uint32_t D>
constexpr double kHigh = kScale<D> - 1;

bool Misaligned(const void* p, uintptr_t to) { return (reinterpret_cast<uintptr_t>(p) & (to - 1)) != 0; }

// ---------------------------------------------------------------------------
// Floating-point unit with truncating rounding, two samples per step.
// ---------------------------------------------------------------------------

// Converts by the current rounding mode (truncation while the variant runs).
inline int32_t X87Store(double y) {
  int32_t i;
  asm volatile("fistpl %0" : "=m"(i) : "t"(y) : "st");
  return i;
}

// Two samples per step under truncating rounding, the tail under rounding to
// nearest. Runs in a ScopedX87 (see X87FromFloat).
template <uint32_t D, uint32_t S>
__attribute__((noinline)) void X87FromFloatBody(uint8_t* d, const uint8_t* s, uint32_t n) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  auto scaled = [](const uint8_t* p) {
    double y = ToFloat<S>(p) * kScale<D>;
    return !(y > kLow<D>) ? kLow<D> : y > kHigh<D> ? kHigh<D> : y;
  };
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const double y0 = scaled(s + i * sb), y1 = scaled(s + (i + 1) * sb);
    const int32_t v0 = X87Store(y0), v1 = X87Store(y1);
    WriteInt<D>(d + i * db, v0);
    WriteInt<D>(d + (i + 1) * db, v1);
  }
  ScopedX87::Set(kX87Nearest);
  for (; i < n; ++i) ConvertFloat<D, S>(d + i * db, s + i * sb);
}

template <uint32_t D, uint32_t S>
void KX_KERNEL_CALL X87FromFloat(void* dst, const void* src, uint32_t n, float gain) {
  if (!IsUnity(gain)) return FormatKernel<D, S, 'F'>(dst, src, n, gain);
  ScopedX87 fpu(kX87TowardZero);
  X87FromFloatBody<D, S>(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), n);
}

// A SIMD variant's body (noinline) run under the state of the rules: the
// x87 control word for its scalar parts, the SSE control register for its
// vector parts. The gain is passed by address: a compiler may pass a float
// of a function of its own in a vector register, which the caller (baseline
// code) has not got.
using KernelBody = void (*)(void* dst, const void* src, uint32_t n, const float& gain);
template <KernelBody Body>
void KX_KERNEL_CALL UnderRuleState(void* dst, const void* src, uint32_t n, float gain) {
  ScopedX87 fpu;
  ScopedMxcsr csr;
  Body(dst, src, n, gain);
}

// ---------------------------------------------------------------------------
// Float to 8/16/24 bits with SSE: four floats at a time, sixteen per step.
// ---------------------------------------------------------------------------

template <uint32_t D, bool Stream>
__attribute__((target("mmx,sse"))) inline void SseStore4(uint8_t* d, __m128 x) {
  // Clip in the floating domain (NaN becomes the low limit), then truncate.
  x = _mm_max_ps(x, _mm_set1_ps(float(kLow<D>)));
  x = _mm_min_ps(x, _mm_set1_ps(float(kHigh<D>)));
  const __m64 lo = _mm_cvttps_pi32(x), hi = _mm_cvttps_pi32(_mm_movehl_ps(x, x));
  if constexpr (D == kPcm16) {
    if constexpr (Stream) _mm_stream_pi(reinterpret_cast<__m64*>(d), _mm_packs_pi32(lo, hi));
    else *reinterpret_cast<UnalignedM64*>(d) = _mm_packs_pi32(lo, hi);
  } else if constexpr (D == kPcm8) {
    const __m64 words = _mm_packs_pi32(lo, hi);
    const __m64 bytes = _mm_xor_si64(_mm_packs_pi16(words, words), _mm_set1_pi8(char(0x80)));
    const int32_t four = _mm_cvtsi64_si32(bytes);
    std::memcpy(d, &four, 4);
  } else {
    WriteInt<D>(d, _mm_cvtsi64_si32(lo));
    WriteInt<D>(d + 3, _mm_cvtsi64_si32(_mm_srli_si64(lo, 32)));
    WriteInt<D>(d + 6, _mm_cvtsi64_si32(hi));
    WriteInt<D>(d + 9, _mm_cvtsi64_si32(_mm_srli_si64(hi, 32)));
  }
}

// Whole groups of four from sample i on (s + i 16-byte aligned); returns
// the index after the last group.
// The MMX sections are functions of their own that end with emms: MMX
// shares the floating-point unit's registers, so no scalar floating-point
// code may run inside them.
template <uint32_t D, bool Stream>
__attribute__((target("mmx,sse"), noinline)) size_t SseFromFloat32Groups(uint8_t* d, const float* s, size_t i, size_t n) {
  constexpr size_t db = LayoutOf(D).bytes;
  const __m128 scale = _mm_set1_ps(float(kScale<D>));
  for (; i + 16 <= n; i += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(s + i + 64), _MM_HINT_NTA);
    SseStore4<D, Stream>(d + i * db, _mm_mul_ps(_mm_load_ps(s + i), scale));
    SseStore4<D, Stream>(d + (i + 4) * db, _mm_mul_ps(_mm_load_ps(s + i + 4), scale));
    SseStore4<D, Stream>(d + (i + 8) * db, _mm_mul_ps(_mm_load_ps(s + i + 8), scale));
    SseStore4<D, Stream>(d + (i + 12) * db, _mm_mul_ps(_mm_load_ps(s + i + 12), scale));
  }
  for (; i + 4 <= n; i += 4) SseStore4<D, Stream>(d + i * db, _mm_mul_ps(_mm_load_ps(s + i), scale));
  _mm_empty();
  return i;
}

// The SSE groups of a run (streaming from kStreamSamples on), then the fence
// for their streaming stores.
template <uint32_t D>
__attribute__((target("mmx,sse"))) size_t SseFromFloat32Run(uint8_t* d, const float* s, size_t i, size_t n) {
  i = n >= kStreamSamples ? SseFromFloat32Groups<D, true>(d, s, i, n) : SseFromFloat32Groups<D, false>(d, s, i, n);
  _mm_sfence();
  return i;
}

// Float or double (S) to 8/16/24 bits (D) around the given groups: the plain
// loop for a gain and for a source off its sample grid (which never reaches
// 16-byte alignment), else scalar samples up to s's 16-byte boundary,
// Groups(d, s, i, n) for the bulk, and the scalar tail. Inlined into each
// variant, so that it runs under the variant's target.
template <uint32_t D, uint32_t S, auto Groups>
__attribute__((always_inline)) inline void FromFloat(void* dst, const void* src, uint32_t n, float gain) {
  using T = std::conditional_t<S == kFloat32, float, double>;
  if (!IsUnity(gain) || Misaligned(src, sizeof(T))) return FormatKernel<D, S, 'F'>(dst, src, n, gain);
  constexpr size_t db = LayoutOf(D).bytes;
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const T*>(src);
  auto scalar = [&](size_t k) { ConvertFloat<D, S>(d + k * db, reinterpret_cast<const uint8_t*>(s + k)); };
  size_t i = 0;
  for (; i < n && Misaligned(s + i, 16); ++i) scalar(i);
  i = Groups(d, s, i, n);
  for (; i < n; ++i) scalar(i);
}

template <uint32_t D>
__attribute__((target("mmx,sse"), noinline)) KX_SIMD_ENTRY void SseFromFloat32(void* dst, const void* src, uint32_t n,
                                                                               const float& gain) {
  FromFloat<D, kFloat32, SseFromFloat32Run<D>>(dst, src, n, gain);
}

// ---------------------------------------------------------------------------
// Double to 8/16/24 bits with SSE2: four doubles per group.
// ---------------------------------------------------------------------------

// Two aligned doubles scaled, clipped (NaN to the low limit) and truncated
// into the low two 32-bit lanes.
template <uint32_t D>
__attribute__((target("sse2"))) inline __m128i Sse2Clip2(const double* s) {
  const __m128d x = _mm_mul_pd(_mm_load_pd(s), _mm_set1_pd(kScale<D>));
  return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(x, _mm_set1_pd(kLow<D>)), _mm_set1_pd(kHigh<D>)));
}

// Groups of four doubles from sample i on (s + i 16-byte aligned); returns
// the index after the last group.
template <uint32_t D>
__attribute__((target("sse2"))) size_t Sse2FromFloat64Groups(uint8_t* d, const double* s, size_t i, size_t n) {
  constexpr size_t db = LayoutOf(D).bytes;
  for (; i + 4 <= n; i += 4) {
    _mm_prefetch(reinterpret_cast<const char*>(s + i + 32), _MM_HINT_NTA);
    const __m128i v = _mm_unpacklo_epi64(Sse2Clip2<D>(s + i), Sse2Clip2<D>(s + i + 2));
    uint8_t* out = d + i * db;
    if constexpr (D == kPcm16) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(v, v));
    } else if constexpr (D == kPcm8) {
      const __m128i words = _mm_packs_epi32(v, v);
      const int32_t four = _mm_cvtsi128_si32(_mm_xor_si128(_mm_packs_epi16(words, words), _mm_set1_epi8(char(0x80))));
      std::memcpy(out, &four, 4);
    } else {
      int32_t four[4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(four), v);
      for (int k = 0; k < 4; ++k) WriteInt<D>(out + 3 * k, four[k]);
    }
  }
  return i;
}

template <uint32_t D>
__attribute__((target("sse2"), noinline)) KX_SIMD_ENTRY void Sse2FromFloat64(void* dst, const void* src, uint32_t n,
                                                                             const float& gain) {
  FromFloat<D, kFloat64, Sse2FromFloat64Groups<D>>(dst, src, n, gain);
}

// ---------------------------------------------------------------------------
// 16 bits to float and double.
// ---------------------------------------------------------------------------

// Whole groups of four 16-bit samples into floats from sample i on (d + i
// 16-byte aligned), times *gain unless Unity; returns the index after the
// last group. An MMX section (see above).
template <bool Unity>
__attribute__((target("mmx,sse"), noinline)) size_t SseFloat32FromPcm16Groups(float* d, const uint8_t* s, size_t i,
                                                                            size_t n, const float* gain) {
  const __m128 scale = _mm_set1_ps(1.0f / 32768.0f), g = _mm_load1_ps(gain);
  const bool stream = n >= kStreamSamples;
  auto group = [](float* out, const uint8_t* in, __m128 scale, __m128 g, bool stream)
                   __attribute__((target("mmx,sse"), always_inline)) {
    __m128 x = _mm_mul_ps(_mm_cvtpi16_ps(*reinterpret_cast<const UnalignedM64*>(in)), scale);
    if (!Unity) x = _mm_mul_ps(x, g);
    if (stream) _mm_stream_ps(out, x);
    else _mm_store_ps(out, x);
  };
  for (; i + 16 <= n; i += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(s + 2 * i + 64), _MM_HINT_NTA);
    group(d + i, s + 2 * i, scale, g, stream);
    group(d + i + 4, s + 2 * i + 8, scale, g, stream);
    group(d + i + 8, s + 2 * i + 16, scale, g, stream);
    group(d + i + 12, s + 2 * i + 24, scale, g, stream);
  }
  for (; i + 4 <= n; i += 4) group(d + i, s + 2 * i, scale, g, stream);
  _mm_empty();
  return i;
}

// The SSE groups of a run, then the fence for their streaming stores.
__attribute__((target("mmx,sse"))) size_t SseFloat32Groups(float* d, const uint8_t* s, size_t i, size_t n,
                                                           const float* gain, bool unity) {
  i = unity ? SseFloat32FromPcm16Groups<true>(d, s, i, n, gain) : SseFloat32FromPcm16Groups<false>(d, s, i, n, gain);
  _mm_sfence();
  return i;
}

// Four 16-bit samples as four 32-bit integers.
__attribute__((target("sse2"))) inline __m128i Widen4(const uint8_t* s) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
  return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}

// Groups of four 16-bit samples into doubles from sample i on (d + i
// 16-byte aligned), eight per step; returns the index after the last group.
template <bool Unity, bool Stream>
__attribute__((target("sse2"))) size_t Sse2FloatGroups(double* d, const uint8_t* s, size_t i, size_t n,
                                                       const double* gain) {
  const __m128d scale = _mm_set1_pd(1.0 / 32768.0), g = _mm_load1_pd(gain);
  auto group = [](double* out, const uint8_t* in, __m128d scale, __m128d g) __attribute__((target("sse2"), always_inline)) {
    const __m128i v = Widen4(in);
    __m128d lo = _mm_mul_pd(_mm_cvtepi32_pd(v), scale), hi = _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(v, 8)), scale);
    if (!Unity) lo = _mm_mul_pd(lo, g), hi = _mm_mul_pd(hi, g);
    if (Stream) _mm_stream_pd(out, lo), _mm_stream_pd(out + 2, hi);
    else _mm_store_pd(out, lo), _mm_store_pd(out + 2, hi);
  };
  for (; i + 8 <= n; i += 8) {
    _mm_prefetch(reinterpret_cast<const char*>(s + 2 * i + 64), _MM_HINT_NTA);
    group(d + i, s + 2 * i, scale, g);
    group(d + i + 4, s + 2 * i + 8, scale, g);
  }
  for (; i + 4 <= n; i += 4) group(d + i, s + 2 * i, scale, g);
  return i;
}

// The SSE2 groups of a run (streaming from kStreamSamples on), then the
// fence for their streaming stores.
template <class T>
__attribute__((target("sse2"))) size_t Sse2Groups(T* d, const uint8_t* s, size_t i, size_t n, const T* gain,
                                                  bool unity) {
  const bool stream = n >= kStreamSamples;
  if (unity) i = stream ? Sse2FloatGroups<true, true>(d, s, i, n, gain) : Sse2FloatGroups<true, false>(d, s, i, n, gain);
  else i = stream ? Sse2FloatGroups<false, true>(d, s, i, n, gain) : Sse2FloatGroups<false, false>(d, s, i, n, gain);
  _mm_sfence();
  return i;
}

// 16 bits to float or double (D) around the given groups: the plain loop in
// place and for a destination off its sample grid (which never reaches
// 16-byte alignment), else scalar samples up to d's 16-byte boundary, Groups(d, s, i, n, gain in the type of
// D, unity) for the bulk, and the scalar tail. Inlined into each variant, so
// that it runs under the variant's target.
template <uint32_t D, auto Groups>
__attribute__((always_inline)) inline void Pcm16ToFloat(void* dst, const void* src, uint32_t n, float gain) {
  if (dst == src || Misaligned(dst, LayoutOf(D).bytes)) return FormatKernel<D, kPcm16, 'F'>(dst, src, n, gain);
  using T = std::conditional_t<D == kFloat32, float, double>;
  auto* d = static_cast<T*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  const double g = gain;
  const T groupGain = T(gain);
  const bool unity = IsUnity(gain);
  auto scalar = [&](size_t k) {
    if (unity) ConvertFloat<D, kPcm16>(reinterpret_cast<uint8_t*>(d + k), s + 2 * k);
    else ConvertFloatGain<D, kPcm16>(reinterpret_cast<uint8_t*>(d + k), s + 2 * k, g);
  };
  size_t i = 0;
  for (; i < n && Misaligned(d + i, 16); ++i) scalar(i);
  i = Groups(d, s, i, n, &groupGain, unity);
  for (; i < n; ++i) scalar(i);
}

__attribute__((target("mmx,sse"), noinline)) KX_SIMD_ENTRY void SseFloat32FromPcm16(void* dst, const void* src,
                                                                                    uint32_t n, const float& gain) {
  Pcm16ToFloat<kFloat32, SseFloat32Groups>(dst, src, n, gain);
}

__attribute__((target("sse2"), noinline)) KX_SIMD_ENTRY void Sse2Float64FromPcm16(void* dst, const void* src,
                                                                                  uint32_t n, const float& gain) {
  Pcm16ToFloat<kFloat64, Sse2Groups<double>>(dst, src, n, gain);
}

// ---------------------------------------------------------------------------
// SSE2, eight samples per group: floats to and from 16-, 24- (packed and in
// a slot) and 32-bit integers, and 16- and 24-bit copies with a gain. A run
// far larger than the caches writes its destination with non-temporal
// stores (the same values; copy_run.h).
// ---------------------------------------------------------------------------

// Whether the SSE2 groups take a call; the rest goes to the plain loop: a
// wider destination in place (the plain loop walks backward), a copy at unity
// gain (a block move), and a gain with a 32-bit source value (its product
// with the gain needs more than a double's precision).
template <uint32_t D, uint32_t S>
bool Sse2Takes(const void* dst, const void* src, float gain) {
  constexpr Layout LD = LayoutOf(D), LS = LayoutOf(S);
  if (LD.bytes > LS.bytes && dst == src) return false;
  if (IsUnity(gain)) return D != S;
  return LS.isFloat || (LS.width <= 24 && !LS.slot);
}

template <uint32_t D, uint32_t S>
__attribute__((target("sse2"), noinline)) KX_SIMD_ENTRY void Sse2Body(uint8_t* d, const uint8_t* s, size_t n,
                                                                       uint32_t gainBits) {
  using namespace sse2;
  const bool unity = gainBits == 0x3F800000u;
  const __m128 gain = _mm_castsi128_ps(_mm_set1_epi32(int32_t(gainBits)));
  if constexpr (S == kFloat32) {
    if (unity) {
      Run<D, S>(d, s, n, [](uint8_t* o, const uint8_t* i) __attribute__((target("sse2"), always_inline)) {
        const EightF x = LoadFloats(i);
        StoreInts<D, kOverWrite<D, S>>(o, {FromFloat4<D>(x.lo), FromFloat4<D>(x.hi)});
      });
    } else {
      const __m128d g = _mm_mul_pd(_mm_cvtps_pd(gain), _mm_set1_pd(kFull<D>));  // exact: a power of two
      Run<D, S>(d, s, n, [g](uint8_t* o, const uint8_t* i) __attribute__((target("sse2"), always_inline)) {
        const EightF x = LoadFloats(i);
        StoreInts<D, kOverWrite<D, S>>(o, {FromFloatGain4<D>(x.lo, g), FromFloatGain4<D>(x.hi, g)});
      });
    }
  } else if constexpr (D == kFloat32) {
    auto run = [&](auto unityTag) __attribute__((target("sse2"), always_inline)) {
      constexpr bool kUnity = decltype(unityTag)::value;
      Run<D, S>(d, s, n, [gain](uint8_t* o, const uint8_t* i) __attribute__((target("sse2"), always_inline)) {
        StoreFloats(o, ToFloat8<S, kUnity>(i, gain));
      });
    };
    if (unity) run(std::true_type());
    else run(std::false_type());
  } else {
    static_assert(D == S, "an integer copy with a gain");
    const __m128d g = _mm_cvtps_pd(gain);
    Run<D, S>(d, s, n, [g](uint8_t* o, const uint8_t* i) __attribute__((target("sse2"), always_inline)) {
      const Eight v = LoadInts<S>(i);
      StoreInts<D>(o, {IntGain4<D>(v.lo, g), IntGain4<D>(v.hi, g)});
    });
  }
}

template <uint32_t D, uint32_t S>
void KX_KERNEL_CALL Sse2Copy(void* dst, const void* src, uint32_t n, float gain) {
  if (!Sse2Takes<D, S>(dst, src, gain)) return FormatKernel<D, S, D == S ? '=' : 'F'>(dst, src, n, gain);
  uint32_t gainBits;
  std::memcpy(&gainBits, &gain, 4);
  ScopedMxcsr csr;
  Sse2Body<D, S>(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), n, gainBits);
}

// ---------------------------------------------------------------------------
// The marked pairs, their variants, and the first processor class of each
// (0: not used by the lookup).
// ---------------------------------------------------------------------------

struct MarkedPair {
  uint32_t dst, src;
  FormatCopyFn x87, sse, sse2;
  uint32_t x87From, sseFrom, sse2From;
};

const MarkedPair kMarked[] = {
    // dst              src             extended-precision                     SSE                                             SSE2                                             from: x87 SSE SSE2
    {kPcm8,          kFloat32,       X87FromFloat<kPcm8, kFloat32>,         UnderRuleState<SseFromFloat32<kPcm8>>,          nullptr,                                         2, 5, 0},
    {kPcm8,          kFloat64,       X87FromFloat<kPcm8, kFloat64>,         nullptr,                                        UnderRuleState<Sse2FromFloat64<kPcm8>>,          2, 0, 6},
    {kPcm16,         kFloat32,       X87FromFloat<kPcm16, kFloat32>,        UnderRuleState<SseFromFloat32<kPcm16>>,         Sse2Copy<kPcm16, kFloat32>,                      2, 5, 6},
    {kPcm16,         kFloat64,       X87FromFloat<kPcm16, kFloat64>,        nullptr,                                        UnderRuleState<Sse2FromFloat64<kPcm16>>,         2, 0, 6},
    {kPcm24,         kFloat32,       X87FromFloat<kPcm24, kFloat32>,        UnderRuleState<SseFromFloat32<kPcm24>>,         Sse2Copy<kPcm24, kFloat32>,                      2, 5, 6},
    {kPcm24,         kFloat64,       X87FromFloat<kPcm24, kFloat64>,        nullptr,                                        UnderRuleState<Sse2FromFloat64<kPcm24>>,         2, 0, 6},
    {kPcm24Unpacked, kFloat32,       nullptr,                               nullptr,                                        Sse2Copy<kPcm24Unpacked, kFloat32>,              0, 0, 6},
    {kPcm32,         kFloat32,       nullptr,                               nullptr,                                        Sse2Copy<kPcm32, kFloat32>,                      0, 0, 6},
    {kFloat32,       kPcm16,         nullptr,                               UnderRuleState<SseFloat32FromPcm16>,            Sse2Copy<kFloat32, kPcm16>,                      0, 5, 6},
    {kFloat32,       kPcm24,         nullptr,                               nullptr,                                        Sse2Copy<kFloat32, kPcm24>,                      0, 0, 6},
    {kFloat32,       kPcm24Unpacked, nullptr,                               nullptr,                                        Sse2Copy<kFloat32, kPcm24Unpacked>,              0, 0, 6},
    {kFloat32,       kPcm32,         nullptr,                               nullptr,                                        Sse2Copy<kFloat32, kPcm32>,                      0, 0, 6},
    {kPcm16,         kPcm16,         nullptr,                               nullptr,                                        Sse2Copy<kPcm16, kPcm16>,                        0, 0, 6},
    {kPcm24,         kPcm24,         nullptr,                               nullptr,                                        Sse2Copy<kPcm24, kPcm24>,                        0, 0, 6},
    // by the SSE2 feature bit rather than the class
    {kFloat64,       kPcm16,         nullptr,                               nullptr,                                        UnderRuleState<Sse2Float64FromPcm16>,            0, 0, 0},
};

}  // namespace

FormatCopyFn FormatCopyVariant(uint32_t dstType, uint32_t srcType, Variant v) {
  if (v == Variant::kPlain) return PlainFormatCopy(dstType, srcType);
  if (v == Variant::kSsse3) return Ssse3FormatCopy(dstType, srcType);
  if (v == Variant::kAvx2) return Avx2FormatCopy(dstType, srcType);
  const MarkedPair* m = FindTypePair(kMarked, dstType, srcType);
  if (!m) return nullptr;
  switch (v) {
    case Variant::kX87: return m->x87;
    case Variant::kSse: return m->sse;
    case Variant::kSse2: return m->sse2;
    default: return nullptr;
  }
}

FormatCopyFn SelectFormatCopy(uint32_t dstType, uint32_t srcType, uint32_t cpuSupport, uint32_t extensions) {
  if (cpuSupport & KXCPU_SSE2) {
    FormatCopyFn avx2 = (extensions & kExtAvx2) ? Avx2FormatCopy(dstType, srcType) : nullptr;
    if (avx2) return avx2;
    FormatCopyFn ssse3 = (extensions & kExtSsse3) ? Ssse3FormatCopy(dstType, srcType) : nullptr;
    if (ssse3) return ssse3;
  }
  const MarkedPair* m = FindTypePair(kMarked, dstType, srcType);
  if (!m) return PlainFormatCopy(dstType, srcType);
  if (dstType == kFloat64 && srcType == kPcm16)
    return (cpuSupport & KXCPU_SSE2) ? m->sse2 : PlainFormatCopy(dstType, srcType);
  uint32_t cls = cpuSupport & 0x0F;
  if (cls > 6) cls = 6;
  if (m->sse2From && cls >= m->sse2From) return m->sse2;
  if (m->sseFrom && cls >= m->sseFrom) return m->sse;
  if (m->x87From && cls >= m->x87From) return m->x87;
  return PlainFormatCopy(dstType, srcType);
}

}  // namespace kx::audio
