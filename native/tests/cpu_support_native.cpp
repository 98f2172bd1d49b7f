// The processor support word of the native build. The module detects it
// with the system's help (processor type, a probe of each extension under an
// exception handler); natively the operating system always runs SSE code, so
// the identification instruction's bits alone give the same word.
#include <cpuid.h>

#include "sysinfo/cpu_support.h"
#include "kx.h"

namespace kx {
namespace {

uint32_t Detect() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  return SupportWord(0, d, c, [](uint32_t) { return true; });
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
