// Interface colours: the table of named colours 100 ... 161 beside the
// system colours, the cached solid and pattern brushes and pens built from
// them, and the hue-luminance-saturation arithmetic on the 0 ... 240 scale.
// The caches are process-wide without locks: they serve the interface thread.
#include "colour.h"

#include "kx.h"
#include "support/win32_handles.h"

namespace kx {
namespace {

constexpr int kInterfaceCount = KXCOLOR_LAST - KXCOLOR_FIRST + 1;  // 62
constexpr int kSystemCached = 25;                                   // system colours 0 ... 24

// Built-in interface colours, index 100 first.
constexpr uint32_t kBuiltIn[kInterfaceCount] = {
    0x640000, 0xC80000, 0x640000, 0xC80000, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080,
    0xFF00FF, 0x000064, 0x0000C8, 0x000064, 0x0000C8, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0,
    0x008080, 0xFF00FF, 0x004800, 0x00C100, 0x004800, 0x00C100, 0xFFFFFF, 0x000000, 0xF00000,
    0xC0C0C0, 0x008080, 0xFF00FF, 0x578EDB, 0x659E54, 0x808000, 0x008000, 0x008000, 0x808000,
    0x0000FF, 0xFF0000, 0x808000, 0xFFFF00, 0x5C5C5C, 0x0000FF, 0xFF0000, 0xFF8000, 0xFFFFFF,
    0xC0C0C0, 0x0000FF, 0x7D5F38, 0x7D5F38, 0xDB57BD, 0x5757DB, 0x800000, 0x00F4F9, 0xFF6121,
    0xB5D2FD, 0x720092, 0xFFFFFF, 0xE6E6E6, 0xFF6121, 0x0000FF, 0xC00000, 0xE6E6E6};
static_assert(sizeof(kBuiltIn) / sizeof(kBuiltIn[0]) == 62, "one entry per interface colour");

// 16 built-in 8 x 8 monochrome patterns, one row per word (low byte used).
constexpr WORD kPatterns[16][8] = {
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 50 % grey
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},  // 25 % grey
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},  // 75 % grey
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // 12.5 % grey
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},  // horizontal lines
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},  // vertical lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // rising diagonal
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // falling diagonal
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // bricks
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // checkerboard
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},  // small checkerboard
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // dense rising
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // dense falling
    {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00},  // dots
};

uint32_t g_table[kInterfaceCount];
HINSTANCE g_kernel = nullptr;

// Brushes: system colours 0 ... 24, interface colours 100 ... 161, the
// bitmap pattern and the 16 built-in patterns. Pens: the same colours in
// each of the three styles.
HBRUSH g_sysBrush[kSystemCached];
HBRUSH g_uiBrush[kInterfaceCount];
HBRUSH g_patternBrush[KXBRUSH_PATTERN_LAST - KXBRUSH_PATTERN_BITMAP + 1];
HPEN g_sysPen[3][kSystemCached];
HPEN g_uiPen[3][kInterfaceCount];

bool IsInterfaceIndex(int i) { return i >= KXCOLOR_FIRST && i <= KXCOLOR_LAST; }

int ScreenBitsPerPixel() {
  kx::WindowDc dc(nullptr);
  return dc ? GetDeviceCaps(dc.get(), BITSPIXEL) * GetDeviceCaps(dc.get(), PLANES) : 0;
}

// The cache slot of a colour index, or null when the index is not cached.
template <typename T>
T* Slot(T* sys, T* ui, int index) {
  if (index >= 0 && index < kSystemCached) return &sys[index];
  if (IsInterfaceIndex(index)) return &ui[index - KXCOLOR_FIRST];
  return nullptr;
}

HBRUSH MakePatternBrush(int index) {
  kx::UniqueGdiObject<HBITMAP> bitmap(index == KXBRUSH_PATTERN_BITMAP
                                         ? (g_kernel ? LoadBitmapW(g_kernel, MAKEINTRESOURCEW(101)) : nullptr)
                                         : CreateBitmap(8, 8, 1, 1, kPatterns[index - KXBRUSH_PATTERN_FIRST]));
  if (!bitmap) return nullptr;
  return CreatePatternBrush(bitmap.get());  // the brush keeps its own copy
}

// Colour of the dotted pen: the colour with its luminance halfway to 240.
COLORREF LightenedColour(COLORREF c) {
  uint32_t hls = RgbToHls(c);
  uint32_t lum = (hls >> 16) & 0xFF;
  lum += (240 - lum) / 2;
  return HlsToRgb((hls & 0xFFFF) | (lum << 16));
}

}  // namespace

uint32_t RgbToHls(uint32_t rgb) {
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const int sum = mx + mn;
  // The full scale of the sum is 2 x 255 = 510, so that white (510) maps to
  // luminance 240 and back to 255 exactly.
  const int lum = (sum * 240 + 255) / 510;
  int hue = 160, sat = 0;
  if (mx != mn) {
    const int diff = mx - mn;
    const int d = lum <= 120 ? sum : 510 - sum;
    sat = (diff * 240 + d / 2) / d;
    const int rd = ((mx - r) * 40 + diff / 2) / diff;
    const int gd = ((mx - g) * 40 + diff / 2) / diff;
    const int bd = ((mx - b) * 40 + diff / 2) / diff;
    if (r == mx)
      hue = bd - gd;
    else if (g == mx)
      hue = rd - bd + 80;
    else
      hue = gd - rd + 160;
    if (hue < 0) hue += 240;
    if (hue > 240) hue -= 240;
  }
  return uint32_t(hue) | (uint32_t(sat) << 8) | (uint32_t(lum) << 16);
}

uint32_t HlsToRgb(uint32_t hls) {
  const int hue = hls & 0xFF, sat = (hls >> 8) & 0xFF, lum = (hls >> 16) & 0xFF;
  auto scale = [](int x) {
    if (x < 0) x = 0;
    if (x > 240) x = 240;
    return (x * 255 + 120) / 240;
  };
  if (sat == 0) {
    const int v = scale(lum);
    return uint32_t(v) | (uint32_t(v) << 8) | (uint32_t(v) << 16);
  }
  const int m2 = lum <= 120 ? (lum * (240 + sat) + 120) / 240 : lum + sat - (lum * sat + 120) / 240;
  const int m1 = 2 * lum - m2;
  auto component = [m1, m2](int h) {
    h %= 240;
    if (h < 0) h += 240;
    if (h < 40) return m1 + ((m2 - m1) * h + 20) / 40;
    if (h < 120) return m2;
    if (h < 160) return m1 + ((m2 - m1) * (160 - h) + 20) / 40;
    return m1;
  };
  const int r = scale(component(hue + 80)), g = scale(component(hue)), b = scale(component(hue - 80));
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

uint32_t SoftenColour(uint32_t rgb) {
  const uint32_t hls = RgbToHls(rgb);
  const uint32_t sat = (hls >> 8) & 0xFF, lum = (hls >> 16) & 0xFF;
  if (sat >= 20 || lum <= 90 || lum >= 150) return rgb;
  // Keeps the colour's own hue and saturation; only the luminance moves
  // out of the middle band.
  const uint32_t newLum = lum > 120 ? 150 : 90;
  return HlsToRgb((hls & 0xFFFF) | (newLum << 16));
}

bool ColourStart(HINSTANCE module) {
  g_kernel = module;
  for (int i = 0; i < kInterfaceCount; ++i) g_table[i] = kBuiltIn[i];
  return true;
}

void ColourReleaseObjects() {
  auto drop = [](auto* objects, int count) {
    for (int i = 0; i < count; ++i) {
      if (objects[i]) DeleteObject(objects[i]);
      objects[i] = nullptr;
    }
  };
  drop(g_sysBrush, kSystemCached);
  drop(g_uiBrush, kInterfaceCount);
  drop(g_patternBrush, int(sizeof(g_patternBrush) / sizeof(g_patternBrush[0])));
  for (int s = 0; s < 3; ++s) {
    drop(g_sysPen[s], kSystemCached);
    drop(g_uiPen[s], kInterfaceCount);
  }
}

void ColourStop() {
  ColourReleaseObjects();
  g_kernel = nullptr;
}

}  // namespace kx

using namespace kx;

KX_EXTERN_C COLORREF KXAPI KxGetUIColorAbsolute(int index) {
  const bool builtIn = index < 0;
  if (builtIn) index = -index;
  if (index < KXCOLOR_FIRST) return GetSysColor(index);
  if (index > KXCOLOR_LAST) return COLORREF(-1);
  const uint32_t entry = builtIn ? kBuiltIn[index - KXCOLOR_FIRST] : g_table[index - KXCOLOR_FIRST];
  switch (entry & 0xFF000000u) {
    case KXCOLOR_SYSTEM:
      return GetSysColor(int(entry & 0x00FFFFFF));
    case KXCOLOR_SOFTENED: {
      const COLORREF c = GetSysColor(int(entry & 0x00FFFFFF));
      return ScreenBitsPerPixel() > 8 ? SoftenColour(c) : c;
    }
    default:
      return entry;
  }
}

KX_EXTERN_C COLORREF KXAPI KxGetUIColor(int index) {
  const COLORREF c = KxGetUIColorAbsolute(index);
  if (c == COLORREF(-1)) return c;
  kx::WindowDc dc(nullptr);
  if (!dc) return c;
  const COLORREF nearest = GetNearestColor(dc.get(), c);
  return nearest == CLR_INVALID ? c : nearest;
}

KX_EXTERN_C BOOL KXAPI KxSetUIColor(int index, DWORD entry) {
  if (!IsInterfaceIndex(index)) return FALSE;
  g_table[index - KXCOLOR_FIRST] = entry;
  return TRUE;
}

KX_EXTERN_C HBRUSH KXAPI KxGetUIBrush(int index) {
  if (index >= KXBRUSH_PATTERN_BITMAP && index <= KXBRUSH_PATTERN_LAST) {
    HBRUSH& slot = g_patternBrush[index - KXBRUSH_PATTERN_BITMAP];
    if (!slot) slot = MakePatternBrush(index);
    return slot ? slot : HBRUSH(GetStockObject(BLACK_BRUSH));
  }
  HBRUSH* slot = Slot(g_sysBrush, g_uiBrush, index);
  if (!slot) return HBRUSH(GetStockObject(BLACK_BRUSH));
  if (!*slot) *slot = CreateSolidBrush(KxGetUIColor(index));
  return *slot ? *slot : HBRUSH(GetStockObject(BLACK_BRUSH));
}

KX_EXTERN_C HPEN KXAPI KxGetUIPenWithStyle(int index, int style) {
  if (style < 0 || style > 2) return HPEN(GetStockObject(BLACK_PEN));
  HPEN* slot = Slot(g_sysPen[style], g_uiPen[style], index);
  if (!slot) return HPEN(GetStockObject(BLACK_PEN));
  if (!*slot) {
    static const int kPenStyle[3] = {PS_SOLID, PS_DASH, PS_DOT};
    COLORREF c = KxGetUIColor(index);
    if (style == 2) c = LightenedColour(c);
    *slot = CreatePen(kPenStyle[style], 1, c);
  }
  return *slot ? *slot : HPEN(GetStockObject(BLACK_PEN));
}

KX_EXTERN_C DWORD KXAPI KxRGBtoHSL(COLORREF rgb) { return RgbToHls(rgb); }

KX_EXTERN_C COLORREF KXAPI KxHSLtoRGB(DWORD hls) { return HlsToRgb(hls); }
