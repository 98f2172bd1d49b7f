/* kx_sysinfo.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_SYSINFO_H
#define KX_SYSINFO_H

/* processor support
 * KxGetCPUSupport returns the processor support word ANDed with mask (the
 * whole word for mask 0), detected once per process: the low four bits hold
 * the processor class, the higher bits feature flags. SSE, SSE2 and SSE3
 * count only when an instruction of theirs executed. Detection leaves the
 * calling thread's floating-point control state as it was. */
#define KXCPU_CLASS_MASK   0x000Fu /* 0 unknown, 1 486, 2 Pentium, 3 CMOV+FPU, 4 +MMX, 5 SSE, 6 SSE2 */
#define KXCPU_MMX          0x0010u
#define KXCPU_SSE          0x0020u
#define KXCPU_SSE2         0x0040u
#define KXCPU_CMOV         0x0100u
#define KXCPU_CMOV_FPU     0x0200u
#define KXCPU_TSC          0x0400u
#define KXCPU_SSE3         0x1000u
KX_EXTERN_C DWORD KXAPI KxGetCPUSupport(DWORD mask);

#endif /* KX_SYSINFO_H */
