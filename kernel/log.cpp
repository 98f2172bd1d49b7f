// CLog: levelled lines in a text file, rolled over to "<name>.previous" at a
// size limit. Every operation holds the object's lock.
#include <cstdarg>
#include <cwchar>

#include "kx.h"
#include "log_abi.h"
#include "win32_handles.h"

namespace {

// Init opens the file and keeps its name and that of the backup. Write drops levels that are
// switched off, rolls the file over if it has reached the limit, then builds one line from several
// stream writes. Shutdown closes the file until the next Init. Write needs both file_ and
// initialised_, so after a failed Init or a failed reopen it returns KX_E_INIT_FAILED until Init
// succeeds.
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

// Writes wide text to the stream as UTF-8.
void PutText(FILE* f, const wchar_t* text) {
  // A UTF-16 unit takes at most three UTF-8 bytes, so this holds the longest message. A text that
  // did not fit would convert to 0 bytes and be skipped.
  char out[kMessageChars * 3 + 1];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof(out), nullptr, nullptr);
  if (n > 0) fputs(out, f);
}

FILE* OpenAppend(const wchar_t* name) { return _wfopen(name, L"a+t"); }

}  // namespace

CLog::CLog() : initialised_(0), file_(nullptr), flags_(0), maximumSize_(-1) {
  fileName_[0] = 0;
  previousName_[0] = 0;
  InitializeCriticalSection(&lock_);
  kx::UseSharedLogTable(this);
}

CLog::~CLog() {
  CloseFile();
  DeleteCriticalSection(&lock_);
}

void CLog::CloseFile() {
  if (file_) fclose(file_);
  file_ = nullptr;  // never closed twice
}

HRESULT CLog::Init(const wchar_t* fileName, LOGFLAGS flags, LONG maximumSize) {
  if (!fileName || flags == 0) return E_INVALIDARG;
  const size_t len = wcslen(fileName);
  // The suffix has 9 characters, so the longest accepted name has 250: 250 + 9 = 259, plus the
  // terminator makes 260.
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

  if (maximumSize_ > 0 && ftell(file_) >= maximumSize_) {
    CloseFile();
    // MoveFileW fails if the target exists, so the old backup has to go first.
    DeleteFileW(previousName_);
    MoveFileW(fileName_, previousName_);
    file_ = OpenAppend(fileName_);
    if (!file_) {
      initialised_ = 0;
      return KX_E_FILE_OPEN;
    }
  }

  fputs(Tag(level), file_);
  if (flags_ & LOGFLAGS_TIME) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    fprintf(file_, " %02d-%02d-%02d %02d:%02d:%02d ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  }
  if (flags_ & LOGFLAGS_SOURCE) {
    wchar_t where[kNameChars + 16];
    _snwprintf(where, kNameChars + 16, L"%15s(%4d): ", sourceFile ? KxGetFileNamePtrW(sourceFile) : L"", sourceLine);
    where[kNameChars + 15] = 0;
    PutText(file_, where);
  }
  wchar_t message[kMessageChars];
  message[0] = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    // No terminator is written when the text fills the count, hence the explicit zero below. A
    // text of 2000 characters keeps its first 1023.
    _vsnwprintf(message, kMessageChars - 1, format, args);
    va_end(args);
    message[kMessageChars - 1] = 0;
  }
  PutText(file_, message);
  fputs("\n", file_);
  fflush(file_);
  return S_OK;
}

void CLog::Shutdown() {
  kx::CriticalSectionLock hold(&lock_);
  initialised_ = 0;
  CloseFile();
}

const wchar_t* CLog::GetLogFileName() const { return fileName_; }
