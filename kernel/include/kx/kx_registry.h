/* kx_registry.h - part of kx.h; include kx.h, not this file. */
#ifndef KX_REGISTRY_H
#define KX_REGISTRY_H

/* Deletes the key subKey below root with all its sub-keys: 1 on success or
 * when the key does not exist, 0 on failure. A null or empty sub-key path (or
 * one of backslashes only) names the root itself and deletes nothing: 0. */
KX_EXTERN_C BOOL KXAPI KxRegDeleteKey(HKEY root, LPCWSTR subKey);
/* Number of sub-keys (0 when the key cannot be opened for reading);
 * *outNameSize (may be null) receives the longest sub-key name length + 1. */
KX_EXTERN_C DWORD KXAPI KxRegGetSubKeyCount(HKEY root, LPCWSTR subKey, DWORD* outNameSize);

/* 1 when the user may create keys below HKEY_LOCAL_MACHINE (tested with a
 * probe key that is deleted again at once). */
KX_EXTERN_C BOOL KXAPI KxIsPowerUser(void);
/* Writes (flag set) or deletes the in-process server entries of a class:
 * HKEY_CLASSES_ROOT\CLSID\{clsid} = description, InProcServer32 = module's
 * long file name, ThreadingModel = "Both". */
KX_EXTERN_C HRESULT KXAPI KxRegisterServer(HINSTANCE module, REFCLSID clsid, LPCWSTR description, BOOL registerFlag);
/* 0 when the library's version information carries "OLESelfRegister";
 * E_NOTIMPL when not; E_FAIL without version information. */
KX_EXTERN_C HRESULT KXAPI KxSelfRegister_IsSupported(LPCWSTR libraryFile);
/* Calls the library's DllRegisterServer (DllUnregisterServer with the flag). */
KX_EXTERN_C HRESULT KXAPI KxSelfRegister_Register(LPCWSTR libraryFile, BOOL unregisterFlag);

/* GUID text: "%08x-%04x-%04x-%04x-%012x" in lower case, without braces. */
#define KX_GUID_TEXT_CHARS 37
KX_EXTERN_C HRESULT KXAPI KxGuidToString(REFGUID guid, LPWSTR buffer, int size);
KX_EXTERN_C HRESULT KXAPI KxGuidFromString(LPCWSTR text, GUID* guid);

KX_EXTERN_C DWORD KXAPI KxGetLocale(void);
KX_EXTERN_C HRESULT KXAPI KxSetLocale(DWORD locale);
KX_EXTERN_C BOOL KXAPI KxIsExplorerFileExtHidden(void);

#endif /* KX_REGISTRY_H */
