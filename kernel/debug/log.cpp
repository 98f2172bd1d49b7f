// CLog: levelled lines in a text file, rolled over to "<name>.previous" at a
// size limit. Every operation holds the object's lock; several processes may
// write one log at once (each line is one appending write). The object's
// construction, destruction and memory are log_lifetime.cpp's.
#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "kx.h"
#include "support/win32_handles.h"

namespace {

constexpr int kNameChars = 260;
constexpr int kMessageChars = 1024;  // at most 1023 stored, always terminated
constexpr wchar_t kPreviousSuffix[] = L".previous";

const char* Tag(LOGFLAGS level) {
  switch (level & 0xFFFF) {
    case LOGFLAGS_ERROR: return "ERR ";
    case LOGFLAGS_WARNING: return "WARN";
    case LOGFLAGS_INFO: return "INFO";
    case LOGFLAGS_DEBUG: return "DBG ";
    default: return "????";
  }
}

// One log line as it goes to disk: UTF-8, each line feed written as CR LF
// (the text-file line end). Long enough for the tag, the time, the source
// position and a whole message even if every character doubles.
class Line {
 public:
  void Append(const char* text) {
    for (; *text; ++text) Put(*text);
  }
  void AppendWide(const wchar_t* text) {
    char utf8[kMessageChars * 3 + 1];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr) > 0) Append(utf8);
  }
  void End() { Put('\n'); }
  const char* data() const { return bytes_; }
  DWORD size() const { return size_; }

 private:
  void Put(char c) {
    if (c == '\n' && size_ < sizeof(bytes_)) bytes_[size_++] = '\r';
    if (size_ < sizeof(bytes_)) bytes_[size_++] = c;
  }
  char bytes_[2 * (kMessageChars * 3 + kNameChars * 3 + 64)];
  DWORD size_ = 0;
};

// Opens the log for appending in the system's atomic sense: the handle may
// only append, so every write lands at the end of the file whatever other
// writers, in this process or another, wrote meanwhile. Reading, writing and
// deleting are shared, so that readers, other writers and another writer's
// roll-over (which renames the file) are not locked out. The stream owns
// the handle; lines are written through the handle, one write per line.
FILE* OpenAppend(const wchar_t* name) {
  kx::UniqueFile h(CreateFileW(name, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_APPEND | _O_WRONLY | _O_BINARY);
  if (fd < 0) return nullptr;
  h.release();  // the descriptor owns the handle now
  FILE* f = _wfdopen(fd, L"ab");
  if (!f) _close(fd);
  return f;
}

// Writers of one log in several processes take turns through a named mutex
// of that file (named after its full path), so that no two lines and no
// write and roll-over overlap even where the system's appending writes are
// not atomic between processes. Held for one line; a writer that died
// holding it leaves it abandoned, which the next one takes over.
class FileTurn {
 public:
  explicit FileTurn(const wchar_t* fileName) {
    wchar_t full[kNameChars + 16], name[kNameChars + 32];
    const DWORD n = GetFullPathNameW(fileName, kNameChars + 16, full, nullptr);
    if (n == 0 || n >= kNameChars + 16) return;
    CharUpperW(full);
    for (wchar_t* p = full; *p; ++p)
      if (*p == L'\\') *p = L'/';
    _snwprintf(name, kNameChars + 32, L"Halvard.KxLog:%s", full);
    name[kNameChars + 31] = 0;
    mutex_.reset(CreateMutexW(nullptr, FALSE, name));
    if (mutex_) {
      const DWORD w = WaitForSingleObject(mutex_.get(), INFINITE);
      held_ = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    }
  }
  ~FileTurn() {
    if (held_) ReleaseMutex(mutex_.get());
  }
  FileTurn(const FileTurn&) = delete;
  FileTurn& operator=(const FileTurn&) = delete;

 private:
  kx::UniqueKernelHandle mutex_;
  bool held_ = false;
};

HANDLE HandleOf(FILE* f) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))); }

// True when the name still refers to the file behind the handle (another
// writer's roll-over may have renamed it away).
bool NameIsFile(const wchar_t* name, HANDLE file) {
  BY_HANDLE_FILE_INFORMATION ours, named;
  kx::UniqueFile f(CreateFileW(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f || !GetFileInformationByHandle(f.get(), &named) || !GetFileInformationByHandle(file, &ours)) return false;
  return ours.nFileIndexHigh == named.nFileIndexHigh && ours.nFileIndexLow == named.nFileIndexLow &&
         ours.dwVolumeSerialNumber == named.dwVolumeSerialNumber;
}

}  // namespace

void CLog::CloseFile() {
  if (file_) fclose(file_);
  file_ = nullptr;  // never closed twice
}

HRESULT CLog::Init(const wchar_t* fileName, LOGFLAGS flags, LONG maximumSize) {
  if (!fileName || flags == 0) return E_INVALIDARG;
  const size_t len = wcslen(fileName);
  if (len == 0 || len + wcslen(kPreviousSuffix) >= size_t(kNameChars)) return E_INVALIDARG;
  kx::CriticalSectionLock hold(&lock_);
  CloseFile();
  initialised_ = 0;
  wcscpy(fileName_, fileName);
  wcscpy(previousName_, fileName);
  wcscat(previousName_, kPreviousSuffix);
  flags_ = flags;
  maximumSize_ = maximumSize;
  file_ = OpenAppend(fileName_);
  if (!file_) return KX_E_FILE_OPEN;
  initialised_ = 1;
  return S_OK;
}

HRESULT CLog::Write(LOGFLAGS level, const wchar_t* sourceFile, int sourceLine, const wchar_t* format, ...) {
  kx::CriticalSectionLock hold(&lock_);
  if (!initialised_ || !file_) return KX_E_INIT_FAILED;
  if ((level & flags_ & 0xFFFF) == 0) return S_OK;

  // Roll-over: the log is renamed over the previous copy in one step, so the
  // history goes only when its successor takes its place. When the rename
  // cannot be done (another opener holds the log without delete sharing),
  // the line still goes into the log and the failure is reported; the next
  // write tries again. When another writer has already rolled the file
  // over, this one only follows it to the new file.
  FileTurn turn(fileName_);
  HRESULT rolled = S_OK;
  LARGE_INTEGER size;
  if (maximumSize_ > 0 && GetFileSizeEx(HandleOf(file_), &size) && size.QuadPart >= maximumSize_) {
    bool reopen = !NameIsFile(fileName_, HandleOf(file_));
    if (!reopen) {
      reopen = MoveFileExW(fileName_, previousName_, MOVEFILE_REPLACE_EXISTING) != FALSE;
      if (!reopen) {
        rolled = KxErrorHandler_TranslateWin32Error(GetLastError());
        if (SUCCEEDED(rolled)) rolled = KX_E_FILE_WRITE;
      }
    }
    if (reopen) {
      CloseFile();
      file_ = OpenAppend(fileName_);
      if (!file_) {
        initialised_ = 0;
        return KX_E_FILE_OPEN;
      }
    }
  }

  Line line;
  line.Append(Tag(level));
  if (flags_ & LOGFLAGS_TIME) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    snprintf(stamp, sizeof(stamp), " %02d-%02d-%02d %02d:%02d:%02d ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    line.Append(stamp);
  }
  if (flags_ & LOGFLAGS_SOURCE) {
    wchar_t where[kNameChars + 16];
    _snwprintf(where, kNameChars + 16, L"%15s(%4d): ", sourceFile ? KxGetFileNamePtrW(sourceFile) : L"", sourceLine);
    where[kNameChars + 15] = 0;
    line.AppendWide(where);
  }
  wchar_t message[kMessageChars];
  message[0] = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    _vsnwprintf(message, kMessageChars - 1, format, args);
    va_end(args);
    message[kMessageChars - 1] = 0;
  }
  line.AppendWide(message);
  line.End();
  DWORD written = 0;
  if (!WriteFile(HandleOf(file_), line.data(), line.size(), &written, nullptr) || written != line.size())
    return FAILED(rolled) ? rolled : KX_E_FILE_WRITE;
  return rolled;
}

void CLog::Shutdown() {
  kx::CriticalSectionLock hold(&lock_);
  initialised_ = 0;
  CloseFile();
}

const wchar_t* CLog::GetLogFileName() const { return fileName_; }
