// Internal parts of the error reporting shared by its units.
#pragma once
#include <windows.h>

namespace kx {

// Style bits that ask the error box for its details pane.
constexpr UINT kMsgBoxDetailsStyle = 0xC000;

// Reads string id of the module's string table through the kernel language
// record into out (size characters, always terminated); returns the length,
// 0 when missing or before the kernel started.
int ModuleString(DWORD id, wchar_t* out, int size);

// Clears the detail lines; appends one line verbatim (never a format), with
// the owner-thread and size rules of KxErrorHandler_DetailsAddString.
void DetailsClear();
HRESULT DetailsAppendLine(HRESULT code, const wchar_t* line);

// Shows the error box: text and details shown as they stand. Returns the
// button pressed.
int ShowErrorBox(HWND owner, UINT style, const wchar_t* details, const wchar_t* text);

// The caption the error box shows: the "$(AppName)" token's text, or empty.
void AppCaption(wchar_t* out, int size);

// Tests replace the box: the hook receives what would be shown and returns
// the answer. Null restores the box.
using ErrorBoxHook = int (*)(HWND owner, UINT style, const wchar_t* details, const wchar_t* text);
void SetErrorBoxHook(ErrorBoxHook hook);

}  // namespace kx
