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
/* The device is in use: the ReWire library's busy results (a side or port
 * taken, or open already). */
#define KX_E_LINK_BUSY           ((HRESULT)0x80040964L)

/* A row of an error table: a code and its text reference, either a string id
 * of the module's string table (KXERRORTEXT_ID) or a pointer to UTF-16 text;
 * null for no text. */
typedef struct tKXERRORENTRY {
  HRESULT code;
  LPCWSTR text;
} tKXERRORENTRY;
#define KXERRORTEXT_ID(id) ((LPCWSTR)(ULONG_PTR)(WORD)(id))
/* A context of KxErrorHandler_GetErrorMessage: a code of the built-in table
 * (0 .. 0xFFFF) or a pointer to the sentence itself. */
#define KXERRORCONTEXT(code) ((LPCWSTR)(ULONG_PTR)(WORD)(code))

#define KXERROR_MESSAGE_CHARS 2048 /* the composed message, without its terminator */
#define KXERROR_DETAILS_CHARS 8192

/* Registers a table (kept by the caller); 0, or 1 when 32 are registered. */
KX_EXTERN_C HRESULT KXAPI KxErrorHandler_AddErrorTable(const tKXERRORENTRY* table, int count);
/* The reason text of a code (valid until a later call), or null. */
KX_EXTERN_C LPCWSTR KXAPI KxErrorHandler_GetHresultString(HRESULT code);
/* The operation sentence (with the item name for its "%s") followed by the
 * reason; in a process-wide buffer valid until the next composition. */
KX_EXTERN_C LPCWSTR KXAPI KxErrorHandler_GetErrorMessage(LPCWSTR context, HRESULT code, LPCWSTR itemName);
/* The message with the detail lines, as a BSTR the caller frees; or null. */
KX_EXTERN_C BSTR KXAPI KxErrorHandler_ComposeErrorText(LPCWSTR context, HRESULT code, LPCWSTR itemName);
KX_EXTERN_C int KXAPI KxErrorHandler_MsgBox(HWND owner, UINT style, LPCWSTR context, HRESULT code, LPCWSTR itemName,
                                            BOOL warning);
/* Shows text as it stands (it is never used as a format). */
KX_EXTERN_C int KXAPI KxErrorHandler_MsgBoxText(HWND owner, UINT style, LPCWSTR text, BOOL warning);
KX_EXTERN_C HRESULT KXAPI KxErrorHandler_DetailsInit(void);
KX_EXTERN_C HRESULT KXAPIV KxErrorHandler_DetailsAddString(HRESULT code, LPCWSTR format, ...);
KX_EXTERN_C LPCWSTR KXAPI KxErrorHandler_DetailsInfo(HRESULT* lastCode, int* lineCount, DWORD* ownerThread);
KX_EXTERN_C HRESULT KXAPI KxErrorHandler_GetLastError(void);
/* Hex dumps into ANSI text of size bytes (always terminated); bytes written. */
KX_EXTERN_C int KXAPI KxErrorHandler_DumpHex(LPSTR output, int size, const void* address, int count);
KX_EXTERN_C int KXAPI KxErrorHandler_DumpHexDWords(LPSTR output, int size, const void* address, int count);
/* Sections: 0x01 exception, 0x02 module, 0x20 thread, 0x04 registers,
 * 0x08 code bytes, 0x10 stack; 0 = all. Bytes written. */
KX_EXTERN_C int KXAPI KxErrorHandler_DumpExceptionRecord(LPSTR output, int size, LPCSTR threadName,
                                                        EXCEPTION_POINTERS* pointers, DWORD sections);
KX_EXTERN_C LONG KXAPI KxErrorHandler_ExceptionFilter(EXCEPTION_POINTERS* pointers, LPCSTR threadName);

KX_EXTERN_C HRESULT KXAPI KxErrorHandler_TranslateWin32Error(DWORD error);
KX_EXTERN_C HRESULT KXAPI KxErrorHandler_TranslateCommDlgError(DWORD error);

#endif /* KX_ERROR_H */
