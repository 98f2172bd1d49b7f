// Dialog-control helpers: the dialog font for non-Western code pages,
// moving, sizing, enabling and showing controls by id, radio groups, control
// rectangles in dialog client coordinates, closing a dropped combo box and
// lining up a hook dialog with its main dialog.
#include "kx.h"

namespace {

// The name must equal ComboBox in full, ignoring case. The 16-character buffer cuts longer class
// names to 15 characters, which still cannot match the 8-character name. A null window gives
// false, so callers can pass GetFocus or GetParent results directly.
bool IsComboBox(HWND w) {
  wchar_t name[16] = {};
  return w && GetClassNameW(w, name, 16) && lstrcmpiW(name, L"ComboBox") == 0;
}

// Returning TRUE keeps EnumChildWindows going to the next child; FALSE would leave the remaining
// controls with their old font.
BOOL CALLBACK SetChildFont(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, WPARAM(font), TRUE);
  return TRUE;
}

// The rectangle of a window in the client coordinates of another.
RECT RectIn(HWND window, HWND client) {
  // GetWindowRect gives screen coordinates. Mapping from a null window means from the screen, and
  // the rectangle is passed as its two corner points.
  RECT r = {};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The interface font shared by every dialog that asks for the default.
HFONT DefaultDialogFont() {
  // Fetched on the first call and kept for the life of the process, so callers must not delete it:
  // dialogs opened later receive the same handle.
  static HFONT font = KxGetUIFont(DEFAULT_GUI_FONT);
  return font;
}

}  // namespace

KX_EXTERN_C BOOL KXAPI KxDlgInitFont(HWND dialog, HFONT font) {
  // On the Western code page the controls keep the font of their template, and FALSE tells the
  // caller that nothing was sent.
  if (GetACP() == 1252) return FALSE;
  EnumChildWindows(dialog, SetChildFont, LPARAM(font ? font : DefaultDialogFont()));
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxDlgGetControlRect(HWND dialog, HWND control, int id, RECT* rect) {
  if (!rect) return FALSE;
  // Emptied before the checks, so a caller that ignores a FALSE result still reads an empty
  // rectangle.
  SetRectEmpty(rect);
  // A given control handle wins; the id is looked up only when the handle is null.
  if (!control) control = GetDlgItem(dialog, id);
  if (!control || !IsWindow(control)) return FALSE;
  *rect = RectIn(control, dialog);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxDlgDeltaControlMove(HWND dialog, int id, int dx, int dy) {
  RECT r;
  if (!KxDlgGetControlRect(dialog, nullptr, id, &r)) return FALSE;
  // A child window is placed in its parent's client coordinates, which is what the rectangle
  // holds. A control at (10, 20) moved by (5, -3) goes to (15, 17).
  return SetWindowPos(GetDlgItem(dialog, id), nullptr, r.left + dx, r.top + dy, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

KX_EXTERN_C BOOL KXAPI KxDlgDeltaControlSize(HWND dialog, int id, int dw, int dh) {
  RECT r;
  if (!KxDlgGetControlRect(dialog, nullptr, id, &r)) return FALSE;
  return SetWindowPos(GetDlgItem(dialog, id), nullptr, 0, 0, r.right - r.left + dw, r.bottom - r.top + dh,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

KX_EXTERN_C void KXAPI KxDlgEnableControls(HWND dialog, const int* ids, int count, BOOL enable) {
  for (int i = 0; ids && i < count; ++i) EnableWindow(GetDlgItem(dialog, ids[i]), enable);
}

KX_EXTERN_C void KXAPI KxDlgShowControls(HWND dialog, const int* ids, int count, BOOL show) {
  // SW_SHOWNA shows a control without activating it. A null id array or a count of zero or less
  // does nothing.
  for (int i = 0; ids && i < count; ++i) ShowWindow(GetDlgItem(dialog, ids[i]), show ? SW_SHOWNA : SW_HIDE);
}

// Both ends of the id range are included and the lowest checked id wins. The fallback is returned
// when none is checked or when first is above last.
KX_EXTERN_C int KXAPI KxDlgWhichRadioButton(HWND dialog, int first, int last, int fallback) {
  for (int id = first; id <= last; ++id)
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id;
  return fallback;
}

KX_EXTERN_C BOOL KXAPI KxDlgUndropComboBox(HWND) {
  HWND focus = GetFocus();
  // The focus may sit in the edit field inside a combo box, so the parent of the focused window is
  // tried as well.
  HWND combo = IsComboBox(focus) ? focus : (focus && IsComboBox(GetParent(focus)) ? GetParent(focus) : nullptr);
  if (!combo || !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return FALSE;
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxIsMouseInControl(HWND dialog, int id, int x, int y, BOOL clientCoordinates) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  RECT r;
  if (clientCoordinates)
    r = RectIn(control, dialog);
  else
    GetWindowRect(control, &r);
  // The right and bottom edges lie outside: with left 10 and right 60, x = 59 hits and x = 60
  // misses.
  return PtInRect(&r, POINT{x, y});
}

KX_EXTERN_C BOOL KXAPI KxSetHorizHookControlPos(HWND hook, HWND mainDialog, int hookId, int mainId) {
  if (!mainDialog) mainDialog = GetParent(hook);
  HWND hookControl = GetDlgItem(hook, hookId), mainControl = GetDlgItem(mainDialog, mainId);
  if (!hookControl || !mainControl) return FALSE;
  const RECT own = RectIn(hookControl, hook);
  // The main dialog's control is measured in the hook's client coordinates, because SetWindowPos
  // places the hook control there. Left edge and width come from this model, top and height from
  // the control itself.
  const RECT model = RectIn(mainControl, hook);
  return SetWindowPos(hookControl, nullptr, model.left, own.top, model.right - model.left, own.bottom - own.top,
                      SWP_NOZORDER | SWP_NOACTIVATE);
}

KX_EXTERN_C BOOL KXAPI KxLineupHookWithMainDialog(HWND hook, HWND mainDialog) {
  if (!mainDialog) mainDialog = GetParent(hook);
  RECT h, m;
  if (!GetWindowRect(hook, &h) || !GetWindowRect(mainDialog, &m)) return FALSE;
  // TRUE means the right edges already matched. After a resize the function returns FALSE, so the
  // result tells whether the hook had to change.
  if (h.right == m.right) return TRUE;
  // The left edge stays and the width absorbs the gap: a hook from 100 to 400 beside a main dialog
  // ending at 450 becomes 300 + 50 = 350 wide.
  SetWindowPos(hook, nullptr, 0, 0, h.right - h.left + (m.right - h.right), h.bottom - h.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return FALSE;
}
