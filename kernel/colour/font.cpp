// Interface fonts and their measured sizes: stock-font copies with the
// system's quality applied, and the cached kinds of the interface (face,
// GUI height, the system's non-client fonts). Cached fonts belong to the
// kernel until it stops; copies of stock fonts belong to the caller.
#include "font.h"

#include "kx.h"
#include "support/win32_handles.h"

namespace kx {
namespace {

// Every cached kind is below this bound; sizes are also cached per kind.
constexpr int kKindBound = 147;

// A null font means the kind is not built yet or its last build failed; KxGetUIFont then tries
// again.
struct CachedFont {
  HFONT font;
  bool owned;  // false for a stock object that must never be deleted
};
CachedFont g_fonts[kKindBound];
SIZE g_sizes[kKindBound];
bool g_sizeKnown[kKindBound];

bool IsXpOrLater() { return KxOSVersionOK(6, 0) != 0; }

// Both are logical face names that Windows maps to an installed font.
const wchar_t* InterfaceFace() { return IsXpOrLater() ? L"MS Shell Dlg 2" : L"MS Shell Dlg"; }

// ClearType is requested only when font smoothing is on and its type is ClearType. If either query
// fails, the result is PROOF_QUALITY.
BYTE Quality() {
  if (IsXpOrLater()) {
    BOOL smoothing = FALSE;
    UINT type = 0;
    if (SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0) && smoothing &&
        SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0) && type == FE_FONTSMOOTHINGCLEARTYPE)
      return CLEARTYPE_QUALITY;
  }
  return PROOF_QUALITY;
}

// Output precision of every made font: TrueType only (7) from Windows XP on.
BYTE Precision() { return IsXpOrLater() ? OUT_TT_ONLY_PRECIS : OUT_TT_PRECIS; }

LOGFONTW StockLogFont(int stock) {
  LOGFONTW lf = {};
  GetObjectW(GetStockObject(stock), sizeof(lf), &lf);
  return lf;
}

// Falls back to 96 when there is no device context or the reported value is not positive, so the
// conversions below never divide by zero.
int PixelsPerInch() {
  kx::WindowDc dc(nullptr);
  int dpi = dc ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 96;
  return dpi > 0 ? dpi : 96;
}

// Drops the sign, so cell heights (positive) and character heights (negative) convert alike. At 96
// pixels per inch, -11 gives 11 * 72 / 96 = 8.25, rounded to 8 points.
int HeightToPoints(LONG height) {
  const int h = height < 0 ? -height : height;
  return MulDiv(h, 72, PixelsPerInch());
}

// The negative result asks the font mapper for a character height rather than a cell height. At 96
// pixels per inch, 8 points give -11, which undoes the example above.
LONG PointsToHeight(int points) { return -MulDiv(points, PixelsPerInch(), 72); }

// Takes the record by value, so the overrides do not reach the caller's copy.
HFONT Make(LOGFONTW lf, bool applyQuality) {
  if (applyQuality) {
    lf.lfQuality = Quality();
    lf.lfOutPrecision = Precision();
  }
  return CreateFontIndirectW(&lf);
}

LOGFONTW Interface(LONG height, LONG weight, BYTE pitchFamily) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = pitchFamily;
  lstrcpynW(lf.lfFaceName, InterfaceFace(), LF_FACESIZE);
  return lf;
}

// Builds a cached kind; null for a kind that is not cached.
CachedFont Build(int kind) {
  const LOGFONTW gui = StockLogFont(DEFAULT_GUI_FONT);
  const LONG guiHeight = gui.lfHeight;
  const int guiPoints = HeightToPoints(gui.lfHeight);
  NONCLIENTMETRICSW ncm = {};
  // SystemParametersInfoW requires cbSize to be filled in before the non-client metrics are
  // requested.
  ncm.cbSize = sizeof(ncm);
  switch (kind) {
    case KXFONT_UI:
    case KXFONT_UI_BOLD:
      return {Make(Interface(guiHeight, kind == KXFONT_UI ? FW_NORMAL : FW_BOLD, VARIABLE_PITCH | FF_SWISS), true),
              true};
    case KXFONT_GUI_ITALIC:
    case KXFONT_GUI_ITALIC_BOLD: {
      LOGFONTW lf = gui;
      lf.lfItalic = TRUE;
      lf.lfWeight = kind == KXFONT_GUI_ITALIC ? FW_NORMAL : FW_BOLD;
      return {Make(lf, true), true};
    }
    case KXFONT_UI_SMALL:
    case KXFONT_UI_SMALL_BOLD:
      // One point below the GUI font: at 96 pixels per inch a height of -11 is 8 points, and 7
      // points become -9.
      return {Make(Interface(PointsToHeight(guiPoints - 1), kind == KXFONT_UI_SMALL ? FW_NORMAL : FW_BOLD,
                             VARIABLE_PITCH | FF_SWISS),
                   true),
              true};
    case KXFONT_FIXED:
    case KXFONT_FIXED_SMALL: {
      const int points = HeightToPoints(StockLogFont(SYSTEM_FIXED_FONT).lfHeight) - (kind == KXFONT_FIXED ? 1 : 2);
      LOGFONTW lf = {};
      lf.lfHeight = PointsToHeight(points);
      lf.lfWeight = FW_NORMAL;
      lf.lfCharSet = DEFAULT_CHARSET;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      lstrcpynW(lf.lfFaceName, L"Courier New", LF_FACESIZE);
      HFONT f = Make(lf, true);
      if (f) return {f, true};
      // The stock font stands in when Courier New cannot be created; owned is false so that
      // FontStop leaves it alone.
      return {HFONT(GetStockObject(SYSTEM_FIXED_FONT)), false};
    }
    case KXFONT_UI_16:
      return {Make(Interface(PointsToHeight(16), FW_MEDIUM, VARIABLE_PITCH), true), true};
    case KXFONT_UI_12:
      return {Make(Interface(PointsToHeight(12), FW_MEDIUM, VARIABLE_PITCH | FF_SWISS), true), true};
    case KXFONT_UI_12_BOLD:
      return {Make(Interface(PointsToHeight(12), FW_BOLD, VARIABLE_PITCH), true), true};
    case KXFONT_CAPTION:
    case KXFONT_SMALLCAPTION:
    case KXFONT_MENU:
    case KXFONT_STATUS:
    case KXFONT_MESSAGE: {
      if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) return {nullptr, false};
      const LOGFONTW* fonts[] = {&ncm.lfCaptionFont, &ncm.lfSmCaptionFont, &ncm.lfMenuFont, &ncm.lfStatusFont,
                                 &ncm.lfMessageFont};
      // The index relies on the five kinds being numbered consecutively in the order of the array
      // above.
      return {Make(*fonts[kind - KXFONT_CAPTION], true), true};
    }
    case KXFONT_ICONTITLE:
    case KXFONT_ICONTITLE_BOLD: {
      LOGFONTW lf = {};
      if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0)) return {nullptr, false};
      if (kind == KXFONT_ICONTITLE_BOLD) {
        // A title font that is already bold moves up to extra bold, so the bold kind still stands
        // out: 400 becomes 700, and 700 becomes 800.
        lf.lfWeight = lf.lfWeight >= FW_BOLD ? FW_EXTRABOLD : FW_BOLD;
        // Width 0 lets the font mapper choose a width that suits the new weight.
        lf.lfWidth = 0;
      }
      // Keeps the quality and precision the system set for icon titles.
      return {Make(lf, false), true};
    }
    default:
      return {nullptr, false};
  }
}

// These kinds are the GDI stock font numbers themselves, which is why they can go straight to
// GetStockObject. 15 is left out because it is the default palette, not a font.
bool IsStockKind(int kind) { return (kind >= 10 && kind <= 14) || kind == 16 || kind == 17; }

bool IsCachedKind(int kind) {
  static const int kKinds[] = {KXFONT_UI,       KXFONT_UI_BOLD,       KXFONT_GUI_ITALIC,  KXFONT_GUI_ITALIC_BOLD,
                               KXFONT_UI_SMALL, KXFONT_UI_SMALL_BOLD, KXFONT_FIXED,       KXFONT_FIXED_SMALL,
                               KXFONT_UI_16,    KXFONT_UI_12,         KXFONT_UI_12_BOLD,  KXFONT_CAPTION,
                               KXFONT_SMALLCAPTION, KXFONT_MENU,      KXFONT_STATUS,      KXFONT_MESSAGE,
                               KXFONT_ICONTITLE, KXFONT_ICONTITLE_BOLD};
  for (int k : kKinds)
    if (k == kind) return true;
  return false;
}

}  // namespace

// Handles of owned fonts handed out earlier become invalid here. The size flags are cleared too,
// so a later call builds and measures again.
void FontStop() {
  for (auto& f : g_fonts) {
    if (f.font && f.owned) DeleteObject(f.font);
    f = {nullptr, false};
  }
  for (int i = 0; i < kKindBound; ++i) g_sizeKnown[i] = false;
}

}  // namespace kx

using namespace kx;

// Stock kinds give a new copy on each call, which the caller must delete; cached kinds give a
// shared handle the caller must not delete. Anything else, or a failed build, gives the stock GUI
// font.
KX_EXTERN_C HFONT KXAPI KxGetUIFont(int kind) {
  if (IsStockKind(kind)) {
    HFONT f = Make(StockLogFont(kind), true);
    return f ? f : HFONT(GetStockObject(kind));
  }
  if (kind >= 0 && kind < kKindBound) {
    CachedFont& slot = g_fonts[kind];
    if (!slot.font) slot = Build(kind);
    if (slot.font) return slot.font;
  }
  return HFONT(GetStockObject(DEFAULT_GUI_FONT));
}

// The pointer leads into the size cache, so the caller must not free it.
KX_EXTERN_C const SIZE* KXAPI KxGetUIFontSize(int kind) {
  if (kind < 0 || kind >= kKindBound) return nullptr;
  // Kinds up to 17 skip this test; those that are neither stock nor cached get the size of the
  // stock GUI font.
  if (kind > 17 && !IsCachedKind(kind)) return nullptr;
  if (!g_sizeKnown[kind]) {
    HFONT f = KxGetUIFont(kind);
    if (!KxGetFontSize(f, &g_sizes[kind])) return nullptr;
    if (IsStockKind(kind) && f != HFONT(GetStockObject(kind))) DeleteObject(f);
    // Set only after a successful measurement, so a failed one is tried again on the next call.
    g_sizeKnown[kind] = true;
  }
  return &g_sizes[kind];
}

// The size is that of the digit 0: its width, and the height of a text line in the font.
KX_EXTERN_C BOOL KXAPI KxGetFontSize(HFONT font, SIZE* size) { return KxGetTextExtent(font, L"0", 1, size); }

KX_EXTERN_C BOOL KXAPI KxGetTextExtent(HFONT font, LPCWSTR text, int length, SIZE* size) {
  if (!size || !text) return FALSE;
  // Cleared before the steps that can fail, so a missing device context leaves 0 x 0 rather than
  // old values.
  size->cx = size->cy = 0;
  kx::WindowDc dc(nullptr);
  if (!dc) return FALSE;
  kx::DcSelection selected(dc.get(), font);
  // Zero or a negative length means the whole string, which must then be null-terminated.
  if (length <= 0) length = lstrlenW(text);
  return GetTextExtentPoint32W(dc.get(), text, length, size);
}

KX_EXTERN_C int KXAPI KxGetUIFontCharset(void) {
  kx::WindowDc dc(nullptr);
  if (!dc) return DEFAULT_CHARSET;
  // No font is selected first, so this is the character set of the font the device context starts
  // with.
  return GetTextCharset(dc.get());
}
