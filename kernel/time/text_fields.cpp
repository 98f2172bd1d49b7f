// Field reader of the time and time-code parsers (see text_fields.h).
#include "time/text_fields.h"

namespace kx {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

uint32_t DigitsValue(const wchar_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    v = v * 10 + uint64_t(p[i] - L'0');
    if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return uint32_t(v);
}

}  // namespace

size_t TextLength(const wchar_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

size_t ReadTextFields(const wchar_t* text, size_t length, TextField* out, size_t max_fields,
                      bool split_pairs, size_t* rest_end) {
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
  auto add = [&](uint32_t value, size_t begin, size_t end, size_t digits) {
    if (count < max_fields) out[count++] = TextField{value, end, digits, begin};
  };

  size_t i = 0;
  while (i < digits_end && count < max_fields) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    size_t begin = i;
    while (i < digits_end && IsDigit(text[i])) ++i;
    size_t run = i - begin;
    if (split_pairs && run > 2) {
      size_t first = run % 2 ? 1 : 2;  // the leftmost piece takes the odd digit
      add(DigitsValue(text + begin, first), begin, begin + first, first);
      for (size_t p = begin + first; p < i; p += 2) add(DigitsValue(text + p, 2), p, p + 2, 2);
    } else {
      add(DigitsValue(text + begin, run), begin, i, run);
    }
  }
  // After the last digit: each character that is not a space is one 0 field.
  for (size_t j = digits_end; j < last_non_space && count < max_fields; ++j)
    if (text[j] != L' ') add(0, j, j + 1, 1);
  return count;
}

}  // namespace kx
