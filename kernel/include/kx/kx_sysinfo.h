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

/* --- operating system, display and splash window --- */

/* Requirements of KxOSVersionOK. */
#define KXOS_WIN95 0      /* Windows 95 family 4.0, the given service pack */
#define KXOS_WIN98 1      /* Windows 95 family 4.1 */
#define KXOS_WIN98SE 2    /* Windows 95 family 4.1, service pack 1 */
#define KXOS_NT4 4        /* NT family 4.0 */
#define KXOS_WIN2000 5    /* NT family 5.0 */
#define KXOS_WINXP 6      /* NT family 5.1 */

KX_EXTERN_C BOOL KXAPI KxIsWin95(void);
/* Writes the system's name (cut to size); 0 and "Unknown" for an unknown
 * platform. */
KX_EXTERN_C BOOL KXAPI KxGetOS(LPWSTR buffer, int size);
KX_EXTERN_C BOOL KXAPI KxOSVersionOK(int requirement, int minServicePack);
KX_EXTERN_C int KXAPI KxGetProcessorCount(void);
/* The four bytes of value, lowest first; buffer holds 5 characters. */
KX_EXTERN_C LPWSTR KXAPI KxFourCCToStringCPU(DWORD value, LPWSTR buffer);
KX_EXTERN_C BOOL KXAPI KxIsHighColor(void);
KX_EXTERN_C BOOL KXAPI KxIsAllMonitorsHighColor(void);
/* Call from the main window's procedure: WM_SYSCOLORCHANGE and
 * WM_DISPLAYCHANGE refresh the cached display state (result 0); any other
 * message is returned unchanged. */
KX_EXTERN_C LRESULT KXAPI KxKernel_UserPrefChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
KX_EXTERN_C HWND KXAPI KxKernel_SetSplash(HWND splash);

#endif /* KX_SYSINFO_H */
