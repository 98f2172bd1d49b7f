// Speed of the format-copy kernels: every variant of the pairs that have
// processor-specific variants, the integer copies with a gain and a few
// reference copies, in samples per second and against memcpy of the larger
// side's bytes, for a cache-resident buffer (4096 stereo frames) and a large
// one, measured side by side in one run. The pairs between floats and 16-,
// 24- and 32-bit integers carry a target for the cache-resident buffer: the
// best variant within 2x memcpy's time, float <-> 16 bits within 1.3x.
// Prints a table and "ROW|" lines for scripts/bench; never fails on time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "audio/format_copy_kernels.h"
#include "bench_clock.h"
#include "sysinfo/cpu_support.h"

namespace ka = kx::audio;

namespace {

struct Case {
  const char* name;
  uint32_t dst, src;
  float gain;
  double target;  // x memcpy for the cache-resident buffer; 0: none
};

const Case kCases[] = {
    {"PCM16 <- FLOAT32", ka::kPcm16, ka::kFloat32, 1.0f, 1.3},
    {"PCM16 <- FLOAT32 gain 0.5", ka::kPcm16, ka::kFloat32, 0.5f, 0},
    {"PCM24 <- FLOAT32", ka::kPcm24, ka::kFloat32, 1.0f, 2.0},
    {"PCM24UNPACKED <- FLOAT32", ka::kPcm24Unpacked, ka::kFloat32, 1.0f, 2.0},
    {"PCM32 <- FLOAT32", ka::kPcm32, ka::kFloat32, 1.0f, 2.0},
    {"FLOAT32 <- PCM16", ka::kFloat32, ka::kPcm16, 1.0f, 1.3},
    {"FLOAT32 <- PCM16 gain 0.5", ka::kFloat32, ka::kPcm16, 0.5f, 0},
    {"FLOAT32 <- PCM24", ka::kFloat32, ka::kPcm24, 1.0f, 2.0},
    {"FLOAT32 <- PCM24UNPACKED", ka::kFloat32, ka::kPcm24Unpacked, 1.0f, 2.0},
    {"FLOAT32 <- PCM32", ka::kFloat32, ka::kPcm32, 1.0f, 2.0},
    {"PCM16 = PCM16 gain 0.5", ka::kPcm16, ka::kPcm16, 0.5f, 0},
    {"PCM24 = PCM24 gain 0.5", ka::kPcm24, ka::kPcm24, 0.5f, 0},
    {"PCM8 <- FLOAT32", ka::kPcm8, ka::kFloat32, 1.0f, 0},
    {"PCM8 <- FLOAT64", ka::kPcm8, ka::kFloat64, 1.0f, 0},
    {"PCM16 <- FLOAT64", ka::kPcm16, ka::kFloat64, 1.0f, 0},
    {"PCM24 <- FLOAT64", ka::kPcm24, ka::kFloat64, 1.0f, 0},
    {"FLOAT64 <- PCM16", ka::kFloat64, ka::kPcm16, 1.0f, 0},
    {"FLOAT32 = FLOAT32 unity", ka::kFloat32, ka::kFloat32, 1.0f, 0},
    {"FLOAT32 = FLOAT32 gain 0.5", ka::kFloat32, ka::kFloat32, 0.5f, 0},
};

// Best seconds per call of fn over rounds of repetitions (about 1 ms each
// for the cache-resident buffer), best of many rounds, so that the other
// work of a shared machine rarely decides a figure.
template <class Fn>
double Measure(size_t samples, Fn fn) {
  int reps = samples >= (1u << 20) ? 1 : int((1u << 22) / samples);
  const int rounds = samples >= (1u << 20) ? 3 : 31;
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = Now();
    for (int i = 0; i < reps; ++i) fn();
    best = std::min(best, (Now() - t0) / reps);
  }
  return best;
}

uint8_t* Aligned(std::vector<uint8_t>& v) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(v.data()) + 63) & ~uintptr_t(63));
}

const char* ImplName(ka::Variant v) {
  switch (v) {
    case ka::Variant::kPlain: return "plain";
    case ka::Variant::kX87: return "x87";
    case ka::Variant::kSse: return "sse";
    default: return "sse2";
  }
}

}  // namespace

int wmain() {
  const size_t kCacheResident = 4096 * 2;  // 4096 stereo frames
  const size_t kSizes[] = {kCacheResident, size_t(16) << 20};
  const size_t maxBytes = (size_t(16) << 20) * 8;
  std::vector<uint8_t> srcStore(maxBytes + 64), dstStore(maxBytes + 64);
  uint8_t* src = Aligned(srcStore);
  uint8_t* dst = Aligned(dstStore);
  const uint32_t cpu = kx::CpuSupport();
  std::printf("processor support word 0x%04X (class %u)\n", cpu, cpu & KXCPU_CLASS_MASK);
  std::printf("memcpy: of the larger side's bytes; target: best variant at %u samples\n\n", unsigned(kCacheResident));
  std::printf("%-28s %-6s %10s %12s %12s %9s\n", "pair", "impl", "samples", "Msamples/s", "memcpy MS/s", "x memcpy");

  struct Result { const Case* c; const char* impl; double ratio; };
  std::vector<Result> targets;
  std::mt19937 rng(1);
  for (const Case& c : kCases) {
    const size_t sb = ka::LayoutOf(c.src).bytes, db = ka::LayoutOf(c.dst).bytes;
    // Source data in range: floats in +-1, integers of any value (24-bit
    // slots within their 24 bits).
    const size_t total = (size_t(16) << 20);
    if (c.src == ka::kFloat32) {
      std::uniform_real_distribution<float> u(-1.0f, 1.0f);
      for (size_t i = 0; i < total; ++i) { float x = u(rng); std::memcpy(src + i * 4, &x, 4); }
    } else if (c.src == ka::kFloat64) {
      std::uniform_real_distribution<double> u(-1.0, 1.0);
      for (size_t i = 0; i < total; ++i) { double x = u(rng); std::memcpy(src + i * 8, &x, 8); }
    } else if (c.src == ka::kPcm24Unpacked) {
      for (size_t i = 0; i < total; ++i) { int32_t v = int32_t(rng() << 8) >> 8; std::memcpy(src + i * 4, &v, 4); }
    } else {
      for (size_t i = 0; i < total * sb; ++i) src[i] = uint8_t(rng());
    }
    for (size_t n : kSizes) {
      // The floor before and after the variants, the better of the two.
      auto floor = [&] { return Measure(n, [&] { std::memcpy(dst, src, n * std::max(db, sb)); }); };
      double copy = floor();
      struct Timed { ka::Variant v; double t; };
      std::vector<Timed> timed;
      for (ka::Variant v : {ka::Variant::kPlain, ka::Variant::kX87, ka::Variant::kSse, ka::Variant::kSse2}) {
        ka::FormatCopyFn f = ka::FormatCopyVariant(c.dst, c.src, v);
        if (!f) continue;
        if (v == ka::Variant::kSse && !(cpu & KXCPU_SSE)) continue;
        if (v == ka::Variant::kSse2 && !(cpu & KXCPU_SSE2)) continue;
        timed.push_back({v, Measure(n, [&] { f(dst, src, uint32_t(n), c.gain); })});
      }
      copy = std::min(copy, floor());
      Result best{&c, "", 1e30};
      for (const Timed& m : timed) {
        std::printf("%-28s %-6s %10u %12.1f %12.1f %9.2f\n", c.name, ImplName(m.v), unsigned(n), n / m.t / 1e6,
                    n / copy / 1e6, m.t / copy);
        if (m.t / copy < best.ratio) best = {&c, ImplName(m.v), m.t / copy};
      }
      if (n == kCacheResident && c.target > 0) targets.push_back(best);
    }
    std::printf("\n");
  }
  std::printf("targets at %u samples (best variant against memcpy of the larger side):\n", unsigned(kCacheResident));
  for (const Result& r : targets) {
    const bool met = r.ratio <= r.c->target;
    std::printf("  %-28s %-6s %6.2f x memcpy, target %.1f: %s\n", r.c->name, r.impl, r.ratio, r.c->target,
                met ? "met" : "missed");
    std::printf("ROW|sample copy %s (%s), target %.1fx: %s|4096 stereo frames|%.2f x memcpy|memcpy of the larger side|%.2f\n",
                r.c->name, r.impl, r.c->target, met ? "met" : "missed", r.ratio, r.ratio);
  }
  return 0;
}
