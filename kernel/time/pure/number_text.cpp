// Number text core (see number_text.h).
#include "number_text.h"

#include <cmath>
#include <cwchar>

#include "time/float_convert.h"

namespace kx {
namespace num {
namespace {

// Converts between numbers and text without locale lookups or allocation, and holds the small text
// helpers beside them. Reading has two stages: Scan reduces typed text to "-", digits and "." in a
// fixed buffer, and the conversions then stop at the first character they cannot use. Hex reads
// raw text directly. The writers all build on UnsignedToText and rely on the caller's buffer being
// large enough, while the name helpers take a size.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Length of a match of sep at text (0 when sep is empty or does not match).
size_t Match(const wchar_t* text, const wchar_t* sep) {
  // Returning 0 for an empty separator keeps the scan loop from matching without advancing, which
  // would never end.
  if (!sep || !*sep) return 0;
  size_t n = 0;
  while (sep[n]) {
    if (text[n] != sep[n]) return 0;
    ++n;
  }
  return n;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

// Covers tab to carriage return, the space and the ideographic space U+3000.
bool IsSpace(wchar_t c) { return c == L' ' || (c >= 9 && c <= 13) || c == 0x3000; }

size_t Scan(const wchar_t* text, const ScanLocale* locale, wchar_t out[kTextChars]) {
  size_t i = 0, n = 0;
  auto put = [&](wchar_t c) {
    if (n < kTextChars - 1) out[n++] = c;
  };
  while (IsSpace(text[i])) ++i;
  // A locale sign is tried first, but a plain "-" is still accepted below when the locale's sign
  // differs.
  const wchar_t* negative = locale && locale->negative && *locale->negative ? locale->negative : L"-";
  if (size_t m = Match(text + i, negative)) {
    put(L'-');
    i += m;
  } else if (text[i] == L'-') {
    put(L'-');
    ++i;
  }
  const wchar_t* thousand = locale ? locale->thousand : L",";
  const wchar_t* decimal = locale ? locale->decimal : L".";
  // The decimal separator is tested before the thousands separator, so it wins if both are the
  // same. With "." for thousands and "," for decimals, "-1.234,5" becomes "-1234.5".
  for (;;) {
    wchar_t c = text[i];
    if (IsDigit(c)) {
      put(c);
      ++i;
    } else if (size_t m = Match(text + i, decimal)) {
      put(L'.');
      i += m;
    } else if (size_t t = Match(text + i, thousand)) {
      i += t;
    } else {
      break;
    }
  }
  out[n] = 0;
  return i;
}

uint32_t LeadingDigits32(const wchar_t* s) {
  uint32_t v = 0;
  for (; IsDigit(*s); ++s) v = v * 10 + uint32_t(*s - L'0');
  return v;
}

uint64_t LeadingDigits64(const wchar_t* s) {
  uint64_t v = 0;
  for (; IsDigit(*s); ++s) v = v * 10 + uint64_t(*s - L'0');
  return v;
}

int64_t ToInt64(const wchar_t* s) {
  bool negative = *s == L'-';
  if (negative) ++s;
  uint64_t v = 0;
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; IsDigit(*s); ++s) {
    uint64_t d = uint64_t(*s - L'0');
    // Tests before multiplying, so v never passes the limit. For positives, 922337203685477580
    // followed by 7 just fits INT64_MAX; followed by 8 it saturates.
    if (v > (limit - d) / 10) {
      v = limit;
      break;
    }
    v = v * 10 + d;
  }
  // Negating as unsigned lets the magnitude 2^63 become INT64_MIN without signed overflow.
  return negative ? int64_t(0 - v) : int64_t(v);
}

int32_t ToInt32(const wchar_t* s) {
  int64_t v = ToInt64(s);
  return int32_t(Clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

double ToDouble(const wchar_t* s) {
  if (!*s) return 0;
  return std::wcstod(s, nullptr);
}

uint64_t Hex(const wchar_t* text, size_t* end_offset) {
  size_t i = 0;
  while (IsSpace(text[i])) ++i;
  if (text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) i += 2;
  uint64_t v = 0;
  // Beyond 16 digits the highest ones are shifted out.
  for (int d; (d = HexDigit(text[i])) >= 0; ++i) v = (v << 4) | uint64_t(d);
  if (end_offset) *end_offset = i;
  return v;
}

size_t UnsignedToText(uint64_t value, wchar_t* out) {
  wchar_t digits[24];
  size_t n = 0;
  do {
    digits[n++] = wchar_t(L'0' + value % 10);
    value /= 10;
  } while (value);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = 0;
  return n;
}

size_t SignedToText(int64_t value, wchar_t* out) {
  if (value >= 0) return UnsignedToText(uint64_t(value), out);
  out[0] = L'-';
  // Unsigned negation also handles INT64_MIN, whose magnitude does not fit in int64_t.
  return 1 + UnsignedToText(0 - uint64_t(value), out + 1);
}

size_t DoubleToText(double value, int decimals, wchar_t* out, int* used_decimals) {
  // Half a unit of the last digit, as single-precision constants.
  static const float kHalf[10] = {0.5f, 0.05f, 0.005f, 0.0005f, 0.00005f,
                                  0.000005f, 0.0000005f, 0.00000005f, 0.000000005f, 0.0000000005f};
  static const uint64_t kPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                      1000000000};
  // The cast turns a negative count into a huge one, so a single test limits both ends to 9.
  unsigned d = unsigned(decimals) > 9 ? 9 : unsigned(decimals);
  if (used_decimals) *used_decimals = int(d);
  if (!(value == value)) value = 0;
  // Adding half a unit first lets truncation do the rounding, carry included: 1.999 at two
  // decimals becomes about 2.004, giving i = 2, f = 0 and "2.00".
  double a = std::fabs(value) + double(kHalf[d]);
  int64_t i = TruncToInt64(a);
  double frac = a - double(i);
  if (frac < 0) frac = 0;
  uint64_t f = uint64_t(TruncToInt64(frac * double(kPow10[d])));
  // Keeps f within d digits; for values beyond int64_t, i saturates and the remainder can be huge.
  if (f >= kPow10[d]) f = kPow10[d] - 1;
  size_t n = 0;
  if (value < 0 && (i != 0 || f != 0)) out[n++] = L'-';
  n += UnsignedToText(uint64_t(i), out + n);
  if (d > 0) {
    // With d = 2 and f = 5 this writes "105"; the "." then replaces the 1, leaving ".05".
    UnsignedToText(f + kPow10[d], out + n);  // "1" and d zero-padded digits
    out[n] = L'.';
    n += d + 1;
  }
  return n;
}

// 0x34363248 gives "H264".
void FourCC(uint32_t code, wchar_t out[5]) {
  for (int i = 0; i < 4; ++i) {
    unsigned b = (code >> (8 * i)) & 0xFF;
    out[i] = b >= 32 && b <= 126 ? wchar_t(b) : L'.';
  }
  out[4] = 0;
}

size_t ReplaceChars(wchar_t* text, wchar_t ch, wchar_t replacement) {
  size_t n = 0;
  for (; text[n]; ++n)
    if (text[n] == ch) text[n] = replacement;
  return n;
}

size_t StripWhiteSpace(wchar_t* text) {
  size_t begin = 0, end = 0;
  while (IsSpace(text[begin])) ++begin;
  for (size_t i = begin; text[i]; ++i)
    if (!IsSpace(text[i])) end = i + 1;
  // For text of white space alone end is still 0, so this stops the subtraction from wrapping.
  if (end < begin) end = begin;
  size_t n = end - begin;
  for (size_t i = 0; i < n; ++i) text[i] = text[begin + i];
  text[n] = 0;
  return n;
}

wchar_t* PrepareName(const wchar_t* source, wchar_t* destination, int size) {
  if (!source || !destination || size <= 0) return nullptr;
  size_t begin = 0, end = 0;
  while (IsSpace(source[begin])) ++begin;
  for (size_t i = begin; source[i]; ++i)
    if (!IsSpace(source[i])) end = i + 1;
  if (end <= begin) {
    destination[0] = 0;
    return nullptr;
  }
  CopyBounded(destination, size_t(size), source + begin, end - begin);
  return destination;
}

// Doubles "&" because menus treat a single one as a mnemonic prefix. "A&B" with size 4 gives
// "A&&"; with size 3 only "A" fits.
size_t FixNameForMenu(wchar_t* destination, const wchar_t* source, int size) {
  if (!destination || size <= 0) return 0;
  size_t cap = size_t(size) - 1, n = 0;
  for (size_t i = 0; source && source[i]; ++i) {
    size_t need = source[i] == L'&' ? 2 : 1;
    if (n + need > cap) break;  // never half of a doubled "&&"
    destination[n++] = source[i];
    if (need == 2) destination[n++] = L'&';
  }
  destination[n] = 0;
  return n;
}

size_t NumberStart(const wchar_t* text, size_t length) {
  size_t i = 0;
  for (; i < length; ++i) {
    wchar_t c = text[i];
    if (c == L'-' || c == L'.' || (c >= L'1' && c <= L'9')) break;
    // A zero not followed by "." counts as leading text, so "007" starts at offset 2 and a lone
    // "0" has no start and returns length.
    if (c == L'0' && i + 1 < length && text[i + 1] == L'.') break;
  }
  return i;
}

}  // namespace num
}  // namespace kx
