// The maker's shared folders (named in the shared-information key below
// HKEY_LOCAL_MACHINE) and the per-application folders below a system folder.
#include <shlobj.h>

#include <cwchar>

#include "kx.h"
#include "path_text.h"
#include "support/shared_info_key.h"
#include "support/win32_handles.h"

namespace {

using kx::CopyWhole;

// Finds folders in two ways: from text values under one machine-wide registry key, and from a
// system folder with a subfolder per application and version. The table index selects an entry, so
// entries must keep their order for existing callers. A lookup tries the entry's own value first
// and, when that is missing or empty, joins the default name to the shared components folder. The
// setter writes the value that this lookup reads first.
struct SpecialFolder {
  const wchar_t* value;
  const wchar_t* defaultName;
};
const SpecialFolder kSpecial[] = {
    {L"BrimlowThemesFolder", L"Brimlow Themes"},
    {L"AudioTransitionsFolder", L"Audio Transitions"},
};

bool ValidIndex(int index) { return index >= 0 && index < int(sizeof(kSpecial) / sizeof(kSpecial[0])); }

// One path segment: no separators, no drive, not "." or "..".
bool IsPlainSegment(const wchar_t* s) {
  if (!s || !s[0] || wcscmp(s, L".") == 0 || wcscmp(s, L"..") == 0) return false;
  return wcspbrk(s, L"\\/:") == nullptr;
}

}  // namespace

KX_EXTERN_C HRESULT KXAPI KxGetSharedComponentsFolder(LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return E_INVALIDARG;
  wchar_t key[kx::kSharedInfoKeyChars];
  kx::SharedInfoKeyPath(key);
  if (!kx::ReadRegText(HKEY_LOCAL_MACHINE, key, L"SharedComponentsFolder", buffer, size) || !buffer[0]) {
    buffer[0] = 0;
    return E_FAIL;
  }
  if (!KxAddSlashToPathName(buffer, size)) {
    buffer[0] = 0;
    return E_FAIL;
  }
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxGetSpecialHalvardDefaultFolderName(LPWSTR buffer, int size, int index) {
  if (!buffer || size <= 0 || !ValidIndex(index)) return E_INVALIDARG;
  return kx::CopyWhole(buffer, size, kSpecial[index].defaultName) ? S_OK : E_FAIL;
}

KX_EXTERN_C HRESULT KXAPI KxGetSpecialHalvardFolder(LPWSTR buffer, int size, int index) {
  if (!buffer || size <= 0 || !ValidIndex(index)) return E_INVALIDARG;
  wchar_t key[kx::kSharedInfoKeyChars];
  kx::SharedInfoKeyPath(key);
  // A configured folder is returned as stored, with no backslash added, while the fallback below
  // ends in one.
  if (kx::ReadRegText(HKEY_LOCAL_MACHINE, key, kSpecial[index].value, buffer, size) && buffer[0]) return S_OK;
  HRESULT hr = KxGetSharedComponentsFolder(buffer, size);
  if (FAILED(hr)) return hr;
  // The shared folder already ends in a backslash, so the name can follow directly. A failed
  // append leaves the earlier text in place, which is why the buffer is cleared.
  if (!kx::AppendWhole(buffer, size, kSpecial[index].defaultName) || !kx::AppendWhole(buffer, size, L"\\")) {
    buffer[0] = 0;
    return E_FAIL;
  }
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxSetSpecialHalvardFolder(LPCWSTR path, int index) {
  if (!path || !ValidIndex(index)) return E_INVALIDARG;
  wchar_t keyPath[kx::kSharedInfoKeyChars];
  kx::SharedInfoKeyPath(keyPath);
  kx::UniqueRegKey key;
  // Failure to open or write the key gives the same result code, whatever the system error was.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS)
    return KX_E_ADMIN_NEEDED;
  // The byte count includes the terminator: a path of 5 characters is stored as 12 bytes.
  const DWORD bytes = DWORD(wcslen(path) + 1) * 2;
  if (RegSetValueExW(key.get(), kSpecial[index].value, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), bytes) !=
      ERROR_SUCCESS)
    return KX_E_ADMIN_NEEDED;
  return S_OK;
}

// The application name is one folder name: it cannot lead the path out of
// the maker's folder.
KX_EXTERN_C HRESULT KXAPI KxGetSpecialFolderVer(LPWSTR buffer, int size, int csidl, LPCWSTR appName, int major,
                                                int minor) {
  if (!buffer || size < KX_PATH_CHARS || !IsPlainSegment(appName)) return E_INVALIDARG;
  buffer[0] = 0;
  wchar_t folder[MAX_PATH];
  HRESULT hr = SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder);
  if (FAILED(hr)) return hr;
  // S_FALSE passes the FAILED test although the folder is not there, so only S_OK goes on.
  if (hr != S_OK) return E_FAIL;
  wchar_t path[KX_PATH_CHARS];
  const size_t len = wcslen(folder);
  // A drive root such as "D:\" already ends in a backslash and must not get a second one.
  const wchar_t* sep = len > 0 && folder[len - 1] == L'\\' ? L"" : L"\\";
  int n = _snwprintf(path, KX_PATH_CHARS, L"%s%sHalvard\\%s\\%d.%d\\", folder, sep, appName, major, minor);
  // A count equal to the buffer size means that no terminator was written, so it is refused like a
  // negative one.
  if (n < 0 || n >= KX_PATH_CHARS) return E_FAIL;
  if (!KxCreateDirectory(path, nullptr)) return E_FAIL;
  return kx::CopyWhole(buffer, size, path) ? S_OK : E_INVALIDARG;
}
