// Fitting texts and path names into a pixel width with an ellipsis, measured
// with the font selected into the given device context. Results never pass
// the buffer sizes given; the in-place path fitter never lengthens the text.
#include <cwchar>
#include <vector>

#include "kx.h"
#include "path_text.h"
#include "support/win32_handles.h"

namespace {

constexpr wchar_t kDots[] = L"...";
constexpr int kDotsLen = 3;
constexpr int kInPlaceWork = 1300;  // characters of the in-place path fitter's work copy

int Extent(HDC dc, const wchar_t* text, int count) {
  if (count <= 0) return 0;
  SIZE s = {0, 0};
  if (!GetTextExtentPoint32W(dc, text, count, &s)) return 0;
  return s.cx;
}

HFONT ControlFont(HWND control) { return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)); }

int ClientWidth(HWND control) {
  RECT r = {0, 0, 0, 0};
  GetClientRect(control, &r);
  return r.right - r.left;
}

// Shared by both string fitters: fromEnd keeps the last n characters.
BOOL FitString(HDC dc, wchar_t* text, int size, int width, bool fromEnd) {
  if (!dc || !text || size <= 0) return FALSE;
  const int len = int(wcsnlen(text, size_t(size)));
  if (len >= size) return FALSE;  // not terminated within its buffer
  const int usable = width - 2;
  if (Extent(dc, text, len) <= usable) return TRUE;
  const int dots = Extent(dc, kDots, kDotsLen);
  for (int n = len - 1; n >= 1; --n) {
    if (size < n + kDotsLen + 1) continue;  // n characters, "..." and the terminator
    const wchar_t* kept = fromEnd ? text + (len - n) : text;
    if (Extent(dc, kept, n) + dots > usable) continue;
    if (fromEnd) {
      wmemmove(text + kDotsLen, kept, size_t(n));
      wmemcpy(text, kDots, kDotsLen);
    } else {
      wmemcpy(text + n, kDots, kDotsLen);
    }
    text[n + kDotsLen] = 0;
    return TRUE;
  }
  return FALSE;
}

}  // namespace

KX_EXTERN_C BOOL KXAPI KxCalcStringEllipsis(HDC dc, LPWSTR text, int size, int width) {
  return FitString(dc, text, size, width, false);
}

KX_EXTERN_C BOOL KXAPI KxCalcStringEllipsisFromEnd(HDC dc, LPWSTR text, int size, int width) {
  return FitString(dc, text, size, width, true);
}

KX_EXTERN_C HRESULT KXAPI KxCalcPathEllipsisEx(HDC dc, LPCWSTR path, LPWSTR buffer, int size, int width) {
  if (!buffer || size <= 0) return E_INVALIDARG;
  buffer[0] = 0;
  if (!dc || !path) return E_INVALIDARG;
  const int len = int(wcslen(path));
  const wchar_t* back = wcsrchr(path, L'\\');
  const wchar_t* fwd = wcsrchr(path, L'/');
  const wchar_t* split = back > fwd ? back : fwd;
  if (!split) {
    kx::CopyCut(buffer, size, L"...\\");
    wcsncat(buffer, path, size_t(size - 1) - wcslen(buffer));
    return S_OK;
  }
  const int whole = Extent(dc, path, len);
  if (whole <= width) {
    kx::CopyCut(buffer, size, path);
    return S_OK;
  }
  const int splitAt = int(split - path);
  const int tailLen = len - splitAt;
  const int need = whole - width + Extent(dc, kDots, kDotsLen);
  // Move the cut towards the start until enough width is dropped and the
  // result fits the buffer.
  int cut = splitAt;
  while (cut > 0 && (Extent(dc, path + cut, splitAt - cut) < need || cut + kDotsLen + tailLen + 1 > size)) --cut;
  wchar_t* out = buffer;
  int room = size - 1;
  auto put = [&](const wchar_t* s, int n) {
    if (n > room) n = room;
    wmemcpy(out, s, size_t(n));
    out += n;
    room -= n;
  };
  put(path, cut);
  put(kDots, kDotsLen);
  put(split, tailLen);
  *out = 0;
  return S_OK;
}

KX_EXTERN_C BOOL KXAPI KxCalcPathEllipsis(HDC dc, LPWSTR path, int width) {
  if (!path) return TRUE;
  const size_t len = wcslen(path);
  if (len >= size_t(kInPlaceWork)) return TRUE;
  std::vector<wchar_t> work(kInPlaceWork);
  if (FAILED(KxCalcPathEllipsisEx(dc, path, work.data(), kInPlaceWork, width))) return TRUE;
  // The caller's buffer is known to hold the text given, nothing more.
  if (wcslen(work.data()) <= len) wcscpy(path, work.data());
  return TRUE;
}

KX_EXTERN_C HRESULT KXAPI KxCalcPathEllipsisExCtl(HWND control, LPCWSTR path, LPWSTR buffer, int size, int margin) {
  if (!control || !IsWindow(control)) return E_INVALIDARG;
  kx::WindowDc dc(control);
  if (!dc.get()) return E_FAIL;
  kx::DcSelection font(dc.get(), ControlFont(control));
  int width = ClientWidth(control) - margin;
  if (width < 0) width = 0;
  return KxCalcPathEllipsisEx(dc.get(), path, buffer, size, width);
}

KX_EXTERN_C HRESULT KXAPI KxFilenameFormat(HDC dc, int width, LPCWSTR path, LPWSTR buffer, int size, int mode) {
  if (!path || !buffer || size <= 0 || mode < 0 || mode > 4) return E_INVALIDARG;
  if (mode == 3) return S_OK;
  buffer[0] = 0;
  if (!path[0]) return S_OK;
  switch (mode) {
    case 0:
      kx::CopyCut(buffer, size, KxGetFileNamePtrW(path));
      return S_OK;
    case 1:
      return KxCalcPathEllipsisEx(dc, path, buffer, size, width);
    default: {  // 2: the file name fitted, 4: the whole path fitted
      const int fitSize = mode == 2 && size > 256 ? 256 : size;  // at most 255 characters
      kx::CopyCut(buffer, fitSize, mode == 2 ? KxGetFileNamePtrW(path) : path);
      KxCalcStringEllipsis(dc, buffer, fitSize, width);
      return S_OK;
    }
  }
}

KX_EXTERN_C HRESULT KXAPI KxFilenameFormatForCtl(HWND control, LPCWSTR path, LPWSTR buffer, int size, int mode) {
  if (!control) return KX_S_NO_CONTROL;
  kx::WindowDc dc(control);
  if (!dc.get()) return E_FAIL;
  kx::DcSelection font(dc.get(), ControlFont(control));
  int width = ClientWidth(control);
  width = width < 5 ? 0 : width - 4;
  return KxFilenameFormat(dc.get(), width, path, buffer, size, mode);
}

KX_EXTERN_C HRESULT KXAPI KxFilenameFormatForWidth(HFONT font, int width, LPCWSTR path, LPWSTR buffer, int size,
                                                   int mode) {
  kx::WindowDc dc(nullptr);
  if (!dc.get()) return E_FAIL;
  kx::DcSelection selected(dc.get(), font);
  return KxFilenameFormat(dc.get(), width < 0 ? 0 : width, path, buffer, size, mode);
}
