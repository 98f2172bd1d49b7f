/* kx_metric.h - part of kx.h; include kx.h, not this file.
 *
 * Metrics: an application's persistent settings in the registry, one key per
 * application and version ("Software\Halvard Media Software\<app>\<major>.<minor>\Metrics"
 * below HKEY_CURRENT_USER, optionally a named sub-key of it). Every read takes
 * a default and falls back to it. A metric is addressed by a signed id whose
 * absolute value names the value: "%d" numbers, "B%d" binary, "S%d" strings,
 * "Z%d" multi-strings.
 *
 * A handle of KXMETRIC_DEFAULT ((tKXMETRIC*)-1) stands for the process's
 * default handle, which is never set: it behaves as null (reads give their
 * defaults, writes E_FAIL, tests and deletions 1).
 */
#ifndef KX_METRIC_H
#define KX_METRIC_H

#define KXMETRIC_PATH_CHARS 260

/* Opened by the KxMetric_Open* operations, released by KxMetric_Close or
 * KxMetric_CloseAndDeleteKey; treat as opaque. */
typedef struct tKXMETRIC {
  WCHAR scratch[KXMETRIC_PATH_CHARS]; /* used while opening the service variant */
  HKEY machineKey;                    /* service variant only, below HKEY_LOCAL_MACHINE */
  WCHAR keyPath[KXMETRIC_PATH_CHARS]; /* path of the values key below its root */
  HKEY valuesKey;                     /* below HKEY_CURRENT_USER; null when it could not be opened */
} tKXMETRIC;

#define KXMETRIC_DEFAULT ((tKXMETRIC*)(LONG_PTR)-1)

/* Version argument: major number in bits 24..31, minor in bits 16..23. */
#define KXMETRIC_VERSION(major, minor) ((DWORD)(((DWORD)(major) << 24) | ((DWORD)((minor) & 0xFF) << 16)))

KX_EXTERN_C HRESULT KXAPI KxMetric_Open(tKXMETRIC** out, LPCWSTR appName, DWORD version, LPCWSTR subKey);
KX_EXTERN_C HRESULT KXAPI KxMetric_OpenService(tKXMETRIC** out, LPCWSTR serviceName, DWORD version, LPCWSTR subKey);
KX_EXTERN_C HRESULT KXAPI KxMetric_OpenSubKey(tKXMETRIC** out, tKXMETRIC* parent, LPCWSTR subKey);
KX_EXTERN_C HRESULT KXAPI KxMetric_Close(tKXMETRIC* metric);
KX_EXTERN_C HRESULT KXAPI KxMetric_CloseAndDeleteKey(tKXMETRIC* metric);
KX_EXTERN_C HRESULT KXAPI KxMetric_DeleteAll(LPCWSTR appName, DWORD version);
KX_EXTERN_C HRESULT KXAPI KxMetric_DeleteKey(LPCWSTR appName, DWORD version, LPCWSTR subKey);
KX_EXTERN_C HRESULT KXAPI KxMetric_DeleteAllService(LPCWSTR serviceName, DWORD version);
KX_EXTERN_C HRESULT KXAPI KxMetric_DeleteKeyService(LPCWSTR serviceName, DWORD version, LPCWSTR subKey);

KX_EXTERN_C LONG KXAPI KxGetMetric(tKXMETRIC* metric, LONG id);
KX_EXTERN_C LONG KXAPI KxGetMetricEx(tKXMETRIC* metric, LONG id, LONG minimum, LONG maximum, LONG defaultValue);
KX_EXTERN_C BOOL KXAPI KxGetMetricBool(tKXMETRIC* metric, LONG id, BOOL defaultValue);
KX_EXTERN_C HRESULT KXAPI KxSetMetric(tKXMETRIC* metric, LONG id, LONG value);
KX_EXTERN_C LONG KXAPI KxGetMetricUsingName(tKXMETRIC* metric, LPCWSTR valueName, LONG defaultValue);
KX_EXTERN_C HRESULT KXAPI KxSetMetricUsingName(tKXMETRIC* metric, LPCWSTR valueName, LONG value);

/* Bytes read (0 when absent); the rest of the buffer is zero-filled. */
KX_EXTERN_C DWORD KXAPI KxGetMetricBinary(tKXMETRIC* metric, LONG id, void* buffer, DWORD bytes);
/* 0 with the count; 0x8004E03C with the size needed when the buffer is too
 * small; 1 with count 0 when absent; 0x8004E00A without a usable handle. */
KX_EXTERN_C HRESULT KXAPI KxGetMetricBinaryEx(tKXMETRIC* metric, LONG id, void* buffer, DWORD bytes, DWORD* outBytes);
KX_EXTERN_C HRESULT KXAPI KxSetMetricBinary(tKXMETRIC* metric, LONG id, const void* data, DWORD bytes);

/* Returns the text length in characters (for a multi-string the inner
 * terminators count, the final one does not); the buffer is always
 * terminated. A stored empty text is kept only with emptyIsSet. */
KX_EXTERN_C int KXAPI KxGetMetricStringEx(tKXMETRIC* metric, LONG id, LPWSTR buffer, int size, LPCWSTR defaultText, BOOL emptyIsSet);
KX_EXTERN_C HRESULT KXAPI KxSetMetricString(tKXMETRIC* metric, LONG id, LPCWSTR text);
KX_EXTERN_C int KXAPI KxGetMetricMultiStringEx(tKXMETRIC* metric, LONG id, LPWSTR buffer, int size, LPCWSTR defaultText, BOOL emptyIsSet);
/* size in characters, every terminator included. */
KX_EXTERN_C HRESULT KXAPI KxSetMetricMultiString(tKXMETRIC* metric, LONG id, LPCWSTR data, int size);

/* registryType: 1 string, 3 binary, 4 number, anything else multi-string.
 * KxDoesMetricExist: 0 when present with that type, else 1. */
KX_EXTERN_C HRESULT KXAPI KxDoesMetricExist(tKXMETRIC* metric, LONG id, DWORD registryType);
KX_EXTERN_C HRESULT KXAPI KxDeleteMetric(tKXMETRIC* metric, LONG id, DWORD registryType);
KX_EXTERN_C HRESULT KXAPI KxDeleteMetricUsingName(tKXMETRIC* metric, LPCWSTR valueName, DWORD registryType);

#endif /* KX_METRIC_H */
