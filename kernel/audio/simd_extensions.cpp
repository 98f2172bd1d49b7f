// Detection of the instruction-set extensions of the newer kernel variants.
#include "simd_extensions.h"

#include <cpuid.h>

namespace kx::audio {
namespace {

constexpr uint32_t kEcx1Ssse3 = 1u << 9, kEcx1OsXsave = 1u << 27, kEcx1Avx = 1u << 28;
constexpr uint32_t kEbx7Avx2 = 1u << 5;
constexpr uint64_t kXcr0SseAvx = 0x6;  // XMM and YMM state saved by the system

#if defined(__i386__) || defined(__x86_64__)
uint32_t Detect() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  const uint32_t ecx1 = c;
  uint32_t ebx7 = 0;
  // Leaf 7 is read only if the processor reports it; otherwise ebx7 stays 0, which rules out AVX2.
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    ebx7 = b;
  }
  uint64_t xcr0 = 0;
  // xgetbv raises an invalid-opcode fault unless the system has enabled XSAVE, so this bit is
  // tested first.
  if (ecx1 & kEcx1OsXsave) {
    uint32_t lo, hi;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = uint64_t(hi) << 32 | lo;
  }
  return ExtensionsFrom(ecx1, ebx7, xcr0);
}
#else
uint32_t Detect() { return 0; }
#endif

}  // namespace

uint32_t ExtensionsFrom(uint32_t ecx1, uint32_t ebx7, uint64_t xcr0) {
  uint32_t ext = 0;
  if (ecx1 & kEcx1Ssse3) ext |= kExtSsse3;
  // Both state bits must be set: an xcr0 of 0x2 fails, since the upper YMM halves would not
  // survive a context switch.
  const bool osYmm = (ecx1 & kEcx1OsXsave) && (xcr0 & kXcr0SseAvx) == kXcr0SseAvx;
  if (osYmm && (ecx1 & kEcx1Avx) && (ebx7 & kEbx7Avx2)) ext |= kExtAvx2;
  return ext;
}

uint32_t SimdExtensions() {
  // Detection runs on the first call; later calls return the stored word.
  static const uint32_t ext = Detect();
  return ext;
}

}  // namespace kx::audio
