// The list's search and sort algorithms over slot blocks of every slot size
// the lists use, against the standard library on the same data; the slot
// block sits between guard words that must stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "list/list_algorithms.h"

namespace la = kx::listalgo;

namespace {

constexpr uint32_t kGuard = 0xA5C3E1F7u;

// count slots of slotSize bytes; each slot's first word is its key, the
// rest is filled from the key so that a torn swap shows.
struct Block {
  // Slot sizes must be multiples of 4, since the block is built and checked in whole words.
  Block(uint32_t slotSize, const std::vector<int32_t>& keys) : slotSize(slotSize), count(int(keys.size())) {
    // Two guard words on each side: 3 keys in 8-byte slots take 2 + 6 + 2 = 10 words. The vector
    // is not resized afterwards, so pointers from Slot and View stay valid while the block lives.
    words.assign(2 + keys.size() * slotSize / 4 + 2, kGuard);
    for (size_t i = 0; i < keys.size(); ++i)
      for (uint32_t k = 0; k < slotSize / 4; ++k) Slot(int(i))[k] = uint32_t(keys[i]) + k * 0x01010101u;
  }
  uint32_t* Slot(int i) { return &words[2 + size_t(i) * slotSize / 4]; }
  // The last field is true where the slots hold the items themselves; the pointer list below
  // passes false. With no keys the view points at the trailing guard words.
  la::SlotView View() { return la::SlotView{reinterpret_cast<unsigned char*>(&words[2]), slotSize, true}; }
  int32_t Key(int i) { return int32_t(Slot(i)[0]); }
  // Each slot is checked against its own first word, so a swap that moves only part of a slot
  // between different keys is seen. Lost or repeated keys are not; the comparison with the sorted
  // keys covers those.
  bool Intact() {
    for (int i = 0; i < count; ++i)
      for (uint32_t k = 1; k < slotSize / 4; ++k)
        if (Slot(i)[k] != Slot(i)[0] + k * 0x01010101u) return false;
    const size_t n = words.size();
    return words[0] == kGuard && words[1] == kGuard && words[n - 1] == kGuard && words[n - 2] == kGuard;
  }
  uint32_t slotSize;
  int count;
  std::vector<uint32_t> words;
};

int CompareKeys(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  // Compares instead of subtracting, because x - y can overflow for keys far apart.
  return x < y ? -1 : x > y ? 1 : 0;
}

std::vector<int32_t> RandomKeys(std::mt19937& rng, int n, int range) {
  std::vector<int32_t> keys(n);
  // Range 3 gives keys from -1 to 1, so any four of them include a duplicate; range 1000 gives
  // -500 to 499.
  for (auto& k : keys) k = int32_t(rng() % uint32_t(range)) - range / 2;
  return keys;
}

}  // namespace

TEST(ListAlgorithms, SortsAscendWithEverySlotKept) {
  // A fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937 rng(42);
  for (uint32_t slotSize : {4u, 8u, 12u, 20u})
    for (int n : {0, 1, 2, 3, 7, 16, 33, 100})
      for (int range : {3, 1000})
        for (bool heap : {false, true}) {
          std::vector<int32_t> keys = RandomKeys(rng, n, range);
          Block b(slotSize, keys);
          if (heap)
            la::HeapSort(b.View(), n, CompareKeys);
          else
            la::SelectionSort(b.View(), n, CompareKeys);
          // Sorted only after the block has copied the unsorted keys. Slots with equal keys have
          // equal contents, so the test says nothing about stability.
          std::sort(keys.begin(), keys.end());
          for (int i = 0; i < n; ++i) ASSERT_EQ(b.Key(i), keys[i]) << slotSize << " " << n << " " << heap;
          ASSERT_TRUE(b.Intact()) << slotSize << " " << n << " " << heap;
        }
}

TEST(ListAlgorithms, SearchesFindEqualItemsAndInsertionPoints) {
  std::mt19937 rng(7);
  for (int n = 1; n <= 40; ++n)
    for (int range : {4, 100}) {
      std::vector<int32_t> keys = RandomKeys(rng, n, range);
      std::sort(keys.begin(), keys.end());
      Block b(8, keys);
      // Runs past both ends: range 4 holds keys from -2 to 1 and is searched from -4 to 4, so
      // absent keys below and above the whole list are tried.
      for (int32_t key = -range / 2 - 2; key <= range / 2 + 2; ++key) {
        const int found = la::FindSorted(b.View(), &key, 0, n, CompareKeys);
        const bool present = std::binary_search(keys.begin(), keys.end(), key);
        if (present) {
          ASSERT_GE(found, 0);
          // Only the key is compared, since any item of a run of equals is a valid result.
          ASSERT_EQ(b.Key(found), key);
        } else {
          ASSERT_EQ(found, -1) << n << " " << key;
        }
        // Before an equal item (any of a run of them), after every smaller one.
        const int at = la::FindSortedInsert(b.View(), &key, 0, n, CompareKeys);
        ASSERT_GE(at, 0);
        ASSERT_LE(at, n);
        // The checks on at keep Key inside the list at either end. For -2, 0, 0, 1 and key 0,
        // positions 1 to 3 pass.
        if (at > 0) ASSERT_LE(b.Key(at - 1), key) << n << " " << key;
        if (at < n) ASSERT_GE(b.Key(at), key) << n << " " << key;
      }
      // An empty range finds nothing, even though the key sits in slot 0 of the block.
      ASSERT_EQ(la::FindSorted(b.View(), &keys[0], 0, 0, CompareKeys), -1);
    }
}

TEST(ListAlgorithms, PointerListsHandTheirValuesToTheCompare) {
  std::vector<int32_t> values = {5, -3, 9, 0, 5, 2};
  std::vector<const int32_t*> slots;
  // The loop variable must be a reference, or the slots would hold the address of a temporary
  // copy; values must not grow afterwards either.
  for (const int32_t& v : values) slots.push_back(&v);
  la::SlotView view{reinterpret_cast<unsigned char*>(slots.data()), uint32_t(sizeof(void*)), false};
  la::HeapSort(view, int(slots.size()), CompareKeys);
  for (size_t i = 1; i < slots.size(); ++i) EXPECT_LE(*slots[i - 1], *slots[i]);
  // 9 occurs once, so the slot found must point at values[2]; with 5, either of two items could
  // match.
  const int32_t key = 9;
  const int found = la::FindSorted(view, &key, 0, int(slots.size()), CompareKeys);
  ASSERT_GE(found, 0);
  EXPECT_EQ(slots[size_t(found)], &values[2]);
}

TEST(ListAlgorithms, CapacityStepsNeverReleaseUsedSlots) {
  struct Row {
    // Removal goes in whole steps and stops at the used slots: 64 allocated with 10 used leaves 54
    // free, so -1 or 100 removes 48, while 17 rounds up to 32.
    int32_t requested, allocated, count, step, removed;
  } rows[] = {
      {-1, 64, 10, 16, 48},  {1, 64, 10, 16, 16},   {17, 64, 10, 16, 32},  {100, 64, 10, 16, 48},
      {-1, 64, 64, 16, 0},   {5, 10, 12, 4, 0},     {-1, 63, 0, 16, 48},   {0, 64, 10, 16, 0},
      {-1, 1 << 30, 1, 4096, (1 << 30) - 4096},
  };
  for (const Row& r : rows) {
    const int32_t removed = la::ShrinkRemoval(r.requested, r.allocated, r.count, r.step);
    EXPECT_EQ(removed, r.removed) << r.requested << " " << r.allocated << " " << r.count << " " << r.step;
    // The bound is 0 when count exceeds allocated, as in the row with 12 used of 10.
    EXPECT_LE(removed, r.allocated - r.count > 0 ? r.allocated - r.count : 0);
  }
  struct Growth {
    // Requests round up to whole steps, with one step for zero or less: 17 becomes 32. 0x7FFFFFF1
    // would round to 0x80000000, beyond int32_t, and gives -1.
    int32_t requested, step, added;
  } growth[] = {{0, 16, 16}, {-5, 16, 16}, {1, 16, 16}, {17, 16, 32}, {0x7FFFFFF0, 16, 0x7FFFFFF0},
                {0x7FFFFFF1, 16, -1}, {0x7FFFFFFF, 4096, -1}};
  for (const Growth& g : growth) EXPECT_EQ(la::GrowthAddition(g.requested, g.step), g.added) << g.requested;
}
