// Searching and sorting over a list's slot block. No system calls: the same
// code runs inside the module and in native builds of the list tests.
#pragma once
#include <cstdint>
#include <cstring>

namespace kx {
namespace listalgo {

// The slots as the order and match functions see them: an inline (array)
// list hands out slot addresses, the others the 32-bit value in the slot.
struct SlotView {
  unsigned char* slots;
  uint32_t slotSize;
  bool inlineItems;

  const void* Arg(int i) const {
    unsigned char* slot = slots + size_t(i) * slotSize;
    if (inlineItems) return slot;
    void* p;
    std::memcpy(&p, slot, sizeof p);
    return p;
  }
  void Swap(int a, int b) const {
    if (a == b) return;
    // Slot sizes are multiples of 4: exchange 4 bytes at a time.
    uint32_t* x = reinterpret_cast<uint32_t*>(slots + size_t(a) * slotSize);
    uint32_t* y = reinterpret_cast<uint32_t*>(slots + size_t(b) * slotSize);
    for (uint32_t k = 0; k < slotSize / 4; ++k) {
      uint32_t t = x[k];
      x[k] = y[k];
      y[k] = t;
    }
  }
};

// One step of the binary walk over n items from lo: the probe is the middle
// of an odd-sized range, the lower middle of an even-sized one; the part
// below the probe holds `below` items, the part above it `above`.
struct Probe {
  int index, below, above;
  Probe(int lo, int n) {
    int half = n / 2;
    bool odd = (n & 1) != 0;
    index = odd ? lo + half : lo + half - 1;
    below = odd ? half : half - 1;
    above = half;
  }
};

// Binary search over the n items from lo. Returns the index of an item equal
// to the key, or -1. The probe of an even-sized range is its lower middle.
template <class Compare>
int FindSorted(const SlotView& v, const void* key, int lo, int n, Compare cmp) {
  int hi = lo + n - 1;
  while (n > 0 && lo <= hi) {
    if (n == 1) return cmp(key, v.Arg(lo)) == 0 ? lo : -1;
    Probe p(lo, n);
    int c = cmp(key, v.Arg(p.index));
    if (c == 0) return p.index;
    if (c < 0) {
      hi = p.index - 1;
      n = p.below;
    } else {
      lo = p.index + 1;
      n = p.above;
    }
  }
  return -1;
}

// The same walk, giving the index at which the key would be inserted: before
// an equal item, after every smaller one. n must be at least 1.
template <class Compare>
int FindSortedInsert(const SlotView& v, const void* key, int lo, int n, Compare cmp) {
  for (;;) {
    if (n == 1) return cmp(key, v.Arg(lo)) > 0 ? lo + 1 : lo;
    Probe p(lo, n);
    int c = cmp(key, v.Arg(p.index));
    if (c == 0) return p.index;
    if (c < 0) {
      n = p.below;
      if (n == 0) return p.index;
    } else {
      lo = p.index + 1;
      n = p.above;
    }
  }
}

// Selection sort: for each end position from the last down to the second the
// largest item of the front part (the first of equal largest ones) is swapped
// into place. Ascending, not stable.
template <class Compare>
void SelectionSort(const SlotView& v, int count, Compare cmp) {
  for (int end = count - 1; end >= 1; --end) {
    int largest = 0;
    for (int i = 1; i <= end; ++i)
      if (cmp(v.Arg(i), v.Arg(largest)) > 0) largest = i;
    v.Swap(largest, end);
  }
}

template <class Compare>
void SiftDown(const SlotView& v, int root, int count, Compare cmp) {
  for (;;) {
    int child = 2 * root + 1;
    if (child >= count) return;
    if (child + 1 < count && cmp(v.Arg(child + 1), v.Arg(child)) > 0) ++child;
    if (cmp(v.Arg(child), v.Arg(root)) <= 0) return;
    v.Swap(root, child);
    root = child;
  }
}

// Heap sort: a max-heap built by sift-down from the middle, then the root is
// moved to the end repeatedly. Ascending, not stable.
template <class Compare>
void HeapSort(const SlotView& v, int count, Compare cmp) {
  for (int i = count / 2 - 1; i >= 0; --i) SiftDown(v, i, count, cmp);
  for (int end = count - 1; end >= 1; --end) {
    v.Swap(0, end);
    SiftDown(v, 0, end, cmp);
  }
}

// Slots removed by a shrink request of `requested` slots (negative: every
// unused one): whole growth steps, rounded up, but never more than the unused
// slots, so no slot that holds an item is ever released.
inline int32_t ShrinkRemoval(int32_t requested, int32_t allocated, int32_t count, int32_t step) {
  int32_t unused = allocated - count;
  if (unused <= 0) return 0;
  if (requested < 0 || requested > unused) requested = unused;
  int32_t removed = step * ((requested + step - 1) / step);
  if (removed > unused) removed = step * (unused / step);
  return removed;
}

// Slots added by a growth request (0 or negative: one step): whole steps,
// rounded up. Returns -1 when the result would not fit in 31 bits.
inline int32_t GrowthAddition(int32_t requested, int32_t step) {
  if (requested <= 0) return step;
  int64_t added = int64_t(step) * ((int64_t(requested) + step - 1) / step);
  return added > 0x7FFFFFFF ? -1 : int32_t(added);
}

}  // namespace listalgo
}  // namespace kx
