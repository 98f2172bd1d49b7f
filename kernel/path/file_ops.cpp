// Files and folders: existence, sizes and dates, folder trees (created,
// sized, emptied, moved, deleted), unique names, disk space.
//
// Tree walks never descend into a link or mount point: such an entry is
// removed as a link (deletion) or left alone (sizes, moves), so a walk never
// leaves the tree it was given.
#include <cwchar>

#include "kx.h"
#include "path_text.h"
#include "support/win32_handles.h"

namespace {

using kx::CopyWhole;
using kx::UniqueFile;
using kx::UniqueFind;

constexpr int kPath = KX_PATH_CHARS;

bool IsDots(const wchar_t* n) { return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)); }
bool IsDir(const WIN32_FIND_DATAW& f) { return (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// folder + "\" + name into out (kPath): false when it does not fit.
bool Join(wchar_t* out, const wchar_t* folder, const wchar_t* name) {
  if (!CopyWhole(out, kPath, folder)) return false;
  size_t len = wcslen(out);
  if (len > 0 && out[len - 1] != L'\\' && !kx::AppendWhole(out, kPath, L"\\")) return false;
  return kx::AppendWhole(out, kPath, name);
}

// The system's final name of an existing file or folder (links resolved),
// without its "\\?\" prefix, into out (kWorkChars). False when it cannot be opened.
constexpr DWORD kWorkChars = 1024;
bool FinalName(const wchar_t* path, wchar_t* out) {
  UniqueFile f(CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!f) return false;
  wchar_t raw[kWorkChars];
  DWORD n = GetFinalPathNameByHandleW(f.get(), raw, kWorkChars, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= kWorkChars) return false;
  const wchar_t* p = raw;
  if (wcsncmp(p, L"\\\\?\\UNC\\", 8) == 0) {
    out[0] = L'\\';
    wcscpy(out + 1, p + 7);
    return true;
  }
  if (wcsncmp(p, L"\\\\?\\", 4) == 0) p += 4;
  wcscpy(out, p);
  return true;
}

// Identity of an existing file or folder: its volume and file index.
struct FileId {
  DWORD volume, high, low;
  bool operator==(const FileId& o) const { return volume == o.volume && high == o.high && low == o.low; }
};

bool IdOf(const wchar_t* path, FileId* id) {
  UniqueFile f(CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!f || !GetFileInformationByHandle(f.get(), &info)) return false;
  *id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// The text with exactly one trailing "\" into out (kWorkChars).
bool WithSlash(const wchar_t* text, wchar_t* out) {
  if (!CopyWhole(out, int(kWorkChars), text)) return false;
  size_t len = wcslen(out);
  while (len > 0 && kx::IsSeparator(out[len - 1])) out[--len] = 0;
  return kx::AppendWhole(out, int(kWorkChars), L"\\");
}

// True when the folder, fully resolved, is the root of a volume or a drive:
// a drive root however it is spelled (Q:\., Q:\x\.., Q:., "." in a root),
// a share root (\\server\share), a mounted volume's root, or the folder that
// a mapped or substituted drive shows as its root. A path that cannot be
// resolved counts as a root: no tree is swept on a guess.
bool IsVolumeRoot(const wchar_t* folder) {
  if (kx::IsEmptyOrBareRoot(folder)) return true;
  wchar_t full[kWorkChars], volume[kWorkChars], a[kWorkChars], b[kWorkChars];
  const DWORD n = GetFullPathNameW(folder, kWorkChars, full, nullptr);
  if (n == 0 || n >= kWorkChars || kx::IsEmptyOrBareRoot(full)) return true;
  if (GetVolumePathNameW(full, volume, kWorkChars) && WithSlash(full, a) && WithSlash(volume, b) &&
      _wcsicmp(a, b) == 0)
    return true;
  // The system's own name for the folder: a mapped drive's target folder
  // is named by its drive root.
  wchar_t final[kWorkChars];
  if (FinalName(full, final) && kx::IsEmptyOrBareRoot(final)) return true;
  FileId self;
  if (!IdOf(full, &self)) return false;  // nothing there to sweep
  const DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    const wchar_t root[] = {wchar_t(L'A' + i), L':', L'\\', 0};
    FileId id;
    if (IdOf(root, &id) && id == self) return true;
  }
  return false;
}

// One entry of a folder being walked.
struct Entry {
  const wchar_t* path;  // folder\name, null when too long to address
  const WIN32_FIND_DATAW& data;
  bool link;            // a link or mount point, or a file that resolves outside the folder
};

// Calls fn(entry) for every entry of folder matching pattern but "." and "..";
// fn returns false to stop. False when the folder cannot be searched.
//
// Some systems show a link to a file as a plain file; it is recognised by
// its final name, which lies outside the folder.
template <typename Fn>
bool ForEachEntry(const wchar_t* folder, const wchar_t* pattern, Fn fn) {
  wchar_t spec[kPath];
  if (!Join(spec, folder, pattern)) return false;
  WIN32_FIND_DATAW fd;
  UniqueFind find(FindFirstFileW(spec, &fd));
  if (!find) return false;
  wchar_t folderFinal[kWorkChars];
  const bool haveFolderFinal = FinalName(folder, folderFinal);
  do {
    if (IsDots(fd.cFileName)) continue;
    wchar_t full[kPath];
    const bool addressable = Join(full, folder, fd.cFileName);
    bool link = IsLink(fd.dwFileAttributes);
    if (!link && addressable && !IsDir(fd)) {
      wchar_t fileFinal[kWorkChars], expected[kWorkChars];
      if (haveFolderFinal && FinalName(full, fileFinal)) {
        _snwprintf(expected, kWorkChars, L"%s\\%s", folderFinal, fd.cFileName);
        expected[kWorkChars - 1] = 0;
        link = _wcsicmp(fileFinal, expected) != 0;
      }
    }
    Entry e = {addressable ? full : nullptr, fd, link};
    if (!fn(e)) break;
  } while (FindNextFileW(find.get(), &fd));
  return true;
}

bool DeleteOneFile(const wchar_t* path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  return DeleteFileW(path) != FALSE;
}

// Removes a link or mount point itself, never what it points to. A link the
// system does not show as one cannot be removed without reaching its target:
// it is left alone (false).
bool RemoveLink(const Entry& e) {
  const DWORD a = e.data.dwFileAttributes;
  if (!IsLink(a)) return false;
  if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(e.path, a & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if (a & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(e.path) != FALSE;
  return DeleteFileW(e.path) != FALSE;
}

// The folder a tree operation was given, without trailing separators (so
// that a link is seen as the link, not as its target), into out (kPath).
bool TopFolder(const wchar_t* folder, wchar_t* out) {
  if (!CopyWhole(out, kPath, folder)) return false;
  size_t len = wcslen(out);
  while (len > 0 && kx::IsSeparator(out[len - 1])) out[--len] = 0;
  return len > 0;
}

// Deletes the files matching pattern in folder (and, recursive, in every
// sub-folder that is no link).
bool DeleteFilesIn(const wchar_t* folder, const wchar_t* pattern, bool recursive) {
  bool ok = true;
  ForEachEntry(folder, pattern, [&](const Entry& e) {
    if (IsDir(e.data)) return true;
    if (e.link)
      ok = e.path && RemoveLink(e) && ok;
    else
      ok = e.path && DeleteOneFile(e.path, e.data.dwFileAttributes) && ok;
    return true;
  });
  if (recursive) {
    ForEachEntry(folder, L"*", [&](const Entry& e) {
      if (!IsDir(e.data) || e.link) return true;
      ok = e.path && DeleteFilesIn(e.path, pattern, true) && ok;
      return true;
    });
  }
  return ok;
}

bool EmptyTree(const wchar_t* folder) {
  bool ok = true;
  bool searched = ForEachEntry(folder, L"*", [&](const Entry& e) {
    if (!e.path) {
      ok = false;
    } else if (e.link) {
      ok = RemoveLink(e) && ok;
    } else if (IsDir(e.data)) {
      ok = EmptyTree(e.path) && ok;
      if (e.data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(e.path, e.data.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
      ok = RemoveDirectoryW(e.path) != FALSE && ok;
    } else {
      ok = DeleteOneFile(e.path, e.data.dwFileAttributes) && ok;
    }
    return true;
  });
  return searched && ok;
}

HRESULT TreeSize(const wchar_t* folder, ULONGLONG* total) {
  HRESULT hr = S_OK;
  bool searched = ForEachEntry(folder, L"*", [&](const Entry& e) {
    if (e.link) return true;
    if (IsDir(e.data)) {
      if (!e.path) {
        hr = KX_E_NOT_FOUND;
        return false;
      }
      hr = TreeSize(e.path, total);
      return SUCCEEDED(hr);
    }
    *total += (ULONGLONG(e.data.nFileSizeHigh) << 32) | e.data.nFileSizeLow;
    return true;
  });
  if (!searched) {
    const HRESULT err = KxErrorHandler_TranslateWin32Error(GetLastError());
    return FAILED(err) ? err : KX_E_NOT_FOUND;
  }
  return hr;
}

bool SameText(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

DWORD DosDateTime(const wchar_t* path, bool local) {
  UniqueFile f(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return 0;
  FILETIME written, shown;
  if (!GetFileTime(f.get(), nullptr, nullptr, &written)) return 0;
  if (local) {
    if (!FileTimeToLocalFileTime(&written, &shown)) return 0;
  } else {
    shown = written;
  }
  WORD date = 0, time = 0;
  if (!FileTimeToDosDateTime(&shown, &date, &time)) return 0;
  return (DWORD(date) << 16) | time;
}

}  // namespace

// --- files -------------------------------------------------------------------

KX_EXTERN_C BOOL KXAPI KxDoesFileExist(LPCWSTR path) {
  if (!path || !path[0]) return FALSE;
  UniqueFile f(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (f) return TRUE;
  return GetLastError() == ERROR_SHARING_VIOLATION ? TRUE : FALSE;
}

KX_EXTERN_C HRESULT KXAPI KxGetFileSizeByName(LPCWSTR path, ULARGE_INTEGER* size) {
  if (size) size->QuadPart = 0;
  if (!path || !size) return E_INVALIDARG;
  UniqueFile f(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER li;
  if (!f || !GetFileSizeEx(f.get(), &li)) return KX_E_FILE_OPEN;
  size->QuadPart = ULONGLONG(li.QuadPart);
  return S_OK;
}

KX_EXTERN_C DWORD KXAPI KxDosGetDateTime(LPCWSTR path) { return path ? DosDateTime(path, true) : 0; }
KX_EXTERN_C DWORD KXAPI KxDosGetDateTimeUTC(LPCWSTR path) { return path ? DosDateTime(path, false) : 0; }

KX_EXTERN_C DWORD KXAPI KxGetDateTime(DWORD* out) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  const DWORD hundredths = t.wMilliseconds / 10;
  if (out) {
    out[0] = DWORD(t.wYear) | (DWORD(t.wMonth) << 16) | (DWORD(t.wDay) << 24);
    out[1] = hundredths | (DWORD(t.wSecond) << 8) | (DWORD(t.wMinute) << 16) | (DWORD(t.wHour) << 24);
  }
  return hundredths;
}

// --- folders ---------------------------------------------------------------------

KX_EXTERN_C BOOL KXAPI KxCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  if (!path || !path[0]) return FALSE;
  wchar_t work[kPath];
  if (!CopyWhole(work, kPath, path)) return FALSE;
  const size_t root = kx::RootLength(work);
  if (root > 2) {
    wchar_t r[kPath];
    wmemcpy(r, work, root);
    r[root] = 0;
    if (r[root - 1] != L'\\' && !kx::AppendWhole(r, kPath, L"\\")) return FALSE;
    DWORD a = GetFileAttributesW(r);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  }
  // Create each missing folder along the path, front to back.
  const size_t len = wcslen(work);
  for (size_t i = root; i <= len; ++i) {
    if (work[i] != L'\\' && work[i] != L'/' && work[i] != 0) continue;
    if (i == 0 || work[i - 1] == L'\\' || work[i - 1] == L'/') continue;
    const wchar_t saved = work[i];
    work[i] = 0;
    DWORD a = GetFileAttributesW(work);
    if (a == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryW(work, security) && GetLastError() != ERROR_ALREADY_EXISTS) return FALSE;
    } else if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
      return FALSE;
    }
    work[i] = saved;
  }
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxIsDirectoryEmpty(LPCWSTR folder) {
  if (!folder) return TRUE;
  if (wcslen(folder) >= size_t(kPath)) return FALSE;
  bool any = false;
  ForEachEntry(folder, L"*", [&](const Entry&) {
    any = true;
    return false;
  });
  return any ? FALSE : TRUE;
}

KX_EXTERN_C BOOL KXAPI KxIsDirectoryWritable(LPCWSTR folder) {
  if (!folder || !folder[0]) return FALSE;
  DWORD a = GetFileAttributesW(folder);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  wchar_t name[MAX_PATH];
  if (wcslen(folder) > MAX_PATH - 15) return FALSE;
  if (!GetTempFileNameW(folder, L"kxw", 0, name)) return FALSE;  // creates the file
  DeleteFileW(name);
  return TRUE;
}

KX_EXTERN_C HRESULT KXAPI KxGetDirectorySize(LPCWSTR folder, ULARGE_INTEGER* size) {
  if (!size) return E_INVALIDARG;
  size->QuadPart = 0;
  if (!folder || !folder[0]) return E_INVALIDARG;
  ULONGLONG total = 0;
  HRESULT hr = TreeSize(folder, &total);
  size->QuadPart = total;
  return hr;
}

KX_EXTERN_C BOOL KXAPI KxDeleteFiles(LPCWSTR folder, LPCWSTR pattern, BOOL recursive) {
  if (!folder || !folder[0] || !pattern || !pattern[0]) return FALSE;
  if (recursive && IsVolumeRoot(folder)) return FALSE;  // a whole volume is no tree to sweep
  wchar_t top[kPath];
  if (!TopFolder(folder, top)) return FALSE;
  const DWORD a = GetFileAttributesW(top);
  if (a != INVALID_FILE_ATTRIBUTES && IsLink(a)) return FALSE;  // the link's target is not this tree
  return DeleteFilesIn(top, pattern, recursive != FALSE) ? TRUE : FALSE;
}

KX_EXTERN_C BOOL KXAPI KxDeleteDirectoryTree(LPCWSTR folder, BOOL removeFolder) {
  if (IsVolumeRoot(folder)) return FALSE;
  wchar_t top[kPath];
  if (!TopFolder(folder, top)) return FALSE;
  const DWORD a = GetFileAttributesW(top);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  if (IsLink(a)) {
    // The folder given is itself a link: only the link can go.
    WIN32_FIND_DATAW self = {};
    self.dwFileAttributes = a;
    return removeFolder && RemoveLink(Entry{top, self, true}) ? TRUE : FALSE;
  }
  bool ok = EmptyTree(top);
  if (removeFolder) {
    if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(top, a & ~DWORD(FILE_ATTRIBUTE_READONLY));
    ok = RemoveDirectoryW(top) != FALSE && ok;
  }
  return ok ? TRUE : FALSE;
}

// --- unique names -----------------------------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxCreateTempFileAndNameEx(LPCWSTR prefix1, LPCWSTR prefix2, LPCWSTR suffix,
                                                    LPCWSTR numberFormat, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return E_INVALIDARG;
  buffer[0] = 0;
  if (!prefix1 && !prefix2 && !suffix) return E_INVALIDARG;
  // The number format must hold exactly one number directive and nothing that
  // reads further arguments.
  const wchar_t* fmt = numberFormat ? numberFormat : L"%d";
  int directives = 0;
  for (const wchar_t* p = fmt; *p; ++p) {
    if (*p != L'%') continue;
    if (p[1] == L'%') {
      ++p;
      continue;
    }
    ++p;
    while (*p && wcschr(L"-+ #0123456789l", *p)) ++p;
    if (!*p || !wcschr(L"diuxX", *p)) return E_INVALIDARG;
    ++directives;
  }
  if (directives != 1) return E_INVALIDARG;
  for (unsigned long n = 1; n != 0; ++n) {
    wchar_t number[32];
    int w = _snwprintf(number, 32, fmt, n);
    if (w < 0 || w >= 32) return E_INVALIDARG;
    wchar_t name[kPath];
    name[0] = 0;
    if (!kx::AppendWhole(name, kPath, prefix1 ? prefix1 : L"") || !kx::AppendWhole(name, kPath, prefix2 ? prefix2 : L"") ||
        !kx::AppendWhole(name, kPath, number) || !kx::AppendWhole(name, kPath, suffix ? suffix : L"") ||
        wcslen(name) + 1 > size_t(size))
      return E_INVALIDARG;
    UniqueFile f(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f) {
      wcscpy(buffer, name);
      return S_OK;
    }
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS || err == ERROR_SHARING_VIOLATION) continue;
    HRESULT hr = KxErrorHandler_TranslateWin32Error(err);
    return FAILED(hr) ? hr : E_FAIL;
  }
  return E_FAIL;
}

KX_EXTERN_C HRESULT KXAPI KxCreateTempFileAndName(LPCWSTR prefix, LPCWSTR suffix, LPWSTR buffer, int size) {
  return KxCreateTempFileAndNameEx(prefix, nullptr, suffix, nullptr, buffer, size);
}

KX_EXTERN_C HRESULT KXAPI KxGetUniqueSubFolder(LPCWSTR parent, LPCWSTR name, LPWSTR buffer, int size) {
  if (!parent || !name || !name[0] || !buffer || size < kPath) return E_INVALIDARG;
  buffer[0] = 0;
  wchar_t base[kPath];
  if (!CopyWhole(base, kPath, parent)) return E_INVALIDARG;
  if (base[0] && !KxAddSlashToPathName(base, kPath)) return E_INVALIDARG;
  for (unsigned long n = 0; n <= 65535; ++n) {
    wchar_t candidate[kPath];
    int w = n == 0 ? _snwprintf(candidate, kPath, L"%s%s", base, name)
                   : _snwprintf(candidate, kPath, L"%s%s%lu", base, name, n);
    if (w < 0 || w >= kPath) return E_INVALIDARG;
    DWORD a = GetFileAttributesW(candidate);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
      wcscpy(buffer, candidate);
      return S_OK;
    }
  }
  return E_FAIL;
}

KX_EXTERN_C HRESULT KXAPI KxCanMoveFolder(LPCWSTR folder) {
  if (!folder || !folder[0]) return E_INVALIDARG;
  HRESULT hr = S_OK;
  ForEachEntry(folder, L"*", [&](const Entry& e) {
    if (e.link) return true;
    if (!e.path) {
      hr = KX_E_FILES_IN_USE;
      return false;
    }
    if (IsDir(e.data)) {
      hr = KxCanMoveFolder(e.path);
    } else {
      UniqueFile f(CreateFileW(e.path, GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
      if (!f) hr = KX_E_FILES_IN_USE;
    }
    return hr == S_OK;
  });
  return hr;
}

// --- moving a folder ------------------------------------------------------------------

namespace {

struct MoveState {
  bool acrossVolumes;
  ULONGLONG total;  // bytes to copy across volumes
  ULONGLONG copied;
  KXMOVEFOLDERPROGRESS progress;
  void* data;
  DWORD moved;
  HRESULT firstFailure;
  bool cancelled;
};

void RecordFailure(MoveState& s, HRESULT hr) {
  if (s.firstFailure == S_OK) s.firstFailure = hr;
}

void MoveTree(MoveState& s, const wchar_t* source, const wchar_t* destination) {
  if (!KxCreateDirectory(destination, nullptr)) {
    RecordFailure(s, KX_E_FILE_WRITE);
    return;
  }
  ForEachEntry(source, L"*", [&](const Entry& e) {
    const wchar_t* from = e.path;
    const WIN32_FIND_DATAW& fd = e.data;
    if (e.link) {  // links are not followed: they stay where they are
      RecordFailure(s, KX_E_FILE_WRITE);
      return true;
    }
    wchar_t to[kPath];
    if (!from || !Join(to, destination, fd.cFileName)) {
      RecordFailure(s, KX_E_FILE_WRITE);
      return true;
    }
    if (IsDir(fd)) {
      MoveTree(s, from, to);
      if (!s.acrossVolumes) RemoveDirectoryW(from);
      return !s.cancelled;
    }
    if (!s.acrossVolumes) {
      if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        ++s.moved;
      else
        RecordFailure(s, KX_E_FILE_WRITE);
      return true;
    }
    if (!CopyFileW(from, to, FALSE)) {
      RecordFailure(s, KX_E_FILE_WRITE);
      return true;
    }
    ++s.moved;
    s.copied += (ULONGLONG(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    if (s.progress) {
      ULONGLONG pct = s.total ? s.copied * 100 / s.total : 100;
      if (pct > 100) pct = 100;
      if (s.progress(s.data, int(pct), fd.cFileName) < 0) {
        s.cancelled = true;
        return false;
      }
    }
    return true;
  });
}

// Full path with a trailing "\" in upper case, into out (kPath).
bool FolderKey(wchar_t* out, const wchar_t* path) {
  if (!KxQualifyPath(path, out, kPath)) return false;
  size_t len = wcslen(out);
  if (len == 0) return false;
  if (out[len - 1] != L'\\' && !kx::AppendWhole(out, kPath, L"\\")) return false;
  CharUpperW(out);
  return true;
}

}  // namespace

KX_EXTERN_C HRESULT KXAPI KxMoveFolder(LPCWSTR destination, LPCWSTR source, DWORD* movedCount,
                                       KXMOVEFOLDERPROGRESS progress, void* progressData) {
  if (movedCount) *movedCount = 0;
  if (!destination || !source) return E_INVALIDARG;
  if (IsVolumeRoot(source) || kx::IsEmptyOrBareRoot(destination)) return E_INVALIDARG;
  wchar_t src[kPath], dst[kPath];
  if (!FolderKey(src, source) || !FolderKey(dst, destination)) return E_FAIL;
  if (SameText(src, dst)) return S_OK;
  // The destination lies inside the source exactly when the source's full
  // path (with its trailing "\") is a prefix of the destination's.
  if (wcsncmp(dst, src, wcslen(src)) == 0) return KX_E_DEST_UNDER_SOURCE;

  wchar_t srcRoot[kPath], dstRoot[kPath];
  if (KxGetRootPathFromFilePath(src, srcRoot, kPath) <= 0 || KxGetRootPathFromFilePath(dst, dstRoot, kPath) <= 0)
    return E_FAIL;
  DWORD a = GetFileAttributesW(source);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return KX_E_NOT_FOUND;
  if (!KxCreateDirectory(destination, nullptr)) return KX_E_FILE_CREATE;

  MoveState s = {};
  s.acrossVolumes = !SameText(srcRoot, dstRoot);
  s.progress = progress;
  s.data = progressData;
  if (s.acrossVolumes) {
    ULARGE_INTEGER size;
    HRESULT hr = KxGetDirectorySize(source, &size);
    if (FAILED(hr)) return hr;
    s.total = size.QuadPart;
    const double needMb = 1.05 * (double(s.total) / 1048576.0 + 1.0);
    ULARGE_INTEGER freeBytes;
    if (GetDiskFreeSpaceExW(dstRoot, &freeBytes, nullptr, nullptr) && double(freeBytes.QuadPart) / 1048576.0 < needMb)
      return KX_E_DISK_FULL;
  }
  if (!KxIsDirectoryWritable(destination)) return KX_E_FILE_WRITE;
  if (s.acrossVolumes && progress) {
    LONG answer = progress(progressData, 0, nullptr);
    if (answer < 0) return answer;
  }
  wchar_t srcPath[kPath], dstPath[kPath];
  KxQualifyPath(source, srcPath, kPath);
  KxQualifyPath(destination, dstPath, kPath);
  KxRemoveSlashFromPathNameEnd(srcPath, kPath);
  KxRemoveSlashFromPathNameEnd(dstPath, kPath);
  MoveTree(s, srcPath, dstPath);
  if (s.cancelled) {
    if (s.acrossVolumes) s.moved = 0;
    if (movedCount) *movedCount = s.moved;
    return KX_E_CANCELLED;
  }
  if (s.acrossVolumes) {
    if (s.firstFailure == S_OK)
      KxDeleteDirectoryTree(srcPath, TRUE);
    else
      s.moved = 0;
  } else if (s.firstFailure == S_OK) {
    RemoveDirectoryW(srcPath);
  }
  if (movedCount) *movedCount = s.moved;
  return s.firstFailure;
}

// --- disk space --------------------------------------------------------------------

namespace {

DWORD DiskSpace(LPCWSTR path, DWORD unit, bool total) {
  const bool unc = path && path[0] == L'\\' && path[1] == L'\\';
  if (!path || !path[0]) return 0;
  ULARGE_INTEGER freeToCaller, totalBytes;
  if (!GetDiskFreeSpaceExW(path, &freeToCaller, &totalBytes, nullptr)) return unc ? 0xFFFFFFFFu : 0;
  ULONGLONG v = total ? totalBytes.QuadPart : freeToCaller.QuadPart;
  if (unit > 1) v /= unit;
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(v);
}

}  // namespace

KX_EXTERN_C DWORD KXAPI KxGetDiskFreeSpace(LPCWSTR path, DWORD unit) { return DiskSpace(path, unit, false); }
KX_EXTERN_C DWORD KXAPI KxGetDiskTotalSpace(LPCWSTR path, DWORD unit) { return DiskSpace(path, unit, true); }
