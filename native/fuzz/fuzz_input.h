// Input shaping shared by the fuzz targets: typed text as the module sees it
// (16-bit code units, two bytes each, lowest first) in a buffer of exactly
// its own size, so that AddressSanitizer reports any read past its end.
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kxfuzz {

// A text of `length` characters, zero-terminated or not, on the heap.
struct Text {
  std::unique_ptr<wchar_t[]> chars;
  size_t length = 0;
  const wchar_t* get() const { return chars.get(); }
};

// Takes up to max_chars characters from the provider (all that is left
// when max_chars is 0). terminated: one more slot holding 0, and no
// character of the text itself is 0 (a 0 code unit becomes a space).
inline Text TakeText(FuzzedDataProvider& in, size_t max_chars, bool terminated) {
  size_t n = in.remaining_bytes() / 2;
  if (max_chars && n > max_chars) n = max_chars;
  n = in.ConsumeIntegralInRange<size_t>(0, n);
  Text t;
  t.length = n;
  // Never an empty allocation: a zero-length text still has a valid address.
  t.chars.reset(new wchar_t[n + (terminated ? 1 : 0) + (n == 0 && !terminated ? 1 : 0)]);
  for (size_t i = 0; i < n; ++i) {
    uint8_t b[2] = {0, 0};
    in.ConsumeData(b, 2);
    wchar_t c = wchar_t(b[0] | (b[1] << 8));
    if (terminated && c == 0) c = L' ';
    t.chars[i] = c;
  }
  if (terminated) t.chars[n] = 0;
  return t;
}

// A text that fills the rest of the input.
inline Text TakeRest(FuzzedDataProvider& in, bool terminated) { return TakeText(in, 0, terminated); }

// Fails the run (the fuzzer keeps the input) when a contract does not hold.
#define KX_FUZZ_CHECK(cond)                                                   \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

// Zero-terminated length within a buffer of cap characters (cap if none).
inline size_t BoundedLength(const wchar_t* s, size_t cap) {
  size_t n = 0;
  while (n < cap && s[n]) ++n;
  return n;
}

}  // namespace kxfuzz
