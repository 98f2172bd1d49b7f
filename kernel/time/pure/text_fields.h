// Field reader of the time and time-code parsers: splits typed text such as
// "01:02:03.05" or "12:" into runs of decimal digits ("fields").
//
// Pure computation, no system calls: built into the module and natively.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx {

// One field: its value and the offset in the caller's text just after it
// (after its last digit, or after the separator that produced a 0 field).
struct TextField {
  uint32_t value;  // saturated at 0x7FFFFFFF, as a text-to-long conversion does
  size_t end;
  size_t digits;   // number of digits of the field (1 for a separator's 0)
  size_t begin;    // offset of its first digit
  uint64_t wide;   // the same saturated at 0x7FFFFFFFFFFFFFFF, for 64-bit counts
};

// The thousands separator and grouping (as number_layout.h's NumberLocale
// has them) of counts shown grouped.
struct FieldGroup {
  const wchar_t* separator;  // null or empty: none
  unsigned grouping;         // group sizes as decimal digits (3, 32, ...)
};

// Reads at most max_fields fields (from the left) of text[0, length).
//
// Every run of digits up to the text's last digit is a field. After the last
// digit, trailing spaces (U+0020) are ignored and every other character that
// is not a space stands for one more field of value 0 ("12:" is 12, 0 and
// "abc" is 0, 0, 0). With split_pairs, runs of more than two digits are cut
// into pairs from the right ("12345" is 1, 23, 45).
//
// With a group (null: none), a field goes on over its separator where a
// digit stands right before it and a run of digits as long as one of the
// grouping's group sizes follows: with "," and groups of 3, "2,160" is one
// field 2160 (as a display that groups its counts shows it), while "1,2"
// and "1,2345" are two fields each.
//
// Returns the number of fields stored in out (at most max_fields); *rest_end,
// when not null, receives the offset just after the text's last character
// that is not a space (0 for an empty or blank text).
size_t ReadTextFields(const wchar_t* text, size_t length, TextField* out, size_t max_fields,
                      bool split_pairs, size_t* rest_end, const FieldGroup* group = nullptr);

// Whether a thousands separator cannot group the number fields of a text
// whose fields stand between the given separators: it is empty, holds a
// digit, or one of them holds it or it holds one of them ("." between
// measures and beats and a "." thousands separator). Such a text shows its
// fields ungrouped and is read without a group separator.
bool GroupingIsAmbiguous(const wchar_t* thousand, const wchar_t* const* separators, size_t count);

// Length of a zero-terminated text (null gives 0).
size_t TextLength(const wchar_t* text);

}  // namespace kx
