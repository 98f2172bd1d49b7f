// Module resources turned into interface objects: 16-colour toolbar art
// recoloured through its palette, and any resource written out to a file.
// Resources are found through a language record (language module first).
#include <cstring>
#include <vector>

#include "kx.h"
#include "support/win32_handles.h"

namespace {

// Palette entries of the art, replaced by the six colours in this order.
constexpr int kReplaced[6] = {0, 7, 8, 15, 11, 10};

// The bytes of a resource, or null and 0.
const BYTE* ResourceBytes(tKXLANG* lang, LPCWSTR name, LPCWSTR type, DWORD* size, bool* found) {
  *size = 0;
  // The caller learns through found whether the resource is missing, as opposed to present but
  // impossible to load. Both cases return null.
  HRSRC res = KxFindResource(lang, name, type);
  *found = res != nullptr;
  if (!res) return nullptr;
  HGLOBAL loaded = KxLoadResource(lang, res);
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  *size = bytes ? KxSizeofResource(lang, res) : 0;
  return bytes;
}

// COLORREF keeps red in its lowest byte while RGBQUAD starts with blue, so RGB(255, 128, 0)
// becomes {0, 128, 255, 0}.
RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

}  // namespace

// Returns a new bitmap that the caller must delete with DeleteObject, or null when the resource is
// missing or not a well-formed bitmap.
KX_EXTERN_C HBITMAP KXAPI KxLoadUIBitmapEx(tKXLANG* lang, UINT id, COLORREF c0, COLORREF c7, COLORREF c8,
                                           COLORREF c15, COLORREF c11, COLORREF c10) {
  DWORD size = 0;
  bool found = false;
  const BYTE* bytes = ResourceBytes(lang, MAKEINTRESOURCEW(id), RT_BITMAP, &size, &found);
  if (!bytes || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER head;
  memcpy(&head, bytes, sizeof(head));
  if (head.biSize != sizeof(BITMAPINFOHEADER) || head.biWidth <= 0 || head.biHeight == 0) return nullptr;
  // A zero biClrUsed means a full table, so 4 bits per pixel give 16 entries. Above 8 bits there
  // is no table unless the header states one.
  const DWORD colours = head.biClrUsed ? head.biClrUsed : (head.biBitCount <= 8 ? 1u << head.biBitCount : 0u);
  // BI_BITFIELDS puts three 4-byte colour masks between the header and the table, each the size of
  // one RGBQUAD.
  const DWORD masks = head.biCompression == BI_BITFIELDS ? 3 : 0;
  const size_t tableEnd = sizeof(head) + size_t(colours + masks) * sizeof(RGBQUAD);
  const LONG height = head.biHeight < 0 ? -head.biHeight : head.biHeight;
  // Rows are padded to whole 32-bit units: 17 pixels at 4 bits are 68 bits, which round up to 96
  // bits or 12 bytes.
  const size_t stride = ((size_t(head.biWidth) * head.biBitCount + 31) / 32) * 4;
  const size_t bitsEnd = tableEnd + (head.biCompression == BI_RGB || head.biCompression == BI_BITFIELDS
                                         ? stride * size_t(height)
                                         : head.biSizeImage);
  // The copy never addresses beyond the resource.
  if (tableEnd > size || bitsEnd > size) return nullptr;
  // Resource memory is read-only, so the palette is changed in a copy.
  std::vector<BYTE> copy(bytes, bytes + bitsEnd);
  auto* table = reinterpret_cast<RGBQUAD*>(copy.data() + sizeof(head) + masks * sizeof(RGBQUAD));
  const COLORREF with[6] = {c0, c7, c8, c15, c11, c10};
  // Entries the table does not have are skipped. A two-colour bitmap, for example, takes only c0.
  for (int i = 0; i < 6; ++i)
    if (DWORD(kReplaced[i]) < colours) table[kReplaced[i]] = Quad(with[i]);
  kx::WindowDc dc(nullptr);
  if (!dc) return nullptr;
  return CreateDIBitmap(dc.get(), reinterpret_cast<const BITMAPINFOHEADER*>(copy.data()), CBM_INIT,
                        copy.data() + tableEnd, reinterpret_cast<const BITMAPINFO*>(copy.data()), DIB_RGB_COLORS);
}

KX_EXTERN_C HRESULT KXAPI KxExtractResourceToFile(tKXLANG* lang, LPCWSTR name, LPCWSTR type, LPCWSTR path) {
  DWORD size = 0;
  bool found = false;
  const BYTE* bytes = ResourceBytes(lang, name, type, &size, &found);
  if (!found) return KX_E_NOT_FOUND;
  if (!bytes || size == 0) return E_UNEXPECTED;
  kx::UniqueFile file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return KX_E_FILE_OPEN;
  DWORD written = 0;
  const bool ok = WriteFile(file.get(), bytes, size, &written, nullptr) && written == size && SetEndOfFile(file.get());
  return ok ? S_OK : KX_E_FILE_WRITE;
}
