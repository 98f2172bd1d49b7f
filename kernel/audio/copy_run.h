// The frame of the SSSE3 and AVX2 format-copy variants: which calls their
// groups take, and a run of a call through groups of eight samples.
// Without a target of its own: the groups carry their targets.
#pragma once
#include <cstring>

#include "format_copy_kernels.h"

namespace kx::audio {

// Whether the vector groups take a call; the rest goes to the plain loop: a
// wider destination in place (the plain loop walks backward), a copy at unity
// gain (a block move), and a gain with a 32-bit source value (its product
// with the gain needs more than a double's precision).
template <uint32_t D, uint32_t S>
bool VectorTakes(const void* dst, const void* src, float gain) {
  constexpr Layout LD = LayoutOf(D), LS = LayoutOf(S);
  if (LD.bytes > LS.bytes && dst == src) return false;
  if (IsUnity(gain)) return D != S;
  return LS.isFloat || (LS.width <= 24 && !LS.slot);
}

// Bytes a group of eight packed 24-bit samples written from a wider source
// writes past its own (two 16-byte stores of twelve bytes each): four, which
// the next group (or the run's last samples) writes again, and which lie
// before the next group's source also in place. From a source of the same
// size the writes are exact.
template <uint32_t D, uint32_t S>
constexpr size_t kOverWrite24 = D == kPcm24 && LayoutOf(S).bytes > 3 ? 4 : 0;

// At most eight samples (k) of a run through one zero-filled group on the
// stack: the group's reads and writes stay on the stack, and only the k
// samples' bytes are read from s and written to d.
template <uint32_t D, uint32_t S, size_t Over, class Group>
__attribute__((always_inline)) inline void ThroughStack(uint8_t* d, const uint8_t* s, size_t k, Group group) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  alignas(32) uint8_t in[8 * sb] = {};
  alignas(32) uint8_t out[8 * db + Over];
  std::memcpy(in, s, k * sb);
  group(out, in);
  std::memcpy(d, out, k * db);
}

// A run of n samples: bulk(d, s, count) converts the first count samples (a
// multiple of eight) in groups of eight, group(out, in) converts one group of
// eight; the last samples go through zero-filled groups on the stack. A
// group reads exactly its own samples' bytes and writes them and at most
// Over bytes after them, which the following groups write again; the bulk
// leaves enough samples to the stack groups that those bytes stay inside the
// destination. Each group reads all of its source before it writes, and its
// writes past its own bytes stop before the next group's source, so that a
// destination no wider than its source may be the source.
template <uint32_t D, uint32_t S, size_t Over, class Bulk, class Group>
__attribute__((always_inline)) inline void RunInEights(uint8_t* d, const uint8_t* s, size_t n, Bulk bulk, Group group) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  constexpr size_t reach = (Over + db - 1) / db;  // samples after a group that its writes reach into
  size_t i = n > reach ? (n - reach) & ~size_t(7) : 0;
  if (i) bulk(d, s, i);
  while (i < n) {
    const size_t k = n - i < 8 ? n - i : 8;
    ThroughStack<D, S, Over>(d + i * db, s + i * sb, k, group);
    i += k;
  }
}

}  // namespace kx::audio
