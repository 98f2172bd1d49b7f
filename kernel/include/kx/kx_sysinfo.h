/* kx_sysinfo.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_SYSINFO_H
#define KX_SYSINFO_H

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
