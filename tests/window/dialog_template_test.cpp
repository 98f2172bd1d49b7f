// Dialog templates built in memory, read back, and the module's own dialog
// 1368 read from its resources.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "kx.h"

namespace {

// The three items cover the forms a class and title can take: a class number with a text title, a
// class name with creation data, and a class number with no title text.
const tKXDLGITEMEX kItems[] = {
    {11, 0, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 6, 50, 14, 1, MAKEINTRESOURCEW(0x0080), L"Press", 0, nullptr},
    {12, WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | ES_LEFT, 5, 26, 80, 12, 2, L"EDIT", nullptr, 3, "abc"},
    {0, 0, WS_CHILD | WS_VISIBLE | SS_ICON, 90, 6, 20, 20, 3, MAKEINTRESOURCEW(0x0082), MAKEINTRESOURCEW(0), 0,
     nullptr},
};

tKXDLGHEADEREX Header() {
  tKXDLGHEADEREX h = {};
  h.helpId = 77;
  h.exStyle = WS_EX_CONTROLPARENT;
  // DS_SETFONT makes the font fields below part of the template. The help id, weight and italic
  // flag have a place in the extended format only, so reading them back shows that this format was
  // written.
  h.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  h.count = 3;
  h.x = 1;
  h.y = 2;
  h.cx = 150;
  h.cy = 60;
  h.menu = nullptr;
  h.wndClass = nullptr;
  h.title = L"Template";
  h.pointSize = 9;
  h.weight = 700;
  h.italic = 1;
  h.charset = 0;
  h.fontName = L"Tahoma";
  return h;
}

// A class or title may be a number packed into the pointer, which must not be read as a string.
// Null and numbers both give an empty text, so class numbers are compared directly in the test
// below.
std::wstring Text(tKXDLGTEXT t) { return t && !IS_INTRESOURCE(t) ? std::wstring(t) : std::wstring(); }

TEST(DialogTemplate, ExtendedTemplateReadsBackTheSameDescription) {
  const tKXDLGHEADEREX h = Header();
  DWORD size = 0;
  LPDLGTEMPLATEW t = KxCreateDialogTemplateEx(nullptr, &h, kItems, &size);
  ASSERT_NE(t, nullptr);
  ASSERT_GT(size, 0u);
  tKXDLGMAP* map = nullptr;
  // The expected count is one header record and three item records, with nothing added for texts
  // or creation data.
  ASSERT_EQ(KxMapDialogTemplate(t, size, &map), sizeof(tKXDLGHEADEREX) + 3 * sizeof(tKXDLGITEMEX));
  const tKXDLGHEADEREX& m = map->header;
  EXPECT_EQ(m.helpId, 77u);
  EXPECT_EQ(m.exStyle, DWORD(WS_EX_CONTROLPARENT));
  EXPECT_EQ(m.style, h.style);
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(m.cx, 150);
  EXPECT_EQ(m.cy, 60);
  EXPECT_EQ(Text(m.title), L"Template");
  EXPECT_EQ(m.pointSize, 9);
  EXPECT_EQ(m.weight, 700);
  EXPECT_EQ(m.italic, 1);
  EXPECT_EQ(Text(m.fontName), L"Tahoma");
  for (int i = 0; i < 3; ++i) {
    const tKXDLGITEMEX& a = kItems[i];
    const tKXDLGITEMEX& b = map->items[i];
    EXPECT_EQ(b.helpId, a.helpId) << i;
    EXPECT_EQ(b.exStyle, a.exStyle) << i;
    EXPECT_EQ(b.style, a.style) << i;
    EXPECT_EQ(b.x, a.x) << i;
    EXPECT_EQ(b.cy, a.cy) << i;
    EXPECT_EQ(b.id, a.id) << i;
    // The kind of class is compared first, since the branch below picks its comparison from the
    // original item alone.
    EXPECT_EQ(IS_INTRESOURCE(b.wndClass), IS_INTRESOURCE(a.wndClass)) << i;
    if (IS_INTRESOURCE(a.wndClass)) {
      EXPECT_EQ(b.wndClass, a.wndClass) << i;
    } else {
      EXPECT_EQ(Text(b.wndClass), Text(a.wndClass)) << i;
    }
    EXPECT_EQ(Text(b.title), Text(a.title)) << i;
    EXPECT_EQ(b.dataSize, a.dataSize) << i;
  }
  // Exactly three bytes are compared, because the item gives a data size of 3 and so leaves out
  // the terminating zero of "abc".
  EXPECT_EQ(memcmp(map->items[1].data, "abc", 3), 0);

  // The system takes the template as well (system controls take no
  // creation data).
  tKXDLGITEMEX plain[3] = {kItems[0], kItems[1], kItems[2]};
  plain[1].dataSize = 0;
  plain[1].data = nullptr;
  // The size is optional: null is passed here for a caller that does not need it.
  LPDLGTEMPLATEW shown = KxCreateDialogTemplateEx(nullptr, &h, plain, nullptr);
  HWND w = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), shown, nullptr, nullptr, 0);
  // The system has finished with the template once the call returns, so it can be freed before the
  // window is checked.
  GlobalFree(shown);
  ASSERT_NE(w, nullptr);
  wchar_t text[16] = {};
  GetDlgItemTextW(w, 1, text, 16);
  EXPECT_STREQ(text, L"Press");
  DestroyWindow(w);
  GlobalFree(map);
  GlobalFree(t);
}

TEST(DialogTemplate, StandardTemplateWithTheDefaultFontReadsAsTheDefault) {
  const tKXDLGITEM items[] = {
      {WS_CHILD | WS_VISIBLE, 0, 1, 2, 30, 10, 5, MAKEINTRESOURCEW(0x0082), L"Label"},
  };
  tKXDLGHEADER h = {};
  h.style = WS_POPUP | DS_SETFONT;
  h.count = 1;
  h.cx = 40;
  h.cy = 20;
  h.title = L"Std";
  h.fontName = nullptr;  // "MS Sans Serif", 8
  LPDLGTEMPLATEW t = KxCreateDialogTemplate(nullptr, &h, items);
  ASSERT_NE(t, nullptr);
  // Header 18, menu 2, class 2, title 8, font 2 + 28; item 18, class 4,
  // title 12, creation data 2.
  const DWORD size = 96;
  // The global heap may round a block up, so GlobalSize gives only a lower limit to test. The
  // exact size is the sum 60 + 36 = 96, and the mapping below is given that.
  ASSERT_GE(GlobalSize(t), size);
  tKXDLGMAP* map = nullptr;
  ASSERT_NE(KxMapDialogTemplate(t, size, &map), 0u);
  EXPECT_EQ(map->header.helpId, 0u);
  // A standard template has no field for weight or character set, so the reader has to supply 400
  // and 1 itself.
  EXPECT_EQ(map->header.weight, 400);
  EXPECT_EQ(map->header.charset, 1);
  EXPECT_EQ(map->header.pointSize, 8);
  EXPECT_EQ(map->header.fontName, nullptr);
  EXPECT_EQ(map->items[0].id, 5);
  EXPECT_EQ(map->items[0].dataSize, 0);
  EXPECT_EQ(Text(map->items[0].title), L"Label");
  GlobalFree(map);
  // Every truncation of the template is refused rather than read past.
  for (DWORD cut = 0; cut < size; ++cut) {
    tKXDLGMAP* partial = nullptr;
    const DWORD r = KxMapDialogTemplate(t, cut, &partial);
    if (r) {
      GlobalFree(partial);
      ADD_FAILURE() << "a template cut at " << cut << " bytes was read";
    }
  }
  GlobalFree(t);
}

TEST(DialogTemplate, AtMost256ItemsAreTaken) {
  static tKXDLGITEM items[300];
  for (int i = 0; i < 300; ++i) items[i] = {WS_CHILD, 0, 0, 0, 1, 1, WORD(i + 1), MAKEINTRESOURCEW(0x0082), nullptr};
  tKXDLGHEADER h = {};
  h.style = WS_POPUP;
  h.count = 300;
  LPDLGTEMPLATEW t = KxCreateDialogTemplate(nullptr, &h, items);
  ASSERT_NE(t, nullptr);
  // The count is read from the finished template: 300 items are offered and 256 are expected in
  // it.
  EXPECT_EQ(t->cdit, 256);
  GlobalFree(t);
}

TEST(DialogTemplate, TheConfigurationDialogHasItsControlsAndPositions) {
  tKXLANG* lang = nullptr;
  // GetModuleHandleW does not load anything, so the module must already be in the process.
  ASSERT_EQ(KxLang_Open(&lang, GetModuleHandleW(L"TarnReWire.dll"), 0, 0), S_OK);
  const void* bytes = nullptr;
  const DWORD size = KxDialogTemplateFromRCID(lang, 1368, &bytes);
  ASSERT_GT(size, 0u);
  tKXDLGMAP* map = nullptr;
  ASSERT_NE(KxMapDialogTemplate(bytes, size, &map), 0u);
  EXPECT_EQ(map->header.cx, 250);
  EXPECT_EQ(map->header.cy, 111);
  EXPECT_TRUE(map->header.style & WS_CHILD);
  EXPECT_TRUE(map->header.exStyle & WS_EX_CONTROLPARENT);
  EXPECT_EQ(map->header.fontName, nullptr);  // "MS Sans Serif" 8
  // The table follows the order of the items in the template. A null text marks a control whose
  // title is not compared, and 0xFFFF is the id -1 as 16 bits hold it.
  const struct {
    int id;
    short x, y, cx, cy;
    const wchar_t* text;
  } want[] = {
      {1253, 7, 5, 123, 18, L"&Number of extra stereo ports: (Max 26)"},
      {1251, 133, 7, 37, 14, nullptr},
      {1254, 7, 27, 123, 18, L"Number of extra &mono ports: (Max 32)"},
      {1255, 133, 29, 37, 14, nullptr},
      {1003, 7, 54, 90, 8, L"Priorit&y"},
      {1007, 109, 52, 134, 70, nullptr},
      {0xFFFF, 7, 83, 229, 21, L"Note: These changes will be available after a restart of the ReWire Mixer application."},
  };
  // This has to be an ASSERT: with fewer items the loop would read past the end of the map.
  ASSERT_EQ(map->header.count, 7);
  for (int i = 0; i < 7; ++i) {
    const tKXDLGITEMEX& it = map->items[i];
    EXPECT_EQ(it.id, want[i].id) << i;
    EXPECT_EQ(it.x, want[i].x) << i;
    EXPECT_EQ(it.y, want[i].y) << i;
    EXPECT_EQ(it.cx, want[i].cx) << i;
    EXPECT_EQ(it.cy, want[i].cy) << i;
    if (want[i].text) {
      EXPECT_EQ(Text(it.title), want[i].text) << i;
    }
  }
  EXPECT_TRUE(map->items[1].style & WS_TABSTOP);
  EXPECT_TRUE(map->items[1].style & WS_BORDER);
  // The combo box type is a number in the two lowest bits, not a set of flags. A simple bit test
  // would also accept the types 1 and 2, so the masked value is compared with 3.
  EXPECT_EQ(map->items[5].style & 0x3, DWORD(CBS_DROPDOWNLIST));
  EXPECT_TRUE(map->items[5].style & WS_VSCROLL);
  GlobalFree(map);
  // bytes still points at the template of dialog 1368 here, so the null check proves that a failed
  // lookup clears it.
  EXPECT_EQ(KxDialogTemplateFromRCID(lang, 4242, &bytes), 0u);
  EXPECT_EQ(bytes, nullptr);
  KxLang_Close(lang);
}

TEST(DialogTemplate, EachLanguageHasItsOwnTextsAndTheJapaneseFont) {
  tKXLANG* lang = nullptr;
  ASSERT_EQ(KxLang_Open(&lang, GetModuleHandleW(L"TarnReWire.dll"), 0, 0), S_OK);
  const struct {
    LCID lcid;
    const wchar_t* face;  // null: the default "MS Sans Serif" 8
    WORD points;
    const wchar_t* priority;
  } cases[] = {{1031, nullptr, 8, L"&Priorität"}, {1041, L"MS UI Gothic", 9, L"優先度(&Y)"}, {1033, nullptr, 8, L"Priorit&y"}};
  // One language object is switched from case to case, and the template is fetched anew after each
  // switch. English comes last, which also tests the way back from Japanese.
  for (const auto& c : cases) {
    ASSERT_TRUE(KxLang_UpdateKernelLCID(lang, c.lcid, FALSE));
    const void* bytes = nullptr;
    const DWORD size = KxDialogTemplateFromRCID(lang, 1368, &bytes);
    ASSERT_GT(size, 0u) << c.lcid;
    tKXDLGMAP* map = nullptr;
    ASSERT_NE(KxMapDialogTemplate(bytes, size, &map), 0u);
    EXPECT_EQ(map->header.pointSize, c.points) << c.lcid;
    if (c.face) {
      EXPECT_EQ(Text(map->header.fontName), c.face);
    } else {
      EXPECT_EQ(map->header.fontName, nullptr) << c.lcid;
    }
    ASSERT_EQ(map->header.count, 7);
    // Item 4 is the priority label, in the same order as in the test above.
    EXPECT_EQ(Text(map->items[4].title), c.priority) << c.lcid;
    EXPECT_EQ(map->items[5].x, 109);  // the same positions in every language
    GlobalFree(map);
  }
  KxLang_Close(lang);
}

}  // namespace
