// Bitmap helpers: recolouring the background of toolbar art, transparency
// masks, and the small "marker" shape drawn in a colour with a darker
// outline and a lighter highlight.
#include "kx.h"
#include "support/win32_handles.h"

namespace {

using kx::DcSelection;
using kx::UniqueGdiObject;
using kx::UniqueDc;

// Raster operations: DSPDxax takes the brush where the source is set and
// keeps the destination elsewhere; DSna clears the destination where the
// source is set.
constexpr DWORD kRopBrushWhereSource = 0x00E20746;
constexpr DWORD kRopClearWhereSource = 0x00220326;

// A monochrome mask of dc's w x h area: white where the pixel is key.
HBITMAP MaskOf(HDC dc, int w, int h, COLORREF key) {
  UniqueGdiObject<HBITMAP> mask(CreateBitmap(w, h, 1, 1, nullptr));
  if (!mask) return nullptr;
  {
    UniqueDc m(CreateCompatibleDC(dc));
    DcSelection selected(m.get(), mask.get());
    if (!selected) return nullptr;
    const COLORREF oldBk = SetBkColor(dc, key);
    BitBlt(m.get(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
    SetBkColor(dc, oldBk);
  }
  return mask.release();
}

// Colour with each component moved: factor / 3 of the way (negative: to 0).
COLORREF Shade(COLORREF c, bool lighter) {
  auto f = [lighter](int x) { return lighter ? x + (255 - x) / 3 : x * 2 / 3; };
  return RGB(f(GetRValue(c)), f(GetGValue(c)), f(GetBValue(c)));
}

}  // namespace

KX_EXTERN_C BOOL KXAPI KxBitmapColorTranslate(HDC dc, const BITMAP* bitmap, COLORREF colour) {
  if (!dc || !bitmap) return FALSE;
  if (bitmap->bmBitsPixel * bitmap->bmPlanes == 1) return TRUE;
  const COLORREF key = GetPixel(dc, 0, 0);
  if (key == CLR_INVALID || key == colour) return TRUE;
  const int w = bitmap->bmWidth, h = bitmap->bmHeight;
  UniqueGdiObject<HBITMAP> mask(MaskOf(dc, w, h, key));
  UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  if (!mask || !brush) return FALSE;
  UniqueDc m(CreateCompatibleDC(dc));
  DcSelection maskSelected(m.get(), mask.get());
  if (!maskSelected) return FALSE;
  const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255)), oldText = SetTextColor(dc, RGB(0, 0, 0));
  {
    DcSelection brushSelected(dc, brush.get());
    BitBlt(dc, 0, 0, w, h, m.get(), 0, 0, kRopBrushWhereSource);
  }
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  return TRUE;
}

KX_EXTERN_C HBITMAP KXAPI KxCreateBitmapMask(HDC dc, HBITMAP bitmap, COLORREF transparent) {
  BITMAP bm = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return nullptr;
  UniqueDc image(CreateCompatibleDC(dc));
  DcSelection imageSelected(image.get(), bitmap);
  if (!imageSelected) return nullptr;
  HBITMAP mask = MaskOf(image.get(), bm.bmWidth, bm.bmHeight, transparent);
  if (!mask) return nullptr;
  UniqueDc m(CreateCompatibleDC(dc));
  if (DcSelection maskSelected(m.get(), mask); maskSelected) {
    SetBkColor(image.get(), RGB(255, 255, 255));
    SetTextColor(image.get(), RGB(0, 0, 0));
    BitBlt(image.get(), 0, 0, bm.bmWidth, bm.bmHeight, m.get(), 0, 0, kRopClearWhereSource);
  }
  return mask;
}

KX_EXTERN_C int KXAPI KxMarker_Create(HDC dc, const RECT* rect, int type, COLORREF colour, int notch) {
  if (!dc || !rect || type < 0 || type > 7) return 0;
  const LONG l = rect->left, t = rect->top, r = rect->right - 1, b = rect->bottom - 1;
  const LONG width = r - l, height = b - t;
  LONG d = height - notch;
  if (d < 0) d = 0;
  if (d > width) d = width;
  const LONG dv = d > height ? height : d;  // the same depth, kept inside vertically
  POINT pts[5];
  int n = 0;
  switch (type & 3) {
    case 0:  // bottom-left corner cut
      pts[n++] = {l, t}, pts[n++] = {r, t}, pts[n++] = {r, b}, pts[n++] = {l + d, b}, pts[n++] = {l, b - dv};
      break;
    case 1:  // bottom-right corner cut
      pts[n++] = {l, t}, pts[n++] = {r, t}, pts[n++] = {r, b - dv}, pts[n++] = {r - d, b}, pts[n++] = {l, b};
      break;
    case 2:  // top edge sloping down to the left
      pts[n++] = {l, t + dv}, pts[n++] = {r, t}, pts[n++] = {r, b}, pts[n++] = {l, b};
      break;
    default:  // top edge sloping down to the right
      pts[n++] = {l, t}, pts[n++] = {r, t + dv}, pts[n++] = {r, b}, pts[n++] = {l, b};
      break;
  }
  UniqueGdiObject<HBRUSH> fill(CreateSolidBrush(colour));
  UniqueGdiObject<HPEN> outline(CreatePen(PS_SOLID, 1, Shade(colour, false)));
  UniqueGdiObject<HPEN> light(CreatePen(PS_SOLID, 1, Shade(colour, true)));
  UniqueGdiObject<HRGN> shape(CreatePolygonRgn(pts, n, WINDING));
  UniqueGdiObject<HRGN> oldClip(CreateRectRgn(0, 0, 0, 0));
  DcSelection brushSelected(dc, fill.get());
  DcSelection penSelected(dc, outline.get());  // gives the caller's pen back at the end
  Polygon(dc, pts, n);
  // Highlight along the left and top edges, just inside the outline; the
  // highlight and the hollow centre stay inside the shape.
  const bool hadClip = oldClip && GetClipRgn(dc, oldClip.get()) == 1;
  if (shape) ExtSelectClipRgn(dc, shape.get(), RGN_AND);
  SelectObject(dc, light.get());
  MoveToEx(dc, l + 1, b - 1, nullptr);
  LineTo(dc, l + 1, t + 1);
  LineTo(dc, r, t + 1);
  if (type >= 4) {
    RECT inner = {l + 2, t + 2, r - 1, b - 1};
    if (notch > 0 && t + notch < inner.bottom) inner.bottom = t + notch;
    if (inner.right > inner.left && inner.bottom > inner.top) FillRect(dc, &inner, KxGetUIBrush(15));
  }
  SelectClipRgn(dc, hadClip ? oldClip.get() : nullptr);
  return 0;
}
