// Number text core: reading numbers from typed text, writing decimal and
// fixed-point digits, and small text helpers. The locale values come in as
// arguments, so nothing here calls the system; the exported functions
// (kx_number.h) add the internationals block, and number_layout.h groups.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/text_copy.h"

namespace kx {
namespace num {

// Characters every writer of this unit may need, terminator included.
constexpr size_t kTextChars = 64;

// The locale values the scanner uses.
struct ScanLocale {
  const wchar_t* negative;  // locale negative sign ("-" when null or empty)
  const wchar_t* thousand;  // skipped; an empty separator never matches
  const wchar_t* decimal;   // written as "."; an empty separator never matches
};

bool IsSpace(wchar_t c);

// Copies the characters that form a number into out (at most 63 kept, the
// rest consumed and dropped; always terminated) and returns the offset where
// the scan stopped. Leading white space is skipped; then a minus sign (the
// locale's with locale, else "-") is written as "-"; then thousands
// separators are skipped (locale's, else ","), decimal separators are
// written as "." (locale's, else "."), digits copied, anything else stops.
size_t Scan(const wchar_t* text, const ScanLocale* locale, wchar_t out[kTextChars]);

// Conversions of scanned text.
uint32_t LeadingDigits32(const wchar_t* scanned);  // digits from the start, wrapping
uint64_t LeadingDigits64(const wchar_t* scanned);
int32_t ToInt32(const wchar_t* scanned);  // optional "-", saturating
int64_t ToInt64(const wchar_t* scanned);
double ToDouble(const wchar_t* scanned);

// Hexadecimal: white space, an optional "0x"/"0X", then hex digits (wrapping).
uint64_t Hex(const wchar_t* text, size_t* end_offset);

// The readers' default rule: a result of 0 whose stop character is neither
// the terminator nor white space is replaced by the default.
inline bool TakesDefault(bool is_zero, wchar_t stop) { return is_zero && stop != 0 && !IsSpace(stop); }

template <class T>
T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Decimal digits of a value ("-" for negatives); result: characters written.
size_t UnsignedToText(uint64_t value, wchar_t* out);
size_t SignedToText(int64_t value, wchar_t* out);

// Fixed-point text with "." and decimals (limited to 9; a negative count is
// 9 too) fraction digits, rounded half up; "-" only when a non-zero digit is
// shown. *used_decimals receives the count used.
size_t DoubleToText(double value, int decimals, wchar_t* out, int* used_decimals);

// Four characters from the code's bytes, lowest first; bytes outside 32-126
// become ".".
void FourCC(uint32_t code, wchar_t out[5]);

// Text helpers (see kx_number.h).
size_t ReplaceChars(wchar_t* text, wchar_t ch, wchar_t replacement);
size_t StripWhiteSpace(wchar_t* text);
wchar_t* PrepareName(const wchar_t* source, wchar_t* destination, int size);
size_t FixNameForMenu(wchar_t* destination, const wchar_t* source, int size);


// Where a number starts in number text: the leading characters that are
// not "-", ".", a digit 1-9 or a "0" followed by "." are kept as they are.
size_t NumberStart(const wchar_t* text, size_t length);

}  // namespace num
}  // namespace kx
