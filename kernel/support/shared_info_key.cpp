// The maker's shared-information key and the bounded reader of its text
// values (the registry, help and path families read their folders there).
#include "support/shared_info_key.h"

#include <cwchar>

#include "support/text_copy.h"
#include "support/win32_handles.h"

namespace kx {

namespace {

constexpr DWORD kWorkChars = 1024;

}  // namespace

bool ReadRegText(HKEY root, const wchar_t* path, const wchar_t* value, wchar_t* out, int size) {
  if (!out || size <= 0) return false;
  out[0] = 0;
  UniqueRegKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  DWORD type = 0, bytes = DWORD(size - 1) * 2;  // room for a terminator of our own
  if (RegQueryValueExW(key.get(), value, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    out[0] = 0;
    return false;
  }
  out[bytes / 2] = 0;
  if (type == REG_EXPAND_SZ) {
    // An expandable value names its folder through environment variables;
    // the expanded text must fit whole.
    wchar_t raw[kWorkChars];
    if (!CopyWhole(raw, int(kWorkChars), out)) {
      out[0] = 0;
      return false;
    }
    const DWORD n = ExpandEnvironmentStringsW(raw, out, DWORD(size));
    if (n == 0 || n > DWORD(size)) {
      out[0] = 0;
      return false;
    }
  }
  return true;
}

void SharedInfoKeyPath(wchar_t* out) {
  _snwprintf(out, kSharedInfoKeyChars, L"%s\\%s", L"Software\\Halvard Media Software", L"Shared Information");
  out[kSharedInfoKeyChars - 1] = 0;
}

}  // namespace kx
