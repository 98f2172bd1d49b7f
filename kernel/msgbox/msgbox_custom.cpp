// The custom message box: a modal dialog built from a small template whose
// controls serve as size models, laid out around the text with the library's
// button sets, the "do not show again" check box and the expandable details
// pane. Texts are set as they stand: they were formatted once already.
#include <algorithm>
#include <string>
#include <vector>

#include "kx.h"
#include "support/win32_handles.h"
#include "msgbox.h"

namespace kx {
namespace {

// Two exported calls format their text and hand it to RunCustomBox, which asks the message box
// hook first and runs a modal dialog only when the hook gives no answer. All state sits in one
// CustomBox on that function's stack; its address travels through the dialog's init parameter into
// DWLP_USER, where later messages find it. Layout must run once before anything else, since it
// creates the real controls and works out the pane height that ToggleDetails adds or removes. A
// button or a close request stores the check state and then ends the dialog with the answer.
constexpr int kModelButton = 1002, kIcon = 1001, kText = 1003;
// These ids share one dialog with the ids of the button set. The dialog procedure tests
// kDetailsButton before the set, so a set button numbered 200 would toggle the pane instead of
// answering.
constexpr int kDetailsButton = 200, kDetailsEdit = 201, kCheckBox = 300;

// The pointers are borrowed, not owned. They stay valid because the dialog is modal: RunCustomBox
// does not return, and its text is not destroyed, until the dialog has ended.
struct CustomBox {
  UINT style;
  const ButtonSet* set;
  const wchar_t* text;
  const wchar_t* details;     // null without the details pane
  const wchar_t* checkText;   // null without the check box
  BOOL* checkState;
  bool expanded;
  // Zero until Layout has placed the pane; it covers the edit control plus a margin above and
  // below it.
  int detailsHeight;          // pixels the pane adds to the window
};

// The built-in template: a modal frame with caption and system menu, font
// "MS Sans Serif" 8, 107 x 55 dialog units.
LPDLGTEMPLATEW BuildTemplate() {
  static const tKXDLGITEM items[] = {
      {WS_CHILD | BS_DEFPUSHBUTTON, 0, 39, 35, 30, 14, kModelButton, MAKEINTRESOURCEW(0x0080), nullptr},
      {WS_CHILD | WS_VISIBLE | SS_ICON, 0, 6, 6, 21, 20, kIcon, MAKEINTRESOURCEW(0x0082), nullptr},
      {WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 31, 6, 70, 19, kText, MAKEINTRESOURCEW(0x0082), nullptr},
  };
  tKXDLGHEADER h = {};
  h.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  // Must equal the number of entries in items.
  h.count = 3;
  h.cx = 107;
  h.cy = 55;
  h.title = L"";
  h.pointSize = 8;
  h.fontName = nullptr;  // "MS Sans Serif", 8 points
  return KxCreateDialogTemplate(nullptr, &h, items);
}

SIZE Measure(HFONT font, const std::wstring& s) {
  SIZE size = {0, 0};
  if (!s.empty()) KxGetTextExtent(font, s.c_str(), int(s.size()), &size);
  return size;
}

// Splits at line feeds and drops every carriage return. There is at least one line, even for null
// or empty text, and "a\r\n\r\nb" gives "a", "" and "b", so blank lines keep their height in the
// layout.
std::vector<std::wstring> Lines(const wchar_t* text) {
  std::vector<std::wstring> lines(1);
  for (const wchar_t* p = text ? text : L""; *p; ++p) {
    if (*p == L'\n')
      lines.emplace_back();
    else if (*p != L'\r')
      lines.back().push_back(*p);
  }
  return lines;
}

RECT ClientRectOf(HWND dialog, int id) {
  RECT r = {};
  KxDlgGetControlRect(dialog, nullptr, id, &r);
  return r;
}

// Creates the control with no size; the caller places it afterwards. Tab order follows the order
// of creation, which is why callers pass SWP_NOZORDER when they move it.
HWND MakeControl(HWND dialog, const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, int id,
                 HFONT font) {
  HWND w = CreateWindowExW(exStyle, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                           HMENU(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
  if (w) {
    SendMessageW(w, WM_SETFONT, WPARAM(font), FALSE);
    SetWindowTextW(w, text ? text : L"");
  }
  return w;
}

// Null means no icon: Layout then hides the icon control and gives its space to the text.
LPCWSTR IconOf(UINT style) {
  switch (style & KXMB_ICONS) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
    default:
      return nullptr;
  }
}

// Reads the model controls' rectangles before moving anything, then works from the inside out:
// button width, text size, client size, window size, and last the positions, which depend on the
// final client size.
void Layout(HWND dialog, CustomBox* box) {
  HFONT font = KxGetUIFont(KXFONT_UI);
  SendMessageW(dialog, WM_SETFONT, WPARAM(font), FALSE);
  SIZE zero = {8, 16};
  KxGetFontSize(font, &zero);
  const int w0 = zero.cx, h0 = zero.cy;
  const RECT iconRect = ClientRectOf(dialog, kIcon);
  const RECT modelButton = ClientRectOf(dialog, kModelButton);
  const RECT modelText = ClientRectOf(dialog, kText);
  RECT modelClient;
  GetClientRect(dialog, &modelClient);
  const int margin = iconRect.left;
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const bool withDetails = box->details != nullptr, withCheck = box->checkText != nullptr;

  // 1. Caption and icon.
  SetWindowTextW(dialog, RegisteredCaption());
  const LPCWSTR iconId = IconOf(box->style);
  const int iconW = iconId ? iconRect.right - iconRect.left : 0;
  if (iconId)
    SendDlgItemMessageW(dialog, kIcon, STM_SETICON, WPARAM(LoadIconW(nullptr, iconId)), 0);
  else
    ShowWindow(GetDlgItem(dialog, kIcon), SW_HIDE);

  // 2, 3. Buttons and their common width.
  const ButtonSet& set = *box->set;
  std::vector<std::pair<int, std::wstring>> buttons;
  // Set buttons come first and the details button last, so an index into this list is also an
  // index into the set, as defaultIndex needs.
  for (int i = 0; i < set.count; ++i) buttons.emplace_back(set.buttons[i].id, KernelText(set.buttons[i].textId));
  if (withDetails) buttons.emplace_back(kDetailsButton, KernelText(kTextDetailsMore));
  int buttonW = modelButton.right - modelButton.left;
  const int buttonH = modelButton.bottom - modelButton.top;
  for (const auto& b : buttons) buttonW = std::max<int>(buttonW, Measure(font, b.second).cx + w0);
  // ToggleDetails swaps the label without resizing the button, so the common width must fit both
  // labels.
  if (withDetails) buttonW = std::max<int>(buttonW, Measure(font, KernelText(kTextDetailsLess)).cx + w0);
  // The default-button bits start at bit 8: 0x100 gives index 1. An index past the set falls back
  // to its last button, so the details button never becomes the default.
  int defaultIndex = int((box->style & KXMB_DEFAULT) >> 8);
  if (defaultIndex > set.count - 1) defaultIndex = set.count - 1;

  // 4. Text width and height.
  const int maxTextW = screenW * 3 / 8 - (iconId ? iconW + margin : 0);
  int textW = 0, lines = 0;
  for (const std::wstring& line : Lines(box->text)) {
    const int x = line.empty() ? 0 : Measure(font, line).cx + w0;
    // Rounds up to the number of wrapped lines: a width of 1300 with a limit of 600 gives 1899 /
    // 600 = 3. An empty line would give 0 and is counted as 1.
    lines += std::max(1, (x + maxTextW - 1) / std::max(1, maxTextW));
    textW = std::max(textW, std::min(x, maxTextW));
  }
  textW = std::min(std::max<int>(textW, modelText.right - modelText.left), maxTextW);
  const int textHMax = withDetails ? screenH * 3 / 8 : screenH * 3 / 4;
  // One line more than the estimate is reserved, as wrapping at words can need more room than
  // dividing the width suggests.
  const int textH = std::min(std::max<int>((lines + 1) * h0, modelText.bottom - modelText.top), textHMax);

  // 5. The check box text, unwrapped.
  int checkW = 0, checkH = 0;
  if (withCheck) {
    const std::vector<std::wstring> checkLines = Lines(box->checkText);
    for (const std::wstring& line : checkLines) checkW = std::max<int>(checkW, Measure(font, line).cx + w0);
    checkW += GetSystemMetrics(SM_CXMENUCHECK) + w0;
    checkH = int(checkLines.size()) * h0;
  }

  // 6, 7. Client size.
  const int n = int(buttons.size());
  const int rowW = n * buttonW + (n - 1) * w0;
  int clientW = std::max<int>({int(modelClient.right), textW + 2 * margin + (iconId ? iconW + margin : 0),
                               rowW + 2 * margin, checkW + 2 * margin});
  // The order of these limits matters: the cap comes first, then the button row may widen the
  // window past it again.
  clientW = std::min(clientW, maxTextW + 2 * margin + (iconId ? iconW + 3 * margin : 0));
  clientW = std::max(clientW, rowW + 2 * margin);  // every button stays inside
  if (withDetails) clientW = std::max(clientW, screenW * 3 / 8);
  // Keeps the template's spacing around the text and adds only the growth: a model text of 30
  // pixels and a real one of 64 make the client area 34 pixels taller.
  int clientH = int(modelClient.bottom) + (textH - (modelText.bottom - modelText.top));
  if (withCheck) clientH += checkH + margin;

  // 9. Window size from the client size, collapsed.
  const DWORD style = DWORD(GetWindowLongW(dialog, GWL_STYLE)), exStyle = DWORD(GetWindowLongW(dialog, GWL_EXSTYLE));
  RECT frame = {0, 0, clientW, clientH};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // The text, centred in the space right of the icon.
  const int textLeft = iconId ? margin + iconW + margin : margin;
  const int space = clientW - textLeft - margin;
  SetWindowPos(GetDlgItem(dialog, kText), nullptr, textLeft + std::max(0, (space - textW) / 2), margin, textW, textH,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SendDlgItemMessageW(dialog, kText, WM_SETFONT, WPARAM(font), FALSE);
  SetDlgItemTextW(dialog, kText, box->text ? box->text : L"");
  if (iconId) SetWindowPos(GetDlgItem(dialog, kIcon), nullptr, margin, margin, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  // 10. Check box and button row.
  const int rowTop = clientH - margin - buttonH;
  if (withCheck) {
    const DWORD multi = Lines(box->checkText).size() >= 2 ? BS_MULTILINE : 0;
    HWND c = MakeControl(dialog, L"BUTTON", box->checkText, BS_AUTOCHECKBOX | WS_TABSTOP | multi, 0, kCheckBox, font);
    SetWindowPos(c, nullptr, margin, rowTop - margin - checkH, checkW, checkH, SWP_NOZORDER);
    CheckDlgButton(dialog, kCheckBox, box->checkState && *box->checkState ? BST_CHECKED : BST_UNCHECKED);
  }
  // With a check box the row is right-aligned, otherwise centred: client 400, row 256 and margin
  // 10 start it at 134 or at 72.
  int x = withCheck ? clientW - margin - rowW : (clientW - rowW) / 2;
  HWND defaultButton = nullptr;
  for (int i = 0; i < n; ++i, x += buttonW + w0) {
    const bool isDefault = i == defaultIndex;
    // WS_GROUP on the first button separates the row from the check box for the arrow keys.
    const DWORD bstyle = WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
    HWND b = MakeControl(dialog, L"BUTTON", buttons[i].second.c_str(), bstyle, 0, buttons[i].first, font);
    SetWindowPos(b, nullptr, x, rowTop, buttonW, buttonH, SWP_NOZORDER);
    if (isDefault) defaultButton = b;
  }
  ShowWindow(GetDlgItem(dialog, kModelButton), SW_HIDE);
  EnableWindow(GetDlgItem(dialog, kModelButton), FALSE);
  if (defaultButton) SendMessageW(dialog, DM_SETDEFID, WPARAM(GetDlgCtrlID(defaultButton)), 0);
  // Greys the menu entry only; Esc still sends IDCANCEL, which the dialog procedure swallows for
  // such a set.
  if (!set.closable) EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

  // 8. The details pane below the client area.
  if (withDetails) {
    const int third = screenH * 3 / 8;
    // The pane is as tall as the client area, held between a quarter and three eighths of the
    // screen. On a 1080-pixel screen the bounds are 270 and 405: a client height of 200 gives 270,
    // 300 stays 300, and 500 gives 405.
    const int paneH = clientH > third * 2 / 3 ? std::min(clientH, third) : third * 2 / 3;
    HWND e = MakeControl(dialog, L"EDIT", box->details,
                         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                         kDetailsEdit, font);
    // Lies below the collapsed client area, so it is clipped from view until ToggleDetails makes
    // the window taller.
    SetWindowPos(e, nullptr, margin, clientH + margin, clientW - 2 * margin, paneH, SWP_NOZORDER);
    box->detailsHeight = paneH + 2 * margin;
  }

  // 11. Centred, the default button focused.
  KxWndCenter(dialog, nullptr, POINT{0, 0}, KXWC_PARENT | KXWC_UPPERTHIRD);
  if (defaultButton) SetFocus(defaultButton);
}

// Keeps clicks on other controls, such as the check box, from ending the dialog.
bool HasButton(const ButtonSet& set, int id) {
  for (int i = 0; i < set.count; ++i)
    if (set.buttons[i].id == id) return true;
  return false;
}

// Must run while the dialog still exists, so before DialogBoxIndirectParamW returns. Without a
// check box the caller's variable is left untouched.
void StoreCheck(HWND dialog, const CustomBox* box) {
  if (box->checkText && box->checkState) *box->checkState = IsDlgButtonChecked(dialog, kCheckBox) == BST_CHECKED;
}

// Flips the flag first, then grows or shrinks the current window by the same amount, so two
// toggles restore the height. The top edge stays put.
void ToggleDetails(HWND dialog, CustomBox* box) {
  RECT r;
  GetWindowRect(dialog, &r);
  box->expanded = !box->expanded;
  const int dh = box->expanded ? box->detailsHeight : -box->detailsHeight;
  SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + dh,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetDlgItemTextW(dialog, kDetailsButton, KernelText(box->expanded ? kTextDetailsLess : kTextDetailsMore));
}

INT_PTR CALLBACK CustomBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG, which is why that case uses lParam
  // instead.
  auto* box = reinterpret_cast<CustomBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Layout(dialog, reinterpret_cast<CustomBox*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND: {
      // Esc and the close button also arrive with a zero high word, equal to BN_CLICKED, so they
      // pass; the edit control's notifications do not.
      if (!box || HIWORD(wParam) != BN_CLICKED) return FALSE;
      const int id = LOWORD(wParam);
      if (id == kDetailsButton && box->details) {
        ToggleDetails(dialog, box);
      } else if (id == IDCANCEL) {
        if (!box->set->closable) return TRUE;
        StoreCheck(dialog, box);
        // Closing set 0 counts as IDOK; other sets report IDCANCEL.
        EndDialog(dialog, box->set->number == 0 ? IDOK : IDCANCEL);
      } else if (HasButton(*box->set, id)) {
        StoreCheck(dialog, box);
        EndDialog(dialog, id);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The custom box after the arguments were checked and the text formatted.
int RunCustomBox(HWND owner, UINT style, const std::wstring& text, const wchar_t* details, const wchar_t* checkText,
                 BOOL* checkState) {
  owner = ResolveMsgBoxOwner(owner);
  std::wstring hookText = text;
  // Only the hook sees the details joined to the text; the dialog shows them in separate controls.
  if (details) hookText += L"\r\n<Details>\r\n" + std::wstring(details) + L"\r\n</Details>";
  const int hooked = AskMsgBoxHook(owner, hookText.c_str(), RegisteredCaption(), style);
  // An answer from the hook skips the dialog, and the check state is not written.
  if (hooked != -1) return hooked;

  const ButtonSet* set = FindButtonSet(int(style & KXMB_BUTTONS));
  if (!set) {
    set = FindButtonSet(0);
    // The default index was meant for the set that was not found, so set 0 starts at its first
    // button.
    style &= ~UINT(KXMB_DEFAULT);
  }
  CustomBox box = {style, set, text.c_str(), details, checkText, checkState, false, 0};
  const GlobalBlock tmpl(BuildTemplate());
  if (!tmpl) return 0;
  const INT_PTR answer = DialogBoxIndirectParamW(MsgBoxInstance(), static_cast<LPCDLGTEMPLATEW>(tmpl.get()), owner,
                                                 CustomBoxProc, LPARAM(&box));
  // Failure to create the dialog (-1) is reported as 0, the same as a missing template or bad
  // arguments.
  return answer < 0 ? 0 : int(answer);
}

}  // namespace
}  // namespace kx

using namespace kx;

// The style flags decide what is shown: details or a check text passed without their flag are
// ignored. A flag without its details or checkState returns 0 before anything is formatted, while
// a null checkText falls back to the library's own wording.
KX_EXTERN_C int KXAPIV KxMsgBox_CustomEx(HWND owner, UINT style, LPCWSTR details, LPCWSTR checkText,
                                         BOOL* checkState, LPCWSTR format, ...) {
  const bool wantsDetails = (style & KXMB_DETAILS) != 0, wantsCheck = (style & KXMB_CHECKBOX) != 0;
  if ((wantsDetails && !details) || (wantsCheck && !checkState)) return 0;
  va_list args;
  va_start(args, format);
  const std::wstring text = FormatMsgBoxText(format, args);
  va_end(args);
  return RunCustomBox(owner, style, text, wantsDetails ? details : nullptr,
                      wantsCheck ? (checkText ? checkText : KernelText(kTextDontShow)) : nullptr, checkState);
}

KX_EXTERN_C int KXAPIV KxMsgBox_Custom(HWND owner, UINT style, LPCWSTR details, LPCWSTR format, ...) {
  // This call has no checkState parameter, so the flag is cleared before the style reaches the
  // hook or the dialog.
  style &= ~UINT(KXMB_CHECKBOX);
  if ((style & KXMB_DETAILS) && !details) return 0;
  va_list args;
  va_start(args, format);
  const std::wstring text = FormatMsgBoxText(format, args);
  va_end(args);
  return RunCustomBox(owner, style, text, (style & KXMB_DETAILS) ? details : nullptr, nullptr, nullptr);
}
