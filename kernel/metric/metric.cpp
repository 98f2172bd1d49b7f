// Metrics store: numbered settings of an application below its registry key.
// No locks; values go straight through to the registry, nothing is cached.
#include <cstddef>
#include <cwchar>
#include <cwctype>

#include "kx.h"
#include "support/win32_handles.h"

// Settings are registry values whose names are derived from a numeric id and a type, or given
// directly as text. Opening builds a path from name, version and optional sub-key, allocates a
// handle and creates its keys. Readers and writers fetch the key through Values, which yields null
// for an unusable handle, so they fall back to a default or a status code without touching the
// registry. The two closing calls free the handle, so nothing may use it afterwards.
static_assert(sizeof(tKXMETRIC) == 1048, "tKXMETRIC layout");
// The offsets follow from 260-character paths and 4-byte key handles: 260 * 2 = 520, + 4 = 524, +
// 520 = 1044, + 4 = 1048. With 8-byte handles these checks stop the build.
static_assert(offsetof(tKXMETRIC, scratch) == 0, "tKXMETRIC layout");
static_assert(offsetof(tKXMETRIC, machineKey) == 520, "tKXMETRIC layout");
static_assert(offsetof(tKXMETRIC, keyPath) == 524, "tKXMETRIC layout");
static_assert(offsetof(tKXMETRIC, valuesKey) == 1044, "tKXMETRIC layout");

namespace {

constexpr wchar_t kUserPrefix[] = L"Software\\Halvard Media Software\\";
constexpr wchar_t kUserTemplate[] = L"Software\\Halvard Media Software\\%s\\%d.%d\\Metrics";
constexpr wchar_t kUserSubTemplate[] = L"Software\\Halvard Media Software\\%s\\%d.%d\\Metrics\\%s";
constexpr wchar_t kServiceTemplate[] = L"SYSTEM\\CurrentControlSet\\Services\\%s\\%d.%d\\Metrics";
constexpr wchar_t kServiceSubTemplate[] = L"SYSTEM\\CurrentControlSet\\Services\\%s\\%d.%d\\Metrics\\%s";

enum class Variant { kUser, kService };

// The top byte is the major number and the next one the minor: 0x02050000 gives "2.5". The low 16
// bits are ignored, so versions that differ only there share a key.
int Major(DWORD version) { return int((version >> 24) & 0xFF); }
int Minor(DWORD version) { return int((version >> 16) & 0xFF); }

// Builds the key path into out (KXMETRIC_PATH_CHARS). A path that does not
// fit, or a missing name, is refused: false, out empty.
bool BuildPath(wchar_t* out, Variant variant, const wchar_t* name, DWORD version, const wchar_t* subKey) {
  out[0] = 0;
  if (!name) return false;
  // An empty sub-key counts as none; otherwise the path would end in a backslash.
  const bool sub = subKey && subKey[0];
  const wchar_t* tmpl = variant == Variant::kUser ? (sub ? kUserSubTemplate : kUserTemplate)
                                                  : (sub ? kServiceSubTemplate : kServiceTemplate);
  int n = sub ? _snwprintf(out, KXMETRIC_PATH_CHARS, tmpl, name, Major(version), Minor(version), subKey)
              : _snwprintf(out, KXMETRIC_PATH_CHARS, tmpl, name, Major(version), Minor(version));
  // _snwprintf returns a negative number when the text is too long, and exactly
  // KXMETRIC_PATH_CHARS when it fits but leaves no room for the terminator. Both are refused.
  if (n < 0 || n >= KXMETRIC_PATH_CHARS) {
    out[0] = 0;
    return false;
  }
  return true;
}

HKEY CreateKey(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

HRESULT OpenHandle(tKXMETRIC** out, Variant variant, const wchar_t* name, DWORD version, const wchar_t* subKey) {
  if (!out) return E_OUTOFMEMORY;
  *out = nullptr;
  wchar_t path[KXMETRIC_PATH_CHARS];
  if (!BuildPath(path, variant, name, version, subKey)) return E_INVALIDARG;
  // GPTR zero-fills the block, so machineKey stays null in a user handle and CloseKeys skips it.
  auto* m = static_cast<tKXMETRIC*>(GlobalAlloc(GPTR, sizeof(tKXMETRIC)));
  if (!m) return E_OUTOFMEMORY;
  if (variant == Variant::kService) {
    wcscpy(m->scratch, path);
    m->machineKey = CreateKey(HKEY_LOCAL_MACHINE, m->scratch);
  }
  wcscpy(m->keyPath, path);
  // Both variants take their values key from HKEY_CURRENT_USER. A key that cannot be created
  // leaves its field null and the open still succeeds; number reads then give their default and
  // writes return E_FAIL.
  m->valuesKey = CreateKey(HKEY_CURRENT_USER, m->keyPath);
  *out = m;
  return S_OK;
}

void CloseKeys(tKXMETRIC* m) {
  if (m->machineKey) RegCloseKey(m->machineKey);
  if (m->valuesKey) RegCloseKey(m->valuesKey);
  m->machineKey = m->valuesKey = nullptr;
}

// The values key of a handle, or null when the handle is not usable.
HKEY Values(const tKXMETRIC* m) {
  // KXMETRIC_DEFAULT has to be ruled out before the handle is dereferenced.
  if (!m || m == KXMETRIC_DEFAULT) return nullptr;
  return m->valuesKey;
}

// Value name of a metric id for a registry type.
struct ValueName {
  wchar_t text[16];
};
// The prefix keeps the types of one id apart: id 7 is "7" as a number, "S7" as a string, "B7" as a
// block and "Z7" for any other type. The sign is dropped, so -7 and 7 name the same value. The
// longest name is a prefix and ten digits, 11 characters.
ValueName NameFor(LONG id, DWORD type) {
  ValueName n;
  // The absolute value of the most negative id does not exist as a LONG; take
  // it unsigned so every id has one name.
  unsigned long magnitude = id < 0 ? 0ul - (unsigned long)id : (unsigned long)id;
  const wchar_t* prefix = type == REG_SZ ? L"S" : type == REG_BINARY ? L"B" : type == REG_DWORD ? L"" : L"Z";
  _snwprintf(n.text, 16, L"%s%lu", prefix, magnitude);
  n.text[15] = 0;
  return n;
}

// On failure *value is left untouched, so callers can preload it with their default. A value of
// another type or size counts as missing.
bool ReadDword(HKEY key, const wchar_t* name, LONG* value) {
  if (!key) return false;
  DWORD type = 0, data = 0, bytes = sizeof(data);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes) != ERROR_SUCCESS)
    return false;
  if (type != REG_DWORD || bytes != sizeof(data)) return false;
  *value = LONG(data);
  return true;
}

HRESULT WriteValue(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
  if (!key) return E_FAIL;
  return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

// Shared reader of strings and multi-strings. The registry does not promise
// that a stored text carries its terminators: a text that lacks them is
// terminated when the buffer has room for them, else treated as too small,
// so that the default applies.
int ReadText(tKXMETRIC* metric, LONG id, wchar_t* buffer, int size, const wchar_t* defaultText, BOOL emptyIsSet,
             DWORD wantType) {
  if (!buffer || size <= 0) return 0;
  // The registry counts in bytes. Even the largest int doubles to 4294967294, which still fits a
  // DWORD.
  const DWORD capacity = DWORD(size) * 2;
  HKEY key = Values(metric);
  DWORD bytes = 0;
  if (!key) {
    ZeroMemory(buffer, capacity);
  } else {
    DWORD type = 0;
    bytes = capacity;
    // A missing value, a wrong type and a value larger than the buffer all end with bytes at 0,
    // which leads to the default text.
    if (RegQueryValueExW(key, NameFor(id, wantType).text, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
            ERROR_SUCCESS ||
        type != wantType || bytes > capacity)
      bytes = 0;
  }
  // With bytes at 0 this clears the whole buffer, including anything a failed or mistyped query
  // left there.
  if (bytes < capacity) ZeroMemory(reinterpret_cast<BYTE*>(buffer) + bytes, capacity - bytes);

  if (bytes > 2) {
    // With 7 bytes, chars is 3 and the odd byte lies in the fourth character, which has to read as
    // zero to serve as the terminator.
    if (bytes & 1) reinterpret_cast<BYTE*>(buffer)[bytes - 1] = 0;  // half a character
    const int chars = int(bytes / 2);
    // Example: "abc" stored without its zero has 6 bytes, so chars is 3, present 0 and total 4. A
    // buffer of 4 returns 3, while a buffer of 3 gets the default. A multi-string a, 0, b, 0, 0
    // has both terminators, so total stays 5 and the result is 4.
    const int needed = wantType == REG_MULTI_SZ ? 2 : 1;  // terminators at the end
    int present = 0;
    while (present < needed && present < chars && buffer[chars - 1 - present] == 0) ++present;
    const int total = chars + (needed - present);
    if (total <= size) {
      // Zero-filled above, so the missing terminators are in place.
      return total - 1;
    }
    bytes = 0;  // the text and its terminators do not fit: too small
    ZeroMemory(buffer, capacity);
  } else if (bytes > 0 && emptyIsSet) {
    // A stored value of one or two bytes counts as empty and is accepted only with emptyIsSet. A
    // missing or oversized value has bytes at 0 and takes the default regardless.
    return 0;
  }
  if (!defaultText) {
    buffer[0] = 0;
    return 0;
  }
  int len = 0;
  // A long default is cut to fit: with size 4, "abcdef" becomes "abc" and 3 is returned.
  while (len < size - 1 && defaultText[len]) {
    buffer[len] = defaultText[len];
    ++len;
  }
  buffer[len] = 0;
  return len;
}

}  // namespace

// --- opening and closing ---------------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxMetric_Open(tKXMETRIC** out, LPCWSTR appName, DWORD version, LPCWSTR subKey) {
  return OpenHandle(out, Variant::kUser, appName, version, subKey);
}

KX_EXTERN_C HRESULT KXAPI KxMetric_OpenService(tKXMETRIC** out, LPCWSTR serviceName, DWORD version, LPCWSTR subKey) {
  return OpenHandle(out, Variant::kService, serviceName, version, subKey);
}

// The new key is a direct sub-key of the "Metrics" key of the parent's
// application and version, even when the parent is itself a sub-key: the
// application name and version are read back from the parent's path.
KX_EXTERN_C HRESULT KXAPI KxMetric_OpenSubKey(tKXMETRIC** out, tKXMETRIC* parent, LPCWSTR subKey) {
  if (out) *out = nullptr;
  if (!parent || parent == KXMETRIC_DEFAULT) return E_FAIL;
  const size_t prefixLen = wcslen(kUserPrefix);
  const wchar_t* path = parent->keyPath;
  // Registry key names ignore case, so the comparison does too. A service handle fails here,
  // because its path starts with "SYSTEM".
  if (_wcsnicmp(path, kUserPrefix, prefixLen) != 0) return E_FAIL;
  const wchar_t* name = path + prefixLen;
  const wchar_t* nameEnd = wcschr(name, L'\\');
  if (!nameEnd || nameEnd == name) return E_FAIL;
  const wchar_t* p = nameEnd + 1;
  // Reads digits up to the stop character and moves s past it; no digits or another character is a
  // failure. For "App\2.5\Metrics\Old" after the prefix, the name is "App", the first call reads 2
  // up to the dot and the second reads 5 up to the backslash.
  auto readNumber = [](const wchar_t*& s, wchar_t stop, unsigned* value) {
    unsigned v = 0;
    const wchar_t* start = s;
    while (*s >= L'0' && *s <= L'9') v = v * 10 + unsigned(*s++ - L'0');
    if (s == start || *s != stop) return false;
    ++s;
    *value = v;
    return true;
  };
  unsigned major = 0, minor = 0;
  if (!readNumber(p, L'.', &major) || !readNumber(p, L'\\', &minor)) return E_FAIL;
  // The name is a piece of keyPath, which is limited to KXMETRIC_PATH_CHARS, so it fits with its
  // terminator.
  wchar_t app[KXMETRIC_PATH_CHARS];
  const size_t nameLen = size_t(nameEnd - name);
  wmemcpy(app, name, nameLen);
  app[nameLen] = 0;
  return KxMetric_Open(out, app, KXMETRIC_VERSION(major, minor), subKey);
}

KX_EXTERN_C HRESULT KXAPI KxMetric_Close(tKXMETRIC* metric) {
  // Closing nothing is a success here, whereas KxMetric_CloseAndDeleteKey reports E_FAIL for the
  // same handles.
  if (!metric || metric == KXMETRIC_DEFAULT) return S_OK;
  CloseKeys(metric);
  GlobalFree(metric);
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxMetric_CloseAndDeleteKey(tKXMETRIC* metric) {
  if (!metric || metric == KXMETRIC_DEFAULT) return E_FAIL;
  // The keys are closed first because a registry key deleted while open lingers until its last
  // handle closes. The block is freed last because keyPath is still needed for the deletion.
  CloseKeys(metric);
  if (metric->keyPath[0]) KxRegDeleteKey(HKEY_CURRENT_USER, metric->keyPath);
  GlobalFree(metric);
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxMetric_DeleteKey(LPCWSTR appName, DWORD version, LPCWSTR subKey) {
  wchar_t path[KXMETRIC_PATH_CHARS];
  if (!BuildPath(path, Variant::kUser, appName, version, subKey)) return E_INVALIDARG;
  // The path is removed under both roots and the results are ignored, so S_OK means only that the
  // path could be built.
  KxRegDeleteKey(HKEY_LOCAL_MACHINE, path);
  KxRegDeleteKey(HKEY_CURRENT_USER, path);
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxMetric_DeleteAll(LPCWSTR appName, DWORD version) {
  return KxMetric_DeleteKey(appName, version, nullptr);
}

KX_EXTERN_C HRESULT KXAPI KxMetric_DeleteKeyService(LPCWSTR serviceName, DWORD version, LPCWSTR subKey) {
  wchar_t path[KXMETRIC_PATH_CHARS];
  if (!BuildPath(path, Variant::kService, serviceName, version, subKey)) return E_INVALIDARG;
  KxRegDeleteKey(HKEY_LOCAL_MACHINE, path);
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxMetric_DeleteAllService(LPCWSTR serviceName, DWORD version) {
  return KxMetric_DeleteKeyService(serviceName, version, nullptr);
}

// --- numbers -----------------------------------------------------------------

KX_EXTERN_C LONG KXAPI KxGetMetric(tKXMETRIC* metric, LONG id) {
  LONG v = 0;
  // A missing value and a stored 0 look the same here; KxDoesMetricExist tells them apart.
  return ReadDword(Values(metric), NameFor(id, REG_DWORD).text, &v) ? v : 0;
}

KX_EXTERN_C LONG KXAPI KxGetMetricEx(tKXMETRIC* metric, LONG id, LONG minimum, LONG maximum, LONG defaultValue) {
  HKEY key = Values(metric);
  // Without a key the default is returned unclamped. With a key, a default standing in for a
  // missing value is clamped: for limits 10 to 20 and default 0, the results are 0 and 10.
  if (!key) return defaultValue;
  LONG v = defaultValue;
  ReadDword(key, NameFor(id, REG_DWORD).text, &v);
  // Equal limits, such as 0 and 0, switch the range check off.
  if (minimum != maximum) {
    if (v < minimum) v = minimum;
    if (v > maximum) v = maximum;
  }
  return v;
}

KX_EXTERN_C BOOL KXAPI KxGetMetricBool(tKXMETRIC* metric, LONG id, BOOL defaultValue) {
  HKEY key = Values(metric);
  if (!key) return defaultValue;
  LONG v = defaultValue;
  ReadDword(key, NameFor(id, REG_DWORD).text, &v);
  return v != 0 ? TRUE : FALSE;
}

KX_EXTERN_C HRESULT KXAPI KxSetMetric(tKXMETRIC* metric, LONG id, LONG value) {
  DWORD data = DWORD(value);
  return WriteValue(Values(metric), NameFor(id, REG_DWORD).text, REG_DWORD, &data, sizeof(data));
}

KX_EXTERN_C LONG KXAPI KxGetMetricUsingName(tKXMETRIC* metric, LPCWSTR valueName, LONG defaultValue) {
  LONG v = defaultValue;
  // The name is used as given, without a prefix, so "7" reaches the same value as id 7 in
  // KxGetMetric.
  if (valueName) ReadDword(Values(metric), valueName, &v);
  return v;
}

KX_EXTERN_C HRESULT KXAPI KxSetMetricUsingName(tKXMETRIC* metric, LPCWSTR valueName, LONG value) {
  if (!valueName) return E_FAIL;
  DWORD data = DWORD(value);
  return WriteValue(Values(metric), valueName, REG_DWORD, &data, sizeof(data));
}

// --- binary blocks -------------------------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxGetMetricBinaryEx(tKXMETRIC* metric, LONG id, void* buffer, DWORD bytes, DWORD* outBytes) {
  if (!outBytes) return E_INVALIDARG;
  *outBytes = 0;
  // With a null buffer the size becomes 0, which keeps every clearing step below from writing
  // through the pointer.
  if (!buffer) bytes = 0;
  HKEY key = Values(metric);
  if (!key) {
    if (bytes) ZeroMemory(buffer, bytes);
    return KX_E_NOT_FOUND;
  }
  DWORD type = 0, got = bytes;
  LONG rc = RegQueryValueExW(key, NameFor(id, REG_BINARY).text, nullptr, &type, static_cast<BYTE*>(buffer), &got);
  // Only a block of the right type reports the size it needs: 100 stored bytes read into 64 give a
  // zeroed buffer, *outBytes = 100 and KX_E_BUFFER_TOO_SMALL.
  if (rc == ERROR_MORE_DATA && type == REG_BINARY) {
    if (bytes) ZeroMemory(buffer, bytes);
    *outBytes = got;
    return KX_E_BUFFER_TOO_SMALL;
  }
  if (rc != ERROR_SUCCESS || type != REG_BINARY || got > bytes) {
    if (bytes) ZeroMemory(buffer, bytes);
    // S_FALSE passes the SUCCEEDED test, so callers must compare with S_OK to know that data
    // arrived.
    return S_FALSE;
  }
  if (got < bytes) ZeroMemory(static_cast<BYTE*>(buffer) + got, bytes - got);
  *outBytes = got;
  return S_OK;
}

KX_EXTERN_C DWORD KXAPI KxGetMetricBinary(tKXMETRIC* metric, LONG id, void* buffer, DWORD bytes) {
  DWORD got = 0;
  return KxGetMetricBinaryEx(metric, id, buffer, bytes, &got) == S_OK ? got : 0;
}

KX_EXTERN_C HRESULT KXAPI KxSetMetricBinary(tKXMETRIC* metric, LONG id, const void* data, DWORD bytes) {
  // Null data with a size of 0 is allowed and stores an empty block.
  if (!data && bytes) return E_FAIL;
  return WriteValue(Values(metric), NameFor(id, REG_BINARY).text, REG_BINARY, data, bytes);
}

// --- strings -------------------------------------------------------------------

KX_EXTERN_C int KXAPI KxGetMetricStringEx(tKXMETRIC* metric, LONG id, LPWSTR buffer, int size, LPCWSTR defaultText,
                                          BOOL emptyIsSet) {
  return ReadText(metric, id, buffer, size, defaultText, emptyIsSet, REG_SZ);
}

KX_EXTERN_C HRESULT KXAPI KxSetMetricString(tKXMETRIC* metric, LONG id, LPCWSTR text) {
  if (!text) return E_FAIL;
  // The terminator is stored too: "abc" takes 8 bytes. An empty text takes 2, which ReadText
  // recognises as present but empty.
  return WriteValue(Values(metric), NameFor(id, REG_SZ).text, REG_SZ, text, DWORD((wcslen(text) + 1) * 2));
}

KX_EXTERN_C int KXAPI KxGetMetricMultiStringEx(tKXMETRIC* metric, LONG id, LPWSTR buffer, int size,
                                               LPCWSTR defaultText, BOOL emptyIsSet) {
  return ReadText(metric, id, buffer, size, defaultText, emptyIsSet, REG_MULTI_SZ);
}

KX_EXTERN_C HRESULT KXAPI KxSetMetricMultiString(tKXMETRIC* metric, LONG id, LPCWSTR data, int size) {
  if (!data || size < 0) return E_FAIL;
  // The size is in characters and should count the terminators, as none are added here: a, 0, b,
  // 0, 0 is 5 characters and 10 bytes.
  return WriteValue(Values(metric), NameFor(id, REG_MULTI_SZ).text, REG_MULTI_SZ, data, DWORD(size) * 2);
}

// --- existence and deletion ----------------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxDoesMetricExist(tKXMETRIC* metric, LONG id, DWORD registryType) {
  HKEY key = Values(metric);
  if (!key) return S_FALSE;
  // Any other type is treated as a multi-string, in line with the "Z" prefix that NameFor gives
  // it.
  const DWORD want = registryType == REG_SZ || registryType == REG_BINARY || registryType == REG_DWORD
                         ? registryType
                         : REG_MULTI_SZ;
  DWORD type = 0;
  if (RegQueryValueExW(key, NameFor(id, want).text, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return S_FALSE;
  // The name alone does not prove the type, since KxSetMetricUsingName can store a number under a
  // name such as "S7".
  return type == want ? S_OK : S_FALSE;
}

KX_EXTERN_C HRESULT KXAPI KxDeleteMetric(tKXMETRIC* metric, LONG id, DWORD registryType) {
  HKEY key = Values(metric);
  if (!key) return S_FALSE;
  // Deleting a value that does not exist gives E_FAIL; S_FALSE is kept for a handle without a key.
  return RegDeleteValueW(key, NameFor(id, registryType).text) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

KX_EXTERN_C HRESULT KXAPI KxDeleteMetricUsingName(tKXMETRIC* metric, LPCWSTR valueName, DWORD) {
  HKEY key = Values(metric);
  if (!key) return S_FALSE;
  if (!valueName) return E_FAIL;
  return RegDeleteValueW(key, valueName) == ERROR_SUCCESS ? S_OK : E_FAIL;
}
