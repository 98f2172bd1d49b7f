// The processor-specific variants of the format-copy kernels against the
// plain loop (internal units): random data and the values at the edges of
// every rule, every alignment offset 0-15 bytes, lengths 0-67, in place and
// out of place; and which variant the lookup picks for each processor class.
#include <gtest/gtest.h>

#include <cpuid.h>
#include <xmmintrin.h>

#include <random>

#include "audio/format_copy_kernels.h"
#include "audio/simd_extensions.h"
#include "audio_test_model.h"

using namespace audiotest;
namespace ka = kx::audio;

namespace {

struct Pair { DWORD dst, src; };
const Pair kMarked[] = {{KX_ST_PCM8, KX_ST_FLOAT32},    {KX_ST_PCM8, KX_ST_FLOAT64},   {KX_ST_PCM16, KX_ST_FLOAT32},
                        {KX_ST_PCM16, KX_ST_FLOAT64},   {KX_ST_PCM24, KX_ST_FLOAT32},  {KX_ST_PCM24, KX_ST_FLOAT64},
                        {KX_ST_PCM24UNPACKED, KX_ST_FLOAT32}, {KX_ST_PCM32, KX_ST_FLOAT32},
                        {KX_ST_FLOAT32, KX_ST_PCM16},   {KX_ST_FLOAT32, KX_ST_PCM24},  {KX_ST_FLOAT32, KX_ST_PCM24UNPACKED},
                        {KX_ST_FLOAT32, KX_ST_PCM32},   {KX_ST_FLOAT64, KX_ST_PCM16},  {KX_ST_PCM16, KX_ST_PCM16},
                        {KX_ST_PCM24, KX_ST_PCM24}};

bool CpuHas(unsigned edxBit) {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (d & edxBit);
}

bool Runnable(ka::Variant v) {
  switch (v) {
    case ka::Variant::kSse: return CpuHas(bit_SSE) && CpuHas(bit_MMX);
    case ka::Variant::kSse2: return CpuHas(bit_SSE2);
    case ka::Variant::kSsse3: return (ka::SimdExtensions() & ka::kExtSsse3) != 0;
    case ka::Variant::kAvx2: return (ka::SimdExtensions() & ka::kExtAvx2) != 0;
    default: return true;
  }
}

const char* Name(ka::Variant v) {
  switch (v) {
    case ka::Variant::kPlain: return "plain";
    case ka::Variant::kX87: return "x87";
    case ka::Variant::kSse: return "sse";
    case ka::Variant::kSse2: return "sse2";
    case ka::Variant::kSsse3: return "ssse3";
    default: return "avx2";
  }
}

// Every variant but the plain loop.
constexpr ka::Variant kVariants[] = {ka::Variant::kX87, ka::Variant::kSse, ka::Variant::kSse2, ka::Variant::kSsse3,
                                     ka::Variant::kAvx2};

// Random samples of the source type with the edge values sprinkled in.
std::vector<uint8_t> SourceData(const TypeDesc& sd, size_t n, std::mt19937& rng) {
  std::vector<uint8_t> out(n * sd.bytes);
  const std::vector<uint8_t> edges = ExtremeSamples(sd);
  const size_t edgeCount = edges.size() / sd.bytes;
  std::uniform_real_distribution<double> wide(-1.6, 1.6);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* p = &out[i * sd.bytes];
    if (rng() % 4 == 0) {
      memcpy(p, &edges[(rng() % edgeCount) * sd.bytes], sd.bytes);
    } else if (sd.isFloat) {
      // Half of them exactly on or a hair beside a 16-, 8- or 24-bit step.
      long double x = wide(rng);
      if (rng() % 2) {
        long double step = ldexpl(1, -int(7 + 8 * (rng() % 3)));
        x = roundl(x / step) * step + (long double)(int(rng() % 3) - 1) * ldexpl(1, -30);
      }
      EncodeFloat(sd, p, x);
    } else {
      for (int k = 0; k < sd.bytes; ++k) p[k] = uint8_t(rng());
    }
  }
  return out;
}

// Runs kernel f over src (at byte offset srcOffset) into a buffer at byte
// offset dstOffset, or in place at srcOffset; returns the destination bytes
// and checks the guards.
std::vector<uint8_t> RunKernel(ka::FormatCopyFn f, const TypeDesc& dd, const TypeDesc& sd, const std::vector<uint8_t>& src,
                               size_t srcOffset, size_t dstOffset, bool inPlace, float gain, bool* guards) {
  const size_t n = src.size() / sd.bytes;
  if (inPlace) {
    Guarded buf(n * std::max(dd.bytes, sd.bytes), srcOffset);
    if (!src.empty()) memcpy(buf.data(), src.data(), src.size());
    f(buf.data(), buf.data(), uint32_t(n), gain);
    *guards = buf.GuardsIntact();
    return std::vector<uint8_t>(buf.data(), buf.data() + n * dd.bytes);
  }
  Guarded in(src.size(), srcOffset), out(n * dd.bytes, dstOffset);
  if (!src.empty()) memcpy(in.data(), src.data(), src.size());
  f(out.data(), in.data(), uint32_t(n), gain);
  *guards = in.GuardsIntact() && out.GuardsIntact() && (src.empty() || memcmp(in.data(), src.data(), src.size()) == 0);
  return std::vector<uint8_t>(out.data(), out.data() + n * dd.bytes);
}

TEST(CopyVariants, EveryVariantGivesThePlainLoopsBytes) {
  std::mt19937 rng(20261218);
  const float gains[] = {1.0f, 0.7f, -2.0f, 1e-38f, 65536.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
  int variantsRun = 0;
  for (const Pair& p : kMarked) {
    const TypeDesc &dd = Desc(p.dst), &sd = Desc(p.src);
    ka::FormatCopyFn plain = ka::FormatCopyVariant(p.dst, p.src, ka::Variant::kPlain);
    ASSERT_NE(plain, nullptr);
    for (ka::Variant v : kVariants) {
      ka::FormatCopyFn f = ka::FormatCopyVariant(p.dst, p.src, v);
      if (!f || !Runnable(v)) continue;
      ++variantsRun;
      for (size_t n = 0; n <= 67; ++n) {
        const std::vector<uint8_t> src = SourceData(sd, n, rng);
        for (size_t offset = 0; offset < 16; ++offset)
          for (float gain : gains)
            for (bool inPlace : {false, true}) {
              const size_t dstOffset = (offset * 7 + n) % 16;
              bool guardsPlain = false, guardsVariant = false;
              auto want = RunKernel(plain, dd, sd, src, offset, dstOffset, inPlace, gain, &guardsPlain);
              auto got = RunKernel(f, dd, sd, src, offset, dstOffset, inPlace, gain, &guardsVariant);
              ASSERT_TRUE(guardsPlain && guardsVariant) << dd.name << " <- " << sd.name << " " << Name(v) << " n " << n;
              for (size_t i = 0; i < n; ++i)
                ASSERT_TRUE(SameSample(dd, &got[i * dd.bytes], &want[i * dd.bytes]))
                    << dd.name << " <- " << sd.name << " " << Name(v) << " n " << n << " offset " << offset << " gain "
                    << gain << " inPlace " << inPlace << " sample " << i << " src " << Hex(&src[i * sd.bytes], sd.bytes)
                    << " got " << Hex(&got[i * dd.bytes], dd.bytes) << " want " << Hex(&want[i * dd.bytes], dd.bytes);
            }
      }
    }
  }
  EXPECT_GT(variantsRun, 0);
}

// Buffers larger than a core's caches hold (9 MiB of destination and a few
// samples more, an odd count), where the SSE2 and AVX2 variants write past
// the caches: the vector variants' bytes against the plain loop's at
// destinations aligned to 32 bytes, to a sample but not to 16 bytes, to
// neither (an odd address), and in place, at unity gain and with a gain;
// nothing written outside the destination, the source unchanged.
TEST(CopyVariants, LargeBuffersGiveThePlainLoopsBytes) {
  struct Placement { size_t dstOffset; bool inPlace; float gain; };
  const Placement placements[] = {{0, false, 1.0f}, {4, false, 1.0f}, {28, false, 1.0f}, {2, false, 1.0f},
                                  {4, true, 1.0f},  {12, false, 0.7f}};
  std::mt19937 rng(20270101);
  int variantsRun = 0;
  for (const Pair& p : kMarked) {
    const TypeDesc &dd = Desc(p.dst), &sd = Desc(p.src);
    const size_t n = (size_t(9) << 20) / dd.bytes + 37;
    // A block of random and edge samples (an odd count) over and over.
    const std::vector<uint8_t> block = SourceData(sd, 4099, rng);
    std::vector<uint8_t> src(n * sd.bytes);
    for (size_t at = 0; at < src.size(); at += block.size())
      memcpy(&src[at], block.data(), std::min(block.size(), src.size() - at));
    ka::FormatCopyFn plain = ka::FormatCopyVariant(p.dst, p.src, ka::Variant::kPlain);
    for (float gain : {1.0f, 0.7f}) {
      bool guards = false;
      const std::vector<uint8_t> want = RunKernel(plain, dd, sd, src, 0, 0, false, gain, &guards);
      ASSERT_TRUE(guards);
      for (ka::Variant v : {ka::Variant::kSse2, ka::Variant::kSsse3, ka::Variant::kAvx2}) {
        ka::FormatCopyFn f = ka::FormatCopyVariant(p.dst, p.src, v);
        if (!f || !Runnable(v)) continue;
        ++variantsRun;
        for (const Placement& at : placements) {
          if (at.gain != gain) continue;
          const std::vector<uint8_t> got =
              RunKernel(f, dd, sd, src, at.inPlace ? at.dstOffset : 0, at.dstOffset, at.inPlace, gain, &guards);
          ASSERT_TRUE(guards) << dd.name << " <- " << sd.name << " " << Name(v) << " offset " << at.dstOffset;
          if (memcmp(got.data(), want.data(), want.size()) == 0) continue;
          for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(SameSample(dd, &got[i * dd.bytes], &want[i * dd.bytes]))
                << dd.name << " <- " << sd.name << " " << Name(v) << " offset " << at.dstOffset << " inPlace "
                << at.inPlace << " gain " << gain << " sample " << i << " of " << n << " got "
                << Hex(&got[i * dd.bytes], dd.bytes) << " want " << Hex(&want[i * dd.bytes], dd.bytes);
        }
      }
    }
  }
  EXPECT_GT(variantsRun, 0);
}

// The plain loop itself at the pairs' edges: the large overload that a
// conversion truncating before clipping would turn into negative full scale.
TEST(CopyVariants, LargeOverloadsSaturateInEveryVariant) {
  const float in[4] = {300.0f, -300.0f, 3e9f, std::numeric_limits<float>::quiet_NaN()};
  const int32_t want[4] = {8388607, -8388608, 8388607, -8388608};
  for (ka::Variant v : {ka::Variant::kPlain, ka::Variant::kX87, ka::Variant::kSse, ka::Variant::kSse2,
                        ka::Variant::kSsse3, ka::Variant::kAvx2}) {
    ka::FormatCopyFn f = ka::FormatCopyVariant(KX_ST_PCM24, KX_ST_FLOAT32, v);
    if (!f || !Runnable(v)) continue;
    alignas(16) float src[16];
    for (int i = 0; i < 16; ++i) src[i] = in[i % 4];
    uint8_t out[48];
    f(out, src, 16, 1.0f);
    for (int i = 0; i < 16; ++i) {
      int32_t got = int32_t(uint32_t(out[3 * i]) << 8 | uint32_t(out[3 * i + 1]) << 16 | uint32_t(out[3 * i + 2]) << 24) >> 8;
      EXPECT_EQ(got, want[i % 4]) << Name(v) << " sample " << i;
    }
  }
}

__attribute__((target("sse"))) unsigned GetMxcsr() { return _mm_getcsr(); }
__attribute__((target("sse"))) void SetMxcsr(unsigned v) { _mm_setcsr(v); }

// The variants leave the caller's control state as they found it, and a
// caller's flush-to-zero does not change their results.
TEST(CopyVariants, ControlStateIsTheCallersBeforeAndAfter) {
  if (!CpuHas(bit_SSE2)) GTEST_SKIP() << "no SSE2";
  const unsigned saved = GetMxcsr();
  SetMxcsr(saved | 0x8040);
  const unsigned short cw = X87ControlWord();
  alignas(16) int16_t src[32];
  for (int i = 0; i < 32; ++i) src[i] = int16_t(i * 1000 - 16000);
  for (Pair p : {Pair{KX_ST_FLOAT32, KX_ST_PCM16}, Pair{KX_ST_FLOAT64, KX_ST_PCM16}, Pair{KX_ST_PCM16, KX_ST_FLOAT32},
                 Pair{KX_ST_FLOAT32, KX_ST_PCM24}, Pair{KX_ST_PCM24, KX_ST_FLOAT32}}) {
    for (ka::Variant v : kVariants) {
      ka::FormatCopyFn f = ka::FormatCopyVariant(p.dst, p.src, v);
      if (!f || !Runnable(v)) continue;
      alignas(16) uint8_t got[256], want[256];
      const float gain = p.src == KX_ST_PCM16 ? 1e-40f : 1.0f;  // denormal results
      ka::FormatCopyVariant(p.dst, p.src, ka::Variant::kPlain)(want, src, 16, gain);
      f(got, src, 16, gain);
      EXPECT_EQ(memcmp(got, want, 16 * Desc(p.dst).bytes), 0) << Desc(p.dst).name << " " << Name(v);
      EXPECT_EQ(GetMxcsr() & ~0x3Fu, (saved | 0x8040) & ~0x3Fu) << Name(v);  // control bits; flags may rise
      EXPECT_EQ(X87ControlWord(), cw) << Name(v);
    }
  }
  SetMxcsr(saved);
}

// The floating-point state of a caller: an x87 control word and, with SSE,
// an SSE control register.
struct CallerState {
  unsigned short x87;
  unsigned mxcsr;
};

// Precision 64, 53 and 24 bits, rounding down and toward zero; flush-to-zero
// and denormals-are-zero with every rounding mode.
std::vector<CallerState> CallerStates() {
  std::vector<CallerState> out;
  for (unsigned short cw : kCallerX87)
    for (unsigned csr : {0x1F80u, 0x9FC0u, 0xBFC0u, 0xDFC0u, 0xFFC0u}) out.push_back({cw, csr});
  return out;
}

// Runs f under the given caller state (the default state when null), and
// checks that f hands that state back.
std::vector<uint8_t> RunUnder(const CallerState* state, ka::FormatCopyFn f, const TypeDesc& dd, const TypeDesc& sd,
                              const std::vector<uint8_t>& src, size_t offset, bool inPlace, float gain, bool* kept) {
  const bool sse = CpuHas(bit_SSE);
  const unsigned short savedX87 = X87ControlWord();
  const unsigned savedCsr = sse ? GetMxcsr() : 0;
  const CallerState use = state ? *state : CallerState{kDefaultX87, 0x1F80};
  SetX87ControlWord(use.x87);
  if (sse) SetMxcsr(use.mxcsr);
  bool guards = false;
  std::vector<uint8_t> out = RunKernel(f, dd, sd, src, offset, (offset * 5 + 3) % 16, inPlace, gain, &guards);
  const unsigned short afterX87 = X87ControlWord();
  const unsigned afterCsr = sse ? GetMxcsr() : 0;
  SetX87ControlWord(savedX87);
  if (sse) SetMxcsr(savedCsr);
  *kept = guards && afterX87 == use.x87 && (!sse || afterCsr == use.mxcsr);
  return out;
}

// Every kernel of every pair, plain and every variant, gives the plain
// loop's bytes under the default state whatever the caller's precision,
// rounding and denormal modes, and leaves them as it found them.
TEST(CopyVariants, EveryKernelIsExactUnderEveryCallerState) {
  std::mt19937 rng(16);
  const float gains[] = {1.0f, 0.7f, -2.0f, 1e-38f, 1.0000001f};
  const std::vector<CallerState> states = CallerStates();
  int pairs = 0;
  for (auto& dd : Types())
    for (auto& sd : Types()) {
      ka::FormatCopyFn plain = ka::PlainFormatCopy(dd.type, sd.type);
      if (!plain) continue;
      ++pairs;
      for (size_t n : {size_t(3), size_t(67)}) {
        const std::vector<uint8_t> src = SourceData(sd, n, rng);
        for (float gain : gains)
          for (size_t offset : {size_t(0), size_t(4)})
            for (bool inPlace : {false, true}) {
              bool kept = false;
              const std::vector<uint8_t> want = RunUnder(nullptr, plain, dd, sd, src, offset, inPlace, gain, &kept);
              for (ka::Variant v : {ka::Variant::kPlain, ka::Variant::kX87, ka::Variant::kSse, ka::Variant::kSse2,
                                    ka::Variant::kSsse3, ka::Variant::kAvx2}) {
                ka::FormatCopyFn f = ka::FormatCopyVariant(dd.type, sd.type, v);
                if (!f || !Runnable(v)) continue;
                for (const CallerState& st : states) {
                  const std::vector<uint8_t> got = RunUnder(&st, f, dd, sd, src, offset, inPlace, gain, &kept);
                  ASSERT_TRUE(kept) << dd.name << " <- " << sd.name << " " << Name(v) << " state " << std::hex << st.x87
                                    << "/" << st.mxcsr;
                  for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(Hex(&got[i * dd.bytes], dd.bytes), Hex(&want[i * dd.bytes], dd.bytes))
                        << dd.name << " <- " << sd.name << " " << Name(v) << " x87 " << std::hex << st.x87 << " mxcsr "
                        << st.mxcsr << std::dec << " gain " << gain << " n " << n << " sample " << i << " src "
                        << Hex(&src[i * sd.bytes], sd.bytes);
                }
              }
            }
      }
    }
  EXPECT_EQ(pairs, 117);
}

TEST(CopyVariants, LookupChoosesByProcessorClass) {
  using V = ka::Variant;
  struct Row { Pair pair; V byClass[7]; };
  const Row rows[] = {
      {{KX_ST_PCM8, KX_ST_FLOAT32}, {V::kPlain, V::kPlain, V::kX87, V::kX87, V::kX87, V::kSse, V::kSse}},
      {{KX_ST_PCM8, KX_ST_FLOAT64}, {V::kPlain, V::kPlain, V::kX87, V::kX87, V::kX87, V::kX87, V::kSse2}},
      {{KX_ST_PCM16, KX_ST_FLOAT32}, {V::kPlain, V::kPlain, V::kX87, V::kX87, V::kX87, V::kSse, V::kSse2}},
      {{KX_ST_PCM16, KX_ST_FLOAT64}, {V::kPlain, V::kPlain, V::kX87, V::kX87, V::kX87, V::kX87, V::kSse2}},
      {{KX_ST_PCM24, KX_ST_FLOAT32}, {V::kPlain, V::kPlain, V::kX87, V::kX87, V::kX87, V::kSse, V::kSse2}},
      {{KX_ST_PCM24, KX_ST_FLOAT64}, {V::kPlain, V::kPlain, V::kX87, V::kX87, V::kX87, V::kX87, V::kSse2}},
      {{KX_ST_FLOAT32, KX_ST_PCM16}, {V::kPlain, V::kPlain, V::kPlain, V::kPlain, V::kPlain, V::kSse, V::kSse2}},
  };
  // The pairs with an SSE2 variant alone: the plain loop below class 6.
  const Pair sse2Only[] = {{KX_ST_PCM24UNPACKED, KX_ST_FLOAT32}, {KX_ST_PCM32, KX_ST_FLOAT32},
                           {KX_ST_FLOAT32, KX_ST_PCM24},        {KX_ST_FLOAT32, KX_ST_PCM24UNPACKED},
                           {KX_ST_FLOAT32, KX_ST_PCM32},        {KX_ST_PCM16, KX_ST_PCM16},
                           {KX_ST_PCM24, KX_ST_PCM24}};
  for (const Pair& p : sse2Only)
    for (uint32_t cls = 0; cls <= 15; ++cls)
      EXPECT_EQ(ka::SelectFormatCopy(p.dst, p.src, cls | 0x40), ka::FormatCopyVariant(p.dst, p.src, cls >= 6 ? V::kSse2 : V::kPlain))
          << Desc(p.dst).name << " <- " << Desc(p.src).name << " class " << cls;
  for (const Row& r : rows)
    for (uint32_t cls = 0; cls <= 15; ++cls) {
      const V want = r.byClass[cls > 6 ? 6 : cls];
      EXPECT_EQ(ka::SelectFormatCopy(r.pair.dst, r.pair.src, cls | 0x40), ka::FormatCopyVariant(r.pair.dst, r.pair.src, want))
          << Desc(r.pair.dst).name << " <- " << Desc(r.pair.src).name << " class " << cls;
    }
  // Double from 16 bits goes by the SSE2 feature bit, whatever the class.
  EXPECT_EQ(ka::SelectFormatCopy(KX_ST_FLOAT64, KX_ST_PCM16, 6), ka::FormatCopyVariant(KX_ST_FLOAT64, KX_ST_PCM16, V::kPlain));
  EXPECT_EQ(ka::SelectFormatCopy(KX_ST_FLOAT64, KX_ST_PCM16, 2 | 0x40), ka::FormatCopyVariant(KX_ST_FLOAT64, KX_ST_PCM16, V::kSse2));
  // Every other pair is its plain loop, and only the marked pairs have variants.
  for (auto& d : Types())
    for (auto& s : Types()) {
      bool marked = ka::IsMarkedFormatPair(d.type, s.type);
      bool hasVariant = false;
      for (V v : kVariants) hasVariant |= ka::FormatCopyVariant(d.type, s.type, v) != nullptr;
      EXPECT_EQ(marked, hasVariant) << d.name << " <- " << s.name;
      if (!marked) {
        EXPECT_EQ(ka::SelectFormatCopy(d.type, s.type, 0x6F), ka::PlainFormatCopy(d.type, s.type));
      }
    }
}

// The newer classes: with SSE2, AVX2 where the processor and the system
// have it, else SSSE3 for the packed 24-bit pairs, else the class's variant;
// never without SSE2.
TEST(CopyVariants, LookupChoosesTheNewerClassesByExtension) {
  using V = ka::Variant;
  const uint32_t both = ka::kExtSsse3 | ka::kExtAvx2;
  for (const Pair& p : kMarked) {
    const ka::FormatCopyFn avx2 = ka::FormatCopyVariant(p.dst, p.src, V::kAvx2);
    const ka::FormatCopyFn ssse3 = ka::FormatCopyVariant(p.dst, p.src, V::kSsse3);
    const ka::FormatCopyFn byClass = ka::SelectFormatCopy(p.dst, p.src, 6 | 0x70);
    const std::string name = std::string(Desc(p.dst).name) + " <- " + Desc(p.src).name;
    EXPECT_EQ(ka::SelectFormatCopy(p.dst, p.src, 6 | 0x70, both), avx2 ? avx2 : ssse3 ? ssse3 : byClass) << name;
    EXPECT_EQ(ka::SelectFormatCopy(p.dst, p.src, 6 | 0x70, ka::kExtSsse3), ssse3 ? ssse3 : byClass) << name;
    EXPECT_EQ(ka::SelectFormatCopy(p.dst, p.src, 6 | 0x70, ka::kExtAvx2), avx2 ? avx2 : byClass) << name;
    EXPECT_EQ(ka::SelectFormatCopy(p.dst, p.src, 5 | 0x30, both), ka::SelectFormatCopy(p.dst, p.src, 5 | 0x30)) << name;
  }
  // The packed 24-bit pairs have both; the 16-bit and 32-bit pairs AVX2 alone.
  EXPECT_NE(ka::FormatCopyVariant(KX_ST_PCM24, KX_ST_FLOAT32, V::kSsse3), nullptr);
  EXPECT_NE(ka::FormatCopyVariant(KX_ST_FLOAT32, KX_ST_PCM24, V::kSsse3), nullptr);
  EXPECT_EQ(ka::FormatCopyVariant(KX_ST_PCM16, KX_ST_FLOAT32, V::kSsse3), nullptr);
  for (Pair p : {Pair{KX_ST_PCM16, KX_ST_FLOAT32}, Pair{KX_ST_FLOAT32, KX_ST_PCM16}, Pair{KX_ST_PCM32, KX_ST_FLOAT32},
                 Pair{KX_ST_FLOAT32, KX_ST_PCM32}, Pair{KX_ST_PCM24, KX_ST_FLOAT32}, Pair{KX_ST_FLOAT32, KX_ST_PCM24}})
    EXPECT_NE(ka::FormatCopyVariant(p.dst, p.src, V::kAvx2), nullptr) << Desc(p.dst).name << " <- " << Desc(p.src).name;
}

// AVX2 counts only with the system saving the AVX state (the extended
// control register's SSE and AVX bits, readable when OSXSAVE is set).
TEST(CopyVariants, ExtensionsNeedTheSystemsSupportForAvx) {
  const uint32_t ssse3 = 1u << 9, osxsave = 1u << 27, avx = 1u << 28, avx2 = 1u << 5;
  struct Case { uint32_t ecx1, ebx7; uint64_t xcr0; uint32_t want; };
  const Case cases[] = {
      {0, 0, 0, 0},
      {ssse3, 0, 0, ka::kExtSsse3},
      {ssse3 | osxsave | avx, avx2, 0x7, ka::kExtSsse3 | ka::kExtAvx2},
      {osxsave | avx, avx2, 0x3, 0},          // the system does not save the upper halves
      {osxsave | avx, avx2, 0x5, 0},          // nor the SSE state
      {avx, avx2, 0x7, 0},                    // no OSXSAVE: the register is not to be read
      {osxsave, avx2, 0x7, 0},                // no AVX
      {osxsave | avx, 0, 0x7, 0},             // AVX without AVX2
      {ssse3 | osxsave | avx, avx2, 0xE7, ka::kExtSsse3 | ka::kExtAvx2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ka::ExtensionsFrom(c.ecx1, c.ebx7, c.xcr0), c.want) << std::hex << c.ecx1 << " " << c.ebx7 << " " << c.xcr0;
}

}  // namespace

#include "audio/buffer_operations.h"

namespace {

// Splitting and joining: the MMX, SSE and AVX2 loops move the plain loop's
// bytes for every sample size at every alignment and length.
TEST(InterleaveVariants, EveryLoopMovesThePlainBytes) {
  std::mt19937 rng(7);
  struct Word { uint32_t cpu, extensions; };
  std::vector<Word> words = {{0x10, 0}, {0x30, 0}, {0x20, 0}};  // MMX; MMX and SSE; SSE alone
  if (Runnable(ka::Variant::kAvx2)) words.push_back({0x76, ka::kExtAvx2});
  struct Type { DWORD type; uint8_t size; };
  const Type types[] = {{KX_ST_FLOAT32, 4}, {KX_ST_PCM32, 4}, {KX_ST_PCM24UNPACKED, 4},
                        {KX_ST_PCM16, 2}, {KX_ST_FLOAT64, 8}, {KX_ST_PCM8, 1}};
  for (const Type& t : types)
    for (const Word& w : words)
      for (uint32_t n = 0; n <= 67; n += 1)
        for (size_t offset = 0; offset < 16; ++offset) {
          const size_t mono = size_t(n) * t.size;
          std::vector<uint8_t> src;
          src.reserve(2 * mono + 8);  // data() is never null, also for n = 0
          src.resize(2 * mono);
          for (auto& b : src) b = uint8_t(rng());
          Guarded s(2 * mono, offset), l1(mono, offset), r1(mono, offset), l2(mono, (offset + 3) % 16),
              r2(mono, (offset + 7) % 16);
          memcpy(s.data(), src.data(), src.size());
          ASSERT_EQ(ka::DeInterleave(l1.data(), r1.data(), s.data(), t.type, uint32_t(n), 0), S_OK);
          ASSERT_EQ(ka::DeInterleave(l2.data(), r2.data(), s.data(), t.type, uint32_t(n), w.cpu, w.extensions), S_OK);
          ASSERT_EQ(memcmp(l1.data(), l2.data(), mono), 0) << t.type << " cpu " << w.cpu << " n " << n;
          ASSERT_EQ(memcmp(r1.data(), r2.data(), mono), 0) << t.type << " cpu " << w.cpu << " n " << n;
          Guarded j1(2 * mono, offset), j2(2 * mono, (offset + 5) % 16);
          ASSERT_EQ(ka::Interleave(j1.data(), l1.data(), r1.data(), t.type, uint32_t(n), 0), S_OK);
          ASSERT_EQ(ka::Interleave(j2.data(), l1.data(), r1.data(), t.type, uint32_t(n), w.cpu, w.extensions), S_OK);
          ASSERT_EQ(memcmp(j1.data(), src.data(), src.size()), 0) << t.type << " cpu " << w.cpu << " n " << n;
          ASSERT_EQ(memcmp(j2.data(), src.data(), src.size()), 0) << t.type << " cpu " << w.cpu << " n " << n;
          ASSERT_TRUE(s.GuardsIntact() && l2.GuardsIntact() && r2.GuardsIntact() && j2.GuardsIntact())
              << t.type << " cpu " << w.cpu << " n " << n;
        }
}

}  // namespace


#include "audio/channel_copy_kernels.h"

namespace {

// The channel-copy pairs with SSE2 and AVX2 variants.
const Pair kChannelPairs[] = {{KX_ST_FLOAT32, KX_ST_PCM16}, {KX_ST_FLOAT32, KX_ST_PCM24}, {KX_ST_FLOAT32, KX_ST_PCM32},
                              {KX_ST_PCM16, KX_ST_FLOAT32}, {KX_ST_PCM24, KX_ST_FLOAT32}, {KX_ST_PCM32, KX_ST_FLOAT32}};

// Destination and source channel counts and the channels copied: mono and
// stereo both ways, wider frames, the same count.
struct Layout { int32_t dstChannels, dstChannel, srcChannels, srcChannel; };
const Layout kLayouts[] = {{1, 0, 2, 0}, {1, 0, 2, 1}, {2, 0, 1, 0}, {2, 1, 1, 0}, {1, 0, 1, 0},
                           {2, 1, 2, 0}, {3, 2, 5, 4}, {6, 5, 2, 1}, {8, 3, 1, 0}, {1, 0, 7, 6}};

// Runs channel kernel f over a source of srcBytes at srcOffset into a
// destination of dstBytes at dstOffset, first filled with fill; returns the
// whole destination and checks the guards and that the source is unchanged.
std::vector<uint8_t> RunChannel(ka::ChannelCopyFn f, const Layout& l, const std::vector<uint8_t>& src, size_t srcOffset,
                                const std::vector<uint8_t>& fill, size_t dstOffset, uint32_t frames, bool* guards) {
  Guarded in(src.size(), srcOffset), out(fill.size(), dstOffset);
  if (!src.empty()) memcpy(in.data(), src.data(), src.size());
  if (!fill.empty()) memcpy(out.data(), fill.data(), fill.size());
  f(out.data(), l.dstChannels, l.dstChannel, in.data(), l.srcChannels, l.srcChannel, frames);
  *guards = in.GuardsIntact() && out.GuardsIntact() && (src.empty() || memcmp(in.data(), src.data(), src.size()) == 0);
  return std::vector<uint8_t>(out.data(), out.data() + fill.size());
}

// Every channel variant writes the plain loop's bytes into its channel and
// nothing else: edge values (clipping, NaN, infinities, denormals), every
// frame count 0-37, unaligned buffers, every layout.
TEST(ChannelVariants, EveryVariantGivesThePlainLoopsBytes) {
  std::mt19937 rng(20270101);
  int variantsRun = 0;
  for (const Pair& p : kChannelPairs) {
    const TypeDesc &dd = Desc(p.dst), &sd = Desc(p.src);
    const ka::ChannelCopyFn plain = ka::ChannelCopyVariant(p.dst, p.src, ka::Variant::kPlain);
    ASSERT_NE(plain, nullptr);
    for (ka::Variant v : {ka::Variant::kSse2, ka::Variant::kAvx2}) {
      const ka::ChannelCopyFn f = ka::ChannelCopyVariant(p.dst, p.src, v);
      if (v == ka::Variant::kSse2) {
        ASSERT_NE(f, nullptr) << dd.name << " <- " << sd.name;
      }
      if (!f || !Runnable(v)) continue;
      ++variantsRun;
      for (const Layout& l : kLayouts)
        for (uint32_t frames = 0; frames <= 37; ++frames)
          for (size_t offset : {size_t(0), size_t(1), size_t(3), size_t(6), size_t(13)}) {
            const std::vector<uint8_t> src = SourceData(sd, size_t(frames) * l.srcChannels, rng);
            std::vector<uint8_t> fill(size_t(frames) * l.dstChannels * dd.bytes);
            for (auto& b : fill) b = uint8_t(rng());
            const size_t dstOffset = (offset * 5 + frames) % 16;
            bool guardsPlain = false, guardsVariant = false;
            const auto want = RunChannel(plain, l, src, offset, fill, dstOffset, frames, &guardsPlain);
            const auto got = RunChannel(f, l, src, offset, fill, dstOffset, frames, &guardsVariant);
            ASSERT_TRUE(guardsPlain && guardsVariant) << dd.name << " <- " << sd.name << " " << Name(v);
            for (size_t i = 0; i < want.size(); i += dd.bytes)
              ASSERT_EQ(Hex(&got[i], dd.bytes), Hex(&want[i], dd.bytes))
                  << dd.name << " <- " << sd.name << " " << Name(v) << " layout " << l.dstChannels << "/"
                  << l.dstChannel << " <- " << l.srcChannels << "/" << l.srcChannel << " frames " << frames
                  << " offset " << offset << " byte " << i;
          }
    }
  }
  EXPECT_GT(variantsRun, 0);
}

// A destination that overlaps the source (the same buffer, channels of one
// frame, a shifted view) gets what the plain loop's frame-by-frame order
// gives.
TEST(ChannelVariants, OverlappingBuffersGiveThePlainLoopsBytes) {
  std::mt19937 rng(26);
  struct Overlap { Layout l; size_t dstShift; };
  const Overlap cases[] = {{{1, 0, 1, 0}, 0}, {{2, 1, 2, 0}, 0}, {{2, 0, 2, 1}, 0}, {{1, 0, 2, 0}, 0},
                           {{2, 0, 1, 0}, 0}, {{1, 0, 1, 0}, 4}, {{2, 0, 1, 0}, 8}, {{1, 0, 2, 1}, 12}};
  for (const Pair& p : kChannelPairs) {
    const TypeDesc &dd = Desc(p.dst), &sd = Desc(p.src);
    const ka::ChannelCopyFn plain = ka::ChannelCopyVariant(p.dst, p.src, ka::Variant::kPlain);
    for (ka::Variant v : {ka::Variant::kSse2, ka::Variant::kAvx2}) {
      const ka::ChannelCopyFn f = ka::ChannelCopyVariant(p.dst, p.src, v);
      if (!f || !Runnable(v)) continue;
      for (const Overlap& c : cases)
        for (uint32_t frames : {1u, 7u, 8u, 19u, 33u}) {
          const size_t bytes = size_t(frames) * std::max<size_t>(c.l.dstChannels * dd.bytes, c.l.srcChannels * sd.bytes) +
                               c.dstShift;
          const std::vector<uint8_t> init = SourceData(sd, (bytes + sd.bytes - 1) / sd.bytes, rng);
          Guarded a(init.size(), 3), b(init.size(), 3);
          memcpy(a.data(), init.data(), init.size());
          memcpy(b.data(), init.data(), init.size());
          const Layout& l = c.l;
          plain(a.data() + c.dstShift, l.dstChannels, l.dstChannel, a.data(), l.srcChannels, l.srcChannel, frames);
          f(b.data() + c.dstShift, l.dstChannels, l.dstChannel, b.data(), l.srcChannels, l.srcChannel, frames);
          ASSERT_TRUE(a.GuardsIntact() && b.GuardsIntact());
          ASSERT_EQ(Hex(b.data(), init.size()), Hex(a.data(), init.size()))
              << dd.name << " <- " << sd.name << " " << Name(v) << " shift " << c.dstShift << " frames " << frames;
        }
    }
  }
}

// The channel variants under every caller state: the plain loop's bytes
// under the default state, and the caller's state handed back.
TEST(ChannelVariants, ExactUnderEveryCallerState) {
  const bool sse = CpuHas(bit_SSE);
  std::mt19937 rng(5);
  const std::vector<CallerState> states = CallerStates();
  const Layout l = {1, 0, 2, 1};
  for (const Pair& p : kChannelPairs) {
    const TypeDesc &dd = Desc(p.dst), &sd = Desc(p.src);
    const uint32_t frames = 29;
    const std::vector<uint8_t> src = SourceData(sd, frames * 2, rng);
    const std::vector<uint8_t> fill(frames * dd.bytes, 0x5C);
    bool guards = false;
    const auto want = RunChannel(ka::ChannelCopyVariant(p.dst, p.src, ka::Variant::kPlain), l, src, 2, fill, 5, frames,
                                 &guards);
    for (ka::Variant v : {ka::Variant::kPlain, ka::Variant::kSse2, ka::Variant::kAvx2}) {
      const ka::ChannelCopyFn f = ka::ChannelCopyVariant(p.dst, p.src, v);
      if (!f || !Runnable(v)) continue;
      for (const CallerState& st : states) {
        const unsigned short savedX87 = X87ControlWord();
        const unsigned savedCsr = sse ? GetMxcsr() : 0;
        SetX87ControlWord(st.x87);
        if (sse) SetMxcsr(st.mxcsr);
        const auto got = RunChannel(f, l, src, 2, fill, 5, frames, &guards);
        const unsigned short afterX87 = X87ControlWord();
        const unsigned afterCsr = sse ? GetMxcsr() : 0;
        SetX87ControlWord(savedX87);
        if (sse) SetMxcsr(savedCsr);
        ASSERT_TRUE(guards);
        EXPECT_EQ(afterX87, st.x87) << Name(v);
        if (sse) {
          EXPECT_EQ(afterCsr, st.mxcsr) << Name(v);
        }
        ASSERT_EQ(Hex(got.data(), got.size()), Hex(want.data(), want.size()))
            << dd.name << " <- " << sd.name << " " << Name(v) << " x87 " << std::hex << st.x87 << " mxcsr " << st.mxcsr;
      }
    }
  }
}

// The lookup: with SSE2, the AVX2 variant where the extensions say so, else
// the SSE2 variant; the plain loop without SSE2 and for every other pair.
TEST(ChannelVariants, LookupChoosesByExtension) {
  using V = ka::Variant;
  for (const Pair& p : kChannelPairs) {
    const std::string name = std::string(Desc(p.dst).name) + " <- " + Desc(p.src).name;
    const ka::ChannelCopyFn avx2 = ka::ChannelCopyVariant(p.dst, p.src, V::kAvx2);
    EXPECT_EQ(ka::SelectChannelCopy(p.dst, p.src, 6 | 0x70, ka::kExtSsse3 | ka::kExtAvx2),
              avx2 ? avx2 : ka::ChannelCopyVariant(p.dst, p.src, V::kSse2)) << name;
    EXPECT_EQ(ka::SelectChannelCopy(p.dst, p.src, 6 | 0x70, ka::kExtSsse3), ka::ChannelCopyVariant(p.dst, p.src, V::kSse2))
        << name;
    EXPECT_EQ(ka::SelectChannelCopy(p.dst, p.src, 5 | 0x30, ka::kExtAvx2), ka::ChannelCopyVariant(p.dst, p.src, V::kPlain))
        << name;
  }
  for (auto& d : Types())
    for (auto& s : Types()) {
      bool has = false;
      for (const Pair& p : kChannelPairs) has |= p.dst == d.type && p.src == s.type;
      if (has) continue;
      EXPECT_EQ(ka::ChannelCopyVariant(d.type, s.type, V::kSse2), nullptr) << d.name << " <- " << s.name;
      EXPECT_EQ(ka::SelectChannelCopy(d.type, s.type, 0x7F, ka::kExtAvx2), ka::PlainChannelCopy(d.type, s.type))
          << d.name << " <- " << s.name;
    }
}

}  // namespace
