// The formatted-text engine as the kernel's units use it: bounded forms of
// the formatter for internal buffers, and the token table's place in the
// kernel start.
#pragma once
#include <cstdarg>
#include <cstddef>

#include "kx.h"

namespace kx {

// Formats into output of capacity characters (terminator included); text
// beyond the capacity is cut. Returns the length written.
size_t FormatBounded(wchar_t* output, size_t capacity, const wchar_t* format, va_list args);

// FormatBounded with its arguments given directly.
size_t FormatInto(wchar_t* output, size_t capacity, const wchar_t* format, ...);

// Expands text that is not a format (menu item texts, messages that carry
// file names): no argument is read and "%" is an ordinary character; tokens
// and the argument-free "$" forms are expanded. Bounded like FormatBounded.
size_t FormatText(wchar_t* output, size_t capacity, const wchar_t* text);

// Formats a format that is not the caller's own (a context sentence handed
// in by a module) with exactly one text argument: the first plain "%s" (or
// "$s") takes text; any other directive that would read an argument is
// written back as it stands. Bounded like FormatBounded.
size_t FormatWithOneText(wchar_t* output, size_t capacity, const wchar_t* format, const wchar_t* text);

// Kernel start steps of the token table.
bool StartTokenTable(HINSTANCE module);
void StopTokenTable();

}  // namespace kx
