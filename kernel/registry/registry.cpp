// Registry helpers: deleting key trees and counting sub-keys.
#include "kx.h"
#include "support/shared_info_key.h"
#include "support/win32_handles.h"

namespace {

// Deletes key trees, measures a key's sub-keys, and handles two settings: a machine-wide locale
// value and the user's Explorer choice on file extensions. KxRegDeleteKey calls itself for each
// child until the key is empty enough to delete. The functions share no state, and every opened
// key sits in an owner that closes it on return.
constexpr DWORD kKeyNameChars = 260;

// True for null, empty text or backslashes alone. KxRegDeleteKey refuses these, since they would
// aim the deletion at the root key itself.
bool NamesRoot(const wchar_t* subKey) {
  if (!subKey) return true;
  while (*subKey == L'\\') ++subKey;
  return *subKey == 0;
}

}  // namespace

// Some systems delete a whole tree at once; otherwise the sub-keys go first,
// depth first, one at a time from the front of the list.
KX_EXTERN_C BOOL KXAPI KxRegDeleteKey(HKEY root, LPCWSTR subKey) {
  if (!root || NamesRoot(subKey)) return FALSE;
  if (RegDeleteKeyW(root, subKey) == ERROR_SUCCESS) return TRUE;
  {
    // The inner block closes this handle before the final deletion.
    kx::UniqueRegKey key;
    LONG rc = RegOpenKeyExW(root, subKey, 0, KEY_READ, key.put());
    // A key that is already absent counts as deleted.
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return TRUE;
    if (rc != ERROR_SUCCESS) return FALSE;
    for (;;) {
      wchar_t name[kKeyNameChars + 1];
      // Reset on each pass, because RegEnumKeyExW replaces it with the length of the name found.
      DWORD len = kKeyNameChars + 1;
      // The index stays 0 because deletion moves the rest forward: with A, B and C, once A is gone
      // B is first. Counting up would skip keys.
      if (RegEnumKeyExW(key.get(), 0, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // Without this exit, a child that cannot be deleted would come back at index 0 forever.
      if (!KxRegDeleteKey(key.get(), name)) break;
    }
  }
  return RegDeleteKeyW(root, subKey) == ERROR_SUCCESS ? TRUE : FALSE;
}

KX_EXTERN_C DWORD KXAPI KxRegGetSubKeyCount(HKEY root, LPCWSTR subKey, DWORD* outNameSize) {
  // Set before anything can fail, so the caller gets room for a terminator even when the result is
  // 0.
  if (outNameSize) *outNameSize = 1;
  kx::UniqueRegKey key;
  if (!root || RegOpenKeyExW(root, subKey && subKey[0] ? subKey : nullptr, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return 0;
  DWORD count = 0, longest = 0;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return 0;
  // The reported length leaves out the terminator: a longest name of 8 characters gives 9.
  if (outNameSize) *outNameSize = longest + 1;
  return count;
}

// --- shared settings --------------------------------------------------------

// The shared locale value is written for other components; the library
// itself never reads one back.
KX_EXTERN_C DWORD KXAPI KxGetLocale(void) { return 0; }

KX_EXTERN_C HRESULT KXAPI KxSetLocale(DWORD locale) {
  wchar_t path[kx::kSharedInfoKeyChars];
  kx::SharedInfoKeyPath(path);
  kx::UniqueRegKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  return RegSetValueExW(key.get(), L"Locale", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&locale), sizeof(locale)) ==
                 ERROR_SUCCESS
             ? S_OK
             : E_FAIL;
}

KX_EXTERN_C BOOL KXAPI KxIsExplorerFileExtHidden(void) {
  kx::UniqueRegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", 0, KEY_READ,
                    key.put()) != ERROR_SUCCESS)
    return TRUE;
  // A missing key or value, or one of another type or size, reads as hidden.
  DWORD type = 0, value = 1, bytes = sizeof(value);
  if (RegQueryValueExW(key.get(), L"HideFileExt", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof(value))
    return TRUE;
  return value == 0 ? FALSE : TRUE;
}
