// Speed of the format-copy kernels: every variant of the pairs that have
// processor-specific variants, the integer copies with a gain and a few
// reference copies, in samples per second and against memcpy of the larger
// side's bytes, for a cache-resident buffer (4096 stereo frames) and a large
// one, measured side by side in one run; beside them the kernel a caller
// gets from the module's exports (KxAudio_GetCopyFunction2 of the loaded
// TarnReWire.dll, "export"), and the module's stereo split and join. A row
// whose exported kernel takes more than 10% longer than the best internal
// variant says so. Then channel copies between stereo and mono buffers, the
// same way through KxAudio_GetCopyChannelsFunction2. The pairs between floats and 16-, 24- and 32-bit integers
// carry a target for the cache-resident buffer: float <-> 16 bits within
// 1.0x memcpy's time, the others within 1.5x.
// Cache-resident figures are the best of 9 rounds of 400 calls, large ones
// of 3 single calls, in each of three passes. Beside each cache-resident
// memcpy floor, a copy of the same bytes in 16-byte moves: the floor of a
// processor without wider moves (memcpy may use wider ones).
// --module <path> measures the exports of that TarnReWire.dll instead of the
// one beside this program (e.g. an older build of the module).
// Prints a table and "ROW|" lines for scripts/bench; never fails on time.
#include <windows.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "audio/buffer_operations.h"
#include "audio/channel_copy_kernels.h"
#include "audio/format_copy_kernels.h"
#include "audio/simd_extensions.h"
#include "bench_clock.h"
#include "kx.h"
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
    {"PCM16 <- FLOAT32", ka::kPcm16, ka::kFloat32, 1.0f, 1.0},
    {"PCM16 <- FLOAT32 gain 0.5", ka::kPcm16, ka::kFloat32, 0.5f, 0},
    {"PCM24 <- FLOAT32", ka::kPcm24, ka::kFloat32, 1.0f, 1.5},
    {"PCM24UNPACKED <- FLOAT32", ka::kPcm24Unpacked, ka::kFloat32, 1.0f, 1.5},
    {"PCM32 <- FLOAT32", ka::kPcm32, ka::kFloat32, 1.0f, 1.5},
    {"FLOAT32 <- PCM16", ka::kFloat32, ka::kPcm16, 1.0f, 1.0},
    {"FLOAT32 <- PCM16 gain 0.5", ka::kFloat32, ka::kPcm16, 0.5f, 0},
    {"FLOAT32 <- PCM24", ka::kFloat32, ka::kPcm24, 1.0f, 1.5},
    {"FLOAT32 <- PCM24UNPACKED", ka::kFloat32, ka::kPcm24Unpacked, 1.0f, 1.5},
    {"FLOAT32 <- PCM32", ka::kFloat32, ka::kPcm32, 1.0f, 1.5},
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

// Best seconds per call of fn: the best of 9 rounds of 400 calls for a
// cache-resident buffer, of 3 single calls for a large one.
template <class Fn>
double Measure(size_t samples, Fn fn) {
  const bool large = samples >= (1u << 20);
  const int reps = large ? 1 : 400, rounds = large ? 3 : 9;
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

constexpr ka::Variant kVariants[] = {ka::Variant::kPlain, ka::Variant::kX87,   ka::Variant::kSse,
                                     ka::Variant::kSse2,  ka::Variant::kSsse3, ka::Variant::kAvx2};

const char* ImplName(ka::Variant v) {
  switch (v) {
    case ka::Variant::kPlain: return "plain";
    case ka::Variant::kX87: return "x87";
    case ka::Variant::kSse: return "sse";
    case ka::Variant::kSse2: return "sse2";
    case ka::Variant::kSsse3: return "ssse3";
    default: return "avx2";
  }
}

// Whether this processor runs the variant.
bool Runs(ka::Variant v, uint32_t cpu) {
  const bool sse2 = (cpu & KXCPU_SSE2) != 0;
  switch (v) {
    case ka::Variant::kSse: return (cpu & KXCPU_SSE) != 0;
    case ka::Variant::kSse2: return sse2;
    case ka::Variant::kSsse3: return sse2 && (ka::SimdExtensions() & ka::kExtSsse3);
    case ka::Variant::kAvx2: return sse2 && (ka::SimdExtensions() & ka::kExtAvx2);
    default: return true;
  }
}

// The module's exports a caller uses here, from the loaded TarnReWire.dll.
struct Module {
  decltype(&KxAudio_GetCopyFunction2) getCopyFunction2 = nullptr;
  decltype(&KxAudio_GetCopyChannelsFunction2) getCopyChannelsFunction2 = nullptr;
  decltype(&KxAudio_Interleave) interleave = nullptr;
  decltype(&KxAudio_DeInterleave) deInterleave = nullptr;
};

// The module beside this program's folder (out\bench\..\Audio Hardware
// Drivers), or the one at path; all null when it cannot be loaded.
Module LoadModule(const wchar_t* path) {
  std::wstring file;
  if (path) {
    file = path;
  } else {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    file = self;
    file.erase(file.find_last_of(L'\\'));
    file.erase(file.find_last_of(L'\\') + 1);
    file += L"Audio Hardware Drivers\\TarnReWire.dll";
  }
  std::printf("module: %ls\n", file.c_str());
  Module m;
  HMODULE h = LoadLibraryW(file.c_str());
  if (!h) return m;
  m.getCopyFunction2 = reinterpret_cast<decltype(m.getCopyFunction2)>(GetProcAddress(h, "KxAudio_GetCopyFunction2"));
  m.getCopyChannelsFunction2 = reinterpret_cast<decltype(m.getCopyChannelsFunction2)>(
      GetProcAddress(h, "KxAudio_GetCopyChannelsFunction2"));
  m.interleave = reinterpret_cast<decltype(m.interleave)>(GetProcAddress(h, "KxAudio_Interleave"));
  m.deInterleave = reinterpret_cast<decltype(m.deInterleave)>(GetProcAddress(h, "KxAudio_DeInterleave"));
  return m;
}

void PrintRow(const char* name, const char* impl, size_t n, double t, double copy) {
  std::printf("%-28s %-6s %10u %12.1f %12.1f %9.2f\n", name, impl, unsigned(n), n / t / 1e6, n / copy / 1e6, t / copy);
}

// The exported figure against the best internal one: a note when it takes
// more than 10% longer.
void CompareExported(double exported, double bestInternal, const char* bestName) {
  if (exported > 1.1 * bestInternal)
    std::printf("** exported kernel %.0f%% above the best internal variant (%s) **\n",
                (exported / bestInternal - 1) * 100, bestName);
}

// A copy of bytes (a multiple of 64, 16-byte aligned buffers) in 16-byte
// moves, four per round.
__attribute__((target("sse2"), noinline)) void Copy16ByteMoves(uint8_t* d, const uint8_t* s, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 64) {
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 32));
    const __m128i e = _mm_load_si128(reinterpret_cast<const __m128i*>(s + i + 48));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const wchar_t* modulePath = nullptr;
  for (int a = 1; a < argc; ++a) {
    if (std::wcscmp(argv[a], L"--module") == 0 && a + 1 < argc) {
      modulePath = argv[++a];
    } else {
      std::fprintf(stderr, "usage: bench_audio_copy [--module <path of TarnReWire.dll>]\n");
      return 2;
    }
  }
  const size_t kCacheResident = 4096 * 2;  // 4096 stereo frames
  const size_t kSizes[] = {kCacheResident, size_t(16) << 20};
  const size_t maxBytes = (size_t(16) << 20) * 8;
  std::vector<uint8_t> srcStore(maxBytes + 64), dstStore(maxBytes + 64);
  uint8_t* src = Aligned(srcStore);
  uint8_t* dst = Aligned(dstStore);
  const uint32_t cpu = kx::CpuSupport();
  const Module module = LoadModule(modulePath);
  const uint32_t ext = ka::SimdExtensions();
  std::printf("processor support word 0x%04X (class %u), SSSE3 %s, AVX2 %s%s\n", cpu, cpu & KXCPU_CLASS_MASK,
              (ext & ka::kExtSsse3) ? "yes" : "no", (ext & ka::kExtAvx2) ? "yes" : "no",
              module.getCopyFunction2 ? "" : "; the module did not load: no exported figures");
  std::printf("memcpy: of the larger side's bytes; export: the kernel KxAudio_GetCopyFunction2 hands out;\n"
              "target: best variant at %u samples\n\n", unsigned(kCacheResident));
  std::printf("%-28s %-6s %10s %12s %12s %9s\n", "pair", "impl", "samples", "Msamples/s", "memcpy MS/s", "x memcpy");

  struct Result { const Case* c; const char* impl; double ratio, exported; };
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
    const auto exported =
        module.getCopyFunction2 ? module.getCopyFunction2(c.dst, c.src) : KxAudioCopyFunction(nullptr);
    for (size_t n : kSizes) {
      // Three passes over the floor, the variants and the export, each figure
      // the best of its passes (the floor also of one more), so that a burst
      // of other work on a shared machine rarely decides a comparison.
      auto floor = [&] { return Measure(n, [&] { std::memcpy(dst, src, n * std::max(db, sb)); }); };
      double copy = 1e30, exportedTime = 1e30;
      struct Timed { ka::Variant v; double t; };
      std::vector<Timed> timed;
      for (ka::Variant v : kVariants)
        if (ka::FormatCopyVariant(c.dst, c.src, v) && Runs(v, cpu)) timed.push_back({v, 1e30});
      for (int pass = 0; pass < 3; ++pass) {
        copy = std::min(copy, floor());
        for (Timed& m : timed) {
          ka::FormatCopyFn f = ka::FormatCopyVariant(c.dst, c.src, m.v);
          m.t = std::min(m.t, Measure(n, [&] { f(dst, src, uint32_t(n), c.gain); }));
        }
        if (exported) exportedTime = std::min(exportedTime, Measure(n, [&] { exported(dst, src, DWORD(n), c.gain); }));
      }
      copy = std::min(copy, floor());
      double moves = 0;
      if (n == kCacheResident && cpu & KXCPU_SSE2) {
        moves = 1e30;
        for (int pass = 0; pass < 3; ++pass)
          moves = std::min(moves, Measure(n, [&] { Copy16ByteMoves(dst, src, n * std::max(db, sb)); }));
      }
      Result best{&c, "", 1e30, 0};
      for (const Timed& m : timed) {
        PrintRow(c.name, ImplName(m.v), n, m.t, copy);
        if (m.t / copy < best.ratio) best = {&c, ImplName(m.v), m.t / copy, 0};
      }
      if (exported) {
        PrintRow(c.name, "export", n, exportedTime, copy);
        CompareExported(exportedTime / copy, best.ratio, best.impl);
        best.exported = exportedTime / copy;
      }
      if (moves > 0) std::printf("%-28s floor: a copy in 16-byte moves %.2f x memcpy\n", c.name, moves / copy);
      if (n == kCacheResident && c.target > 0) targets.push_back(best);
    }
    std::printf("\n");
  }

  // Channel copies: one channel between a stereo and a mono buffer, 4096
  // frames, against memcpy of the larger side's bytes of that channel; the
  // variants and the kernel KxAudio_GetCopyChannelsFunction2 hands out.
  struct ChannelCase { const char* name; uint32_t dst, src; int32_t dstChannels, srcChannels; };
  const ChannelCase channelCases[] = {
      {"ch FLOAT32 mono <- PCM16 st", ka::kFloat32, ka::kPcm16, 1, 2},
      {"ch FLOAT32 mono <- PCM24 st", ka::kFloat32, ka::kPcm24, 1, 2},
      {"ch FLOAT32 mono <- PCM32 st", ka::kFloat32, ka::kPcm32, 1, 2},
      {"ch PCM16 st <- FLOAT32 mono", ka::kPcm16, ka::kFloat32, 2, 1},
      {"ch PCM24 st <- FLOAT32 mono", ka::kPcm24, ka::kFloat32, 2, 1},
      {"ch PCM32 st <- FLOAT32 mono", ka::kPcm32, ka::kFloat32, 2, 1},
      {"ch FLOAT32 st <- PCM16 mono", ka::kFloat32, ka::kPcm16, 2, 1},
      {"ch PCM16 mono <- FLOAT32 st", ka::kPcm16, ka::kFloat32, 1, 2},
  };
  for (const ChannelCase& c : channelCases) {
    const uint32_t frames = uint32_t(kCacheResident / 2);
    const size_t sb = ka::LayoutOf(c.src).bytes, db = ka::LayoutOf(c.dst).bytes;
    if (c.src == ka::kFloat32) {
      std::uniform_real_distribution<float> u(-1.0f, 1.0f);
      for (size_t i = 0; i < size_t(frames) * c.srcChannels; ++i) { float x = u(rng); std::memcpy(src + i * 4, &x, 4); }
    } else {
      for (size_t i = 0; i < size_t(frames) * c.srcChannels * sb; ++i) src[i] = uint8_t(rng());
    }
    const auto exported = module.getCopyChannelsFunction2 ? module.getCopyChannelsFunction2(c.dst, c.src)
                                                          : KxAudioCopyChannelsFunction(nullptr);
    auto floor = [&] { return Measure(frames, [&] { std::memcpy(dst, src, frames * std::max(db, sb)); }); };
    struct Timed { ka::Variant v; double t; };
    std::vector<Timed> timed;
    for (ka::Variant v : {ka::Variant::kPlain, ka::Variant::kSse2, ka::Variant::kAvx2})
      if (ka::ChannelCopyVariant(c.dst, c.src, v) && Runs(v, cpu)) timed.push_back({v, 1e30});
    double copy = 1e30, exportedTime = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
      copy = std::min(copy, floor());
      for (Timed& m : timed) {
        ka::ChannelCopyFn f = ka::ChannelCopyVariant(c.dst, c.src, m.v);
        m.t = std::min(m.t, Measure(frames, [&] { f(dst, c.dstChannels, 0, src, c.srcChannels, c.srcChannels - 1, frames); }));
      }
      if (exported)
        exportedTime = std::min(exportedTime, Measure(frames, [&] {
          exported(dst, c.dstChannels, 0, src, c.srcChannels, c.srcChannels - 1, frames);
        }));
    }
    copy = std::min(copy, floor());
    Result best{nullptr, "", 1e30, 0};
    for (const Timed& m : timed) {
      PrintRow(c.name, ImplName(m.v), frames, m.t, copy);
      if (m.t / copy < best.ratio) best = {nullptr, ImplName(m.v), m.t / copy, 0};
    }
    if (exported) {
      PrintRow(c.name, "export", frames, exportedTime, copy);
      CompareExported(exportedTime / copy, best.ratio, best.impl);
      best.exported = exportedTime / copy;
    }
    std::printf("ROW|channel copy %s (%s)|4096 frames|%.2f x memcpy|memcpy of the larger side's channel|%.2f\n",
                c.name + 3, best.impl, best.ratio, best.ratio);
    if (exported)
      std::printf("ROW|channel copy %s (export)|4096 frames|%.2f x memcpy|memcpy of the larger side's channel|%.2f\n",
                  c.name + 3, best.exported, best.exported);
    std::printf("\n");
  }

  // The stereo split and join of floats and 16-bit samples: the internal
  // loop the module picks on this processor, and the exports.
  struct Split { const char* split; const char* join; uint32_t type; size_t bytes; };
  for (const Split& sp : {Split{"FLOAT32 de-interleave", "FLOAT32 interleave", ka::kFloat32, 4},
                          Split{"PCM16 de-interleave", "PCM16 interleave", ka::kPcm16, 2}})
    for (size_t frames : {kCacheResident / 2, (size_t(16) << 20) / 2}) {
      const size_t n = 2 * frames;
      uint8_t* left = dst;
      uint8_t* right = dst + frames * sp.bytes + 64;
      // As above: the best of three passes.
      auto floor = [&] { return Measure(n, [&] { std::memcpy(dst, src, n * sp.bytes); }); };
      double copy = 1e30, split = 1e30, join = 1e30, splitExported = 1e30, joinExported = 1e30;
      for (int pass = 0; pass < 3; ++pass) {
        copy = std::min(copy, floor());
        split = std::min(split, Measure(n, [&] { ka::DeInterleave(left, right, src, sp.type, uint32_t(frames), cpu, ext); }));
        join = std::min(join, Measure(n, [&] { ka::Interleave(src, left, right, sp.type, uint32_t(frames), cpu, ext); }));
        if (module.deInterleave) {
          splitExported = std::min(splitExported, Measure(n, [&] { module.deInterleave(left, right, src, sp.type, DWORD(frames)); }));
          joinExported = std::min(joinExported, Measure(n, [&] { module.interleave(src, left, right, sp.type, DWORD(frames)); }));
        }
      }
      copy = std::min(copy, floor());
      PrintRow(sp.split, "int", n, split, copy);
      if (module.deInterleave) PrintRow(sp.split, "export", n, splitExported, copy), CompareExported(splitExported, split, "int");
      PrintRow(sp.join, "int", n, join, copy);
      if (module.interleave) PrintRow(sp.join, "export", n, joinExported, copy), CompareExported(joinExported, join, "int");
    }
  std::printf("\n");

  std::printf("targets at %u samples (best variant against memcpy of the larger side; the exported kernel):\n",
              unsigned(kCacheResident));
  for (const Result& r : targets) {
    const bool met = r.ratio <= r.c->target;
    std::printf("  %-28s %-6s %6.2f x memcpy, export %6.2f, target %.1f: %s\n", r.c->name, r.impl, r.ratio, r.exported,
                r.c->target, met ? "met" : "missed");
    std::printf("ROW|sample copy %s (%s), target %.1fx: %s|4096 stereo frames|%.2f x memcpy|memcpy of the larger side|%.2f\n",
                r.c->name, r.impl, r.c->target, met ? "met" : "missed", r.ratio, r.ratio);
    if (r.exported > 0)
      std::printf("ROW|sample copy %s (export)|4096 stereo frames|%.2f x memcpy|memcpy of the larger side|%.2f\n",
                  r.c->name, r.exported, r.exported);
  }
  return 0;
}
