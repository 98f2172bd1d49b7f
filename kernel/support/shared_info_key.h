// The maker's shared-information key below HKEY_LOCAL_MACHINE, and a bounded
// reader of its text values.
#pragma once
#include <windows.h>

namespace kx {

constexpr int kSharedInfoKeyChars = 64;

// "Software\Halvard Media Software\Shared Information" into out (kSharedInfoKeyChars).
void SharedInfoKeyPath(wchar_t* out);

// Reads a REG_SZ value, or a REG_EXPAND_SZ value with its environment
// variables expanded, into out (size characters, always terminated, also
// when the stored text lacks its terminator); false when absent, of another
// type or too long (out emptied).
bool ReadRegText(HKEY root, const wchar_t* path, const wchar_t* value, wchar_t* out, int size);

}  // namespace kx
