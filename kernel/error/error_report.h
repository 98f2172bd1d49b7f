// Internal parts of the error reporting shared by its units.
#pragma once
#include <windows.h>

namespace kx {

// Reads string id of the module's string table through the kernel language
// record into out (size characters, always terminated); returns the length,
// 0 when missing or before the kernel started.
int ModuleString(DWORD id, wchar_t* out, int size);

// Clears the detail lines; appends one line verbatim (never a format), with
// the owner-thread and size rules of KxErrorHandler_DetailsAddString.
void DetailsClear();
HRESULT DetailsAppendLine(HRESULT code, const wchar_t* line);

// Shows the custom message box: text and details shown as they stand.
// Returns the button pressed.
int ShowErrorBox(HWND owner, UINT style, const wchar_t* details, const wchar_t* text);

// The caption registered for message boxes, or empty.
void AppCaption(wchar_t* out, int size);

}  // namespace kx
