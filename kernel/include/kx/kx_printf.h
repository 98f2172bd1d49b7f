/* kx_printf.h - part of kx.h; include kx.h, not this file.
 *
 * The formatted-text engine. Formats take printf-style directives ("%d",
 * "%5.2f", "%s", ...) and locale directives introduced by "$": "$d" and "$u"
 * grouped, "$f" grouped with the locale decimal separator, "$.2z" fixed
 * point (the value / 10^2), "$*" "$," "$:" the locale decimal, list and time
 * separators, "$!:" "$!." "$!," the time-code separators, "$&:" "$&." the
 * measure/beat and beat/tick separators, "$(Name)" a registered token and
 * "$(1234.5)" a grouped number literal. "%%", "$$" and "$%" write "%", "$"
 * and "%". Arguments are 32-bit slots; "%I64d" and doubles take two.
 */
#ifndef KX_PRINTF_H
#define KX_PRINTF_H

#include <stdarg.h>

/* Most characters of the window-text helpers' text, terminator included. */
#define KXPRINTF_WINDOW_TEXT_CHARS 2048

/* The output has no size: callers give room for the longest text their
 * format can produce. Result: the output's length; always terminated. */
KX_EXTERN_C int KXAPI KxVPrintF(WCHAR* output, const WCHAR* format, va_list args);
KX_EXTERN_C int KXAPIV KxPrintF(WCHAR* output, const WCHAR* format, ...);

/* Tokens for "$(name)"; names compare without case. Add replaces a token of
 * the same name; 1 when stored, 0 when memory ran out (or an argument is
 * null). Delete: 1 when the token existed. */
KX_EXTERN_C BOOL KXAPI KxPrintF_AddToken(const WCHAR* name, const WCHAR* value);
KX_EXTERN_C BOOL KXAPI KxPrintF_DeleteToken(const WCHAR* name);

/* The system's message formatter on a string format with %1, %2, ...
 * inserts; result: characters stored in output (size characters), 0 on
 * failure. */
KX_EXTERN_C int KXAPIV KxComposeStr(WCHAR* output, int size, const WCHAR* format, ...);

/* Window text helpers: the format is expanded (within
 * KXPRINTF_WINDOW_TEXT_CHARS; longer text is cut) only when it holds "%" or
 * "$". Result: the text length when the system took the text, else 0. */
KX_EXTERN_C int KXAPIV KxSetWindowText(HWND window, const WCHAR* format, ...);
KX_EXTERN_C int KXAPIV KxSetDlgItemText(HWND dialog, int control, const WCHAR* format, ...);
/* The format is KxGetString(lang, id). */
KX_EXTERN_C int KXAPIV KxSetWindowTextId(tKXLANG* lang, HWND window, UINT id, ...);
KX_EXTERN_C int KXAPIV KxSetDlgItemTextId(tKXLANG* lang, HWND dialog, int control, UINT id, ...);
/* Sets the text only when it differs from the control's present text. */
KX_EXTERN_C int KXAPIV KxSetDlgItemTextNoFlash(HWND dialog, int control, const WCHAR* format, ...);
/* Appends a line to a multi-line edit control ("~" first: no line break). */
KX_EXTERN_C int KXAPIV KxMEditPrintF(HWND edit, const WCHAR* format, ...);
/* Expands the tokens in every item text of the menu and its sub-menus
 * ("%" stays as it is); result: the number of top-level items. */
KX_EXTERN_C int KXAPI KxMenuReplaceTokens(HMENU menu);

#endif /* KX_PRINTF_H */
