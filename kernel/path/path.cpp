// Path names: splitting and joining, extensions, wildcards, relative bases and
// the system's long and full names. Separators are "\" (and ":" after a
// drive letter). Nothing here writes past the size it is given.
#include <cwchar>
#include <cwctype>

#include "kx.h"
#include "path_text.h"

namespace {

using kx::CopyCut;
using kx::CopyWhole;

// Works on path names as text first, then asks the system for full, long, temporary and module
// names. Most of the text functions rest on KxGetFileNamePtrW, which finds where the folder part
// ends. The system functions collect results in a local work buffer of kWorkChars characters, and
// most pass them through KxGetLongPathName. Pointers returned by the text functions point into the
// caller's own string, so they last only as long as that string. Returned lengths leave out the
// terminator, but a length that reaches the given size can mean that the text did not fit.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Extension of the file-name part only: the last "." after the last
// separator, unless the text after it holds white space. Points at the
// terminator when there is none. A dot in a folder name is never one.
const wchar_t* FileExtension(const wchar_t* path) {
  // Starting at the file name keeps folder dots out: "a.b\c" has no extension.
  const wchar_t* name = KxGetFileNamePtrW(path);
  const wchar_t* dot = wcsrchr(name, L'.');
  const wchar_t* end = name + wcslen(name);
  if (!dot) return end;
  for (const wchar_t* p = dot + 1; *p; ++p)
    if (IsBlank(*p)) return end;
  return dot;
}

wchar_t Upper(wchar_t c) { return wchar_t(towupper(c)); }

using LongPathFn = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

LongPathFn LongPathFunction() {
  // Looked up once and kept. The result can be null, so callers test it and fall back to the path
  // they have.
  static LongPathFn fn = reinterpret_cast<LongPathFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetLongPathNameW")));
  return fn;
}

// Buffer for system results larger than any path we hand back.
constexpr DWORD kWorkChars = 1024;

}  // namespace

// --- name parts ---------------------------------------------------------------

KX_EXTERN_C LPWSTR KXAPI KxGetFileNamePtrW(LPCWSTR path) {
  if (!path) return nullptr;
  const wchar_t* name = path;
  // "C:\a\b.txt" gives "b.txt", "C:x" gives "x", and a path ending in a separator gives its
  // terminator. A forward slash does not count as a separator here.
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L':') name = p + 1;
  return const_cast<LPWSTR>(name);
}

KX_EXTERN_C LPSTR KXAPI KxGetFileNamePtrA(LPCSTR path) {
  if (!path) return nullptr;
  const char* name = path;
  // CharNextA steps over whole characters, because the second byte of a double-byte character can
  // have the same value as a backslash.
  for (const char* p = path; *p; p = CharNextA(p))
    if (*p == '\\' || *p == ':') name = p + 1;
  return const_cast<LPSTR>(name);
}

KX_EXTERN_C LPWSTR KXAPI KxGetFileNameExtensionPtrW(LPCWSTR path) {
  if (!path) return nullptr;
  const wchar_t* end = path + wcslen(path);
  // The last dot is sought in the whole string given, whereas FileExtension looks only past the
  // last separator.
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return const_cast<LPWSTR>(end);
  for (const wchar_t* p = dot + 1; *p; ++p)
    if (IsBlank(*p)) return const_cast<LPWSTR>(end);
  return const_cast<LPWSTR>(dot);
}

KX_EXTERN_C LPSTR KXAPI KxGetFileNameExtensionPtrA(LPCSTR path) {
  if (!path) return nullptr;
  const char* dot = nullptr;
  const char* p = path;
  for (; *p; p = CharNextA(p))
    if (*p == '.') dot = p;
  // The loop has left p on the terminator, which serves as the result when there is no extension.
  if (!dot) return const_cast<LPSTR>(p);
  for (const char* q = dot + 1; *q; q = CharNextA(q))
    if (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n') return const_cast<LPSTR>(p);
  return const_cast<LPSTR>(dot);
}

// The result points at the extension inside path, not into buffer, and is given even when buffer
// is null. For "C:\a\b.txt" the buffer gets "b" and the result is ".txt". A name too long for the
// buffer is cut.
KX_EXTERN_C LPWSTR KXAPI KxGetFileNameWithoutPathOrExtension(LPCWSTR path, LPWSTR buffer, int size) {
  if (!path) {
    if (buffer && size > 0) buffer[0] = 0;
    return nullptr;
  }
  const wchar_t* name = KxGetFileNamePtrW(path);
  const wchar_t* ext = FileExtension(path);
  if (buffer && size > 0) {
    int n = int(ext - name);
    if (n > size - 1) n = size - 1;
    wmemcpy(buffer, name, size_t(n));
    buffer[n] = 0;
  }
  return const_cast<LPWSTR>(ext);
}

KX_EXTERN_C int KXAPI KxGetPathNameFromFilePath(LPCWSTR path, LPWSTR buffer, int size) {
  if (!path || !path[0]) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  // "C:\a\b.txt" gives 5 for "C:\a\", which needs a size of at least 6. The length is returned
  // even when the buffer is null or too small, so a caller can measure first.
  const int len = int(KxGetFileNamePtrW(path) - path);
  if (buffer && size > len) {
    wmemcpy(buffer, path, size_t(len));
    buffer[len] = 0;
  } else if (buffer && size > 0) {
    buffer[0] = 0;
  }
  return len;
}

KX_EXTERN_C int KXAPI KxGetRootPathFromFilePath(LPCWSTR path, LPWSTR buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  if (!path || !path[0]) return 0;
  int len = 0;
  if (path[0] == L'\\' && path[1] == L'\\') {
    // \\server\share\: up to and including the backslash after the share.
    const wchar_t* server = wcschr(path + 2, L'\\');
    const wchar_t* share = server ? wcschr(server + 1, L'\\') : nullptr;
    // A share without a backslash after it, or an empty share name, has no root here.
    // "\\srv\pub\f" gives 10, the length of "\\srv\pub\".
    if (!share || share == server + 1) return 0;
    len = int(share - path) + 1;
  } else {
    const wchar_t* slash = wcschr(path, L'\\');
    if (!slash) return 0;
    len = int(slash - path) + 1;
  }
  // A root that does not fit leaves the buffer empty, yet its length is still returned.
  if (buffer && size > len) {
    wmemcpy(buffer, path, size_t(len));
    buffer[len] = 0;
  }
  return len;
}

KX_EXTERN_C int KXAPI KxAddSlashToPathName(LPWSTR path, int size) {
  if (!path || size <= 0) return 0;
  const int len = int(wcsnlen(path, size_t(size)));
  // A length equal to size means that no terminator was found within the buffer.
  if (len == 0 || len >= size) return 0;
  if (path[len - 1] == L'\\') return len;
  // Both the backslash and the terminator need room: 5 characters without a final backslash need a
  // size of 7.
  if (len + 2 > size) return 0;
  path[len] = L'\\';
  path[len + 1] = 0;
  return len + 1;
}

KX_EXTERN_C int KXAPI KxRemoveSlashFromPathNameEnd(LPWSTR path, int size) {
  if (!path || size <= 0) return 0;
  int len = int(wcsnlen(path, size_t(size)));
  if (len >= size) return 0;
  // Only one backslash is taken off, and a root is not spared: "C:\" becomes "C:".
  if (len > 0 && path[len - 1] == L'\\') path[--len] = 0;
  return len;
}

KX_EXTERN_C int KXAPI KxAddExtensionToPathName(LPWSTR path, int size, LPCWSTR extension) {
  if (!path || size <= 0) return 0;
  const int len = int(wcsnlen(path, size_t(size)));
  if (len >= size) return 0;
  if (!extension || !extension[0]) return len;
  // The extension may be given with or without its dot.
  const wchar_t* given = extension[0] == L'.' ? extension + 1 : extension;
  wchar_t* ext = const_cast<wchar_t*>(FileExtension(path));
  // The same extension in another letter case counts as present, and the path keeps its own
  // spelling.
  if (*ext == L'.' && _wcsicmp(ext + 1, given) == 0) return len;
  // The new extension replaces the old one, cut to the room left.
  int at = int(ext - path);
  // Room leaves out the terminator. With size 10 and "abc", at is 3 and room is 6, enough for the
  // dot and 5 letters.
  const int room = size - 1 - at;
  if (room <= 0) return len;
  path[at++] = L'.';
  for (int i = 0; given[i] && at < size - 1; ++i) path[at++] = given[i];
  path[at] = 0;
  return at;
}

KX_EXTERN_C BOOL KXAPI KxValidateFileName(LPWSTR name, BOOL fix) {
  if (!name) return TRUE;
  BOOL valid = TRUE;
  for (wchar_t* p = name; *p; ++p) {
    if (!wcschr(L"\"*/:<>?\\|", *p)) continue;
    if (!fix) return FALSE;
    *p = L'_';
    // After a repair the result is still FALSE, which tells the caller that the name was changed.
    valid = FALSE;
  }
  return valid;
}

KX_EXTERN_C BOOL KXAPI KxIsMatchWildCard(LPCWSTR pattern, LPCWSTR name) {
  if (!pattern || !name) return FALSE;
  if (wcscmp(pattern, L"*") == 0) return TRUE;
  const wchar_t* p = pattern;
  const wchar_t* n = name;
  while (*p && *n) {
    if (*p == L'?') {
      ++p, ++n;
    } else if (*p == L'*') {
      // The star takes characters up to a dot or the first occurrence of the character after it,
      // and gives none back later. For "*b.txt" and "ab.txt" it takes "a". At the end of the
      // pattern, stop is the terminator, so only a dot or the end of the name halts it.
      const wchar_t stop = p[1];
      ++p;
      while (*n && *n != L'.' && *n != stop) ++n;
    } else {
      if (*p != *n) return FALSE;
      ++p, ++n;
    }
  }
  // A single dot left over in the name is accepted, so pattern "abc" matches "abc.".
  if (!*p) return (!*n || wcscmp(n, L".") == 0) ? TRUE : FALSE;
  // The name has ended first.
  return (wcscmp(p, L"*") == 0 || wcscmp(p, L".") == 0) ? TRUE : FALSE;
}

KX_EXTERN_C LPWSTR KXAPI KxGetFileNamePtrRelative(LPCWSTR referencePath, LPCWSTR path) {
  if (!path) return nullptr;
  if (!referencePath) return const_cast<LPWSTR>(path);
  // Compares backwards from both ends, ignoring case, to find the tail that the two paths share.
  size_t i = wcslen(path), j = wcslen(referencePath);
  while (i > 0 && j > 0 && Upper(path[i - 1]) == Upper(referencePath[j - 1])) --i, --j;
  // The whole path matched the end of the reference, so all of it is the relative part.
  if (i == 0) return const_cast<LPWSTR>(path);
  // A match can begin in the middle of a name, so the position moves on past the next backslash to
  // keep whole segments only. "C:\new\sub\a.txt" against "D:\old\sub\a.txt" differs at "w" and
  // gives "sub\a.txt".
  size_t pos = i - 1;  // where they first differ
  while (path[pos] && path[pos] != L'\\') ++pos;
  while (path[pos] == L'\\') ++pos;
  return const_cast<LPWSTR>(path + pos);
}

KX_EXTERN_C HRESULT KXAPI KxGetBasePathRelative(LPCWSTR relativePath, LPCWSTR fullPath, LPWSTR buffer, int size) {
  if (!buffer || size <= 0 || !fullPath) return E_INVALIDARG;
  // The base is what lies before the shared tail, so this result and that of
  // KxGetFileNamePtrRelative split the path at the same place.
  const wchar_t* rest = KxGetFileNamePtrRelative(relativePath, fullPath);
  const int len = int(rest - fullPath);
  int n = len < size - 1 ? len : size - 1;
  wmemcpy(buffer, fullPath, size_t(n));
  buffer[n] = 0;
  if (n < len) return E_FAIL;  // cut by the buffer
  // With no shared segment the base is the whole path and may lack its backslash: "C:\a" against
  // "b" gives "C:\a\".
  if (n > 0 && buffer[n - 1] != L'\\' && !KxAddSlashToPathName(buffer, size)) return E_FAIL;
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxReplaceBasePathRelative(LPCWSTR path, LPCWSTR oldBase, LPCWSTR newBase, LPWSTR buffer,
                                                   int size) {
  if (!buffer || size <= 0) return E_INVALIDARG;
  // The buffer is emptied before the inputs are read, so it must not be one of them.
  buffer[0] = 0;
  if (!path || !oldBase || !newBase) return E_FAIL;
  const size_t oldLen = wcslen(oldBase);
  // The old base is matched as plain characters, not as segments, and the rest is joined as it
  // stands. Both bases should therefore agree on a final backslash: "C:\a\" and "D:\b\" turn
  // "C:\a\f" into "D:\b\f".
  if (_wcsnicmp(path, oldBase, oldLen) != 0) return E_FAIL;
  // A result that does not fit the buffer or the path limit is refused whole:
  // a cut path could name another file.
  wchar_t joined[KX_PATH_CHARS];
  if (!CopyWhole(joined, KX_PATH_CHARS, newBase) || !kx::AppendWhole(joined, KX_PATH_CHARS, path + oldLen))
    return E_FAIL;
  return CopyWhole(buffer, size, joined) ? S_OK : E_FAIL;
}

// --- system names ---------------------------------------------------------------

KX_EXTERN_C DWORD KXAPI KxGetLongPathName(LPCWSTR path, LPWSTR buffer, DWORD size) {
  if (!path || !buffer || size == 0) return 0;
  // The source may be the buffer itself.
  wchar_t source[kWorkChars];
  if (!CopyWhole(source, int(kWorkChars), path)) {
    buffer[0] = 0;
    return 0;
  }
  const DWORD len = DWORD(wcslen(source));
  if (LongPathFn fn = LongPathFunction()) {
    wchar_t result[kWorkChars];
    DWORD n = fn(source, result, kWorkChars);
    // On success n leaves out the terminator, so n + 1 characters are copied. A missing file or a
    // result too long for the buffer falls through to the source text.
    if (n > 0 && n < kWorkChars && n < size) {
      wmemcpy(buffer, result, n + 1);
      return n;
    }
  }
  CopyCut(buffer, int(size), source);
  // A cut text returns len + 1, which is never below size, so callers detect the cut with r >=
  // size. A length of 10 with size 10 returns 11.
  return len < size ? len : len + 1;
}

KX_EXTERN_C DWORD KXAPI KxGetFullPathName(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!name || !buffer || size == 0) return 0;
  wchar_t full[kWorkChars];
  DWORD n = GetFullPathNameW(name, kWorkChars, full, nullptr);
  // When the work buffer is too small, n is the size needed. It is passed on with an empty buffer.
  if (n == 0 || n >= kWorkChars) {
    buffer[0] = 0;
    return n;
  }
  DWORD r = KxGetLongPathName(full, buffer, size);
  // Found only after the conversion, because long names shift the position of the last part.
  if (filePart) *filePart = KxGetFileNamePtrW(buffer);
  return r;
}

// Success only with the whole full long path in the buffer: neither a cut
// path nor the short form standing in for a long one that does not fit. A
// path that does not exist keeps its full form. On failure the buffer is
// emptied.
KX_EXTERN_C BOOL KXAPI KxQualifyPath(LPCWSTR name, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return FALSE;
  // Cleared before name is read, so the two must not share storage.
  buffer[0] = 0;
  if (!name) return FALSE;
  wchar_t full[kWorkChars], longName[kWorkChars];
  const DWORD n = GetFullPathNameW(name, kWorkChars, full, nullptr);
  if (n == 0 || n >= kWorkChars) return FALSE;
  const LongPathFn fn = LongPathFunction();
  const DWORD m = fn ? fn(full, longName, kWorkChars) : 0;
  return CopyWhole(buffer, size, m > 0 && m < kWorkChars ? longName : full) ? TRUE : FALSE;
}

KX_EXTERN_C DWORD KXAPI KxGetTempPath(DWORD size, LPWSTR buffer) {
  if (!buffer || size == 0) return 0;
  wchar_t temp[kWorkChars];
  DWORD n = GetTempPathW(kWorkChars, temp);
  if (n == 0 || n >= kWorkChars) {
    buffer[0] = 0;
    return 0;
  }
  // As with KxGetLongPathName, a result of size or more means that the text was cut.
  return KxGetLongPathName(temp, buffer, size);
}

KX_EXTERN_C DWORD KXAPI KxGetModuleFileName(HINSTANCE module, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  wchar_t name[kWorkChars];
  DWORD n = GetModuleFileNameW(module, name, kWorkChars);
  // The system returns the full buffer size when it cuts a module name, so n equal to kWorkChars
  // is a failure.
  if (n == 0 || n >= kWorkChars) {
    buffer[0] = 0;
    return 0;
  }
  DWORD r = KxGetLongPathName(name, buffer, size);
  if (r >= size) {  // a cut module name names another file
    buffer[0] = 0;
    return 0;
  }
  return r;
}

KX_EXTERN_C DWORD KXAPI KxGetModulePath(HINSTANCE module, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  wchar_t name[kWorkChars];
  // The full name goes to a work buffer, so the caller's size has to hold only the folder part.
  if (!KxGetModuleFileName(module, name, kWorkChars)) {
    buffer[0] = 0;
    return 0;
  }
  // If the folder does not fit, the buffer is emptied but its length is still returned, so a
  // result of size or more means nothing was stored.
  return DWORD(KxGetPathNameFromFilePath(name, buffer, int(size)));
}
