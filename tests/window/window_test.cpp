// Menu clean-up and search, dialog-control helpers and small window helpers
// on real menus and windows.
#include <windows.h>
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kx.h"
#include "test_window.h"

namespace {

// A menu described as text: letters are commands (id = the letter's code),
// '-' a separator, '(' ... ')' a pop-up holding the items between.
HMENU Build(const char*& s) {
  HMENU m = CreatePopupMenu();
  // The scan stops at the end of the text or at a closing bracket, which it leaves for the caller
  // to step over.
  for (; *s && *s != ')'; ++s) {
    if (*s == '-') {
      AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    } else if (*s == '(') {
      ++s;
      // The recursive call moves s on to the matching ')', and the ++s of this loop then skips it.
      // In "A(B)C" the inner call takes B and the outer loop goes on with C. The brackets must
      // therefore balance.
      HMENU sub = Build(s);
      // From here the pop-up belongs to m, so destroying the outermost menu frees the whole tree.
      AppendMenuW(m, MF_POPUP, UINT_PTR(sub), L"pop");
    } else {
      wchar_t text[2] = {wchar_t(*s), 0};
      AppendMenuW(m, MF_STRING, UINT(*s), text);
    }
  }
  return m;
}

// Build moves the pointer it is given. The by-value parameter keeps that away from the caller and
// allows a literal.
HMENU Menu(const char* s) { return Build(s); }

// Writes a menu back in the notation that Build reads, so a test can compare whole trees as
// strings. Pop-ups are looked for first, and their caption is left out.
std::string Describe(HMENU m) {
  std::string out;
  const int n = GetMenuItemCount(m);
  for (int i = 0; i < n; ++i) {
    MENUITEMINFOW mi = {};
    mi.cbSize = sizeof(mi);
    mi.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_ID;
    // Items are asked for by position, because separators have no id of their own to find them by.
    GetMenuItemInfoW(m, UINT(i), TRUE, &mi);
    if (mi.hSubMenu)
      out += "(" + Describe(mi.hSubMenu) + ")";
    else if (mi.fType & MFT_SEPARATOR)
      out += "-";
    else
      out += char(mi.wID);
  }
  return out;
}

TEST(MenuClean, SeparatorsAndEmptyPopupsGo) {
  // The third column is the expected result, TRUE when nothing is left in the menu. In "(A-(-)-)"
  // the inner pop-up loses its only separator and goes. The two separators then left after A go as
  // trailing ones, while the outer pop-up stays because it still holds A.
  const struct {
    const char* in;
    const char* out;
    BOOL emptied;
  } cases[] = {
      {"-A--B-", "A-B", FALSE},
      {"A-B", "A-B", FALSE},
      {"---", "", TRUE},
      {"A-()", "A", FALSE},
      {"A-(--)-B", "A-B", FALSE},
      {"(A-(-)-)", "(A)", FALSE},
      {"", "", TRUE},
  };
  for (const auto& c : cases) {
    HMENU m = Menu(c.in);
    EXPECT_EQ(KxCleanMenu(m, nullptr, 0), c.emptied) << c.in;
    EXPECT_EQ(Describe(m), c.out) << c.in;
    DestroyMenu(m);
  }
}

TEST(MenuCull, RemovingEveryCommandOfAPopupRemovesThePopup) {
  HMENU m = Menu("A-(BC)-D");
  // With a count of -1 the list runs up to its zero entry. Without B and C the pop-up is empty and
  // goes, and the separators on its two sides become one: "A-D".
  const UINT ids[] = {'B', 'C', 0, 'D'};
  KxCullMenu(m, ids, -1, TRUE);  // the list ends at its 0 entry: D stays
  EXPECT_EQ(Describe(m), "A-D");
  DestroyMenu(m);
  m = Menu("A(B)C");
  const UINT two[] = {'A', 'C'};
  // The result is FALSE as long as something remains, here the pop-up with B. The last call
  // removes B as well, so the pop-up goes and the result turns TRUE.
  EXPECT_FALSE(KxCullMenu(m, two, 2, FALSE));
  EXPECT_EQ(Describe(m), "(B)");
  const UINT last[] = {'B'};
  EXPECT_TRUE(KxCullMenu(m, last, 1, TRUE));
  EXPECT_EQ(Describe(m), "");
  DestroyMenu(m);
}

TEST(MenuSearch, FindsTheInnermostHolderAndTheTopLevelPosition) {
  HMENU m = Menu("A-(B(CD))E");
  HMENU found = nullptr;
  int pos = 99;
  ASSERT_TRUE(KxFindSubMenu(m, 'D', &found, &pos));
  EXPECT_EQ(Describe(found), "CD");
  // The position is that of the top-level item on the way to the command: A is 0, the separator 1,
  // the pop-up 2. D lies two levels down and still gives 2.
  EXPECT_EQ(pos, 2);
  EXPECT_FALSE(KxFindSubMenu(m, 'Z', &found, &pos));
  const struct {
    UINT id;
    const char* holder;
    // A command that stands directly in the searched menu has no pop-up above it, and its position
    // is expected as -1.
    int pos;
  } cases[] = {{'A', "A-(B(CD))E", -1}, {'B', "B(CD)", 2}, {'C', "CD", 2}, {'E', "A-(B(CD))E", -1}};
  for (const auto& c : cases) {
    // The start value 99 is no valid answer, so a position that was left unset would show.
    int p = 99;
    HMENU h = KxGetSubmenuByID(m, c.id, &p);
    ASSERT_NE(h, nullptr) << char(c.id);
    EXPECT_EQ(Describe(h), c.holder);
    EXPECT_EQ(p, c.pos) << char(c.id);
  }
  EXPECT_EQ(KxGetSubmenuByID(m, 'Z', nullptr), nullptr);
  DestroyMenu(m);
}

// The id must exist in the menu. For an unknown one GetMenuState returns -1, whose set bits would
// read as grayed.
bool Grayed(HMENU m, UINT id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

TEST(MenuGray, ListsEndAtZeroAndAllItemsByPosition) {
  HMENU m = Menu("ABCD");
  const UINT ids[] = {'A', 'C', 0, 'D'};
  KxGrayMenu(m, ids, -1);
  EXPECT_TRUE(Grayed(m, 'A'));
  EXPECT_FALSE(Grayed(m, 'B'));
  EXPECT_TRUE(Grayed(m, 'C'));
  EXPECT_FALSE(Grayed(m, 'D'));
  // A count of 1 starting at the fourth entry reaches D directly, without passing the zero that
  // ended the list before.
  KxGrayMenu(m, ids + 3, 1);
  EXPECT_TRUE(Grayed(m, 'D'));
  KxEnableAllMenuItems(m);
  for (UINT id : {'A', 'B', 'C', 'D'}) EXPECT_FALSE(Grayed(m, id));
  KxGrayAllMenuItems(m);
  for (UINT id : {'A', 'B', 'C', 'D'}) EXPECT_TRUE(Grayed(m, id));
  DestroyMenu(m);
}

// A frame with four radio buttons (100 ... 103), a combo box (200) and an
// edit field (300).
class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A pop-up without a border has its client area at its own corner, so client point (0, 0) is
    // screen point (50, 60). The tests rely on this when they convert coordinates.
    frame_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 50, 60, 400, 300, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(frame_, nullptr);
    for (int i = 0; i < 4; ++i)
      Child(L"BUTTON", BS_AUTORADIOBUTTON, 10, 10 + 25 * i, 100, 20, 100 + i);
    Child(L"COMBOBOX", CBS_DROPDOWNLIST, 150, 10, 120, 100, 200);
    Child(L"EDIT", WS_BORDER, 150, 60, 120, 20, 300);
  }
  void TearDown() override {
    // A test may destroy the frame itself and set the field to null, as the font test does.
    if (frame_) DestroyWindow(frame_);
  }
  HWND Child(const wchar_t* cls, DWORD style, int x, int y, int w, int h, int id) {
    // For a child window the menu parameter carries the control id. The frame must exist before
    // this is called, and it destroys the control together with itself.
    return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, frame_, HMENU(INT_PTR(id)),
                           GetModuleHandleW(nullptr), nullptr);
  }
  HWND frame_ = nullptr;
};

TEST_F(DialogFixture, RadioGroupGivesTheCheckedButtonOrTheDefault) {
  EXPECT_EQ(KxDlgWhichRadioButton(frame_, 100, 103, 42), 42);
  CheckDlgButton(frame_, 102, BST_CHECKED);
  EXPECT_EQ(KxDlgWhichRadioButton(frame_, 100, 103, 42), 102);
  // Button 102 is still checked but lies outside the range 100 to 101, so the default comes back.
  EXPECT_EQ(KxDlgWhichRadioButton(frame_, 100, 101, 42), 42);
}

TEST_F(DialogFixture, ControlRectanglesMovesAndSizes) {
  RECT r;
  // Without a window handle the control is found by its id. Further down the handle is given and
  // the id is 0.
  ASSERT_TRUE(KxDlgGetControlRect(frame_, nullptr, 300, &r));
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right, 270);
  // The expected values follow from these two calls: left 150 + 5 = 155, top 60 - 10 = 50, width
  // 120 + 30 = 150, height 20 + 4 = 24.
  ASSERT_TRUE(KxDlgDeltaControlMove(frame_, 300, 5, -10));
  ASSERT_TRUE(KxDlgDeltaControlSize(frame_, 300, 30, 4));
  ASSERT_TRUE(KxDlgGetControlRect(frame_, GetDlgItem(frame_, 300), 0, &r));
  EXPECT_EQ(r.left, 155);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 24);
  // The rectangle is filled first, so the check shows that a failed lookup empties it.
  r = {1, 2, 3, 4};
  EXPECT_FALSE(KxDlgGetControlRect(frame_, nullptr, 999, &r));
  EXPECT_TRUE(IsRectEmpty(&r));
  // Points inside and outside the moved control, in both coordinate systems.
  EXPECT_TRUE(KxIsMouseInControl(frame_, 300, 160, 55, TRUE));
  // The control now begins at 155, so x = 150, its old left edge, lies outside.
  EXPECT_FALSE(KxIsMouseInControl(frame_, 300, 150, 55, TRUE));
  // FALSE stands for screen coordinates: the inside point (160, 55) plus the frame's corner (50,
  // 60).
  EXPECT_TRUE(KxIsMouseInControl(frame_, 300, 50 + 160, 60 + 55, FALSE));
  EXPECT_FALSE(KxIsMouseInControl(frame_, 999, 160, 55, TRUE));
}

TEST_F(DialogFixture, DialogFontOnlyForNonWesternCodePages) {
  HFONT before = HFONT(SendDlgItemMessageW(frame_, 300, WM_GETFONT, 0, 0));
  HFONT mine = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  const bool western = GetACP() == 1252;
  // A run under a Japanese locale must really have code page 932. Otherwise the branch for other
  // code pages could go untested without notice.
  if (getenv("LC_ALL") && strncmp(getenv("LC_ALL"), "ja", 2) == 0) {
    ASSERT_EQ(GetACP(), 932u);  // the Japanese run takes the other branch
  }
  EXPECT_EQ(KxDlgInitFont(frame_, mine) != FALSE, !western);
  const HFONT after = HFONT(SendDlgItemMessageW(frame_, 300, WM_GETFONT, 0, 0));
  EXPECT_EQ(after, western ? before : mine);
  EXPECT_EQ(HFONT(SendDlgItemMessageW(frame_, 100, WM_GETFONT, 0, 0)), western ? before : mine);
  // The controls may still use the font, so the frame goes first and the font after it. Clearing
  // the field keeps TearDown from destroying the window again.
  DestroyWindow(frame_);
  frame_ = nullptr;
  DeleteObject(mine);
}

TEST_F(DialogFixture, EnableAndShowByIdList) {
  const int ids[] = {100, 300};
  KxDlgEnableControls(frame_, ids, 2, FALSE);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame_, 100)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame_, 101)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame_, 300)));
  // The style bit is read directly, because IsWindowVisible also asks whether the parent is
  // visible, and the frame is not shown.
  auto shown = [this](int id) { return (GetWindowLongW(GetDlgItem(frame_, id), GWL_STYLE) & WS_VISIBLE) != 0; };
  // A count of 1 takes only the first id, so 300 must stay visible.
  KxDlgShowControls(frame_, ids, 1, FALSE);
  EXPECT_FALSE(shown(100));
  EXPECT_TRUE(shown(300));
  KxDlgShowControls(frame_, ids, 2, TRUE);
  EXPECT_TRUE(shown(100));
}

TEST_F(DialogFixture, HookControlTakesTheMainControlsColumn) {
  uitest::TestWindow hook(50, 400, 400, 100);
  HWND hc = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 5, 30, 20, 15, hook.get(), HMENU(7),
                            GetModuleHandleW(nullptr), nullptr);
  // Control 7 takes over the left edge and width of the frame's control 300, from 5 and 20 to 150
  // and 120. Its top of 30 and height of 15 must stay.
  ASSERT_TRUE(KxSetHorizHookControlPos(hook.get(), frame_, 7, 300));
  RECT r;
  ASSERT_TRUE(KxDlgGetControlRect(hook.get(), hc, 0, &r));
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.bottom - r.top, 15);
}

TEST(HookDialog, WidenedToTheMainDialogsRightEdge) {
  uitest::TestWindow main(100, 100, 500, 300);
  uitest::TestWindow hook(100, 400, 300, 100);
  // The hook window ends at 400 and the main window at 600. The first call widens it and returns
  // FALSE; once the edges agree, the second returns TRUE.
  EXPECT_FALSE(KxLineupHookWithMainDialog(hook.get(), main.get()));
  EXPECT_EQ(hook.Rect().right, main.Rect().right);
  EXPECT_TRUE(KxLineupHookWithMainDialog(hook.get(), main.get()));
}

TEST(WindowHelpers, RealClientRectCountsTheScrollBars) {
  uitest::TestWindow plain(0, 0, 300, 200, WS_POPUP);
  uitest::TestWindow scrolled(0, 0, 300, 200, WS_POPUP | WS_VSCROLL | WS_HSCROLL);
  RECT a, b, client;
  ASSERT_TRUE(KxGetRealClientRect(plain.get(), &a));
  GetClientRect(plain.get(), &client);
  EXPECT_TRUE(EqualRect(&a, &client));
  ASSERT_TRUE(KxGetRealClientRect(scrolled.get(), &b));
  GetClientRect(scrolled.get(), &client);
  // GetClientRect leaves the scroll bars out, so their widths are added back to get the expected
  // size.
  EXPECT_EQ(b.right, client.right + GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(b.bottom, client.bottom + GetSystemMetrics(SM_CYHSCROLL));
}

TEST(WindowHelpers, CopyHandleCopiesSizeAndBytes) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 37);
  auto* p = static_cast<BYTE*>(GlobalLock(g));
  // The largest value is 36 * 7 = 252, which still fits a byte, so all 37 bytes differ and a
  // shifted copy would be noticed.
  for (int i = 0; i < 37; ++i) p[i] = BYTE(i * 7);
  GlobalUnlock(g);
  HGLOBAL c = KxCopyHandle(g);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, g);
  // The sizes are compared with each other and not with 37, because the heap may round a block up.
  EXPECT_EQ(GlobalSize(c), GlobalSize(g));
  EXPECT_EQ(memcmp(GlobalLock(c), GlobalLock(g), 37), 0);
  GlobalUnlock(c);
  GlobalUnlock(g);
  GlobalFree(c);
  GlobalFree(g);
  EXPECT_EQ(KxCopyHandle(nullptr), nullptr);
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

TEST(WindowHelpers, ClassesRegisterAndUnregisterOnlyWhenPresent) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KxUiTestClass";
  // The class is not registered yet, so there is nothing to unregister.
  EXPECT_FALSE(KxUnregisterClass(L"KxUiTestClass", wc.hInstance));
  ASSERT_NE(KxRegisterClass(&wc), 0);
  uitest::TestWindow w(0, 0, 10, 10, WS_POPUP, nullptr, L"KxUiTestClass");
  EXPECT_EQ(KxActivatePrevAppInstance(L"KxUiTestClass"), w.get());
  EXPECT_EQ(KxActivatePrevAppInstance(L"KxUiNoSuchClass"), nullptr);
}

TEST(WindowHelpers, OleStartsOnceAndStops) {
  // Repeating a start or a stop must give the same answer as the first call: TRUE for both starts,
  // FALSE for both stops.
  EXPECT_TRUE(KxOleInit(TRUE));
  EXPECT_TRUE(KxOleInit(TRUE));
  EXPECT_FALSE(KxOleInit(FALSE));
  EXPECT_FALSE(KxOleInit(FALSE));
}

}  // namespace

namespace {

// Restores the test's metrics key when it ends.
class Placement : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KxMetric_Open(&metrics_, L"KxUiPlacementTest", 0x06000000, nullptr), S_OK); }
  void TearDown() override { KxMetric_CloseAndDeleteKey(metrics_); }
  tKXMETRIC* metrics_ = nullptr;
};

RECT WorkArea() {
  RECT r;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

TEST_F(Placement, DefaultWhenNothingIsStored) {
  WINDOWPLACEMENT wp = {};
  // Both modes return 1 when no record is stored; 0 is the result for a stored one. The values
  // checked below are those of the default mode.
  EXPECT_EQ(KxLoadWindowPlacement(metrics_, 700, KXWP_RESTORE, &wp), 1);
  EXPECT_EQ(KxLoadWindowPlacement(metrics_, 700, KXWP_RESTORE_OR_DEFAULT, &wp), 1);
  const RECT w = WorkArea();
  EXPECT_EQ(wp.length, 44u);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(wp.ptMaxPosition.x, -1);
  EXPECT_EQ(wp.ptMinPosition.y, -1);
  // The default leaves a sixteenth of the work area free at each side. For an area of 1920 by 1080
  // at the origin, left is 120 and bottom 1080 - 67 = 1013.
  EXPECT_EQ(wp.rcNormalPosition.left, w.left + (w.right - w.left) / 16);
  EXPECT_EQ(wp.rcNormalPosition.bottom, w.bottom - (w.bottom - w.top) / 16);
  uitest::TestWindow win(0, 0, 10, 10, WS_OVERLAPPEDWINDOW);
  // Plain restore has nothing to fall back on and fails, and so does mode 3. Only the default mode
  // may place the window.
  EXPECT_EQ(KxWindowPlacement(win.get(), metrics_, 700, KXWP_RESTORE), E_FAIL);
  EXPECT_EQ(KxWindowPlacement(win.get(), metrics_, 700, 3), E_FAIL);
  EXPECT_EQ(KxWindowPlacement(win.get(), metrics_, 700, KXWP_RESTORE_OR_DEFAULT), S_OK);
  EXPECT_EQ(win.Rect().left, w.left + (w.right - w.left) / 16);
}

TEST_F(Placement, SavedPlacementRestoresOntoAnotherWindow) {
  uitest::TestWindow a(120, 130, 300, 200, WS_OVERLAPPEDWINDOW);
  uitest::TestWindow b(0, 0, 50, 50, WS_OVERLAPPEDWINDOW);
  ASSERT_EQ(KxWindowPlacement(a.get(), metrics_, 701, KXWP_SAVE), S_OK);
  WINDOWPLACEMENT wp = {};
  ASSERT_EQ(KxLoadWindowPlacement(metrics_, 701, KXWP_RESTORE, &wp), 0);
  ASSERT_EQ(KxWindowPlacement(b.get(), metrics_, 701, KXWP_RESTORE), S_OK);
  const RECT r = b.Rect();
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 130);
  EXPECT_EQ(r.right - r.left, 300);
  // A stored record whose maximised position is not (-1, -1) is not taken as
  // it stands in the default mode.
  wp.ptMaxPosition = {10, 10};
  // The record is written as the raw structure, under a different id, so the one saved from window
  // a is left alone.
  ASSERT_EQ(KxSetMetricBinary(metrics_, 702, &wp, sizeof(wp)), S_OK);
  EXPECT_EQ(KxLoadWindowPlacement(metrics_, 702, KXWP_RESTORE_OR_DEFAULT, &wp), 1);
}

TEST(PlacementFix, MinimisedBecomesNormalAndTheCaptionIsBroughtBack) {
  WINDOWPLACEMENT wp = {};
  wp.length = sizeof(wp);
  wp.showCmd = SW_SHOWMINIMIZED;
  // The rectangle begins far to the right of the work area. It is expected to move back until its
  // right edge meets that of the area, with its width of 300 kept: for an area ending at 1920,
  // from 1620 to 1920.
  wp.rcNormalPosition = {3000, 100, 3300, 300};
  KxFixWindowPlacement(&wp);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(wp.rcNormalPosition.right, WorkArea().right);
  EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 300);
  wp.showCmd = SW_SHOWMAXIMIZED;
  // A rectangle inside the work area and the maximised state must both pass through unchanged.
  wp.rcNormalPosition = {100, 100, 300, 300};
  KxFixWindowPlacement(&wp);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition.left, 100);
}

TEST(Toolbar, SizeSumsTheVisibleButtons) {
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
  // This registers the toolbar class, without which the window below could not be created.
  InitCommonControlsEx(&icc);
  uitest::TestWindow parent(0, 0, 400, 100);
  HWND tb = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | TBSTYLE_FLAT | CCS_NORESIZE, 0, 0, 400, 40,
                            parent.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(tb, nullptr);
  // The toolbar has to know the size of the button structure before any buttons are added.
  SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[3] = {};
  for (int i = 0; i < 3; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    buttons[i].idCommand = 10 + i;
    // The middle button is hidden, so the width expected below is that of buttons 0 and 2 alone.
    buttons[i].fsState = TBSTATE_ENABLED | (i == 1 ? TBSTATE_HIDDEN : 0);
    buttons[i].fsStyle = BTNS_BUTTON;
  }
  SendMessageW(tb, TB_ADDBUTTONS, 3, LPARAM(buttons));
  LONG w = -1, h = -1;
  ASSERT_TRUE(KxGetToolbarSize(tb, &w, &h));
  RECT r0, r2;
  SendMessageW(tb, TB_GETITEMRECT, 0, LPARAM(&r0));
  SendMessageW(tb, TB_GETITEMRECT, 2, LPARAM(&r2));
  EXPECT_EQ(w, (r0.right - r0.left) + (r2.right - r2.left));
  EXPECT_EQ(h, r0.bottom - r0.top);
  // A null toolbar is refused, and the width left from the call before must be reset to 0.
  EXPECT_FALSE(KxGetToolbarSize(nullptr, &w, &h));
  EXPECT_EQ(w, 0);
}

}  // namespace
