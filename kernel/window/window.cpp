// Window helpers: centring, keeping rectangles and pop-ups on the desktop,
// caption visibility, activating a previous instance, classes, the real
// client rectangle, copying global memory and the process's OLE start.
#include <ole2.h>
#include <commctrl.h>

#include "kx.h"
#include "support/win32_handles.h"

namespace {

// Covers the primary monitor only, with its origin at 0,0. It is the fallback for both the
// limiting area and the centring reference.
RECT ScreenRect() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The work area that limits a rectangle: its nearest monitor's, or the
// screen's clip box when there is no monitor information.
RECT DesktopLimit(const RECT& r) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  HMONITOR m = KxMonitor_MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
  if (m && KxMonitor_GetMonitorInfo(m, &mi)) return mi.rcWork;
  RECT box = ScreenRect();
  // box keeps the full screen size if no screen DC can be had; otherwise GetClipBox overwrites it.
  if (kx::WindowDc dc(nullptr); dc) GetClipBox(dc.get(), &box);
  return box;
}

// The reference rectangle of KxWndCenter, in screen coordinates.
RECT CentringReference(HWND window, HWND reference, UINT flags) {
  HWND ref = reference;
  // KXWC_PARENT replaces the caller's reference altogether. A minimised parent has no useful
  // position on screen, so it counts as no parent and the screen is used.
  if (flags & KXWC_PARENT) {
    ref = GetParent(window);
    if (ref && IsIconic(ref)) ref = nullptr;
  }
  if (!ref) return ScreenRect();
  RECT r;
  if (flags & KXWC_CLIENT) {
    GetClientRect(ref, &r);
    // GetClientRect gives coordinates relative to ref. Mapping both corners as two points turns
    // them into the screen coordinates the callers work in.
    MapWindowPoints(ref, nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    GetWindowRect(ref, &r);
  }
  return r;
}

// True while one successful OleInitialize is still to be balanced. OLE counts initialisation per
// thread, so the starting and ending calls to KxOleInit belong on the same thread.
bool g_oleInitialised = false;

// Carries the caption strip and the required overlap into the monitor callback, and the answer
// back out.
struct MonitorOverlap {
  RECT strip;
  int need;
  bool visible;
};

BOOL CALLBACK CheckCaptionOverlap(HMONITOR, HDC, LPRECT monitor, LPARAM data) {
  auto* o = reinterpret_cast<MonitorOverlap*>(data);
  RECT i;
  // The overlap must reach need in both directions, so a thin sliver on a monitor's edge does not
  // count. FALSE then ends the enumeration, and the result travels in visible.
  if (IntersectRect(&i, &o->strip, monitor) && Width(i) >= o->need && Height(i) >= o->need) {
    o->visible = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

KX_EXTERN_C BOOL KXAPI KxForceRectOntoDesktop(RECT* rect, int marginX, int marginY) {
  if (!rect) return FALSE;
  const RECT limit = DesktopLimit(*rect);
  int dx = 0, dy = 0;
  // The rectangle is moved, never resized, and one edge per axis decides the shift. With a limit
  // of 0 to 1920 and no margin, 1800 to 2100 gets dx = -180 and ends at 1620 to 1920.
  if (rect->left < limit.left + marginX)
    dx = limit.left + marginX - rect->left;
  else if (rect->right > limit.right - marginX)
    dx = limit.right - marginX - rect->right;
  if (rect->top < limit.top + marginY)
    dy = limit.top + marginY - rect->top;
  else if (rect->bottom > limit.bottom - marginY)
    dy = limit.bottom - marginY - rect->bottom;
  OffsetRect(rect, dx, dy);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxForcePopupRectOntoDesktop(RECT* popup, const RECT* anchor, int marginX, int marginY) {
  if (!popup || !anchor) return FALSE;
  const RECT work = DesktopLimit(*anchor);
  const int w = Width(*popup), h = Height(*popup);
  const int ax = (anchor->left + anchor->right) / 2, ay = (anchor->top + anchor->bottom) / 2;
  const int cx = (work.left + work.right) / 2, cy = (work.top + work.bottom) / 2;
  // The pop-up goes on the side of the anchor that faces the centre of the work area; only its
  // size is taken from the incoming rectangle. With a work area 0 to 1920 wide, an anchor at 1700
  // to 1800 and a width of 300, ax is 1750, so the pop-up spans 1400 to 1700.
  const int left = ax < cx ? anchor->right : anchor->left - w;
  const int top = ay < cy ? anchor->bottom : anchor->top - h;
  SetRect(popup, left, top, left + w, top + h);
  if (popup->left < work.left + marginX || popup->right > work.right - marginX || popup->top < work.top + marginY ||
      popup->bottom > work.bottom - marginY)
    KxForceRectOntoDesktop(popup, marginX, marginY);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxWndCenter(HWND window, HWND reference, POINT pt, UINT flags) {
  RECT wr;
  if (!GetWindowRect(window, &wr)) return FALSE;
  const int w = Width(wr), h = Height(wr);
  const RECT ref = CentringReference(window, reference, flags);
  int left, top;
  // Only the low four bits select the placement; any value without a case of its own centres on
  // the reference.
  switch (flags & 0x000F) {
    case KXWC_UPPERTHIRD:
      left = ref.left + (Width(ref) - w) / 2;
      // Leaves a third of the free height above the window: a reference 900 high and a window 300
      // high give an offset of 300 - 100 = 200, where true centring gives 300.
      top = ref.top + Height(ref) / 3 - h / 3;
      break;
    case KXWC_MOUSE: {
      POINT cursor = {};
      GetCursorPos(&cursor);
      left = cursor.x - w / 2;
      top = cursor.y - h / 2;
      break;
    }
    case KXWC_POINT:
      left = pt.x - w / 2;
      top = pt.y - h / 2;
      break;
    default:
      left = ref.left + (Width(ref) - w) / 2;
      top = ref.top + (Height(ref) - h) / 2;
      break;
  }
  RECT target = {left, top, left + w, top + h};
  // The limit is in screen coordinates, so this must come before the conversion to the parent's
  // client coordinates.
  KxForceRectOntoDesktop(&target, 0, 0);
  POINT origin = {target.left, target.top};
  HWND parent = GetParent(window);
  // GetParent also returns the owner of a top-level pop-up, whose position stays in screen
  // coordinates; hence the WS_CHILD test.
  if (parent && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &origin);
  return SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

KX_EXTERN_C BOOL KXAPI KxIsWindowCaptionVisible(const RECT* windowRect) {
  if (!windowRect) return FALSE;
  const int caption = GetSystemMetrics(SM_CYSMCAPTION);
  // The strip is as wide as the window and one small caption high. Half that height must show, so
  // a caption of 23 needs 11; at 5 or less the need is fixed at 3.
  MonitorOverlap o = {{windowRect->left, windowRect->top, windowRect->right, windowRect->top + caption},
                      caption <= 5 ? 3 : caption / 2, false};
  KxMonitor_EnumDisplayMonitors(nullptr, nullptr, CheckCaptionOverlap, reinterpret_cast<LPARAM>(&o));
  return o.visible;
}

KX_EXTERN_C HWND KXAPI KxActivatePrevAppInstance(LPCWSTR className) {
  HWND w = FindWindowW(className, nullptr);
  if (!w) return nullptr;
  // Gives w itself when it owns no pop-up. An open dialog thus gets the foreground, while the
  // caller still receives the main window.
  HWND popup = GetLastActivePopup(w);
  if (IsIconic(w)) {
    ShowWindow(popup, SW_RESTORE);
  } else {
    BringWindowToTop(w);
    SetForegroundWindow(popup);
  }
  return w;
}

KX_EXTERN_C ATOM KXAPI KxRegisterClass(const WNDCLASSW* wndClass) {
  return wndClass ? RegisterClassW(wndClass) : ATOM(0);
}

KX_EXTERN_C BOOL KXAPI KxUnregisterClass(LPCWSTR className, HINSTANCE instance) {
  WNDCLASSW wc;
  if (!GetClassInfoW(instance, className, &wc)) return FALSE;
  return UnregisterClassW(className, instance);
}

KX_EXTERN_C BOOL KXAPI KxGetRealClientRect(HWND window, RECT* rect) {
  if (!rect || !GetClientRect(window, rect)) return FALSE;
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  // GetClientRect leaves out the scroll bars, so their thickness is added back: a client width of
  // 400 with a 17 pixel vertical bar becomes 417.
  if (style & WS_VSCROLL) rect->right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
  return TRUE;
}

KX_EXTERN_C HGLOBAL KXAPI KxCopyHandle(HGLOBAL memory) {
  if (!memory) return nullptr;
  // This is the allocated size, which may exceed what was first requested; the whole block is
  // copied.
  const SIZE_T size = GlobalSize(memory);
  const void* from = GlobalLock(memory);
  if (!from) return nullptr;
  kx::GlobalBlock copy(GlobalAlloc(GMEM_MOVEABLE, size));
  void* to = copy ? GlobalLock(copy.get()) : nullptr;
  if (to) {
    CopyMemory(to, from, size);
    GlobalUnlock(copy.get());
  } else {
    // Frees a block that could not be locked, so that release returns null. On success the caller
    // owns the copy.
    copy.reset();
  }
  GlobalUnlock(memory);
  return copy.release();
}

KX_EXTERN_C BOOL KXAPI KxOleInit(BOOL initialise) {
  if (initialise) {
    // Repeated starts do not stack, so a single end call balances them. S_FALSE also passes
    // SUCCEEDED and likewise needs its OleUninitialize.
    if (!g_oleInitialised) g_oleInitialised = SUCCEEDED(OleInitialize(nullptr));
  } else if (g_oleInitialised) {
    OleUninitialize();
    g_oleInitialised = false;
  }
  // Reports the state after the call, so a completed shutdown returns FALSE.
  return g_oleInitialised ? TRUE : FALSE;
}

KX_EXTERN_C BOOL KXAPI KxGetToolbarSize(HWND toolbar, LONG* width, LONG* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!toolbar || !IsWindow(toolbar)) return FALSE;
  const int count = int(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  LONG w = 0, h = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON b = {};
    if (!SendMessageW(toolbar, TB_GETBUTTON, WPARAM(i), LPARAM(&b)) || (b.fsState & TBSTATE_HIDDEN)) continue;
    RECT r;
    if (!SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(i), LPARAM(&r))) continue;
    // Widths add up and the tallest button sets the height, as for a single row: buttons of 23x22,
    // 8x22 and 23x22 give 54x22.
    w += r.right - r.left;
    if (r.bottom - r.top > h) h = r.bottom - r.top;
  }
  if (width) *width = w;
  if (height) *height = h;
  return TRUE;
}

KX_EXTERN_C HWND KXAPI KxCreateToolbarEmpty(tKXLANG* lang, HWND parent, DWORD style, UINT id) {
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 0, 0, parent, HMENU(UINT_PTR(id)),
                                 KxLang_InstFromLang(lang), nullptr);
  // A toolbar made with CreateWindowExW must learn the TBBUTTON size before any button is added.
  if (toolbar) SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  return toolbar;
}
