// The processor support word of the native build. The module detects it
// with the system's help (processor type, a probe of each extension under an
// exception handler); natively the operating system always runs SSE code, so
// the identification instruction's bits alone give the same word.
#include <cpuid.h>

#include "cpu_support.h"
#include "kx.h"

namespace kx {
namespace {

constexpr uint32_t kMmx = 0x0010, kSse = 0x0020, kSse2 = 0x0040, kCmov = 0x0100, kCmovFpu = 0x0200,
                   kTsc = 0x0400, kSse3 = 0x1000;

uint32_t Detect() {
  uint32_t level = 0, flags = 0;
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    if (d & (1u << 4)) flags |= kTsc;
    if (d & bit_CMOV) {
      flags |= kCmov;
      if (d & 1u) { flags |= kCmovFpu; level = 3; }
    }
    if (d & bit_MMX) {
      flags |= kMmx;
      if (level == 3) level = 4;
    }
    if (d & bit_SSE) { flags |= kSse; level = 5; }
    if (d & bit_SSE2) { flags |= kSse2; level = 6; }
    if (c & bit_SSE3) flags |= kSse3;
  }
  return level | flags;
}

}  // namespace

uint32_t CpuSupport() {
  static const uint32_t word = Detect();
  return word;
}

}  // namespace kx

KX_EXTERN_C DWORD KXAPI KxGetCPUSupport(DWORD mask) {
  const uint32_t word = kx::CpuSupport();
  return mask ? (word & mask) : word;
}
