// Locale formatting of number text with the separators and grouping of the
// internationals block (the layout itself: number_layout.h).
#pragma once
#include <cstddef>

namespace kx {

enum class NumberStyle {
  kGrouped,         // digit grouping, no fraction
  kDecimal,         // locale decimal separator, the input's fraction digits, no grouping
  kGroupedDecimal,  // grouping and decimal separator, fraction_digits (-1: the input's)
};

// Formats number[0, length) into out of capacity characters (terminator
// included, output cut to fit). Returns the characters written.
size_t FormatLocaleNumber(const wchar_t* number, size_t length, wchar_t* out, size_t capacity,
                          NumberStyle style, int fraction_digits = -1);

}  // namespace kx
