// Locale layout of number text (see number_layout.h).
#include "number_layout.h"

#include "time/bounded_text.h"
#include "number_text.h"

namespace kx {
namespace num {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The group sizes of a grouping value, nearest the decimal separator first.
class Groups {
 public:
  explicit Groups(unsigned grouping) {
    unsigned digits[10];
    size_t n = 0;
    do {
      digits[n++] = grouping % 10;
      grouping /= 10;
    } while (grouping && n < 10);
    // The most significant digit is the first group; a 0 ends the list.
    for (size_t i = n; i > 0; --i) {
      if (digits[i - 1] == 0) {
        repeat_ = false;
        break;
      }
      sizes_[count_++] = digits[i - 1];
    }
    if (count_ == 0) repeat_ = false;
  }

  // Whether a separator stands before the digit that has `right` integer
  // digits after it (1 <= right).
  bool BoundaryAt(size_t right) const {
    size_t sum = 0;
    for (size_t i = 0; i < count_; ++i) {
      sum += sizes_[i];
      if (sum == right) return true;
      if (sum > right) return false;
    }
    return repeat_ && (right - sum) % sizes_[count_ - 1] == 0;
  }

  bool any() const { return count_ > 0; }

 private:
  unsigned sizes_[10] = {};
  size_t count_ = 0;
  bool repeat_ = true;
};

}  // namespace

bool LayOutPlainNumber(const wchar_t* text, size_t length, const NumberLocale& locale, bool grouped,
                       size_t fraction_digits, wchar_t* out, size_t capacity, size_t* written) {
  size_t i = 0;
  const bool negative = length > 0 && text[0] == L'-';
  if (negative) ++i;
  size_t int_begin = i;
  while (i < length && IsDigit(text[i])) ++i;
  const size_t int_end = i;
  size_t frac_begin = i, frac_end = i;
  if (i < length && text[i] == L'.') {
    frac_begin = ++i;
    while (i < length && IsDigit(text[i])) ++i;
    frac_end = i;
  }
  if (i != length || (int_end == int_begin && frac_end == frac_begin)) return false;
  while (int_begin < int_end && text[int_begin] == L'0') ++int_begin;

  // The kept digits: the integer digits, then fraction_digits of fraction
  // (the input's, then zeros). Rounding up adds 1 at the last kept digit.
  const size_t whole = int_end - int_begin, have = frac_end - frac_begin, kept = whole + fraction_digits;
  auto digit = [&](size_t k) -> wchar_t {
    if (k < whole) return text[int_begin + k];
    return k - whole < have ? text[frac_begin + (k - whole)] : L'0';
  };
  const bool round_up = have > fraction_digits && text[frac_begin + fraction_digits] >= L'5';
  // Index of the kept digit that the carry raises; kept when every kept
  // digit is 9 (the carry then makes a new leading "1").
  size_t raised = kept;
  if (round_up)
    for (size_t k = kept; k > 0; --k)
      if (digit(k - 1) != L'9') {
        raised = k - 1;
        break;
      }
  const bool new_digit = round_up && raised == kept;
  auto final_digit = [&](size_t k) -> wchar_t {  // k over the integer digits and fraction of the result
    if (new_digit) return k == 0 ? L'1' : L'0';
    if (!round_up || k < raised) return digit(k);
    return k == raised ? wchar_t(digit(k) + 1) : L'0';
  };

  BoundedText w(out, capacity);
  if (negative) w.Put(L'-');
  const size_t int_digits = whole + (new_digit ? 1 : 0);
  const Groups groups(grouped ? locale.grouping : 0);
  const bool separate = grouped && groups.any() && locale.thousand && *locale.thousand;
  if (int_digits == 0 && locale.leading_zero) w.Put(L'0');
  for (size_t k = 0; k < int_digits; ++k) {
    if (separate && k > 0 && groups.BoundaryAt(int_digits - k)) w.Append(locale.thousand);
    w.Put(final_digit(k));
  }
  if (fraction_digits > 0) {
    w.Append(locale.decimal);
    for (size_t k = 0; k < fraction_digits; ++k) w.Put(final_digit(int_digits + k));
  }
  if (written) *written = w.size();
  return true;
}

size_t LayOutNumberText(const wchar_t* number, size_t length, const NumberLocale& locale, NumberStyle style,
                        int fraction_digits, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  if (!number) return 0;
  const size_t start = NumberStart(number, length);
  const size_t n = CopyBounded(out, capacity, number, start);
  if (start == length || n < start) return n;

  const wchar_t* rest = number + start;
  const size_t rest_length = length - start;
  size_t digits = 0;
  if (style == NumberStyle::kGroupedDecimal && fraction_digits >= 0) {
    digits = size_t(fraction_digits);
  } else if (style != NumberStyle::kGrouped) {  // as many as the input has
    size_t dot = 0;
    while (dot < rest_length && rest[dot] != L'.') ++dot;
    digits = dot < rest_length ? rest_length - dot - 1 : 0;
  }
  size_t laid = 0;
  if (!LayOutPlainNumber(rest, rest_length, locale, style != NumberStyle::kDecimal, digits, out + n, capacity - n,
                         &laid))
    laid = CopyBounded(out + n, capacity - n, rest, rest_length);  // not a number: kept as it stands
  return n + laid;
}

}  // namespace num
}  // namespace kx
