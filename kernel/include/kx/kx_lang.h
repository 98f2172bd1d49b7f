/* kx_lang.h - part of kx.h; include kx.h, not this file.
 *
 * Language records, resources and strings. A language record (tKXLANG) pairs
 * a base module with a language module (the resource-only library with the
 * extension LNG beside it, or the base module itself). While the record's
 * language is not English, lookups ask the language module first, in the
 * record's language, and fall back to the base module. Texts are UTF-16,
 * sizes in characters.
 */
#ifndef KX_LANG_H
#define KX_LANG_H

#include <commctrl.h>

typedef struct tKXLANG tKXLANG;

/* Record and language. */
KX_EXTERN_C HRESULT KXAPI KxLang_Open(tKXLANG** lang, HINSTANCE module, LCID lcid, int ringCapacity);
KX_EXTERN_C HRESULT KXAPI KxLang_Close(tKXLANG* lang);
KX_EXTERN_C BOOL KXAPI KxLang_UpdateKernelLCID(tKXLANG* lang, LCID lcid, BOOL unused);
KX_EXTERN_C BOOL KXAPI KxLang_ChangeLangInst(tKXLANG* lang, HINSTANCE languageModule);
KX_EXTERN_C HINSTANCE KXAPI KxLang_InstFromLang(tKXLANG* lang);
KX_EXTERN_C LCID KXAPI KxLang_GetLCID(tKXLANG* lang);
KX_EXTERN_C BOOL KXAPI KxLang_UpdateThreadLocale(tKXLANG* lang);
KX_EXTERN_C BOOL KXAPI KxLang_GetLangAbbrev(tKXLANG* lang, LPWSTR buffer, int size);
KX_EXTERN_C BOOL KXAPI KxLang_IsLCIDEnglish(LCID lcid);
KX_EXTERN_C BOOL KXAPI KxLang_UseRTL(tKXLANG* lang);
KX_EXTERN_C BOOL KXAPI KxLang_EnableProcessMirroring(void);
KX_EXTERN_C BOOL KXAPI KxLang_DisableProcessMirroring(void);
KX_EXTERN_C BOOL KXAPI KxLang_IsNameOrderReversed(tKXLANG* lang);
KX_EXTERN_C int KXAPI KxLang_LocalizeUserName(tKXLANG* lang, LPCWSTR firstName, LPCWSTR lastName, LPWSTR buffer,
                                             int size);
/* The user language below "Software\Halvard Media Software\<app>\<major>.<minor>\Lang",
 * value "ULangID"; the version carries the major number in bits 24-31 and
 * the minor number in bits 16-23. */
KX_EXTERN_C BOOL KXAPI KxLang_LoadUserLCIDMetric(LPCWSTR appName, DWORD version, WORD* languageId);
KX_EXTERN_C BOOL KXAPI KxLang_SaveUserLCIDMetric(LPCWSTR appName, DWORD version, WORD languageId);
KX_EXTERN_C int KXAPI KxEnumResourceLanguages(tKXLANG* lang, UINT versionId, LPWSTR buffer, int size);

/* Resources. */
KX_EXTERN_C HRSRC KXAPI KxFindResource(tKXLANG* lang, LPCWSTR name, LPCWSTR type);
KX_EXTERN_C HRSRC KXAPI KxFindResourceMulti(tKXLANG* lang, LPCWSTR name, const LPCWSTR* types, int count,
                                           int* foundIndex);
KX_EXTERN_C HGLOBAL KXAPI KxLoadResource(tKXLANG* lang, HRSRC resource);
KX_EXTERN_C DWORD KXAPI KxSizeofResource(tKXLANG* lang, HRSRC resource);
KX_EXTERN_C void* KXAPI KxLoadResourceCustom(tKXLANG* lang, LPCWSTR name, LPCWSTR type, DWORD* size);
KX_EXTERN_C HINSTANCE KXAPI KxFindResInstance(tKXLANG* lang, LPCWSTR name, LPCWSTR type);
KX_EXTERN_C HWND KXAPI KxCreateDialogParam(tKXLANG* lang, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                          LPARAM initValue);
KX_EXTERN_C INT_PTR KXAPI KxDialogBoxParam(tKXLANG* lang, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                          LPARAM initValue);
KX_EXTERN_C HWND KXAPI KxCreateDialogIndirectParam(tKXLANG* lang, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                                  DLGPROC proc, LPARAM initValue);
KX_EXTERN_C INT_PTR KXAPI KxDialogBoxIndirectParam(tKXLANG* lang, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                                  DLGPROC proc, LPARAM initValue);
KX_EXTERN_C HACCEL KXAPI KxLoadAccelerators(tKXLANG* lang, LPCWSTR name);
KX_EXTERN_C HMENU KXAPI KxLoadMenu(tKXLANG* lang, LPCWSTR name);
KX_EXTERN_C BOOL KXAPI KxGetDialogSize(tKXLANG* lang, UINT dialogId, DLGPROC proc, LPARAM initValue, int* width,
                                      int* height);
KX_EXTERN_C HBITMAP KXAPI KxLoadBitmap(tKXLANG* lang, LPCWSTR name);
KX_EXTERN_C HICON KXAPI KxLoadIcon(tKXLANG* lang, LPCWSTR name);
KX_EXTERN_C HANDLE KXAPI KxLoadImage(tKXLANG* lang, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
KX_EXTERN_C HIMAGELIST KXAPI KxImageList_LoadImage(tKXLANG* lang, LPCWSTR name, int cx, int grow, COLORREF mask,
                                                  UINT type, UINT flags);
KX_EXTERN_C HCURSOR KXAPI KxLoadCursor(tKXLANG* lang, LPCWSTR name);

/* Strings. KxGetString's pointer stays valid until the record's LCID changes
 * or the record is closed; ring slices until the ring comes round again. */
KX_EXTERN_C int KXAPI KxLoadString(tKXLANG* lang, UINT id, LPWSTR buffer, int size);
KX_EXTERN_C LPCWSTR KXAPI KxGetString(tKXLANG* lang, UINT id);
KX_EXTERN_C LPCWSTR KXAPI KxGetMenuString(tKXLANG* lang, UINT id);
KX_EXTERN_C LPWSTR KXAPI KxGetTempStringBuffer(tKXLANG* lang, int length);
KX_EXTERN_C LPCWSTR KXAPI KxGetWideFromPrintString(tKXLANG* lang, LPCWSTR text);
KX_EXTERN_C LPCWSTR KXAPI KxGetPrintFromWideString(tKXLANG* lang, LPCWSTR text);
KX_EXTERN_C LPSTR KXAPI KxGetMultiByteFromPrintString(tKXLANG* lang, LPCWSTR text);
KX_EXTERN_C LPWSTR KXAPI KxGetPrintFromMultiByteString(tKXLANG* lang, LPCSTR text);

#endif /* KX_LANG_H */
