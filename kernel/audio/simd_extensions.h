// Instruction-set extensions beyond the processor support word that the
// sample kernels choose their newer variants by. Internal to the kernels: the
// exported support word keeps its own bits. Pure computation (see
// sample_layout.h): the identification instruction and the extended control
// register, no system call.
#pragma once
#include <cstdint>

namespace kx::audio {

// Extension bits.
constexpr uint32_t kExtSsse3 = 0x1;  // byte shuffles
constexpr uint32_t kExtAvx2 = 0x2;   // 256-bit integer and float lanes, with the system saving their state

// The extensions of a processor from its identification words: function 1's
// ECX (ecx1), function 7's EBX (ebx7) and the extended control register 0
// (xcr0, read only when ecx1 says the system enabled it; 0 otherwise).
// AVX2 counts only when the system saves the SSE and AVX register state.
uint32_t ExtensionsFrom(uint32_t ecx1, uint32_t ebx7, uint64_t xcr0);

// This processor's extensions, detected on first use.
uint32_t SimdExtensions();

}  // namespace kx::audio
