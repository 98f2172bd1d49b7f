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

#endif /* KX_REGISTRY_H */
