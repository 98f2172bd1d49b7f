// The error box of the error reporting, and the string ids it reads.
#include <cwchar>
#include <string>

#include "error_report.h"
#include "lang_record.h"
#include "kx.h"
#include "printf.h"

namespace kx {
namespace {

ErrorBoxHook g_hook = nullptr;

}  // namespace

int ModuleString(DWORD id, wchar_t* out, int size) {
  if (!out || size <= 0) return 0;
  int n = KxLoadString(KernelLang(), UINT(id), out, size);
  if (n < 0) n = 0;
  out[n < size ? n : size - 1] = 0;
  return n;
}

void AppCaption(wchar_t* out, int size) {
  if (!out || size <= 0) return;
  FormatText(out, size_t(size), L"$(AppName)");
  if (wcscmp(out, L"$(AppName)") == 0) out[0] = 0;  // no application registered its name
}

void SetErrorBoxHook(ErrorBoxHook hook) { g_hook = hook; }

int ShowErrorBox(HWND owner, UINT style, const wchar_t* details, const wchar_t* text) {
  if (g_hook) return g_hook(owner, style, details, text);
  // The system box has no details pane: the details follow the text.
  std::wstring shown = text ? text : L"";
  if (details && details[0]) shown += L"\r\n\r\n" + std::wstring(details);
  wchar_t caption[128];
  AppCaption(caption, 128);
  return MessageBoxW(owner, shown.c_str(), caption[0] ? caption : nullptr, style & ~kMsgBoxDetailsStyle);
}

}  // namespace kx
