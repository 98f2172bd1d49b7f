// Exported number text: writers, locale formatters, readers and helpers.
#include <cwchar>

#include "inat/inat.h"
#include "kx.h"
#include "time/number_format.h"
#include "time/pure/number_layout.h"
#include "time/pure/number_text.h"

namespace kx {

// Puts a thin exported layer over the pure number core: each export screens null pointers, then
// writes, formats or reads numbers with the internationals block's separators and grouping.
// Writers turn a value into plain digits first and pass through the layout routine only when
// grouping is asked for. Readers run the scanner, which normalises typed text to "-", digits and
// ".", then hand that scratch text to a conversion. The Ex readers call the plain readers through
// one template that adds the default and the limits. The locale's separator pointers are borrowed
// from the block for the length of a call.
size_t FormatLocaleNumber(const wchar_t* number, size_t length, wchar_t* out, size_t capacity,
                          NumberStyle style, int fraction_digits) {
  const tKXINTERNATIONALS& in = Inat();
  const num::NumberLocale locale{in.thousandSeparator, in.decimalSeparator, unsigned(in.grouping),
                                 in.leadingZero != 0};
  return num::LayOutNumberText(number, length, locale, style, fraction_digits, out, capacity);
}

}  // namespace kx

namespace {

// The capacity passed is kTextChars, not the caller's real size, so a caller that asks for
// grouping must supply a buffer of 64 characters.
int Grouped(const wchar_t* digits, size_t length, WCHAR* text) {
  return int(kx::FormatLocaleNumber(digits, length, text, kx::num::kTextChars, kx::NumberStyle::kGrouped));
}

// LONG callers are widened to 64 bits with their sign, so one routine serves both widths. The
// ungrouped copy is unbounded and needs at most 21 characters: a sign, 19 digits and the
// terminator.
int WriteSigned(LONGLONG value, WCHAR* text, BOOL grouped) {
  if (!text) return 0;
  wchar_t digits[kx::num::kTextChars];
  size_t n = kx::num::SignedToText(value, digits);
  if (grouped) return Grouped(digits, n, text);
  wcscpy(text, digits);
  return int(n);
}

// Separate from WriteSigned because values above INT64_MAX would otherwise come out negative.
// Ungrouped output needs up to 20 digits and the terminator.
int WriteUnsigned(ULONGLONG value, WCHAR* text, BOOL grouped) {
  if (!text) return 0;
  wchar_t digits[kx::num::kTextChars];
  size_t n = kx::num::UnsignedToText(value, digits);
  if (grouped) return Grouped(digits, n, text);
  wcscpy(text, digits);
  return int(n);
}

// A zero return covers bad arguments as well as empty output. When an argument is rejected, text
// is left untouched, so it may not be terminated.
int Format(const WCHAR* number, WCHAR* text, int capacity, kx::NumberStyle style, int fraction = -1) {
  if (!number || !text || capacity <= 0) return 0;
  return int(kx::FormatLocaleNumber(number, wcslen(number), text, size_t(capacity), style, fraction));
}

void SetEnd(const WCHAR** end, const WCHAR* text, size_t offset) {
  if (end) *end = text + offset;
}

// Only locale mode passes the block's separators; a null locale makes the scanner take "-", ","
// and "." instead. The end pointer refers to the caller's text, not to the scanned copy, whose
// offsets differ once separators are skipped.
const WCHAR* ScanText(const WCHAR* text, bool locale, wchar_t* scanned, const WCHAR** end) {
  kx::num::ScanLocale sl = kx::InatScanLocale();
  size_t stop = kx::num::Scan(text, locale ? &sl : nullptr, scanned);
  SetEnd(end, text, stop);
  return text + stop;
}

// The Ex readers: default for text without a number, then the limits.
template <class T, class Reader>
T ReadEx(const WCHAR* text, T def, T minimum, T maximum, const WCHAR** end, Reader read) {
  // The reader gets this local pointer because the default rule needs the stop character even when
  // the caller passes no end.
  const WCHAR* stop = text;
  T v = read(text, &stop);
  // "abc" gives 0 and stops at "a", so the default is used; "0 dB" stops at a space and stays 0,
  // and empty text stays 0 as well.
  if (kx::num::TakesDefault(v == T(0), *stop)) v = def;
  if (end) *end = stop;
  // Clamping comes last, so the default obeys the limits too: default 5 with a minimum of 10
  // returns 10.
  return kx::num::Clamp(v, minimum, maximum);
}

}  // namespace

KX_EXTERN_C int KXAPI KxLongToText(LONG value, WCHAR* text, BOOL grouped) { return WriteSigned(value, text, grouped); }
KX_EXTERN_C int KXAPI KxDWordToText(DWORD value, WCHAR* text, BOOL grouped) { return WriteUnsigned(value, text, grouped); }
KX_EXTERN_C int KXAPI KxDWordLongToText(ULONGLONG value, WCHAR* text, BOOL grouped) {
  return WriteUnsigned(value, text, grouped);
}
KX_EXTERN_C int KXAPI KxLongLongToText(LONGLONG value, WCHAR* text, BOOL grouped) {
  return WriteSigned(value, text, grouped);
}

// Plain output keeps "." whatever the locale; only grouped output takes the locale's decimal
// separator. With "," and groups of 3, 1234.5 at two decimals becomes "1234.50", then "1,234.50".
KX_EXTERN_C int KXAPI KxDoubleToText(WCHAR* text, double value, int decimals, BOOL grouped) {
  if (!text) return 0;
  wchar_t digits[kx::num::kTextChars];
  int used = 0;
  size_t n = kx::num::DoubleToText(value, decimals, digits, &used);
  // The layout gets the count actually used, not the caller's: a request of -1 yields 9 digits
  // here, and passing 12 on would pad the text with three zeros.
  if (grouped)
    return int(kx::FormatLocaleNumber(digits, n, text, kx::num::kTextChars, kx::NumberStyle::kGroupedDecimal, used));
  wcscpy(text, digits);
  return int(n);
}

KX_EXTERN_C int KXAPI KxFormatNumber(const WCHAR* number, WCHAR* text, int capacity) {
  return Format(number, text, capacity, kx::NumberStyle::kGrouped);
}
KX_EXTERN_C int KXAPI KxFormatDecimalNumber(const WCHAR* number, WCHAR* text, int capacity) {
  return Format(number, text, capacity, kx::NumberStyle::kDecimal);
}
// Every negative count is folded to -1, which keeps the input's own fraction digits. A count of 2
// turns "1234.567" into "1,234.57" with "," and "." as separators and groups of 3.
KX_EXTERN_C int KXAPI KxFormatGroupDecimalNumber(const WCHAR* number, WCHAR* text, int capacity, int fractionDigits) {
  return Format(number, text, capacity, kx::NumberStyle::kGroupedDecimal, fractionDigits < 0 ? -1 : fractionDigits);
}

KX_EXTERN_C WCHAR* KXAPI KxFourCCToString(DWORD code, WCHAR* text) {
  if (text) kx::num::FourCC(code, text);
  return text;
}

// A scanned minus sign is not a digit, so "-5" reads as 0, and values past 32 bits wrap. On null
// text the end pointer is not written; this holds for all the readers here.
KX_EXTERN_C DWORD KXAPI KxTextToDWordToken(const WCHAR* text, const WCHAR** end) {
  if (!text) return 0;
  wchar_t s[kx::num::kTextChars];
  ScanText(text, true, s, end);
  return kx::num::LeadingDigits32(s);
}
KX_EXTERN_C ULONGLONG KXAPI KxTextToDWordLongToken(const WCHAR* text, const WCHAR** end) {
  if (!text) return 0;
  wchar_t s[kx::num::kTextChars];
  ScanText(text, true, s, end);
  return kx::num::LeadingDigits64(s);
}
// Saturates where the unsigned readers wrap: "3000000000" returns 2147483647.
KX_EXTERN_C LONG KXAPI KxTextToLongToken(const WCHAR* text, const WCHAR** end) {
  if (!text) return 0;
  wchar_t s[kx::num::kTextChars];
  ScanText(text, true, s, end);
  return kx::num::ToInt32(s);
}
KX_EXTERN_C LONGLONG KXAPI KxTextToLongLongToken(const WCHAR* text, const WCHAR** end) {
  if (!text) return 0;
  wchar_t s[kx::num::kTextChars];
  ScanText(text, true, s, end);
  return kx::num::ToInt64(s);
}
// Parses 64 bits and keeps the low 32, so "1FFFFFFFF" gives 0xFFFFFFFF. Hex text bypasses the
// scanner, so no separators or signs are accepted.
KX_EXTERN_C DWORD KXAPI KxHexToDWordToken(const WCHAR* text, const WCHAR** end) {
  if (!text) return 0;
  size_t stop = 0;
  DWORD v = DWORD(kx::num::Hex(text, &stop));
  SetEnd(end, text, stop);
  return v;
}
KX_EXTERN_C ULONGLONG KXAPI KxHexToDWordLongToken(const WCHAR* text, const WCHAR** end) {
  if (!text) return 0;
  size_t stop = 0;
  ULONGLONG v = kx::num::Hex(text, &stop);
  SetEnd(end, text, stop);
  return v;
}
KX_EXTERN_C double KXAPI KxTextToDoubleToken(const WCHAR* text, const WCHAR** end, BOOL localeMode) {
  if (!text) return 0;
  wchar_t s[kx::num::kTextChars];
  ScanText(text, localeMode != 0, s, end);
  return kx::num::ToDouble(s);
}

// Null text returns the clamped default here, before the template would read the stop character
// through it.
KX_EXTERN_C DWORD KXAPI KxTextToDWordTokenEx(const WCHAR* text, DWORD def, DWORD minimum, DWORD maximum,
                                             const WCHAR** end) {
  if (!text) return kx::num::Clamp(def, minimum, maximum);
  return ReadEx<DWORD>(text, def, minimum, maximum, end, KxTextToDWordToken);
}
KX_EXTERN_C ULONGLONG KXAPI KxTextToDWordLongTokenEx(const WCHAR* text, ULONGLONG def, ULONGLONG minimum,
                                                     ULONGLONG maximum, const WCHAR** end) {
  if (!text) return kx::num::Clamp(def, minimum, maximum);
  return ReadEx<ULONGLONG>(text, def, minimum, maximum, end, KxTextToDWordLongToken);
}
KX_EXTERN_C LONG KXAPI KxTextToLongTokenEx(const WCHAR* text, LONG def, LONG minimum, LONG maximum,
                                           const WCHAR** end) {
  if (!text) return kx::num::Clamp(def, minimum, maximum);
  return ReadEx<LONG>(text, def, minimum, maximum, end, KxTextToLongToken);
}
KX_EXTERN_C LONGLONG KXAPI KxTextToLongLongTokenEx(const WCHAR* text, LONGLONG def, LONGLONG minimum,
                                                   LONGLONG maximum, const WCHAR** end) {
  if (!text) return kx::num::Clamp(def, minimum, maximum);
  return ReadEx<LONGLONG>(text, def, minimum, maximum, end, KxTextToLongLongToken);
}
KX_EXTERN_C DWORD KXAPI KxHexToDWordTokenEx(const WCHAR* text, DWORD def, DWORD minimum, DWORD maximum,
                                            const WCHAR** end) {
  if (!text) return kx::num::Clamp(def, minimum, maximum);
  return ReadEx<DWORD>(text, def, minimum, maximum, end, KxHexToDWordToken);
}
KX_EXTERN_C ULONGLONG KXAPI KxHexToDWordLongTokenEx(const WCHAR* text, ULONGLONG def, ULONGLONG minimum,
                                                    ULONGLONG maximum, const WCHAR** end) {
  if (!text) return kx::num::Clamp(def, minimum, maximum);
  return ReadEx<ULONGLONG>(text, def, minimum, maximum, end, KxHexToDWordLongToken);
}
// The lambda binds localeMode so that the reader has the two-argument shape the template calls.
KX_EXTERN_C double KXAPI KxTextToDoubleTokenEx(const WCHAR* text, double def, double minimum, double maximum,
                                               const WCHAR** end, BOOL localeMode) {
  if (!text) return kx::num::Clamp(def, minimum, maximum);
  return ReadEx<double>(text, def, minimum, maximum, end,
                        [localeMode](const WCHAR* t, const WCHAR** e) { return KxTextToDoubleToken(t, e, localeMode); });
}

// Returns the length of the text, not the number of replacements.
KX_EXTERN_C int KXAPI KxStringReplaceChars(WCHAR* text, WCHAR ch, WCHAR replacement) {
  return text ? int(kx::num::ReplaceChars(text, ch, replacement)) : 0;
}
KX_EXTERN_C int KXAPI KxStripWhiteSpace(WCHAR* text) { return text ? int(kx::num::StripWhiteSpace(text)) : 0; }
// Text of white space alone returns null but still leaves an empty destination, so null does not
// mean that nothing was written.
KX_EXTERN_C WCHAR* KXAPI KxPrepareName(const WCHAR* source, WCHAR* destination, int size) {
  return kx::num::PrepareName(source, destination, size);
}
KX_EXTERN_C int KXAPI KxFixNameForMenu(WCHAR* destination, const WCHAR* source, int size) {
  return int(kx::num::FixNameForMenu(destination, source, size));
}
