// Window-text helpers of the formatted-text engine: formatted texts for
// windows, dialog controls, multi-line edit controls and menus.
#include <cwchar>
#include <vector>

#include "lang/lang_record.h"
#include "printf.h"

namespace {

constexpr size_t kTextChars = KXPRINTF_WINDOW_TEXT_CHARS;

// Either introducer counts, since the formatter expands "$" forms as well as "%" directives.
// format must not be null here; the entry points that take a format directly test it first.
bool IsFormat(const WCHAR* format) { return wcschr(format, L'%') || wcschr(format, L'$'); }

// The text of a format: formatted into buf when it holds "%" or "$", else
// the format itself. *length receives the text's length.
const WCHAR* Expand(WCHAR* buf, const WCHAR* format, va_list args, size_t* length) {
  // Text without an introducer is handed on as it stands: buf stays untouched, the result is the
  // caller's own pointer, and the kTextChars limit does not apply.
  if (!IsFormat(format)) {
    *length = wcslen(format);
    return format;
  }
  *length = kx::FormatBounded(buf, kTextChars, format, args);
  return buf;
}

int SetText(HWND window, const WCHAR* format, va_list args) {
  WCHAR buf[kTextChars];
  size_t n = 0;
  const WCHAR* text = Expand(buf, format, args, &n);
  return SetWindowTextW(window, text) ? int(n) : 0;
}

// Compares the control's present text with the new one and leaves the control alone when they
// match, which spares it a repaint.
int SetItemTextNoFlash(HWND dialog, int control, const WCHAR* format, va_list args) {
  WCHAR buf[kTextChars];
  size_t n = 0;
  const WCHAR* text = Expand(buf, format, args, &n);
  HWND item = GetDlgItem(dialog, control);
  // -1 marks a missing control: the comparison is skipped, and SetDlgItemTextW then fails, giving
  // 0.
  int present = item ? GetWindowTextLengthW(item) : -1;
  // Texts of 8192 characters or more are set without comparing, which bounds the copy made here.
  // An empty control still gets a one-element buffer for the terminator.
  if (present >= 0 && present < 8192) {
    std::vector<WCHAR> old(size_t(present) + 1);
    int got = GetWindowTextW(item, old.data(), present + 1);
    // The lengths are compared first, so wmemcmp stays inside both texts: old "12" against new
    // "123" has got 2 and n 3, and the text is set.
    if (got == present && size_t(got) == n && wmemcmp(old.data(), text, n) == 0) return got;
  }
  return SetDlgItemTextW(dialog, control, text) ? int(n) : 0;
}

void ReplaceSelection(HWND edit, const WCHAR* text) {
  // A start of -1 drops any selection, so EM_REPLACESEL inserts text instead of overwriting what
  // the user had selected. FALSE keeps the insertion out of the undo buffer.
  SendMessageW(edit, EM_SETSEL, WPARAM(-1), LPARAM(-1));
  SendMessageW(edit, EM_REPLACESEL, FALSE, LPARAM(text));
}

// Walks sub-menus by recursion, but the result counts the items of this menu alone, separators and
// unchanged ones included.
int ReplaceTokensIn(HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    WCHAR text[101], expanded[kTextChars];
    MENUITEMINFOW mi = {};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    mi.dwTypeData = text;
    mi.cch = 101;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &mi)) continue;
    if (mi.fType & MFT_SEPARATOR) continue;
    // These items are not treated as text, yet a sub-menu below them can still hold texts to
    // expand.
    if (mi.fType & (MFT_BITMAP | MFT_OWNERDRAW)) {
      if (mi.hSubMenu) ReplaceTokensIn(mi.hSubMenu);
      continue;
    }
    text[100] = 0;
    kx::FormatText(expanded, kTextChars, text);
    // Only items whose text changed are written back; "50%" comes out of FormatText as it went in.
    if (wcscmp(expanded, text) != 0) {
      MENUITEMINFOW set = {};
      set.cbSize = sizeof set;
      set.fMask = MIIM_STRING;
      set.dwTypeData = expanded;
      SetMenuItemInfoW(menu, UINT(i), TRUE, &set);  // id and sub-menu stay
    }
    if (mi.hSubMenu) ReplaceTokensIn(mi.hSubMenu);
  }
  return count < 0 ? 0 : count;
}

}  // namespace

KX_EXTERN_C int KXAPIV KxSetWindowText(HWND window, const WCHAR* format, ...) {
  if (!format) {
    SetWindowTextW(window, L"");
    return 0;
  }
  va_list ap;
  va_start(ap, format);
  int n = SetText(window, format, ap);
  va_end(ap);
  return n;
}

KX_EXTERN_C int KXAPIV KxSetWindowTextId(tKXLANG* lang, HWND window, UINT id, ...) {
  va_list ap;
  va_start(ap, id);
  int n = SetText(window, KxGetString(lang, id), ap);
  va_end(ap);
  return n;
}

KX_EXTERN_C int KXAPIV KxSetDlgItemTextId(tKXLANG* lang, HWND dialog, int control, UINT id, ...) {
  va_list ap;
  va_start(ap, id);
  int n = SetText(GetDlgItem(dialog, control), KxGetString(lang, id), ap);
  va_end(ap);
  return n;
}

// A null format leaves the control's text as it is, whereas KxSetWindowText clears the window.
KX_EXTERN_C int KXAPIV KxSetDlgItemText(HWND dialog, int control, const WCHAR* format, ...) {
  if (!format) return 0;
  va_list ap;
  va_start(ap, format);
  int n = SetText(GetDlgItem(dialog, control), format, ap);
  va_end(ap);
  return n;
}

KX_EXTERN_C int KXAPIV KxSetDlgItemTextNoFlash(HWND dialog, int control, const WCHAR* format, ...) {
  if (!format) return 0;
  va_list ap;
  va_start(ap, format);
  int n = SetItemTextNoFlash(dialog, control, format, ap);
  va_end(ap);
  return n;
}

KX_EXTERN_C int KXAPIV KxMEditPrintF(HWND edit, const WCHAR* format, ...) {
  if (!format) {
    SetWindowTextW(edit, L"");
    return 0;
  }
  // A leading "~" suppresses the line break, and all leading ones are skipped: "~~Done" inserts
  // "Done" alone and returns 4. An added break is not counted in the result.
  bool line_break = *format != L'~';
  while (*format == L'~') ++format;
  WCHAR buf[kTextChars];
  size_t n = 0;
  va_list ap;
  va_start(ap, format);
  const WCHAR* text = Expand(buf, format, ap, &n);
  va_end(ap);
  ReplaceSelection(edit, text);
  if (line_break) ReplaceSelection(edit, L"\r\n");
  return int(n);
}

KX_EXTERN_C int KXAPI KxMenuReplaceTokens(HMENU menu) { return menu ? ReplaceTokensIn(menu) : 0; }
