// KxVPrintF and its companions: the formatter core with the process's
// locale, tokens and code page.
#include "printf.h"

#include <cwchar>

#include "inat/inat.h"
#include "printf/pure/printf_core.h"
#include "printf_tokens.h"

namespace kx {
namespace {

// Binds the formatter core to the process's locale, token table and ANSI code page. The bounded
// and unbounded printf functions, and the two text variants, all end in Run, which builds the
// environment and picks the mode for each call. The message composer stands apart and uses the
// system's own formatter. Token calls go straight to the token table, which has its own start and
// stop functions.
size_t Widen(const char* text, size_t length, wchar_t* out, size_t capacity) {
  if (length == 0 || capacity == 0) return 0;
  int n = MultiByteToWideChar(CP_ACP, 0, text, int(length), out, int(capacity));
  return n > 0 ? size_t(n) : 0;
}

fmt::Env ProcessEnv() {
  const tKXINTERNATIONALS& in = Inat();
  fmt::Env env;
  env.separators = fmt::Separators{in.decimalSeparator, in.listSeparator,  in.timeSeparator, in.smpteWhole,
                                   in.smpteNonDrop,     in.smpteDrop,      in.measureBeat,   in.beatTick};
  // Through these callbacks the core reaches locale numbers, tokens and the code page.
  env.format_number = FormatLocaleNumber;
  env.token = tokens::Append;
  env.widen = Widen;
  return env;
}

// args is null in the kText mode, where the text comes with no arguments.
size_t Run(wchar_t* output, size_t capacity, const wchar_t* format, va_list* args, fmt::Mode mode) {
  if (!output || capacity == 0) return 0;
  fmt::Output out(output, capacity);
  fmt::Env env = ProcessEnv();
  fmt::Format(out, format, args, env, mode);
  return out.size();
}

}  // namespace

size_t FormatBounded(wchar_t* output, size_t capacity, const wchar_t* format, va_list args) {
  va_list ap;
  // Where va_list is an array type, a parameter of that type is really a pointer and its address
  // has the wrong type. The local copy avoids this and leaves the caller's list unread.
  va_copy(ap, args);
  size_t n = Run(output, capacity, format, &ap, fmt::Mode::kFormat);
  va_end(ap);
  return n;
}

size_t FormatInto(wchar_t* output, size_t capacity, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  size_t n = FormatBounded(output, capacity, format, ap);
  va_end(ap);
  return n;
}

namespace {
// Variadic only so that a single text pointer becomes the va_list that Run expects.
size_t RunOneText(wchar_t* output, size_t capacity, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  size_t n = Run(output, capacity, format, &ap, fmt::Mode::kOneText);
  va_end(ap);
  return n;
}
}  // namespace

size_t FormatWithOneText(wchar_t* output, size_t capacity, const wchar_t* format, const wchar_t* text) {
  // A null text is formatted as an empty one.
  return RunOneText(output, capacity, format, text ? text : L"");
}

size_t FormatText(wchar_t* output, size_t capacity, const wchar_t* text) {
  return Run(output, capacity, text, nullptr, fmt::Mode::kText);
}

bool StartTokenTable(HINSTANCE) { return tokens::Create(); }
void StopTokenTable() { tokens::Destroy(); }

}  // namespace kx

KX_EXTERN_C int KXAPI KxVPrintF(WCHAR* output, const WCHAR* format, va_list args) {
  if (!output) return 0;
  // The output has no size argument: the caller's contract bounds it.
  return int(kx::FormatBounded(output, SIZE_MAX, format, args));
}

KX_EXTERN_C int KXAPIV KxPrintF(WCHAR* output, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = KxVPrintF(output, format, ap);
  va_end(ap);
  return n;
}

KX_EXTERN_C BOOL KXAPI KxPrintF_AddToken(const WCHAR* name, const WCHAR* value) {
  return name && value && kx::tokens::Add(name, value);
}

KX_EXTERN_C BOOL KXAPI KxPrintF_DeleteToken(const WCHAR* name) { return name && kx::tokens::Delete(name); }

KX_EXTERN_C int KXAPIV KxComposeStr(WCHAR* output, int size, const WCHAR* format, ...) {
  if (!output || size <= 0) return 0;
  output[0] = 0;
  if (!format) return 0;
  va_list ap;
  va_start(ap, format);
  // The format uses the system's numbered inserts such as %1, not printf fields. Size counts
  // characters, and a message that does not fit makes the call fail, so the output is then empty
  // rather than cut.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, format, 0, 0, output, DWORD(size), &ap);
  va_end(ap);
  if (n == 0) output[0] = 0;
  return int(n);
}
