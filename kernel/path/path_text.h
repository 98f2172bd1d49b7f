// Bounded text helpers shared by the path, file and text-fitting units.
#pragma once
#include <windows.h>

#include <cwchar>

#include "support/text_copy.h"

namespace kx {

// Appends src to the text in dst only when the result fits whole.
inline bool AppendWhole(wchar_t* dst, int size, const wchar_t* src) {
  const size_t have = wcslen(dst), add = wcslen(src);
  if (have + add + 1 > size_t(size)) return false;
  wmemcpy(dst + have, src, add + 1);
  return true;
}

inline bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the root of a path: "C:\" (3), "C:" (2), "\" (1), or
// "\\server\share\" with or without its last backslash; 0 for a relative path.
inline size_t RootLength(const wchar_t* p) {
  if (!p || !p[0]) return 0;
  if (IsSeparator(p[0]) && IsSeparator(p[1])) {
    size_t i = 2;
    while (p[i] && !IsSeparator(p[i])) ++i;  // server
    if (!p[i]) return i;
    ++i;
    while (p[i] && !IsSeparator(p[i])) ++i;  // share
    return p[i] ? i + 1 : i;
  }
  if (p[0] && p[1] == L':') return IsSeparator(p[2]) ? 3 : 2;
  return IsSeparator(p[0]) ? 1 : 0;
}

// True for an empty path or one that is nothing but a root (C:\, C:, \,
// \\server\share\), with any trailing separators.
inline bool IsEmptyOrBareRoot(const wchar_t* p) {
  if (!p || !p[0]) return true;
  size_t i = RootLength(p);
  while (IsSeparator(p[i])) ++i;
  return p[i] == 0;
}

}  // namespace kx
