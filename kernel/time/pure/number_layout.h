// Locale layout of number text: the one routine that groups digits, places
// the decimal separator, rounds to a count of fraction digits and applies
// the leading-zero rule, for every number the kernel shows (the number
// writers, the locale formatters and the formatted-text engine). Its rules
// are those of the system's number formatter with a NUMBERFMTW record, for
// numbers of any length and any count of fraction digits.
//
// Pure computation, no system calls and no allocation: built into the
// module and natively.
#pragma once
#include <cstddef>

#include "time/number_format.h"

namespace kx {
namespace num {

// The locale values of a layout (the internationals block's).
struct NumberLocale {
  const wchar_t* thousand;  // between groups; null or empty: none
  const wchar_t* decimal;   // before the fraction digits; null counts as empty
  unsigned grouping;        // group sizes as decimal digits, nearest the decimal
                            // separator first: 3 is 3 repeated, 32 is 3 then 2
                            // repeated, 30 is one group of 3; 0 no grouping
  bool leading_zero;        // "0" before the separator of a number below 1
};

// A plain number: an optional "-", digits, and optionally "." and digits,
// with at least one digit. Returns false for any other text (nothing is
// written then). Otherwise writes into out of capacity characters
// (terminator included; text beyond it is cut) "-" for a "-" in the input,
// the integer digits without leading zeros (grouped when grouped is set;
// "0" or nothing by leading_zero when there are none), and, when
// fraction_digits > 0, the decimal separator and exactly fraction_digits
// digits: the input's own, padded with zeros, or rounded half up (carrying
// into the integer digits). *written receives the characters written.
bool LayOutPlainNumber(const wchar_t* text, size_t length, const NumberLocale& locale, bool grouped,
                       size_t fraction_digits, wchar_t* out, size_t capacity, size_t* written);

// Number text as the locale formatters take it: the leading characters that
// do not start a number (NumberStart) are copied as they are; the rest is
// laid out by style (kGrouped: no fraction, grouping, no decimal separator;
// kDecimal: the input's own fraction digits, no grouping; kGroupedDecimal:
// fraction_digits, or the input's own for -1, and grouping). A rest that is
// not a plain number is copied as it stands. Writes into out of capacity
// characters (terminator included, cut to fit; nothing for capacity 0) and
// returns the characters written.
size_t LayOutNumberText(const wchar_t* number, size_t length, const NumberLocale& locale, NumberStyle style,
                        int fraction_digits, wchar_t* out, size_t capacity);

}  // namespace num
}  // namespace kx
