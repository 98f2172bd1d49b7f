// Wide text in the system ANSI code page, cut to a caller's bounds.
#pragma once

namespace kx {

// Converts text (null: empty) to the system ANSI code page into out of
// outBytes bytes (the NUL included), at most maxChars of its characters. A
// cut falls between characters, never inside a double-byte pair: the result
// is as much of the text as fits, always terminated (when outBytes > 0).
void ToAnsi(const wchar_t* text, char* out, int outBytes, int maxChars);

}  // namespace kx
