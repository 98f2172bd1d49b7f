// Error reporting: codes to reason texts, composed user messages, the detail
// lines of a failing operation and the error box.
//
// The details state, the message buffer and the registered tables are
// process-wide without a lock; detail lines belong to the thread that began
// them (other threads may add lines only with the same code).
#include <windows.h>
#include <oleauto.h>

#include <cstdarg>
#include <cwchar>

#include "error_report.h"
#include "error_tables.h"
#include "kx.h"
#include "lang/lang_record.h"
#include "printf/printf.h"

namespace {

constexpr int kMaxTables = 32;
constexpr int kScratchChars = 2048;
constexpr int kMissingChars = 100;
constexpr int kWarningChars = 50;  // "Warning: ", at most 49 characters
constexpr DWORD kDetailsBytesLimit = 16383;

struct RegisteredTable {
  const tKXERRORENTRY* rows;
  int count;
};
RegisteredTable g_tables[kMaxTables];
int g_tableCount = 0;

struct Details {
  HRESULT lastCode;
  wchar_t scratch[kScratchChars];
  DWORD owner;
  int lines;
  wchar_t text[KXERROR_DETAILS_CHARS];
};
Details g_details;

wchar_t g_message[KXERROR_MESSAGE_CHARS + 1];

void ClearDetails() { ZeroMemory(&g_details, sizeof(g_details)); }

size_t FormatOne(wchar_t* out, size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = kx::FormatBounded(out, capacity, format, args);
  va_end(args);
  return n;
}

// The text behind a reference: a string of the module's table (through the
// kernel language record, stable until its language changes) or the text
// itself; null for none.
LPCWSTR ReferenceText(LPCWSTR ref) {
  if (!ref) return nullptr;
  const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(ref);
  if (value >= 0x10000) return ref;
  LPCWSTR text = KxGetString(kx::KernelLang(), UINT(value));
  return text && text[0] ? text : nullptr;
}

// Finds the code: registered tables in order, then the built-in table.
LPCWSTR LookUp(HRESULT code) {
  for (int t = 0; t < g_tableCount; ++t)
    for (int i = 0; i < g_tables[t].count; ++i)
      if (g_tables[t].rows[i].code == code) return ReferenceText(g_tables[t].rows[i].text);
  for (int i = 0; i < kx::kBuiltInCodeCount; ++i)
    if (kx::kBuiltInCodes[i].code == code) return ReferenceText(KXERRORTEXT_ID(kx::kBuiltInCodes[i].textId));
  return nullptr;
}

DWORD ContextId(DWORD context) {
  for (int i = 0; i < kx::kContextCount; ++i)
    if (kx::kContexts[i].context == context) return kx::kContexts[i].textId;
  return kx::kIdContextDefault;
}

}  // namespace

namespace kx {

void DetailsClear() { ClearDetails(); }

HRESULT DetailsAppendLine(HRESULT code, const wchar_t* line) {
  const DWORD self = GetCurrentThreadId();
  if (g_details.lines == 0) {
    g_details.owner = self;
  } else if (self != g_details.owner && code != g_details.lastCode) {
    return E_FAIL;
  }
  const size_t have = wcslen(g_details.text), add = wcslen(line);
  if ((have + add + 2) * 2 >= kDetailsBytesLimit) return E_FAIL;
  wmemcpy(g_details.text + have, line, add);
  wmemcpy(g_details.text + have + add, L"\r\n", 3);
  ++g_details.lines;
  g_details.lastCode = code;
  return S_OK;
}

}  // namespace kx

KX_EXTERN_C HRESULT KXAPI KxErrorHandler_AddErrorTable(const tKXERRORENTRY* table, int count) {
  if (g_tableCount >= kMaxTables) return S_FALSE;
  if (!table || count < 0) return E_INVALIDARG;
  g_tables[g_tableCount++] = {table, count};
  return S_OK;
}

KX_EXTERN_C LPCWSTR KXAPI KxErrorHandler_GetHresultString(HRESULT code) { return LookUp(code); }

KX_EXTERN_C LPCWSTR KXAPI KxErrorHandler_GetErrorMessage(LPCWSTR context, HRESULT code, LPCWSTR itemName) {
  const size_t capacity = KXERROR_MESSAGE_CHARS + 1;
  const ULONG_PTR contextValue = reinterpret_cast<ULONG_PTR>(context);
  LPCWSTR sentence = contextValue > 0xFFFF ? context : ReferenceText(KXERRORTEXT_ID(ContextId(DWORD(contextValue))));
  // The item name is an argument, never part of the format; the context
  // (the caller's text or a table's) takes that one argument and no other.
  size_t len = kx::FormatWithOneText(g_message, capacity, sentence ? sentence : L"", itemName);
  if (len >= KXERROR_MESSAGE_CHARS) return g_message;

  wchar_t missing[kMissingChars];
  LPCWSTR reason = LookUp(code);
  if (!reason) {
    LPCWSTR format = ReferenceText(KXERRORTEXT_ID(kx::kIdCodeMissing));
    FormatOne(missing, kMissingChars, format ? format : L"", unsigned(code));
    reason = missing;
  }
  // Tokens such as "$(AppName)" in the reason are expanded here; the message
  // is text from now on.
  kx::FormatText(g_message + len, capacity - len, reason);
  return g_message;
}

KX_EXTERN_C BSTR KXAPI KxErrorHandler_ComposeErrorText(LPCWSTR context, HRESULT code, LPCWSTR itemName) {
  const wchar_t* message = KxErrorHandler_GetErrorMessage(context, code, itemName);
  const bool withDetails = g_details.lines > 0;
  static const wchar_t kOpen[] = L"\r\n<Details>\r\n";
  static const wchar_t kClose[] = L"\r\n</Details>";
  size_t len = wcslen(message);
  if (withDetails) len += wcslen(kOpen) + wcslen(g_details.text) + wcslen(kClose);
  BSTR out = SysAllocStringLen(nullptr, UINT(len));
  if (!out) return nullptr;
  wcscpy(out, message);
  if (withDetails) {
    wcscat(out, kOpen);
    wcscat(out, g_details.text);
    wcscat(out, kClose);
  }
  return out;
}

KX_EXTERN_C HRESULT KXAPI KxErrorHandler_DetailsInit(void) {
  ClearDetails();
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPIV KxErrorHandler_DetailsAddString(HRESULT code, LPCWSTR format, ...) {
  if (!format) return E_POINTER;
  if (g_details.lines > 0 && GetCurrentThreadId() != g_details.owner && code != g_details.lastCode) return E_FAIL;
  const wchar_t* line = format;
  if (wcspbrk(format, L"%$")) {
    va_list args;
    va_start(args, format);
    kx::FormatBounded(g_details.scratch, kScratchChars, format, args);
    va_end(args);
    line = g_details.scratch;
  }
  return kx::DetailsAppendLine(code, line);
}

KX_EXTERN_C LPCWSTR KXAPI KxErrorHandler_DetailsInfo(HRESULT* lastCode, int* lineCount, DWORD* ownerThread) {
  if (lastCode) *lastCode = g_details.lastCode;
  if (lineCount) *lineCount = g_details.lines;
  if (ownerThread) *ownerThread = g_details.owner;
  return g_details.lines > 0 ? g_details.text : nullptr;
}

KX_EXTERN_C HRESULT KXAPI KxErrorHandler_GetLastError(void) { return g_details.lastCode; }

KX_EXTERN_C int KXAPI KxErrorHandler_MsgBox(HWND owner, UINT style, LPCWSTR context, HRESULT code, LPCWSTR itemName,
                                            BOOL warning) {
  if (code == KX_E_CANCELLED) return 1;
  return KxErrorHandler_MsgBoxText(owner, style, KxErrorHandler_GetErrorMessage(context, code, itemName), warning);
}

KX_EXTERN_C int KXAPI KxErrorHandler_MsgBoxText(HWND owner, UINT style, LPCWSTR text, BOOL warning) {
  wchar_t prefix[kWarningChars];
  if (kx::ModuleString(kx::kIdWarningPrefix, prefix, kWarningChars) <= 0) prefix[0] = 0;
  static wchar_t details[KXERROR_DETAILS_CHARS];
  static wchar_t boxText[kWarningChars + KXERROR_MESSAGE_CHARS + 1];
  details[0] = 0;
  if (g_details.lines > 0 && g_details.text[0]) {
    wcscpy(details, g_details.text);
    style |= KXMB_DETAILS;
  } else {
    style &= ~UINT(KXMB_DETAILS);
  }
  boxText[0] = 0;
  if (warning) wcscpy(boxText, prefix);
  if (text) wcsncat(boxText, text, sizeof(boxText) / sizeof(boxText[0]) - 1 - wcslen(boxText));
  ClearDetails();
  return kx::ShowErrorBox(owner, style, details[0] ? details : nullptr, boxText);
}
