/* kx_error.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_ERROR_H
#define KX_ERROR_H

/* The library's own status codes (failures from 0x8004E000, successes with
 * information from 0x0004E000); each has a text in the module's string table. */
#define KX_E_UNSUPPORTED_MEDIA   ((HRESULT)0x8004E000L)
#define KX_E_NOT_ENABLED         ((HRESULT)0x8004E001L)
#define KX_E_DISK_FULL           ((HRESULT)0x8004E002L)
#define KX_E_RESOURCE_ALLOCATED  ((HRESULT)0x8004E004L)
#define KX_E_BUSY                ((HRESULT)0x8004E005L)
#define KX_E_FILE_CREATE         ((HRESULT)0x8004E006L)
#define KX_E_FILE_OPEN           ((HRESULT)0x8004E007L)
#define KX_E_FILE_WRITE          ((HRESULT)0x8004E009L)
#define KX_E_NOT_FOUND           ((HRESULT)0x8004E00AL)
#define KX_E_CANCELLED           ((HRESULT)0x8004E00CL)
#define KX_E_BAD_FILE_NAME       ((HRESULT)0x8004E00DL)
#define KX_E_RESOURCE_MISSING    ((HRESULT)0x8004E00EL)
#define KX_E_EXCEPTION           ((HRESULT)0x8004E017L)
#define KX_E_INIT_FAILED         ((HRESULT)0x8004E01BL)
#define KX_E_TOO_MANY_FILES      ((HRESULT)0x8004E026L)
#define KX_E_FILE_EXISTS         ((HRESULT)0x8004E032L)
#define KX_E_BUFFER_TOO_SMALL    ((HRESULT)0x8004E03CL)
#define KX_E_SHARING             ((HRESULT)0x8004E05AL)
#define KX_E_ADMIN_NEEDED        ((HRESULT)0x8004E142L)
#define KX_E_FILES_IN_USE        ((HRESULT)0x8004E16EL)
#define KX_E_DEST_UNDER_SOURCE   ((HRESULT)0x8004E186L)
#define KX_S_NO_CONTROL          ((HRESULT)0x0004E001L)

KX_EXTERN_C HRESULT KXAPI KxErrorHandler_TranslateWin32Error(DWORD error);
KX_EXTERN_C HRESULT KXAPI KxErrorHandler_TranslateCommDlgError(DWORD error);

#endif /* KX_ERROR_H */
