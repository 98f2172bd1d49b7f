/* kx_timer.h - part of kx.h; include kx.h, not this file.
 *
 * Elapsed time since the kernel started or since a caller's stamp, from the
 * performance counter when the machine has a usable one, else from the
 * system tick count. Results are 32-bit counts that wrap around
 * (milliseconds after about 49.7 days, microseconds after about 71.6
 * minutes; corrected microsecond values are meant for intervals below about
 * 30 minutes). Start a measurement by calling a Delta form once on the
 * stamp and ignoring its result.
 */
#ifndef KX_TIMER_H
#define KX_TIMER_H

KX_EXTERN_C DWORD KXAPI KxGetMillisec(void);
KX_EXTERN_C DWORD KXAPI KxGetMicrosec(void);
KX_EXTERN_C DWORD KXAPI KxGetMillisecEx(LONGLONG* stamp);
KX_EXTERN_C DWORD KXAPI KxGetMicrosecEx(LONGLONG* stamp);
KX_EXTERN_C DWORD KXAPI KxDeltaMillisecEx(LONGLONG* stamp);
KX_EXTERN_C DWORD KXAPI KxDeltaMicrosecEx(LONGLONG* stamp);
KX_EXTERN_C HRESULT KXAPI KxTimer_LateInitialize(void);

#endif /* KX_TIMER_H */
