// Byte counts and free disk space as text for the user, with the user's
// grouping and decimal separator.
#include <cstdarg>

#include "error/error_report.h"
#include "kx.h"
#include "path_text.h"
#include "printf/printf.h"
#include "text_ids.h"

namespace {


int Format(LPWSTR buffer, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = kx::FormatBounded(buffer, KX_SIZE_TEXT_CHARS, format, args);
  va_end(args);
  return int(n);
}

struct SizeFormats {
  const wchar_t* bytes;
  const wchar_t* kb;
  const wchar_t* mb;
  const wchar_t* gb;
};

int ByteSizeText(LONGLONG bytes, LPWSTR buffer, const SizeFormats& f) {
  if (!buffer) return 0;
  // The thresholds are 1000 × 1024 and 1000 × 1024 × 1000, not powers of two.
  if (bytes >= 0x100000000LL || bytes >= 1024000000LL) return Format(buffer, f.gb, double(bytes) / 1073741824.0);
  // The unit changes before the value reaches 1: 1024000 bytes give about 0.98 MB, where KB would
  // show 1000.
  if (bytes >= 1024000LL) return Format(buffer, f.mb, double(bytes) / 1048576.0);
  if (bytes >= 1024LL) {
    double kb = double(bytes) / 1024.0;
    return Format(buffer, f.kb, kb < 0.01 ? 0.01 : kb);
  }
  return Format(buffer, f.bytes, int(bytes));
}

}  // namespace

KX_EXTERN_C int KXAPI KxGetByteSizeText(LONGLONG bytes, LPWSTR buffer) {
  return ByteSizeText(bytes, buffer, {L"%d", L"$.2fKB", L"$.2fMB", L"$.2fGB"});
}

KX_EXTERN_C int KXAPI KxGetByteSizeText2(LONGLONG bytes, LPWSTR buffer) {
  return ByteSizeText(bytes, buffer, {L"%d bytes", L"$.2f KB", L"$.2f MB", L"$.2f GB"});
}

KX_EXTERN_C int KXAPI KxFormatDiskFreeSpace(LPCWSTR path, LPWSTR buffer) {
  if (!buffer) return 0;
  const DWORD units = path && path[0] ? KxGetDiskFreeSpace(path, 102400) : 0xFFFFFFFFu;
  wchar_t format[KX_SIZE_TEXT_CHARS];
  if (units == 0xFFFFFFFFu) {
    kx::ModuleString(IDS_KX_DISK_SPACE_NONE, format, KX_SIZE_TEXT_CHARS);
    return int(kx::FormatText(buffer, KX_SIZE_TEXT_CHARS, format));
  }
  kx::ModuleString(IDS_KX_DISK_SPACE, format, KX_SIZE_TEXT_CHARS);
  return Format(buffer, format, units);
}
