// Bounded copies of UTF-16 text into a caller's buffer of a fixed number of
// characters. No system calls: the pure units use them as well.
#pragma once
#include <cstddef>

namespace kx {

// The first `length` characters of text into out of `capacity` characters:
// at most capacity - 1 of them and a terminator (nothing for capacity 0).
// Result: the characters copied.
inline size_t CopyBounded(wchar_t* out, size_t capacity, const wchar_t* text, size_t length) {
  if (capacity == 0) return 0;
  const size_t n = length < capacity - 1 ? length : capacity - 1;
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  return n;
}

// The zero-terminated src (null: empty) into dst of size characters: true
// when it fit whole. The result is always terminated (when size > 0); a text
// that does not fit is cut.
inline bool CopyCut(wchar_t* dst, int size, const wchar_t* src) {
  if (!dst || size <= 0) return false;
  if (!src) src = L"";
  int i = 0;
  for (; i < size - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return src[i] == 0;
}

// Copies src into dst only when it fits whole; otherwise dst is emptied.
inline bool CopyWhole(wchar_t* dst, int size, const wchar_t* src) {
  if (CopyCut(dst, size, src)) return true;
  if (dst && size > 0) dst[0] = 0;
  return false;
}

}  // namespace kx
