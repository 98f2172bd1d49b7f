// Field reader of the time and time-code parsers (see text_fields.h).
#include "text_fields.h"

namespace kx {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The digits of p[0, n) (group separators among them skipped), saturated
// at limit.
uint64_t DigitsValue(const wchar_t* p, size_t n, uint64_t limit) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!IsDigit(p[i])) continue;
    uint64_t d = uint64_t(p[i] - L'0');
    if (v > (limit - d) / 10) return limit;
    v = v * 10 + d;
  }
  return v;
}

// Length of sep at text[0, room) (0 when sep is null or empty or differs).
size_t Match(const wchar_t* text, size_t room, const wchar_t* sep) {
  if (!sep) return 0;
  size_t n = 0;
  for (; sep[n]; ++n)
    if (n >= room || text[n] != sep[n]) return 0;
  return n;
}

// Whether n is one of the group sizes (decimal digits) of grouping.
bool IsGroupSize(unsigned grouping, size_t n) {
  for (; grouping; grouping /= 10)
    if (grouping % 10 == n) return true;
  return false;
}

bool Contains(const wchar_t* text, const wchar_t* part) {
  size_t n = TextLength(text), m = TextLength(part);
  for (size_t i = 0; m && i + m <= n; ++i)
    if (Match(text + i, n - i, part)) return true;
  return false;
}

}  // namespace

size_t TextLength(const wchar_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

bool GroupingIsAmbiguous(const wchar_t* thousand, const wchar_t* const* separators, size_t count) {
  if (TextLength(thousand) == 0) return true;
  for (const wchar_t* c = thousand; *c; ++c)
    if (IsDigit(*c)) return true;
  for (size_t i = 0; i < count; ++i)
    if (Contains(separators[i], thousand) || Contains(thousand, separators[i])) return true;
  return false;
}

size_t ReadTextFields(const wchar_t* text, size_t length, TextField* out, size_t max_fields,
                      bool split_pairs, size_t* rest_end, const FieldGroup* group) {
  size_t last_non_space = 0;  // offset just after it
  for (size_t i = length; i > 0; --i)
    if (text[i - 1] != L' ') {
      last_non_space = i;
      break;
    }
  if (rest_end) *rest_end = last_non_space;

  // Offset just after the last digit (0 when there is none).
  size_t digits_end = 0;
  for (size_t i = length; i > 0; --i)
    if (IsDigit(text[i - 1])) {
      digits_end = i;
      break;
    }

  size_t count = 0;
  // A field of text[begin, end) holding `digits` digits.
  auto add = [&](size_t begin, size_t end, size_t digits) {
    if (count >= max_fields) return;
    uint64_t wide = DigitsValue(text + begin, end - begin, 0x7FFFFFFFFFFFFFFFull);
    out[count++] = TextField{uint32_t(wide > 0x7FFFFFFF ? 0x7FFFFFFF : wide), end, digits, begin, wide};
  };

  size_t i = 0;
  while (i < digits_end && count < max_fields) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    size_t begin = i, digits = 0;
    for (;;) {
      while (i < digits_end && IsDigit(text[i])) {
        ++i;
        ++digits;
      }
      size_t g = group ? Match(text + i, digits_end - i, group->separator) : 0;
      if (g == 0) break;
      size_t run = 0;
      while (i + g + run < digits_end && IsDigit(text[i + g + run])) ++run;
      if (!IsGroupSize(group->grouping, run)) break;
      i += g;
    }
    if (split_pairs && digits > 2 && digits == i - begin) {
      size_t first = digits % 2 ? 1 : 2;  // the leftmost piece takes the odd digit
      add(begin, begin + first, first);
      for (size_t p = begin + first; p < i; p += 2) add(p, p + 2, 2);
    } else {
      add(begin, i, digits);
    }
  }
  // After the last digit: each character that is not a space is one 0 field.
  for (size_t j = digits_end; j < last_non_space && count < max_fields; ++j)
    if (text[j] != L' ') add(j, j + 1, 1);
  return count;
}

}  // namespace kx
