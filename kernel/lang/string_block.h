// Reading one entry of a string-table block as the resource compiler lays it
// out: 16 entries, each a 16-bit length followed by that many characters.
// No system calls; every read stays inside the block.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx {

struct StringEntry {
  bool present;            // the block holds the entry (it may still be empty)
  const uint16_t* text;    // its characters
  uint32_t length;         // the length the entry declares
  uint32_t available;      // characters of it that lie inside the block
};

// Entry `index` (0 to 15) of a block of `words` 16-bit words.
inline StringEntry FindStringEntry(const uint16_t* block, size_t words, unsigned index) {
  StringEntry e{false, nullptr, 0, 0};
  if (!block || index > 15) return e;
  size_t at = 0;
  for (unsigned i = 0; i < index; ++i) {
    if (at >= words) return e;
    at += 1 + size_t(block[at]);
  }
  if (at >= words) return e;
  e.present = true;
  e.length = block[at];
  e.text = block + at + 1;
  size_t room = words - at - 1;
  e.available = e.length < room ? e.length : uint32_t(room);
  return e;
}

}  // namespace kx
