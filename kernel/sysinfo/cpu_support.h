// Processor support inside the module.
#pragma once
#include <cpuid.h>

#include <cstdint>

#include "kx.h"

namespace kx {

// The support word (KXCPU_* bits and the processor class) from the
// identification instruction's function-1 feature registers and the class
// the system reports (0 unknown, 1 486, 2 Pentium). SSE, SSE2 and SSE3 count
// only when runs(KXCPU_SSE, KXCPU_SSE2 or KXCPU_SSE3) says an instruction of
// theirs executed.
template <typename Runs>
uint32_t SupportWord(uint32_t level, unsigned edx, unsigned ecx, Runs runs) {
  uint32_t flags = 0;
  if (edx & (1u << 4) /* TSC */) flags |= KXCPU_TSC;
  if (edx & bit_CMOV) {
    flags |= KXCPU_CMOV;
    if (edx & 1u /* FPU */) { flags |= KXCPU_CMOV_FPU; level = 3; }
  }
  if (edx & bit_MMX) {
    flags |= KXCPU_MMX;
    if (level == 3) level = 4;
  }
  if ((edx & bit_SSE) && runs(KXCPU_SSE)) { flags |= KXCPU_SSE; level = 5; }
  if ((edx & bit_SSE2) && runs(KXCPU_SSE2)) { flags |= KXCPU_SSE2; level = 6; }
  if ((ecx & bit_SSE3) && runs(KXCPU_SSE3)) flags |= KXCPU_SSE3;
  return level | flags;
}

// The processor support word (see KxGetCPUSupport), detected on first use.
uint32_t CpuSupport();

// Sets flush-to-zero and, when the processor supports it, denormals-are-zero
// in the calling thread's SSE control register. Only for threads the module
// itself creates (audio threads); never for a caller's thread. Does nothing
// without SSE2.
void SetDenormalFlushForThisThread();

}  // namespace kx
