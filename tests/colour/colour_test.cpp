// Interface colours, brushes, pens, fonts and cursors through the module's
// exports, on the suite's real display.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "kx.h"

namespace {

// Drives the exported Kx functions and checks the GDI objects they return by reading them back
// with GetObjectW or GetPixel. Handle comparisons tell three cases apart: a cached object that the
// module keeps, a new copy that the caller must delete, and the stock or system object used as the
// fallback. The colour table is shared by the whole process, so a test that changes an entry puts
// it back through ColourEntry. The later fixtures and tests open a language handle on the DLL or
// on the test program, depending on whose resources they load.
COLORREF BrushColour(HBRUSH b) {
  LOGBRUSH lb = {};
  GetObjectW(b, sizeof(lb), &lb);
  return lb.lbColor;
}

LOGPEN PenOf(HPEN p) {
  LOGPEN lp = {};
  GetObjectW(p, sizeof(lp), &lp);
  return lp;
}

// A failed GetObjectW leaves the zeroed structure as it is, so a bad handle shows up as height and
// weight 0 and not as stray memory.
LOGFONTW FontOf(HFONT f) {
  LOGFONTW lf = {};
  GetObjectW(f, sizeof(lf), &lf);
  return lf;
}

// Restores an interface colour entry when the test ends.
class ColourEntry {
 public:
  // The old colour is read here, so declare the object before the first KxSetUIColor of the test.
  // The destructor also runs when an ASSERT leaves the test early.
  explicit ColourEntry(int index) : index_(index), saved_(KxGetUIColorAbsolute(index)) {}
  ~ColourEntry() { KxSetUIColor(index_, saved_); }

 private:
  int index_;
  COLORREF saved_;
};

TEST(InterfaceColour, BuiltInDefaultSurvivesAChangedEntry) {
  ColourEntry keep(130);
  EXPECT_EQ(KxGetUIColorAbsolute(130), 0x578EDBu);
  ASSERT_TRUE(KxSetUIColor(130, 0));
  EXPECT_EQ(KxGetUIColorAbsolute(130), 0u);
  // A negative index reads the built-in default of that entry and passes over whatever
  // KxSetUIColor stored: entry 130 now holds 0, yet -130 still gives the first value.
  EXPECT_EQ(KxGetUIColorAbsolute(-130), 0x578EDBu);
}

TEST(InterfaceColour, OnlyInterfaceIndicesCanBeSet) {
  // The loop succeeds only for 100 and 161, the two ends of the settable range, so these are the
  // two entries to restore.
  ColourEntry a(100), b(161);
  const struct {
    int index;
    BOOL ok;
  } cases[] = {{99, FALSE}, {100, TRUE}, {161, TRUE}, {162, FALSE}, {-130, FALSE}, {5, FALSE}};
  for (const auto& c : cases) EXPECT_EQ(KxSetUIColor(c.index, 0x123456), c.ok) << c.index;
  // COLORREF(-1) marks an index outside the table. It has its top byte set, so no RGB() value can
  // equal it.
  EXPECT_EQ(KxGetUIColorAbsolute(162), COLORREF(-1));
  EXPECT_EQ(KxGetUIColorAbsolute(161), 0x123456u);
}

TEST(InterfaceColour, SystemEntriesResolveToTheSystemColour) {
  ColourEntry keep(140);
  // An entry can hold a reference, KXCOLOR_SYSTEM plus a COLOR_ index, in place of a colour. It is
  // resolved when read, and the small indices name system colours directly.
  ASSERT_TRUE(KxSetUIColor(140, KXCOLOR_SYSTEM + COLOR_WINDOW));
  EXPECT_EQ(KxGetUIColorAbsolute(140), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(KxGetUIColorAbsolute(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
  // A softened system colour is the system colour unless it is a mid grey.
  ASSERT_TRUE(KxSetUIColor(140, KXCOLOR_SOFTENED + COLOR_WINDOWTEXT));
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const DWORD hls = KxRGBtoHSL(text);
  const DWORD lum = (hls >> 16) & 0xFF, sat = (hls >> 8) & 0xFF;
  // This is the reverse of the softening rule (saturation below 20 and luminance between 90 and
  // 150). A desktop whose text colour is such a mid grey skips the check, as the colour then
  // moves.
  if (sat >= 20 || lum <= 90 || lum >= 150) {
    EXPECT_EQ(KxGetUIColorAbsolute(140), text);
  }
}

TEST(InterfaceColour, HlsExportsRoundTripWhiteAndRed) {
  EXPECT_EQ(KxRGBtoHSL(RGB(255, 0, 0)), 0u | (240u << 8) | (120u << 16));
  EXPECT_EQ(KxHSLtoRGB(KxRGBtoHSL(RGB(255, 0, 0))), RGB(255, 0, 0));
  EXPECT_EQ(KxHSLtoRGB(KxRGBtoHSL(RGB(255, 255, 255))), RGB(255, 255, 255));
}

TEST(InterfaceBrush, EveryColourOfTheTableHasItsOwnCachedBrush) {
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  // The indices sit at the ends of the two valid runs, 0 to 24 and 100 to 161, while the fallback
  // loop below takes their neighbours 25, 99 and 162.
  for (int index : {0, 24, 100, 130, 160, 161}) {
    HBRUSH b = KxGetUIBrush(index);
    ASSERT_NE(b, black) << index;
    // A second call must return the same handle: the brush belongs to the module's cache, so the
    // test does not delete it.
    EXPECT_EQ(KxGetUIBrush(index), b) << index;
    EXPECT_EQ(BrushColour(b), KxGetUIColor(index)) << index;
  }
  for (int index : {25, 99, 162, 9999, 10017, -1}) EXPECT_EQ(KxGetUIBrush(index), black) << index;
}

TEST(InterfaceBrush, PatternBrushesAreDistinctPatterns) {
  LOGBRUSH art = {};
  ASSERT_TRUE(GetObjectW(KxGetUIBrush(KXBRUSH_PATTERN_BITMAP), sizeof(art), &art));  // the kernel's bitmap 101
  // The style also rules out the fallback, because the stock black brush is a solid one.
  EXPECT_EQ(art.lbStyle, UINT(BS_PATTERN));
  HBRUSH seen[16];
  for (int i = 0; i < 16; ++i) {
    seen[i] = KxGetUIBrush(KXBRUSH_PATTERN_FIRST + i);
    LOGBRUSH lb = {};
    ASSERT_TRUE(GetObjectW(seen[i], sizeof(lb), &lb));
    EXPECT_EQ(lb.lbStyle, UINT(BS_PATTERN)) << i;
    // Each new handle is compared with all earlier ones, so the 16 brushes are checked in 120
    // pairs.
    for (int j = 0; j < i; ++j) EXPECT_NE(seen[i], seen[j]);
  }
}

TEST(InterfacePen, StylesAndTheLastColourOfTheTable) {
  HPEN black = HPEN(GetStockObject(BLACK_PEN));
  const struct {
    int style;
    UINT penStyle;
  } styles[] = {{0, PS_SOLID}, {1, PS_DASH}, {2, PS_DOT}};
  for (const auto& s : styles) {
    for (int index : {0, 100, 161}) {
      HPEN p = KxGetUIPenWithStyle(index, s.style);
      ASSERT_NE(p, black);
      EXPECT_EQ(KxGetUIPenWithStyle(index, s.style), p);
      const LOGPEN lp = PenOf(p);
      EXPECT_EQ(lp.lopnStyle, s.penStyle);
      // GDI draws dashes and dots with such pens only at width 1 or less; a wider pen would come
      // out solid.
      EXPECT_EQ(lp.lopnWidth.x, 1);
      // Style 2 is left out because the dotted pen has a lightened colour of its own, checked
      // after the loop.
      if (s.style < 2) {
        EXPECT_EQ(lp.lopnColor, KxGetUIColor(index));
      }
    }
  }
  // The dotted pen is lighter: its luminance lies halfway to white.
  const DWORD base = KxRGBtoHSL(KxGetUIColor(100)), dotted = KxRGBtoHSL(PenOf(KxGetUIPenWithStyle(100, 2)).lopnColor);
  // Halfway to white on the scale of 240 would turn a luminance of 100 into 170. The check asks
  // only for a higher value, which needs a base colour that is not already white.
  EXPECT_GT((dotted >> 16) & 0xFF, (base >> 16) & 0xFF);
  // Styles outside 0 to 2, like indices past 161, fall back to the stock black pen.
  for (int style : {-1, 3}) EXPECT_EQ(KxGetUIPenWithStyle(100, style), black);
  EXPECT_EQ(KxGetUIPenWithStyle(162, 0), black);
}

TEST(InterfaceFont, CachedKindsAreKeptStockKindsAreCopies) {
  HFONT ui = KxGetUIFont(KXFONT_UI);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(KxGetUIFont(KXFONT_UI), ui);
  // 17 is the stock number of DEFAULT_GUI_FONT. Each call for a stock kind makes a new font that
  // the caller owns, hence the two DeleteObject calls.
  HFONT a = KxGetUIFont(17), b = KxGetUIFont(17);
  EXPECT_NE(a, b);
  EXPECT_NE(a, HFONT(GetStockObject(DEFAULT_GUI_FONT)));
  EXPECT_EQ(FontOf(a).lfHeight, FontOf(HFONT(GetStockObject(DEFAULT_GUI_FONT))).lfHeight);
  DeleteObject(a);
  DeleteObject(b);
  // An unknown kind gets the stock font itself and not a copy, so there is nothing to delete.
  EXPECT_EQ(KxGetUIFont(999), HFONT(GetStockObject(DEFAULT_GUI_FONT)));
}

TEST(InterfaceFont, KindsCarryTheirWeightFaceAndStyle) {
  // The table below keeps pointers into gui.lfFaceName, so gui must outlive it.
  const LOGFONTW gui = FontOf(HFONT(GetStockObject(DEFAULT_GUI_FONT)));
  const struct {
    int kind;
    LONG weight;
    BYTE italic;
    const wchar_t* face;  // null: not checked
  } cases[] = {
      {KXFONT_UI, FW_NORMAL, 0, nullptr},         {KXFONT_UI_BOLD, FW_BOLD, 0, nullptr},
      {KXFONT_GUI_ITALIC, FW_NORMAL, 1, gui.lfFaceName}, {KXFONT_GUI_ITALIC_BOLD, FW_BOLD, 1, gui.lfFaceName},
      {KXFONT_FIXED, FW_NORMAL, 0, L"Courier New"}, {KXFONT_UI_16, FW_MEDIUM, 0, nullptr},
      {KXFONT_UI_12_BOLD, FW_BOLD, 0, nullptr},
  };
  for (const auto& c : cases) {
    const LOGFONTW lf = FontOf(KxGetUIFont(c.kind));
    EXPECT_EQ(lf.lfWeight, c.weight) << c.kind;
    EXPECT_EQ(lf.lfItalic, c.italic) << c.kind;
    if (c.face) {
      EXPECT_STREQ(lf.lfFaceName, c.face) << c.kind;
    }
  }
  EXPECT_EQ(FontOf(KxGetUIFont(KXFONT_UI)).lfHeight, gui.lfHeight);
  const LONG title = FontOf(KxGetUIFont(KXFONT_ICONTITLE)).lfWeight;
  // The bold kind must be heavier than the title font even if that is bold already: 400 becomes
  // 700, and 700 becomes 800.
  EXPECT_EQ(FontOf(KxGetUIFont(KXFONT_ICONTITLE_BOLD)).lfWeight, title >= FW_BOLD ? FW_EXTRABOLD : FW_BOLD);
}

// Every font made for a kind, copies of stock fonts and cached kinds alike,
// has the system's quality (ClearType when the system smooths fonts so) and
// output precision 7 (TrueType only) from Windows XP on, else proof quality
// and precision 4. The icon-title kinds keep the system's own font.
TEST(InterfaceFont, EveryMadeKindHasTheSystemsQualityAndPrecision) {
  OSVERSIONINFOW v = {sizeof v};
  ASSERT_TRUE(GetVersionExW(&v));
  // Windows XP is version 5.1 and Windows 2000 is 5.0, so the minor number counts only when the
  // major one is 5.
  const bool xp = v.dwPlatformId == VER_PLATFORM_WIN32_NT &&
                  (v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion >= 1));
  BOOL smoothing = FALSE;
  UINT type = 0;
  // The order matters: the smoothing type can be asked for only from XP on, and it may still say
  // ClearType while smoothing is switched off, so the on/off setting is read first.
  const bool clearType = xp && SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0) && smoothing &&
                         SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0) &&
                         type == FE_FONTSMOOTHINGCLEARTYPE;
  const BYTE quality = clearType ? CLEARTYPE_QUALITY : PROOF_QUALITY;
  const BYTE precision = xp ? OUT_TT_ONLY_PRECIS : OUT_TT_PRECIS;
  const struct {
    int kind;
    bool copy;  // a new stock-font copy that the caller owns
  } kinds[] = {{10, true},
               {11, true},
               {12, true},
               {13, true},
               {14, true},
               {16, true},
               {17, true},
               {KXFONT_UI, false},
               {KXFONT_UI_BOLD, false},
               {KXFONT_GUI_ITALIC, false},
               {KXFONT_GUI_ITALIC_BOLD, false},
               {KXFONT_UI_SMALL, false},
               {KXFONT_UI_SMALL_BOLD, false},
               {KXFONT_FIXED, false},
               {KXFONT_FIXED_SMALL, false},
               {KXFONT_UI_16, false},
               {KXFONT_UI_12, false},
               {KXFONT_UI_12_BOLD, false},
               {KXFONT_CAPTION, false},
               {KXFONT_SMALLCAPTION, false},
               {KXFONT_MENU, false},
               {KXFONT_STATUS, false},
               {KXFONT_MESSAGE, false}};
  for (const auto& k : kinds) {
    const HFONT f = KxGetUIFont(k.kind);
    ASSERT_NE(f, nullptr) << k.kind;
    // A copy is compared with the stock object of its own number, a cached kind with
    // DEFAULT_GUI_FONT, the handle that unknown kinds get. Without this, a fallback could pass for
    // a made font.
    ASSERT_NE(f, HFONT(GetStockObject(k.copy ? k.kind : DEFAULT_GUI_FONT))) << "kind " << k.kind << " was not made";
    const LOGFONTW lf = FontOf(f);
    // The casts make a failure print numbers, since these fields are bytes and would be shown as
    // characters.
    EXPECT_EQ(int(lf.lfOutPrecision), int(precision)) << "kind " << k.kind;
    EXPECT_EQ(int(lf.lfQuality), int(quality)) << "kind " << k.kind;
    // Only copies are deleted. Deleting a cached font would leave the module handing out a dead
    // handle to later callers.
    if (k.copy) DeleteObject(f);
  }
  // The icon-title fonts are the system's own, made bold or not.
  LOGFONTW title = {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof title, &title, 0));
  for (int kind : {KXFONT_ICONTITLE, KXFONT_ICONTITLE_BOLD}) {
    const LOGFONTW lf = FontOf(KxGetUIFont(kind));
    EXPECT_EQ(lf.lfOutPrecision, title.lfOutPrecision) << "kind " << kind;
    EXPECT_EQ(lf.lfQuality, title.lfQuality) << "kind " << kind;
  }
}

TEST(InterfaceFont, SizesAreMeasuredOnceAndOnlyForKnownKinds) {
  const SIZE* s = KxGetUIFontSize(KXFONT_UI);
  ASSERT_NE(s, nullptr);
  EXPECT_GT(s->cx, 0);
  EXPECT_GT(s->cy, 0);
  // The same pointer comes back, so the size lives in the module's storage and is not the caller's
  // to free.
  EXPECT_EQ(KxGetUIFontSize(KXFONT_UI), s);
  SIZE direct = {};
  ASSERT_TRUE(KxGetFontSize(KxGetUIFont(KXFONT_UI), &direct));
  EXPECT_EQ(direct.cx, s->cx);
  EXPECT_EQ(direct.cy, s->cy);
  EXPECT_NE(KxGetUIFontSize(17), nullptr);
  // Unlike KxGetUIFont, which falls back to a stock font, the size lookup returns null for an
  // unknown kind, so callers must check before reading it.
  EXPECT_EQ(KxGetUIFontSize(999), nullptr);
  EXPECT_EQ(KxGetUIFontSize(18), nullptr);
}

TEST(InterfaceFont, TextExtentOfTheWholeTextAndOfAPrefix) {
  HFONT f = KxGetUIFont(KXFONT_UI);
  SIZE whole = {}, all = {}, prefix = {};
  // A count of 0 means the whole text and must match the explicit 6. The prefix checks below also
  // prove that the width is not simply 0.
  ASSERT_TRUE(KxGetTextExtent(f, L"WWWiii", 0, &whole));
  ASSERT_TRUE(KxGetTextExtent(f, L"WWWiii", 6, &all));
  ASSERT_TRUE(KxGetTextExtent(f, L"WWWiii", 3, &prefix));
  EXPECT_EQ(whole.cx, all.cx);
  EXPECT_LT(prefix.cx, whole.cx);
  EXPECT_GT(prefix.cx, 0);
}

TEST(InterfaceCursor, EverySystemIdHasItsOwnSlot) {
  const int ids[] = {0x7F00, 0x7F01, 0x7F02, 0x7F03, 0x7F04, 32642, 32643, 32644,
                     32645,  32646,  32648,  32649,  32650,  32651};
  for (int id : ids) {
    // System cursors are shared, so LoadCursorW returns the same handle each time and the handles
    // can be compared directly. They must not be destroyed.
    HCURSOR system = LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
    if (!system) continue;  // an id the system has no cursor for
    EXPECT_EQ(KxGetUICursor(id), system) << id;
  }
  // The last id of each range does not disturb the first slot.
  EXPECT_EQ(KxGetUICursor(0x7F00), LoadCursorW(nullptr, IDC_ARROW));
}

TEST(InterfaceCursor, ApplicationCursorsComeFromTheProgramOthersAreTheArrow) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR own = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(120));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(KxGetUICursor(120), own);
  // If the program's cursor were the arrow, the check above would also pass on the fallback.
  EXPECT_NE(own, arrow);
  for (int id : {150, 99, 0, 58, -1, 0x7F0F, 32652, 121}) EXPECT_EQ(KxGetUICursor(id), arrow) << id;
}

}  // namespace

namespace {

class ModuleArt : public ::testing::Test {
 protected:
  // GetModuleHandleW adds no reference, so the DLL must already be loaded. When this assertion
  // fails, the test body is skipped but TearDown still runs, which is why lang_ starts as null.
  void SetUp() override { ASSERT_EQ(KxLang_Open(&lang_, GetModuleHandleW(L"TarnReWire.dll"), 0, 0), S_OK); }
  void TearDown() override { KxLang_Close(lang_); }
  tKXLANG* lang_ = nullptr;
};

TEST_F(ModuleArt, ToolbarArtTakesTheSixColoursThroughItsPalette) {
  const COLORREF colours[6] = {RGB(10, 20, 30), RGB(200, 0, 0), RGB(0, 200, 0),
                               RGB(0, 0, 200), RGB(250, 250, 0), RGB(0, 250, 250)};
  HBITMAP b = KxLoadUIBitmapEx(lang_, 101, colours[0], colours[1], colours[2], colours[3], colours[4], colours[5]);
  ASSERT_NE(b, nullptr);
  BITMAP bm = {};
  GetObjectW(b, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 8);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  // The top row of the art runs through palette entries 0, 7, 8, 15, 11, 10.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(dc, x, 0), colours[x]) << x;
  // Recolouring the background: every pixel of the top-left colour.
  ASSERT_TRUE(KxBitmapColorTranslate(dc, &bm, RGB(1, 2, 3)));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
  // A pixel away from the corner shows that the whole bitmap is recoloured, and the next check
  // that other colours are left alone.
  EXPECT_EQ(GetPixel(dc, 7, 1), RGB(1, 2, 3));  // the same palette entry further on
  EXPECT_EQ(GetPixel(dc, 1, 0), colours[1]);
  // A bitmap can be selected into only one device context at a time, so b is released before
  // KxCreateBitmapMask gets it by handle.
  SelectObject(dc, old);
  // A mask of that colour: white where it was, and those pixels turn black.
  HBITMAP mask = KxCreateBitmapMask(nullptr, b, RGB(1, 2, 3));
  ASSERT_NE(mask, nullptr);
  SelectObject(dc, mask);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  SelectObject(dc, b);
  // The call has changed b itself. White in the mask and black in the picture is the pair that
  // drawing with SRCAND and then SRCPAINT needs for a transparent background.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), colours[1]);
  // Putting the old bitmap back frees b from the context; a bitmap that is still selected cannot
  // be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(mask);
  DeleteObject(b);
  EXPECT_EQ(KxLoadUIBitmapEx(lang_, 4242, 0, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(ModuleArt, ResourcesAreWrittenToFilesWithClearResults) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  // GetTempPathW ends the path with a backslash, so the name is simply appended. The process id
  // keeps parallel runs apart.
  const std::wstring path = std::wstring(tmp) + L"kx_art_" + std::to_wstring(GetCurrentProcessId()) + L".bin";
  // A longer file of the same name is cut to the resource's size.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const std::string filler(4096, 'z');
  DWORD n = 0;
  WriteFile(f, filler.data(), DWORD(filler.size()), &n, nullptr);
  // The file was opened with share mode 0, so it must be closed before the export can open it.
  CloseHandle(f);
  HMODULE module = GetModuleHandleW(L"TarnReWire.dll");
  const DWORD size = SizeofResource(module, FindResourceW(module, MAKEINTRESOURCEW(101), RT_BITMAP));
  // A resource that was not found has size 0, and an empty output file would then pass the size
  // check.
  ASSERT_GT(size, 0u);
  EXPECT_EQ(KxExtractResourceToFile(lang_, MAKEINTRESOURCEW(101), RT_BITMAP, path.c_str()), S_OK);
  f = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(GetFileSize(f, nullptr), size);
  CloseHandle(f);
  DeleteFileW(path.c_str());
  // A missing resource and a file that cannot be created give different codes, so a caller can
  // tell them apart.
  EXPECT_EQ(KxExtractResourceToFile(lang_, MAKEINTRESOURCEW(4242), RT_BITMAP, path.c_str()), HRESULT(0x8004E00A));
  EXPECT_EQ(KxExtractResourceToFile(lang_, MAKEINTRESOURCEW(101), RT_BITMAP, L"C:\\no\\such\\folder\\x.bin"),
            HRESULT(0x8004E007));
}

TEST(Marker, FilledInItsColourWithTheNotchCutAndAHollowCentre) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen's context because a new memory context holds a monochrome
  // bitmap, and one compatible with that could not show the colours.
  HBITMAP b = CreateCompatibleBitmap(screen, 40, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, b);
  const RECT all = {0, 0, 40, 40};
  const COLORREF back = RGB(0, 0, 0), colour = RGB(0, 120, 240);
  const struct {
    int type;
    POINT cut;      // outside the shape: background stays
    POINT inside;   // filled
    bool hollow;    // the centre shows interface colour 15
  } cases[] = {
      {0, {1, 38}, {20, 5}, false},  {1, {38, 38}, {20, 5}, false}, {2, {1, 3}, {20, 30}, false},
      {3, {38, 3}, {20, 30}, false}, {4, {1, 38}, {3, 3}, true},
  };
  for (const auto& c : cases) {
    // All shapes share one bitmap, so it is blackened first; otherwise the cut corner could show
    // the previous shape.
    FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    const RECT r = {0, 0, 40, 40};
    EXPECT_EQ(KxMarker_Create(dc, &r, c.type, colour, 20), 0);
    EXPECT_EQ(GetPixel(dc, c.cut.x, c.cut.y), back) << c.type;
    if (c.hollow) {
      // A display with few colours may not hold colour 15 exactly, so the nearest one it can show
      // is expected.
      EXPECT_EQ(GetPixel(dc, 10, 10), GetNearestColor(dc, KxGetUIColor(15))) << c.type;
    } else {
      EXPECT_EQ(GetPixel(dc, c.inside.x, c.inside.y), colour) << c.type;
    }
  }
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
}

}  // namespace

namespace {

TEST(ProgramResources, CulledMenuLosesTheCommandsAndTheEmptyPopup) {
  tKXLANG* lang = nullptr;
  ASSERT_EQ(KxLang_Open(&lang, GetModuleHandleW(nullptr), 0, 0), S_OK);
  // The list ends in 0 and is passed with -1 in place of a count.
  const UINT ids[] = {3, 4, 0};
  HMENU menu = KxLoadCulledMenu(lang, MAKEINTRESOURCEW(200), ids, -1, TRUE);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 1);  // "Edit" held only Cut
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemCount(file), 2);  // New, Open: the trailing separator went too
  // The menu is attached to no window, so the caller must destroy it; its submenus go with it.
  DestroyMenu(menu);
  EXPECT_EQ(KxLoadCulledMenu(lang, MAKEINTRESOURCEW(201), ids, -1, TRUE), nullptr);
  KxLang_Close(lang);
}

TEST(ProgramResources, EmptyToolbarAndItsHelpHitTest) {
  tKXLANG* lang = nullptr;
  ASSERT_EQ(KxLang_Open(&lang, GetModuleHandleW(nullptr), 0, 0), S_OK);
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 100, 400, 100, nullptr, nullptr, nullptr, nullptr);
  HWND tb = KxCreateToolbarEmpty(lang, parent, WS_CHILD | WS_VISIBLE | CCS_NORESIZE | TBSTYLE_FLAT, 77);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(GetDlgCtrlID(tb), 77);
  EXPECT_EQ(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0), 0);
  // CCS_NORESIZE stops the toolbar from sizing itself, so the test gives it an area.
  MoveWindow(tb, 0, 0, 400, 40, FALSE);
  TBBUTTON b = {};
  b.iBitmap = I_IMAGENONE;
  b.idCommand = 901;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = BTNS_BUTTON;
  // TB_ADDBUTTONS relies on the structure size set by TB_BUTTONSTRUCTSIZE, which the test leaves
  // to KxCreateToolbarEmpty.
  ASSERT_TRUE(SendMessageW(tb, TB_ADDBUTTONS, 1, LPARAM(&b)));
  RECT r;
  SendMessageW(tb, TB_GETITEMRECT, 0, LPARAM(&r));
  HELPINFO info = {sizeof(info), HELPINFO_WINDOW, 0, tb, 0, {r.left + 2, r.top + 2}};
  // TB_GETITEMRECT gives client coordinates, while HELPINFO carries the mouse position in screen
  // coordinates.
  ClientToScreen(tb, &info.MousePos);
  ASSERT_TRUE(KxHelp_HitTestToolbar(tb, &info));
  EXPECT_EQ(info.iCtrlId, 901);
  info.MousePos = {r.right + 50, r.top + 2};
  ClientToScreen(tb, &info.MousePos);
  // The 5 is a marker: a miss must return FALSE and leave the field untouched.
  info.iCtrlId = 5;
  EXPECT_FALSE(KxHelp_HitTestToolbar(tb, &info));
  EXPECT_EQ(info.iCtrlId, 5);
  // Destroying the parent also destroys the toolbar, its child window.
  DestroyWindow(parent);
  KxLang_Close(lang);
}

}  // namespace
