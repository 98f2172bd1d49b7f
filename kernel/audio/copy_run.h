// The frame of the SSE2, SSSE3 and AVX2 format-copy variants: which calls
// their groups take, a run of a call through groups of eight samples, and
// the bulk of a run far larger than the caches written with non-temporal
// stores. Without a target of its own: the groups and the stores carry
// their targets.
#pragma once
#include <emmintrin.h>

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
// samples' bytes are read from s and written to d. Over and OverRead: bytes
// the group writes and reads past its eight samples.
template <uint32_t D, uint32_t S, size_t Over, size_t OverRead = 0, class Group>
__attribute__((always_inline)) inline void ThroughStack(uint8_t* d, const uint8_t* s, size_t k, Group group) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  alignas(32) uint8_t in[8 * sb + OverRead] = {};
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

// Destination bytes from which a run writes its bulk past the caches
// (non-temporal stores): far more than one core's caches hold, so that the
// results would leave them before a caller reads them, while a write through
// the caches first reads every destination line from memory. Audio cycles
// stay far below it.
constexpr size_t kStreamFromBytes = size_t(8) << 20;

// Whether a run of D from S may stream its bulk: each group writes exactly
// its eight samples (Over: bytes it writes past them), a whole number of
// 16-byte blocks.
template <uint32_t D, size_t Over>
constexpr bool kStreamable = Over == 0 && LayoutOf(D).bytes * 8 % 16 == 0;

// Whether the bulk of count samples at d of a streamable run streams: large
// enough, and d on its sample grid (from which a block boundary is reached).
template <uint32_t D>
bool StreamsBulk(const uint8_t* d, size_t count) {
  constexpr size_t db = LayoutOf(D).bytes;
  return count * db >= kStreamFromBytes && reinterpret_cast<uintptr_t>(d) % db == 0;
}

// The non-temporal stores of a streamed bulk (StreamBulk) in 16-byte moves:
// Store<Bytes>(d, block) writes a group's Bytes (whole 16-byte blocks) from
// an aligned block on the stack to d, aligned to kWidest or to Bytes if that
// is less; Fence() orders such stores before later ones. Of a target every
// variant with a streamed bulk has; a variant with wider moves has a type of
// its own with the same members.
struct Sse2Streams {
  static constexpr size_t kWidest = 16;
  template <size_t Bytes>
  __attribute__((target("sse2"))) static void Store(uint8_t* d, const uint8_t* block) {
    for (size_t k = 0; k < Bytes; k += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + k), _mm_load_si128(reinterpret_cast<const __m128i*>(block + k)));
  }
  __attribute__((target("sse2"))) static void Fence() { _mm_sfence(); }
};

// The bulk of count samples (a multiple of eight) at a destination on its
// sample grid, with the non-temporal stores of Streams: the samples before
// the destination's first boundary of a group's bytes (or of
// Streams::kWidest bytes if that is less) and the last fewer than eight
// through stack groups, the groups between converted into an aligned block
// on the stack and streamed from there; then a fence, so that the stores are
// ordered before the later ones of the caller. A group still reads all of
// its source before its bytes are written. group(out, in) converts one group
// of eight samples (a call of the variant's target) and reads OverRead bytes
// past them, which the caller keeps inside the source by the samples it
// leaves after count.
template <uint32_t D, uint32_t S, size_t OverRead, class Streams, class Group>
__attribute__((always_inline)) inline void StreamBulk(uint8_t* d, const uint8_t* s, size_t count, Group group) {
  constexpr size_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes, kBlock = 8 * db;
  static_assert(kStreamable<D, 0>, "a group of whole 16-byte blocks");
  constexpr size_t kAlign = kBlock < Streams::kWidest ? kBlock : Streams::kWidest;
  size_t i = (kAlign - reinterpret_cast<uintptr_t>(d) % kAlign) % kAlign / db;
  if (i) ThroughStack<D, S, 0, OverRead>(d, s, i, group);
  for (; i + 8 <= count; i += 8) {
    alignas(32) uint8_t block[kBlock];
    group(block, s + i * sb);
    Streams::template Store<kBlock>(d + i * db, block);
  }
  if (i < count) ThroughStack<D, S, 0, OverRead>(d + i * db, s + i * sb, count - i, group);
  Streams::Fence();
}

}  // namespace kx::audio
