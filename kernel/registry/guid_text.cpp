// GUID text in the library's format: lower-case hexadecimal, no braces,
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
#include <cwchar>

#include "kx.h"

// Converts GUIDs to and from text. KxGuidToString formats into a local array and then copies as
// much as the caller's buffer holds. KxGuidFromString walks the text with ReadHex, which relies on
// HexDigit to stop at a bad character or at the terminator.
KX_EXTERN_C HRESULT KXAPI KxGuidToString(REFGUID guid, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return S_OK;
  wchar_t text[KX_GUID_TEXT_CHARS + 1];
  _snwprintf(text, KX_GUID_TEXT_CHARS, L"%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", (unsigned long)guid.Data1,
             guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
             guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  text[KX_GUID_TEXT_CHARS - 1] = 0;
  int i = 0;
  // Stops one short of size so the terminator fits: size 9 yields the first eight digits and a
  // zero.
  for (; i < size - 1 && text[i]; ++i) buffer[i] = text[i];
  buffer[i] = 0;
  return S_OK;
}

namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads exactly n hexadecimal digits.
bool ReadHex(const wchar_t*& p, int n, unsigned long* value) {
  unsigned long v = 0;
  for (int i = 0; i < n; ++i) {
    // The terminator is no digit either, so a short text fails here before anything past its end
    // is read.
    int d = HexDigit(p[i]);
    if (d < 0) return false;
    // Each digit shifts the earlier ones up four bits: "1f" gives 1, then 31. The widest field,
    // eight digits, just fills 32 bits.
    v = (v << 4) | unsigned(d);
  }
  p += n;
  *value = v;
  return true;
}

}  // namespace

KX_EXTERN_C HRESULT KXAPI KxGuidFromString(LPCWSTR text, GUID* guid) {
  if (!text || !guid) return E_FAIL;
  const wchar_t* p = text;
  unsigned long f[10];
  // The ten fields and their widths; a hyphen follows the first four.
  static const int kWidths[10] = {8, 4, 4, 4, 2, 2, 2, 2, 2, 2};
  // Fields collect in f first, so a malformed text leaves the caller's GUID untouched.
  for (int i = 0; i < 10; ++i) {
    if (!ReadHex(p, kWidths[i], &f[i])) return E_FAIL;
    if (i < 4 && *p++ != L'-') return E_FAIL;
  }
  if (*p) return E_FAIL;
  guid->Data1 = f[0];
  guid->Data2 = USHORT(f[1]);
  guid->Data3 = USHORT(f[2]);
  // The fourth field covers two bytes, high one first: "c0de" gives 0xc0, then 0xde.
  guid->Data4[0] = BYTE(f[3] >> 8);
  guid->Data4[1] = BYTE(f[3]);
  for (int i = 0; i < 6; ++i) guid->Data4[2 + i] = BYTE(f[4 + i]);
  return S_OK;
}
