// Labelled values: a number with its unit ("12.34 dB") in a slice of the
// kernel language record's temporary string ring.
#include <cwchar>

#include "kx.h"
#include "lang/lang_record.h"
#include "printf/printf.h"
#include "text_ids.h"
#include "time/float_convert.h"
#include "time/pure/number_text.h"

namespace {

// Most characters of one labelled text: a ring request may need no more
// than the ring's reserve of 1024 characters, terminator included.
constexpr size_t kMaxChars = 1023;

// "$.Xz" or "$.Xf" with X the number of decimals (1-9).
void Template(WCHAR* out, int decimals, WCHAR conversion) {
  out[0] = L'$';
  out[1] = L'.';
  out[2] = WCHAR(L'0' + (decimals > 9 ? 9 : decimals));
  out[3] = conversion;
  out[4] = 0;
}

// The number and label in a ring slice as long as they need.
const WCHAR* InRing(const WCHAR* number, size_t n, const WCHAR* label) {
  tKXLANG* lang = kx::KernelLang();
  size_t label_len = label ? wcslen(label) : 0;
  size_t need = n + label_len > kMaxChars ? kMaxChars : n + label_len;
  WCHAR* slice = KxGetTempStringBuffer(lang, int(need));
  if (!slice) return kx::KernelString(IDS_KX_LABEL_ERROR);
  size_t k = kx::CopyBounded(slice, need + 1, number, n);
  kx::CopyBounded(slice + k, need + 1 - k, label ? label : L"", label_len);
  return slice;
}

}  // namespace

KX_EXTERN_C const WCHAR* KXAPI KxGetLabeledStringFixed(LONG value, int decimals, LONG floor, const WCHAR* label) {
  if (floor != 0 && value <= floor) return kx::KernelString(IDS_KX_LABEL_MINUS_INFINITY);
  WCHAR number[kx::num::kTextChars * 2], format[8];
  size_t n;
  if (decimals <= 0) {
    n = kx::FormatInto(number, sizeof number / sizeof number[0], L"$d", value);
  } else {
    Template(format, decimals, L'z');
    n = kx::FormatInto(number, sizeof number / sizeof number[0], format, value);
  }
  return InRing(number, n, label);
}

KX_EXTERN_C const WCHAR* KXAPI KxGetLabeledStringFloat(float value, int decimals, float floor, const WCHAR* label) {
  if (floor != 0 && value <= floor) return kx::KernelString(IDS_KX_LABEL_MINUS_INFINITY);
  // Up to 39 integer digits with grouping, a sign and 9 decimals.
  WCHAR number[128], format[8];
  size_t n;
  if (decimals <= 0) {
    n = kx::FormatInto(number, 128, L"$d", kx::TruncToInt32(value));
  } else {
    Template(format, decimals, L'f');
    n = kx::FormatInto(number, 128, format, double(value));
  }
  return InRing(number, n, label);
}
