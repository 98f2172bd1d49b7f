// The time texts' field reader on its own: runs, separators and ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>

#include "time/pure/text_fields.h"

namespace {

TEST(TextFields, RunsSeparatorsAndEnds) {
  const struct {
    const wchar_t* text;
    bool pairs;
    size_t count;
    uint32_t values[5];
    // Offset just past the field. An empty field ends after its separator, so "12:" gives ends 2
    // and 3; letters separate too, so "abc" is three empty fields.
    size_t ends[5];
    size_t rest;
  } cases[] = {
      {L"12:", false, 2, {12, 0}, {2, 3}, 3},
      {L"12::", false, 3, {12, 0, 0}, {2, 3, 4}, 4},
      {L"abc", false, 3, {0, 0, 0}, {1, 2, 3}, 3},
      {L"1:2:3  ", false, 3, {1, 2, 3}, {1, 3, 5}, 5},
      {L"12: ", false, 2, {12, 0}, {2, 3}, 3},
      {L"", false, 0, {}, {}, 0},
      {L"   ", false, 0, {}, {}, 0},
      {L"12345", true, 3, {1, 23, 45}, {1, 3, 5}, 5},
      {L"010203", true, 3, {1, 2, 3}, {2, 4, 6}, 6},
      {L"99999999999", false, 1, {0x7FFFFFFF}, {11}, 11},
      {L"1 2 3 4 5 6", false, 5, {1, 2, 3, 4, 5}, {1, 3, 5, 7, 9}, 11},
  };
  for (const auto& c : cases) {
    kx::TextField f[5];
    // A start value that no case expects shows that rest is written even for empty text.
    size_t rest = 99;
    // Room for five fields: a sixth number is not stored, but rest still moves past it, to 11.
    size_t n = kx::ReadTextFields(c.text, wcslen(c.text), f, 5, c.pairs, &rest);
    // Fatal, because the loop below indexes the expected arrays with n.
    ASSERT_EQ(n, c.count) << c.text;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(f[i].value, c.values[i]) << c.text << " field " << i;
      EXPECT_EQ(f[i].end, c.ends[i]) << c.text << " field " << i;
    }
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

}  // namespace
