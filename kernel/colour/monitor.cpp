// Monitor queries that also work where the system lacks the multiple-monitor
// functions (then one monitor, KXMONITOR_PRIMARY, covers the primary
// screen), and the rectangle and window helpers built on them: centring,
// clipping and visibility against the nearest monitor.
#include "monitor.h"

#include <algorithm>

#include "kx.h"
#include "support/win32_handles.h"

namespace kx {
namespace {

using EnumFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
using FromRectFn = HMONITOR(WINAPI*)(LPCRECT, DWORD);
using FromPointFn = HMONITOR(WINAPI*)(POINT, DWORD);
using FromWindowFn = HMONITOR(WINAPI*)(HWND, DWORD);
using InfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);

// These entry points are looked up in user32 at run time. Either all five are set or all are null,
// so an exported function can test just the pointer it is about to call and still agree with the
// others about which behaviour is in force.
struct MonitorFunctions {
  EnumFn enumerate;
  FromRectFn fromRect;
  FromPointFn fromPoint;
  FromWindowFn fromWindow;
  InfoFn info;
};
MonitorFunctions g_fn = {};

RECT ScreenRect() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

RECT WorkArea() {
  // Filled first, so that the rectangle still holds the whole screen if the work area query fails.
  RECT r = ScreenRect();
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

// IntersectRect reports false for an empty rectangle and for rectangles that only share an edge,
// so neither counts as overlapping.
bool Intersects(const RECT& a, const RECT& b) {
  RECT i;
  return IntersectRect(&i, &a, &b) != FALSE;
}

HMONITOR SingleFromRect(const RECT& r, DWORD flags) {
  // MONITOR_DEFAULTTONULL is zero, so the position of the rectangle matters only when neither of
  // these flags is set.
  if (flags & (MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST)) return KXMONITOR_PRIMARY;
  return Intersects(r, ScreenRect()) ? KXMONITOR_PRIMARY : nullptr;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The rectangle of the monitor nearest to the given monitor handle.
bool MonitorRect(HMONITOR m, RECT* out, BOOL workArea) {
  MONITORINFO mi = {};
  // GetMonitorInfo tells the plain structure from the longer one by this size and fails if it is
  // left at zero.
  mi.cbSize = sizeof(mi);
  if (!m || !KxMonitor_GetMonitorInfo(m, &mi)) return false;
  *out = workArea ? mi.rcWork : mi.rcMonitor;
  return true;
}

void OffsetTo(RECT* r, int left, int top) { OffsetRect(r, left - r->left, top - r->top); }

// Moves the rectangle inside m without resizing it. On a monitor spanning 0 to 1024, a rectangle
// 200 wide at left 900 gets min(900, 824) = 824. The maximum is taken last, so an oversized
// rectangle keeps its left and top edges visible: at width 1200 the minimum gives at most -176 and
// the maximum brings it back to 0.
void Clip(RECT* r, const RECT& m) {
  const int w = Width(*r), h = Height(*r);
  const int left = std::max<int>(m.left, std::min<int>(r->left, m.right - w));
  const int top = std::max<int>(m.top, std::min<int>(r->top, m.bottom - h));
  OffsetTo(r, left, top);
}

// Half of the spare space goes on each side: a width of 200 on a monitor from 0 to 1024 gives left
// 412. An oversized rectangle gets a negative share and overhangs both sides, for example left -88
// at width 1200.
void Centre(RECT* r, const RECT& m) {
  OffsetTo(r, m.left + (Width(m) - Width(*r)) / 2, m.top + (Height(m) - Height(*r)) / 2);
}

// Moves a window to the rectangle's origin, in its parent's coordinates
// when it is a child window.
BOOL MoveWindowTo(HWND w, const RECT& r) {
  POINT p = {r.left, r.top};
  HWND parent = GetParent(w);
  // GetParent also returns the owner of a popup window, whose position stays in screen
  // coordinates. Only a real child, marked by WS_CHILD, is placed relative to its parent's client
  // area.
  if (parent && (GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &p);
  return SetWindowPos(w, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void MonitorResolve(bool useSystem) {
  // Cleared before the early return, so that a call with useSystem false also drops functions
  // resolved earlier.
  g_fn = {};
  HMODULE user = GetModuleHandleW(L"user32.dll");
  if (!useSystem || !user) return;
  g_fn.enumerate = reinterpret_cast<EnumFn>(GetProcAddress(user, "EnumDisplayMonitors"));
  g_fn.fromRect = reinterpret_cast<FromRectFn>(GetProcAddress(user, "MonitorFromRect"));
  g_fn.fromPoint = reinterpret_cast<FromPointFn>(GetProcAddress(user, "MonitorFromPoint"));
  g_fn.fromWindow = reinterpret_cast<FromWindowFn>(GetProcAddress(user, "MonitorFromWindow"));
  g_fn.info = reinterpret_cast<InfoFn>(GetProcAddress(user, "GetMonitorInfoW"));
  // All or nothing: a partial set would mix real monitors and the stand-in.
  if (!g_fn.enumerate || !g_fn.fromRect || !g_fn.fromPoint || !g_fn.fromWindow || !g_fn.info) g_fn = {};
}

bool MonitorStart(HINSTANCE) {
  MonitorResolve(true);
  return true;
}

// The exported functions keep working after this, but with the single-monitor behaviour.
void MonitorStop() { g_fn = {}; }

}  // namespace kx

using namespace kx;

KX_EXTERN_C BOOL KXAPI KxMonitor_EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  if (g_fn.enumerate) return g_fn.enumerate(dc, clip, proc, data);
  if (!proc) return FALSE;
  RECT r = ScreenRect();
  if (dc) {
    RECT box;
    // With a device context the rectangle is first cut to its clip box, then further to the
    // caller's rectangle below.
    if (GetClipBox(dc, &box) == ERROR || !IntersectRect(&r, &r, &box)) return TRUE;
  }
  if (clip && !IntersectRect(&r, &r, clip)) return TRUE;
  // The callback's return value only asks whether to go on, and there is no second monitor to go
  // on to.
  proc(KXMONITOR_PRIMARY, dc, &r, data);
  return TRUE;
}

KX_EXTERN_C HMONITOR KXAPI KxMonitor_MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (g_fn.fromRect) return g_fn.fromRect(rect, flags);
  if (!rect) return nullptr;
  return SingleFromRect(*rect, flags);
}

KX_EXTERN_C HMONITOR KXAPI KxMonitor_MonitorFromPoint(POINT pt, DWORD flags) {
  if (g_fn.fromPoint) return g_fn.fromPoint(pt, flags);
  if (flags & (MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST)) return KXMONITOR_PRIMARY;
  const RECT s = ScreenRect();
  return PtInRect(&s, pt) ? KXMONITOR_PRIMARY : nullptr;
}

KX_EXTERN_C HMONITOR KXAPI KxMonitor_MonitorFromWindow(HWND window, DWORD flags) {
  if (g_fn.fromWindow) return g_fn.fromWindow(window, flags);
  RECT r = {};
  if (IsIconic(window)) {
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    if (!GetWindowPlacement(window, &wp)) return nullptr;
    // The restored position stands in for a minimised window, whose current rectangle does not
    // show where it belongs.
    r = wp.rcNormalPosition;
  } else if (!GetWindowRect(window, &r)) {
    return (flags & (MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST)) ? KXMONITOR_PRIMARY : nullptr;
  }
  return SingleFromRect(r, flags);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info) {
  if (g_fn.info) return g_fn.info(monitor, info);
  if (monitor != KXMONITOR_PRIMARY || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  info->rcMonitor = ScreenRect();
  info->rcWork = WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  // The device name exists only in the longer structure, so it is written only when the caller's
  // size says there is space for it.
  if (info->cbSize >= sizeof(MONITORINFOEXW))
    lstrcpynW(reinterpret_cast<MONITORINFOEXW*>(info)->szDevice, L"DISPLAY", CCHDEVICENAME);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxMonitor_GetMonitorRect(HWND window, RECT* rect, BOOL workArea) {
  if (!rect) return FALSE;
  return MonitorRect(KxMonitor_MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), rect, workArea);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_GetMonitorRectFromPt(int x, int y, RECT* rect, BOOL workArea) {
  if (!rect) return FALSE;
  return MonitorRect(KxMonitor_MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), rect, workArea);
}

namespace {

// The monitor rectangle a rectangle is placed against: the window's monitor,
// or without a window the monitor nearest the rectangle.
bool PlacementMonitorRect(HWND window, const RECT* rect, BOOL workArea, RECT* m) {
  // Both branches ask for the nearest monitor, so a rectangle lying off every screen still gets
  // one to be placed against.
  return window ? KxMonitor_GetMonitorRect(window, m, workArea) != FALSE
                : MonitorRect(KxMonitor_MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST), m, workArea);
}

using Placement = void (*)(RECT* r, const RECT& m);

// Moves rect by place against the monitor rectangle of window (see above).
BOOL PlaceRect(HWND window, RECT* rect, BOOL workArea, Placement place) {
  RECT m;
  if (!rect) return FALSE;
  // On failure the caller's rectangle is left as it was.
  if (!PlacementMonitorRect(window, rect, workArea, &m)) return FALSE;
  place(rect, m);
  return TRUE;
}

// Moves window by place against the monitor rectangle of monitorWindow.
BOOL PlaceWindow(HWND monitorWindow, HWND window, BOOL workArea, Placement place) {
  RECT r;
  // GetWindowRect gives screen coordinates, the same space as the monitor rectangles. MoveWindowTo
  // converts to parent coordinates only at the end.
  if (!GetWindowRect(window, &r)) return FALSE;
  if (!PlaceRect(monitorWindow, &r, workArea, place)) return FALSE;
  return MoveWindowTo(window, r);
}

}  // namespace

KX_EXTERN_C BOOL KXAPI KxMonitor_CenterRectToMonitor(HWND window, RECT* rect, BOOL workArea) {
  return PlaceRect(window, rect, workArea, Centre);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_CenterWindowToMonitor(HWND reference, HWND window, BOOL workArea) {
  return PlaceWindow(reference ? reference : window, window, workArea, Centre);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_CenterWindow(HWND window) {
  return KxMonitor_CenterWindowToMonitor(window, window, FALSE);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_ClipRectToMonitor(HWND window, RECT* rect, BOOL workArea) {
  return PlaceRect(window, rect, workArea, Clip);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_ClipWindowToMonitor(HWND reference, HWND window, BOOL workArea) {
  // A null reference is passed on, so the monitor is then chosen by the window's rectangle.
  return PlaceWindow(reference, window, workArea, Clip);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_IsRectOnScreen(LPCRECT rect) {
  if (!rect) return FALSE;
  return KxMonitor_MonitorFromRect(rect, MONITOR_DEFAULTTONULL) != nullptr;
}

KX_EXTERN_C BOOL KXAPI KxMonitor_IsWindowOnScreen(HWND window) {
  RECT r;
  return GetWindowRect(window, &r) && KxMonitor_IsRectOnScreen(&r);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_IsPointOnScreen(POINT pt) {
  if (KxMonitor_MonitorFromPoint(pt, MONITOR_DEFAULTTONULL)) return TRUE;
  // With the system functions present, their answer is final. Only the single-monitor case goes on
  // to ask the screen's device context, which may extend beyond the primary rectangle.
  if (g_fn.fromPoint) return FALSE;
  // Without monitor information: whether the screen shows the point.
  kx::WindowDc dc(nullptr);
  return dc && PtVisible(dc.get(), pt.x, pt.y);
}

KX_EXTERN_C BOOL KXAPI KxMonitor_MakeSureWindowIsVisible(HWND window) {
  // FALSE also means that nothing had to be done. A window counts as visible as soon as any part
  // of it overlaps a monitor, so a partly hidden one is not moved.
  if (!IsWindow(window) || KxMonitor_IsWindowOnScreen(window)) return FALSE;
  return KxMonitor_ClipWindowToMonitor(window, window, TRUE);
}
