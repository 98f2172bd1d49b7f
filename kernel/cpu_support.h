// Processor support inside the module.
#pragma once
#include <cstdint>

namespace kx {

// The processor support word (see KxGetCPUSupport), detected on first use.
uint32_t CpuSupport();

// Sets flush-to-zero and, when the processor supports it, denormals-are-zero
// in the calling thread's SSE control register. Only for threads the module
// itself creates (audio threads); never for a caller's thread. Does nothing
// without SSE2.
void SetDenormalFlushForThisThread();

}  // namespace kx
