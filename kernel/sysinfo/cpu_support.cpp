// Processor detection: the processor class and feature flags that the
// sample-conversion lookups choose their variants by.
#include "cpu_support.h"

#include <windows.h>
#include <cpuid.h>

#include "kx.h"

// Probes: one instruction of an extension, then return. Executed under a
// vectored exception handler that steps over the instruction when the
// processor (or the system) refuses it.
extern "C" void ProbeSse() asm("kx_probe_sse");
extern "C" void ProbeSse2() asm("kx_probe_sse2");
extern "C" void ProbeSse3() asm("kx_probe_sse3");
asm(".text\n"
    "kx_probe_sse:  .byte 0x0f, 0x57, 0xc0\n"        // xorps xmm0, xmm0
    "  ret\n"
    "kx_probe_sse2: .byte 0x66, 0x0f, 0xef, 0xc0\n"  // pxor xmm0, xmm0
    "  ret\n"
    "kx_probe_sse3: .byte 0xf2, 0x0f, 0x7c, 0xc0\n"  // haddps xmm0, xmm0
    "  ret\n");

namespace kx {
namespace {

struct Probe {
  void (*run)();
  uint32_t length;  // bytes of the probed instruction
};

volatile LONG g_probeFaulted = 0;
const Probe* volatile g_probe = nullptr;

LONG CALLBACK ProbeHandler(EXCEPTION_POINTERS* e) {
  const Probe* probe = g_probe;
  if (!probe || e->ExceptionRecord->ExceptionCode != EXCEPTION_ILLEGAL_INSTRUCTION) return EXCEPTION_CONTINUE_SEARCH;
  if (e->ContextRecord->Eip != reinterpret_cast<DWORD>(probe->run)) return EXCEPTION_CONTINUE_SEARCH;
  g_probeFaulted = 1;
  e->ContextRecord->Eip += probe->length;
  return EXCEPTION_CONTINUE_EXECUTION;
}

// True when the probe's instruction executed.
bool Executes(const Probe& probe) {
  PVOID handler = AddVectoredExceptionHandler(1, ProbeHandler);
  if (!handler) return false;
  g_probeFaulted = 0;
  g_probe = &probe;
  probe.run();
  g_probe = nullptr;
  RemoveVectoredExceptionHandler(handler);
  return g_probeFaulted == 0;
}

uint32_t Detect() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  uint32_t level = si.dwProcessorType == PROCESSOR_INTEL_486 ? 1 : si.dwProcessorType == PROCESSOR_INTEL_PENTIUM ? 2 : 0;
  unsigned a, b, c, d;
  // __get_cpuid checks that the identification instruction exists (the
  // flags register's ID bit toggles) and that function 1 is supported.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return level;
  return SupportWord(level, d, c, [](uint32_t feature) {
    static const Probe kSseProbe{ProbeSse, 3}, kSse2Probe{ProbeSse2, 4}, kSse3Probe{ProbeSse3, 4};
    return Executes(feature == KXCPU_SSE ? kSseProbe : feature == KXCPU_SSE2 ? kSse2Probe : kSse3Probe);
  });
}

__attribute__((target("sse"))) void OrMxcsr(uint32_t bits) {
  uint32_t csr;
  asm volatile("stmxcsr %0" : "=m"(csr));
  csr |= bits;
  asm volatile("ldmxcsr %0" : : "m"(csr));
}

}  // namespace

uint32_t CpuSupport() {
  static const uint32_t word = Detect();
  return word;
}

void SetDenormalFlushForThisThread() {
  if (!(CpuSupport() & KXCPU_SSE2)) return;
  // Denormals-are-zero exists when the save area's MXCSR mask has bit 6
  // (a mask of 0 means the default mask 0xFFBF, without it).
  // The save area must be 16-byte aligned; a thread's stack is not.
  unsigned char raw[512 + 16] = {};
  auto* area = reinterpret_cast<unsigned char(*)[512]>((reinterpret_cast<uintptr_t>(raw) + 15) & ~uintptr_t(15));
  asm volatile("fxsave %0" : "=m"(*area));
  uint32_t mask;
  memcpy(&mask, *area + 28, 4);
  OrMxcsr(0x8000u | (mask & 0x40u));
}

}  // namespace kx

KX_EXTERN_C DWORD KXAPI KxGetCPUSupport(DWORD mask) {
  const uint32_t word = kx::CpuSupport();
  return mask ? (word & mask) : word;
}
