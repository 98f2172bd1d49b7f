// The process-wide internationals block (kx_inat.h) as the kernel's units
// read it, and its place in the kernel start.
#pragma once
#include "kx.h"
#include "time/pure/number_text.h"

namespace kx {

// The block; built at kernel start and on KxLang_GetInternationals(null),
// read without a lock.
const tKXINTERNATIONALS& Inat();

// The scanner's view of the block's separators.
num::ScanLocale InatScanLocale();

// Makes the decimal separator differ from the thousands separator: when the
// two are equal (compared over the thousands separator's length, which must
// not be 0) the decimal separator becomes "." (or "," when the thousands
// separator begins with ".").
void CorrectDecimalSeparator(tKXINTERNATIONALS& block);

// Reads a text of the user's locale into field of capacity characters
// (terminator included), cut to fit; returns its length. A value that
// cannot be read is the empty text of length 0.
DWORD ReadLocaleText(LCTYPE type, WCHAR* field, size_t capacity);

// Kernel start step: builds the block and registers the built-in tokens.
bool StartInternationals(HINSTANCE module);

}  // namespace kx
