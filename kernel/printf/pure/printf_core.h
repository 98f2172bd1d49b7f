// Formatter core of KxVPrintF: the directive parser, the two directive
// families ("%" plain, "$" locale), the parenthesised forms and the plain
// printf-style printing of numbers, strings and characters.
//
// Everything that depends on the locale or the process (separators, grouped
// number text, tokens, code-page conversion) comes in through Env, so the
// core itself makes no system call.
#pragma once
#include <cstdarg>
#include <cstddef>

#include "time/bounded_text.h"
#include "time/number_format.h"

namespace kx {
namespace fmt {

// Bounded output of the formatter.
using Output = BoundedText;

// The separators of the "!", "&", "*", "," and ":" conversions.
struct Separators {
  const wchar_t* decimal;
  const wchar_t* list;
  const wchar_t* time;
  const wchar_t* smpte_whole;
  const wchar_t* smpte_nondrop;
  const wchar_t* smpte_drop;
  const wchar_t* measure_beat;
  const wchar_t* beat_tick;
};

struct Env {
  Separators separators;
  // Locale number text (see FormatLocaleNumber).
  size_t (*format_number)(const wchar_t* number, size_t length, wchar_t* out, size_t capacity, NumberStyle style,
                          int fraction_digits);
  // Appends the value of the token name[0, length) and returns true, or
  // returns false for an unknown name.
  bool (*token)(const wchar_t* name, size_t length, Output& out);
  // Converts a narrow text of the system code page (length bytes) into out
  // of capacity characters; returns the characters written.
  size_t (*widen)(const char* text, size_t length, wchar_t* out, size_t capacity);
};

enum class Mode {
  kFormat,  // a format with its arguments
  kText,    // text that is not a format: no argument is taken, "%" is an
            // ordinary character; tokens and argument-free "$" forms work
  kOneText, // a format of someone else's that may take one text argument:
            // the first "s" directive with nothing but flags, width and
            // precision takes it; every other directive that would read an
            // argument is written back as it stands
};

// Most characters a directive collects after its introducer.
constexpr size_t kDirectiveChars = 259;
// Scratch for one printed number, terminator included.
constexpr size_t kScratchChars = 260;
// Most characters one "s" or "c" directive writes.
constexpr size_t kStringChars = 1024;

// Formats into out. args is read only in kFormat mode (may be null in kText).
void Format(Output& out, const wchar_t* format, va_list* args, const Env& env, Mode mode);

}  // namespace fmt
}  // namespace kx
