// The list container, through the module's exports.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "kx.h"

namespace {

// A list created for one test and destroyed after it.
struct List {
  tKXLIST* l = nullptr;
  HRESULT hr;
  List(int itemSize, int capacity, int step, DWORD options)
      : hr(KxList_CreateExZ(&l, itemSize, capacity, step, options, 0, 0, 0)) {}
  // Destroying null succeeds, so a test that destroys the list early only has to set l to null.
  ~List() { KxList_Destroy(l); }
  operator tKXLIST*() const { return l; }
  tKXLIST* operator->() const { return l; }
};

// Array lists of 32-bit numbers.
std::vector<int> Ints(const tKXLIST* l) {
  const int* p = reinterpret_cast<const int*>(l->slots);
  return std::vector<int>(p, p + l->count);
}
// Appends, as index -1 means the end. The assertion ends only this helper, and the calling test
// goes on after a failure.
void Fill(tKXLIST* l, const std::vector<int>& values) {
  if (values.empty()) return;
  ASSERT_EQ(KxList_InsertList(l, -1, values.data(), int(values.size())), S_OK);
}
std::vector<int> Range(int first, int count) {
  std::vector<int> v(count);
  for (int i = 0; i < count; ++i) v[i] = first + i;
  return v;
}

// Compares instead of subtracting, because the difference of two ints can overflow. The first
// argument is the criteria number of the sort functions and plays no part here.
int CALLBACK CompareInts(DWORD, const void* a, const void* b) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}
// For the search functions 0 means a match.
int CALLBACK MatchInt(const void* key, const void* item) {
  return *static_cast<const int*>(key) == *static_cast<const int*>(item) ? 0 : 1;
}

// Heap lists of small records, identified by their first number.
void* Item(const tKXLIST* l, int i) { return reinterpret_cast<void* const*>(l->slots)[i]; }
std::vector<int> Tags(const tKXLIST* l) {
  std::vector<int> v;
  for (int i = 0; i < l->count; ++i) v.push_back(*static_cast<int*>(Item(l, i)));
  return v;
}
// size must be at least 4 to hold the tag; the other bytes are zero. The list copies them into a
// block of its own, so the vector may go.
void AddTagged(tKXLIST* l, int tag, int size = 16) {
  std::vector<char> bytes(size);
  memcpy(bytes.data(), &tag, sizeof tag);
  int at = -2;
  ASSERT_EQ(KxList_AllocAndInsertItem(l, bytes.data(), size, -1, &at), S_OK);
  ASSERT_EQ(at, l->count - 1);
}
// Suits only lists without a private heap. It asks about an address, so a freed block that was
// handed out again would read as live; check before allocating more.
bool LiveOnProcessHeap(void* item) { return HeapValidate(GetProcessHeap(), 0, item) != FALSE; }

// ---------------------------------------------------------------------------
// Creation.

TEST(ListCreate, CapacityStepAndSlotSize) {
  // A step of 0 or -3 becomes 16, 2 becomes 4 and 100000 is cut to 66560. The capacity is rounded
  // up to whole steps, at least one: 20 with step 16 gives 32, 5 with step 4 gives 8. Array slots
  // are rounded up to a multiple of 4 bytes, 6 to 8 and 13 to 16; the other lists store pointers,
  // so their slots take 4 bytes whatever the item size.
  const struct {
    int itemSize, capacity, step;
    DWORD options;
    LONG allocated, growthStep;
    DWORD slotSize;
  } cases[] = {
      {4, 0, 0, KXLIST_ARRAY, 16, 16, 4},
      {4, 20, 16, KXLIST_ARRAY, 32, 16, 4},
      {4, 16, 100000, KXLIST_ARRAY, 66560, 66560, 4},
      {4, 2, 2, KXLIST_ARRAY, 4, 4, 4},
      {4, 5, 4, KXLIST_ARRAY, 8, 4, 4},
      {6, 0, 0, KXLIST_ARRAY, 16, 16, 8},
      {13, 0, -3, KXLIST_ARRAY, 16, 16, 16},
      {0, 0, 0, 0, 16, 16, 4},
      {8, 40, 0, KXLIST_HEAP, 48, 16, 4},
      {8, 0, 0, KXLIST_HEAP | KXLIST_PRIVATEHEAP | KXLIST_LOCKED, 16, 16, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " step " << c.step);
    List l(c.itemSize, c.capacity, c.step, c.options);
    ASSERT_EQ(l.hr, S_OK);
    EXPECT_EQ(l->allocated, c.allocated);
    EXPECT_EQ(l->growthStep, c.growthStep);
    EXPECT_EQ(l->slotSize, c.slotSize);
    EXPECT_EQ(l->count, 0);
    // Creation adds KXLIST_ANYTHREAD by itself, so the thread rule takes effect only when the flag
    // is cleared later.
    EXPECT_EQ(KxList_GetCreateOptions(l), c.options | KXLIST_ANYTHREAD);
    EXPECT_TRUE(KxList_IsList(l.l, 84));
    EXPECT_TRUE(KxList_IsListFast(l));
    EXPECT_EQ(memcmp(&l->marker, "QLST", 4), 0);
    EXPECT_EQ(KxList_GetThreadOwner(l), GetCurrentThreadId());
    EXPECT_EQ(l->privateHeap != nullptr, (c.options & KXLIST_PRIVATEHEAP) != 0);
  }
}

TEST(ListCreate, RefusedCombinationsLeaveNoList) {
  // Starts as an address that no list has, so the null afterwards shows that a refused creation
  // clears the result.
  tKXLIST* l = reinterpret_cast<tKXLIST*>(1);
  EXPECT_EQ(KxList_CreateExZ(&l, 4, 0, 0, KXLIST_HEAP | KXLIST_ARRAY, 0, 0, 0), E_FAIL);
  EXPECT_EQ(l, nullptr);
  tKXLIST* none = nullptr;
  EXPECT_EQ(KxList_CreateExZ(&none, 4, 0, 0, KXLIST_INPLACE | KXLIST_ARRAY, 0, 0, 0), E_FAIL);
  EXPECT_EQ(KxList_CreateExZ(nullptr, 4, 0, 0, KXLIST_ARRAY, 0, 0, 0), E_INVALIDARG);
}

TEST(ListCreate, InPlaceHeaderIsTheCallersAndOutlivesDestroy) {
  tKXLIST block;
  memset(&block, 0xCD, sizeof block);
  // With KXLIST_INPLACE the pointer is an input as well: it names the block that is to become the
  // header.
  tKXLIST* l = &block;
  ASSERT_EQ(KxList_CreateExZ(&l, 4, 0, 0, KXLIST_ARRAY | KXLIST_INPLACE, 0, 0, 0), S_OK);
  EXPECT_EQ(l, &block);
  EXPECT_EQ(block.userData, 0u) << "the block is zeroed first";
  Fill(l, {1, 2, 3});
  EXPECT_EQ(KxList_Destroy(l), S_OK);
  // The block is still the caller's memory, so the cleared marker is what stops a destroyed list
  // from passing for a live one.
  EXPECT_EQ(block.marker, 0u);
  EXPECT_FALSE(KxList_IsList(&block, 84));
  EXPECT_EQ(KxList_Destroy(nullptr), S_OK);
}

TEST(ListCreate, IsListChecksSizeReadabilityAndMarker) {
  List l(4, 0, 0, KXLIST_ARRAY);
  EXPECT_TRUE(KxList_IsList(l.l, 84));
  EXPECT_FALSE(KxList_IsList(l.l, 83));
  EXPECT_FALSE(KxList_IsList(l.l, 85));
  EXPECT_FALSE(KxList_IsList(nullptr, 84));
  // Memory that is reserved but not committed faults when read, so IsList must test readability
  // before it looks at the marker.
  void* reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  EXPECT_FALSE(KxList_IsList(reserved, 84));
  VirtualFree(reserved, 0, MEM_RELEASE);
  char notList[84] = {};
  EXPECT_FALSE(KxList_IsList(notList, 84));
  EXPECT_FALSE(KxList_IsListFast(reinterpret_cast<tKXLIST*>(notList)));
}

// ---------------------------------------------------------------------------
// Growth and shrinking.

TEST(ListCapacity, InsertionGrowsInWholeSteps) {
  // When the new items do not fit, their number is rounded up to whole steps and added to the
  // capacity, without counting the slots still free: 4 items and 20 more in 16 slots give 16 + 32
  // = 48, although 32 would hold all 24.
  const struct {
    int before, inserted;
    LONG allocated;
  } cases[] = {{16, 1, 32}, {15, 1, 16}, {4, 20, 48}, {0, 16, 16}, {0, 17, 48}, {10, 40, 64}};
  for (const auto& c : cases) {
    List l(4, 16, 16, KXLIST_ARRAY);
    Fill(l, Range(0, c.before));
    Fill(l, Range(100, c.inserted));
    EXPECT_EQ(l->allocated, c.allocated) << c.before << " + " << c.inserted;
    EXPECT_EQ(l->count, c.before + c.inserted);
    std::vector<int> expected = Range(0, c.before);
    for (int v : Range(100, c.inserted)) expected.push_back(v);
    EXPECT_EQ(Ints(l), expected);
  }
}

TEST(ListCapacity, GrowAllocatedAddsRoundedSteps) {
  // The request is the number of slots to add, not the new capacity: 17 is rounded up to 32 and
  // makes 16 + 32 = 48. 0 and -5 add one step.
  const struct {
    int requested;
    LONG allocated;
  } cases[] = {{0, 32}, {-5, 32}, {1, 32}, {16, 32}, {17, 48}, {100, 128}};
  for (const auto& c : cases) {
    List l(4, 16, 16, KXLIST_ARRAY);
    Fill(l, {7, 8});
    EXPECT_EQ(KxList_GrowAllocated(l, c.requested), S_OK);
    EXPECT_EQ(l->allocated, c.allocated) << c.requested;
    EXPECT_EQ(Ints(l), (std::vector<int>{7, 8}));
    const int* slots = reinterpret_cast<const int*>(l->slots);
    EXPECT_TRUE(std::all_of(slots + 2, slots + l->allocated, [](int v) { return v == 0; })) << "zero-filled";
  }
}

TEST(ListCapacity, ShrinkNeverReleasesSlotsThatHoldItems) {
  // Only whole steps without an item are released, and -1 asks for all of them: with 8 items 56
  // slots are free, so 48 go and 16 stay. Other requests are rounded up to whole steps and limited
  // to what is free; 0 releases nothing.
  const struct {
    int count, requested;
    LONG allocated;  // after the shrink, from 64 slots with step 16
  } cases[] = {
      {60, 100, 64},  // 4 unused: not one whole step
      {60, -1, 64},   {8, -1, 16},  // 56 unused: three steps
      {10, 20, 32},   // rounded up to two steps, which fit
      {48, 16, 48},   {48, 17, 48},  // 32 would not fit in the 16 unused
      {0, -1, 0},     {0, 64, 0},   {63, -1, 64}, {20, 0, 64},
  };
  for (const auto& c : cases) {
    List l(4, 64, 16, KXLIST_ARRAY);
    Fill(l, Range(1, c.count));
    EXPECT_EQ(KxList_ShrinkAllocated(l, c.requested), S_OK);
    EXPECT_EQ(l->allocated, c.allocated) << c.count << " items, request " << c.requested;
    EXPECT_EQ(Ints(l), Range(1, c.count));
  }
}

// A capacity of 0 is a valid state: the growth step is kept, so the next insertion brings back one
// step of 16 slots.
TEST(ListCapacity, ListShrunkToNothingGrowsAgain) {
  List l(4, 16, 16, KXLIST_ARRAY);
  ASSERT_EQ(KxList_ShrinkAllocated(l, -1), S_OK);
  EXPECT_EQ(l->allocated, 0);
  Fill(l, {5, 6, 7});
  EXPECT_EQ(l->allocated, 16);
  EXPECT_EQ(Ints(l), (std::vector<int>{5, 6, 7}));
}

TEST(ListCapacity, ForcedArrayCount) {
  List l(4, 16, 16, KXLIST_ARRAY);
  Fill(l, {1, 2, 3});
  // Here the total is rounded: 40 needs 48 slots. Inserting the missing 37 items would have added
  // 48 to the 16 and given 64.
  EXPECT_EQ(KxList_ArrayForceItemCount(l, 40, FALSE), S_OK);
  EXPECT_EQ(l->count, 40);
  EXPECT_EQ(l->allocated, 48);
  std::vector<int> v = Ints(l);
  EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(std::all_of(v.begin() + 3, v.end(), [](int x) { return x == 0; }));
  // TRUE also gives back the free steps: 2 items leave 46 of the 48 slots unused, so 32 go and 16
  // stay.
  EXPECT_EQ(KxList_ArrayForceItemCount(l, 2, TRUE), S_OK);
  EXPECT_EQ(l->count, 2);
  EXPECT_EQ(l->allocated, 16);
  EXPECT_EQ(Ints(l), (std::vector<int>{1, 2}));
  EXPECT_EQ(KxList_ArrayForceItemCount(l, -1, FALSE), E_INVALIDARG);
  List heap(8, 0, 0, KXLIST_HEAP);
  EXPECT_EQ(KxList_ArrayForceItemCount(heap, 4, FALSE), E_FAIL);
}

// ---------------------------------------------------------------------------
// Insertion, deletion and moves.

TEST(ListInsert, PositionsAndRefusals) {
  // Index -1 and an index beyond the end append. The sign of count chooses the meaning: positive
  // copies that many items, 0 succeeds and does nothing, negative hands over that many.
  const struct {
    int index, count;
    std::vector<int> items;
    HRESULT hr;
    std::vector<int> after;
  } cases[] = {
      {0, 2, {7, 8}, S_OK, {7, 8, 1, 2, 3}},
      {1, 1, {7}, S_OK, {1, 7, 2, 3}},
      {2, 1, {7}, S_OK, {1, 2, 7, 3}},
      {3, 1, {7}, S_OK, {1, 2, 3, 7}},
      {99, 1, {7}, S_OK, {1, 2, 3, 7}},
      {-1, 2, {7, 8}, S_OK, {1, 2, 3, 7, 8}},
      {1, 0, {7}, S_OK, {1, 2, 3}},
      {1, -2, {7, 8}, S_OK, {1, 7, 8, 2, 3}},  // handed-over slots, same for an array list
  };
  for (const auto& c : cases) {
    List l(4, 0, 0, KXLIST_ARRAY);
    Fill(l, {1, 2, 3});
    EXPECT_EQ(KxList_InsertList(l, c.index, c.items.data(), c.count), c.hr) << c.index << "/" << c.count;
    EXPECT_EQ(Ints(l), c.after) << c.index << "/" << c.count;
  }
  List l(4, 0, 0, KXLIST_ARRAY);
  // A count of -1 without a source means the pending item of KxList_AllocItem, and here there is
  // none.
  EXPECT_EQ(KxList_InsertList(l, 0, nullptr, -1), E_FAIL) << "no pending item";
  EXPECT_EQ(KxList_InsertList(l, 0, nullptr, 1), E_FAIL);
  EXPECT_EQ(KxList_InsertList(nullptr, 0, nullptr, 1), E_INVALIDARG);
}

TEST(ListInsert, HeapListsTakeOnlyHandedOverItems) {
  List l(8, 0, 0, KXLIST_HEAP);
  // Taken from the process heap because a list without a private heap releases its items there.
  void* items[2] = {HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 16), HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 16)};
  *static_cast<int*>(items[0]) = 11;
  *static_cast<int*>(items[1]) = 12;
  // A heap list owns its items, so plain copies of pointers are refused; the negative count below
  // transfers ownership. After this refusal the items are still the caller's.
  EXPECT_EQ(KxList_InsertList(l, 0, items, 2), E_FAIL);
  EXPECT_EQ(l->count, 0);
  EXPECT_EQ(KxList_InsertList(l, 0, items, -2), S_OK);
  EXPECT_EQ(Tags(l), (std::vector<int>{11, 12}));
  EXPECT_EQ(KxList_DeleteList(l, 0, 1, FALSE), S_OK);
  EXPECT_FALSE(LiveOnProcessHeap(items[0])) << "the list released the item it owned";
  EXPECT_TRUE(LiveOnProcessHeap(items[1]));
}

TEST(ListDelete, RangesOfATenItemList) {
  // A count of -1 runs to the end, a count past the end is cut, and a start of -5 counts as 0, so
  // that 2 items from there are 0 and 1. A start at or past the end fails unless the count is 0.
  // The pair -1, -1 is special and means the pending item.
  const struct {
    int start, count;
    HRESULT hr;
    std::vector<int> after;
  } cases[] = {
      {3, -1, S_OK, {0, 1, 2}},
      {10, 1, E_FAIL, Range(0, 10)},
      {12, 1, E_FAIL, Range(0, 10)},
      {0, 0, S_OK, Range(0, 10)},
      {10, 0, S_OK, Range(0, 10)},
      {-5, 2, S_OK, Range(2, 8)},
      {8, 5, S_OK, Range(0, 8)},
      {9, 1, S_OK, Range(0, 9)},
      {0, -1, S_OK, {}},
      {2, 3, S_OK, {0, 1, 5, 6, 7, 8, 9}},
      {-1, -1, E_FAIL, Range(0, 10)},  // no pending item to drop
  };
  for (const auto& c : cases) {
    List l(4, 0, 0, KXLIST_ARRAY);
    Fill(l, Range(0, 10));
    EXPECT_EQ(KxList_DeleteList(l, c.start, c.count, FALSE), c.hr) << c.start << "/" << c.count;
    EXPECT_EQ(Ints(l), c.after) << c.start << "/" << c.count;
    // Read up to allocated, beyond count, to see that no old item is left behind in the freed
    // slots.
    const int* slots = reinterpret_cast<const int*>(l->slots);
    EXPECT_TRUE(std::all_of(slots + l->count, slots + l->allocated, [](int v) { return v == 0; }))
        << "vacated slots are zeroed";
  }
}

TEST(ListDelete, ShrinkFlagReleasesCapacityBeyondOneStep) {
  // The flag releases all free whole steps after the deletion: 48 items less 17 leave 31, so 33 of
  // 64 slots are free and two steps go, giving 32. 48 less 10 leave only 26 free, so one step
  // goes.
  const struct {
    int items, start, count;
    LONG allocated;
  } cases[] = {{48, 0, 40, 16}, {48, 8, 40, 16}, {48, 0, 10, 48}, {48, 0, 17, 32}, {64, 0, 64, 0}, {20, 0, 3, 32}};
  for (const auto& c : cases) {
    List l(4, 64, 16, KXLIST_ARRAY);
    Fill(l, Range(0, c.items));
    EXPECT_EQ(KxList_DeleteList(l, c.start, c.count, TRUE), S_OK);
    EXPECT_EQ(l->allocated, c.allocated) << c.items << " items, delete " << c.count;
    EXPECT_EQ(l->count, c.items - c.count);
  }
}

TEST(ListMove, MoveRangeCases) {
  // to is the index at which the block starts after the move, not a gap in the old order: moving 2
  // items from 0 to 3 puts A at index 3. A negative to counts as 0. A count of -1 takes as many
  // items as have room at both places, so from 1 to 3 moves only B and C. A fixed count that does
  // not fit fails and changes nothing.
  const struct {
    int from, to, count;
    HRESULT hr;
    const char* after;
  } cases[] = {
      {0, 3, 2, S_OK, "CDEAB"},  {3, 0, 2, S_OK, "DEABC"},  {1, 1, 2, S_OK, "ABCDE"},
      {2, 0, -1, S_OK, "CDEAB"}, {1, 3, -1, S_OK, "ADEBC"}, {0, -4, 2, S_OK, "ABCDE"},
      {1, -1, 1, S_OK, "BACDE"}, {4, 0, 1, S_OK, "EABCD"},  {0, 4, 1, S_OK, "BCDEA"},
      {0, 1, 0, S_OK, "ABCDE"},  {-1, 0, 1, E_INVALIDARG, "ABCDE"},
      {4, 0, 2, E_FAIL, "ABCDE"}, {0, 4, 2, E_FAIL, "ABCDE"},
  };
  for (const auto& c : cases) {
    List l(4, 0, 0, KXLIST_ARRAY);
    Fill(l, {'A', 'B', 'C', 'D', 'E'});
    EXPECT_EQ(KxList_MoveRange(l, c.from, c.to, c.count), c.hr) << c.from << ">" << c.to << "/" << c.count;
    std::string got;
    for (int v : Ints(l)) got += char(v);
    EXPECT_EQ(got, c.after) << c.from << ">" << c.to << "/" << c.count;
  }
}

TEST(ListMove, LargeBlocksMoveThroughATemporaryBuffer) {
  struct Big {
    int tag;
    char fill[252];
  };
  List l(sizeof(Big), 0, 0, KXLIST_ARRAY);
  for (int i = 0; i < 6; ++i) {
    Big b;
    b.tag = i;
    memset(b.fill, 'a' + i, sizeof b.fill);
    ASSERT_EQ(KxList_InsertList(l, -1, &b, 1), S_OK);
  }
  ASSERT_EQ(KxList_MoveRange(l, 0, 3, 3), S_OK);  // 768 bytes
  const Big* items = reinterpret_cast<const Big*>(l->slots);
  const int order[] = {3, 4, 5, 0, 1, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(items[i].tag, order[i]);
    // The last byte of a block shows that the slot was moved whole.
    EXPECT_EQ(items[i].fill[251], char('a' + order[i]));
  }
}

// ---------------------------------------------------------------------------
// Owned items of heap lists.

TEST(HeapList, PendingItemLifecycle) {
  // An item that is allocated but not yet inserted is kept in pendingItem, so the list can release
  // it even if it is never inserted. It leaves that place through an insertion with a null source
  // and -1, or through a deletion with -1, -1.
  List l(8, 0, 0, KXLIST_HEAP);
  void* item = nullptr;
  ASSERT_EQ(KxList_AllocItem(l, 24, &item), S_OK);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(l->pendingItem, item);
  EXPECT_TRUE(std::all_of(static_cast<char*>(item), static_cast<char*>(item) + 24, [](char b) { return b == 0; }));
  void* second = reinterpret_cast<void*>(1);
  EXPECT_EQ(KxList_AllocItem(l, 8, &second), E_FAIL) << "one pending item at a time";
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(KxList_DeleteList(l, -1, -1, FALSE), S_OK);
  EXPECT_EQ(l->pendingItem, nullptr);
  EXPECT_FALSE(LiveOnProcessHeap(item));
  EXPECT_EQ(KxList_DeleteList(l, -1, -1, FALSE), E_FAIL);

  ASSERT_EQ(KxList_AllocItem(l, 8, &item), S_OK);
  *static_cast<int*>(item) = 42;
  ASSERT_EQ(KxList_InsertList(l, 0, nullptr, -1), S_OK);
  EXPECT_EQ(l->pendingItem, nullptr);
  EXPECT_EQ(Tags(l), (std::vector<int>{42}));

  List array(4, 0, 0, KXLIST_ARRAY);
  EXPECT_EQ(KxList_AllocItem(array, 8, &item), E_FAIL);
  int at = 5;
  // at is both the source and the result here: the refusal overwrites it with -1.
  EXPECT_EQ(KxList_AllocAndInsertItem(array, &at, 4, 0, &at), E_FAIL);
  EXPECT_EQ(at, -1);
}

TEST(HeapList, AllocAndInsertPositions) {
  // The reported index is where the item landed, not the one asked for: -1 and 7 both append to
  // two items and report 2.
  const struct {
    int index, at;
    std::vector<int> after;
  } cases[] = {{0, 0, {9, 1, 2}}, {1, 1, {1, 9, 2}}, {2, 2, {1, 2, 9}}, {-1, 2, {1, 2, 9}}, {7, 2, {1, 2, 9}}};
  for (const auto& c : cases) {
    List l(8, 0, 0, KXLIST_HEAP);
    AddTagged(l, 1);
    AddTagged(l, 2);
    int tag = 9, at = -2;
    EXPECT_EQ(KxList_AllocAndInsertItem(l, &tag, 4, c.index, &at), S_OK);
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(Tags(l), c.after);
  }
  List l(8, 0, 0, KXLIST_HEAP);
  EXPECT_EQ(KxList_AllocAndInsertItem(l, nullptr, 32, 0, nullptr), S_OK);
  EXPECT_EQ(*static_cast<int*>(Item(l, 0)), 0) << "zero-filled without a source";
}

TEST(HeapList, SizesAndReallocation) {
  for (DWORD extra : {DWORD(0), DWORD(KXLIST_PRIVATEHEAP)}) {
    SCOPED_TRACE(extra ? "private heap" : "process heap");
    List l(8, 0, 0, KXLIST_HEAP | extra);
    AddTagged(l, 1, 100);
    AddTagged(l, 2, 20);
    EXPECT_GE(KxList_AllocSize(l, 0), 100);
    EXPECT_GE(KxList_AllocSize(l, 1), 20);
    EXPECT_EQ(KxList_AllocSize(l, 2), 0);
    // The total for -1 is made of the items, the slot block of 16 pointers and the 84-byte header.
    EXPECT_EQ(KxList_AllocSize(l, -1), KxList_AllocSize(l, 0) + KxList_AllocSize(l, 1) + 16 * 4 + 84);
    ASSERT_EQ(KxList_ReAllocItem(l, 1, 400), S_OK);
    EXPECT_GE(KxList_AllocSize(l, 1), 400);
    // Fetched after the call, because growing an item can move it and change the pointer in its
    // slot.
    const char* bytes = static_cast<const char*>(Item(l, 1));
    EXPECT_EQ(*reinterpret_cast<const int*>(bytes), 2);
    EXPECT_TRUE(std::all_of(bytes + 20, bytes + 400, [](char b) { return b == 0; }));
    EXPECT_EQ(KxList_ReAllocItem(l, 2, 8), E_FAIL);
  }
  List array(12, 0, 0, KXLIST_ARRAY);
  // For an array list the size is that of a slot, even at an index without an item. The total
  // counts all 16 slots: 192 + 84 = 276.
  EXPECT_EQ(KxList_AllocSize(array, 0), 12);
  EXPECT_EQ(KxList_AllocSize(array, -1), 16 * 12 + 84);
  EXPECT_EQ(KxList_ReAllocItem(array, 0, 8), E_FAIL);
}

// Busy blocks of a private heap.
int BusyBlocks(HANDLE heap) {
  int n = 0;
  // A zeroed entry makes HeapWalk start at the beginning; later calls use it to keep their place.
  PROCESS_HEAP_ENTRY e = {};
  while (HeapWalk(heap, &e))
    if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++n;
  return n;
}

TEST(HeapList, PrivateHeapHoldsTheItems) {
  List l(8, 0, 0, KXLIST_HEAP | KXLIST_PRIVATEHEAP);
  // A new heap may hold blocks of its own, so the checks count from here.
  int base = BusyBlocks(l->privateHeap);
  for (int i = 0; i < 5; ++i) AddTagged(l, i);
  EXPECT_EQ(BusyBlocks(l->privateHeap), base + 5);
  EXPECT_EQ(KxList_DeleteList(l, 1, 2, FALSE), S_OK);
  EXPECT_EQ(BusyBlocks(l->privateHeap), base + 3);
  EXPECT_EQ(Tags(l), (std::vector<int>{0, 3, 4}));
  void* pending = nullptr;
  EXPECT_EQ(KxList_AllocItem(l, 8, &pending), S_OK);
  EXPECT_EQ(BusyBlocks(l->privateHeap), base + 4);
}

TEST(HeapList, DestroyReleasesItemsAndThePendingOne) {
  tKXLIST* l = nullptr;
  ASSERT_EQ(KxList_CreateExZ(&l, 8, 0, 0, KXLIST_HEAP, 0, 0, 0), S_OK);
  AddTagged(l, 1);
  AddTagged(l, 2);
  void* a = Item(l, 0);
  void* b = Item(l, 1);
  void* pending = nullptr;
  ASSERT_EQ(KxList_AllocItem(l, 8, &pending), S_OK);
  // Checked first, since the later checks prove a release only if the blocks were live before.
  ASSERT_TRUE(LiveOnProcessHeap(a) && LiveOnProcessHeap(b) && LiveOnProcessHeap(pending));
  EXPECT_EQ(KxList_Destroy(l), S_OK);
  EXPECT_FALSE(LiveOnProcessHeap(a));
  EXPECT_FALSE(LiveOnProcessHeap(b));
  EXPECT_FALSE(LiveOnProcessHeap(pending));
}

// ---------------------------------------------------------------------------
// Moving owned items between heap lists.

TEST(HeapListMove, ItemsKeepTheirOrderAndAreNotReleased) {
  const struct {
    // A count of -1 takes the rest of the source, and a destination index of -1 or past the end
    // appends. A count beyond the source fails and moves nothing; it is not cut as in DeleteList.
    std::vector<int> dest;
    int destIndex, sourceIndex, count;
    HRESULT hr;
    std::vector<int> destAfter, sourceAfter;
  } cases[] = {
      {{}, 0, 0, 3, S_OK, {1, 2, 3}, {4}},
      {{}, -1, 0, -1, S_OK, {1, 2, 3, 4}, {}},
      {{8, 9}, 1, 1, 2, S_OK, {8, 2, 3, 9}, {1, 4}},
      {{8, 9}, -1, 2, -1, S_OK, {8, 9, 3, 4}, {1, 2}},
      {{8, 9}, 7, 3, 1, S_OK, {8, 9, 4}, {1, 2, 3}},
      {{8}, 0, 0, 0, S_OK, {8}, {1, 2, 3, 4}},
      {{8}, 0, 2, 3, E_FAIL, {8}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    List dest(8, 0, 0, KXLIST_HEAP), source(8, 0, 0, KXLIST_HEAP);
    for (int t : c.dest) AddTagged(dest, t);
    for (int t : {1, 2, 3, 4}) AddTagged(source, t);
    EXPECT_EQ(KxList_MoveItemsBetweenHeapLists(dest, c.destIndex, source, c.sourceIndex, c.count), c.hr);
    EXPECT_EQ(Tags(dest), c.destAfter);
    EXPECT_EQ(Tags(source), c.sourceAfter);
    EXPECT_EQ(dest->pendingItem, nullptr);
    KxList_Destroy(source.l);  // the source lets go of what it still owns
    source.l = nullptr;
    // If the source still owned a moved item, destroying it would have freed the block, and this
    // check would fail.
    for (int i = 0; i < dest->count; ++i) EXPECT_TRUE(LiveOnProcessHeap(Item(dest, i)));
  }
}

// An item must be released on the heap it came from, while a list with a private heap uses its
// own. Two private heaps differ from each other, so even that pair is refused.
TEST(HeapListMove, RefusedUnlessBothListsAllocateAlike) {
  const struct {
    DWORD dest, source;
  } cases[] = {
      {KXLIST_HEAP | KXLIST_PRIVATEHEAP, KXLIST_HEAP},
      {KXLIST_HEAP, KXLIST_HEAP | KXLIST_PRIVATEHEAP},
      {KXLIST_HEAP | KXLIST_PRIVATEHEAP, KXLIST_HEAP | KXLIST_PRIVATEHEAP},
      {KXLIST_ARRAY, KXLIST_HEAP},
      {KXLIST_HEAP, 0},
  };
  for (const auto& c : cases) {
    List dest(8, 0, 0, c.dest), source(8, 0, 0, c.source);
    if (c.source & KXLIST_HEAP) AddTagged(source, 1);
    EXPECT_EQ(KxList_MoveItemsBetweenHeapLists(dest, 0, source, 0, -1), E_FAIL) << c.dest << " " << c.source;
    EXPECT_EQ(dest->count, 0);
  }
  List dest(8, 0, 0, KXLIST_HEAP), source(8, 0, 0, KXLIST_HEAP);
  AddTagged(source, 1);
  void* pending = nullptr;
  ASSERT_EQ(KxList_AllocItem(dest, 8, &pending), S_OK);
  EXPECT_EQ(KxList_MoveItemsBetweenHeapLists(dest, 0, source, 0, 1), E_FAIL) << "destination has a pending item";
  EXPECT_EQ(KxList_MoveItemsBetweenHeapLists(source, 0, source, 0, 1), E_FAIL);
  EXPECT_EQ(source->count, 1);
}

// A move works on both lists and needs both locks. If it took the destination's first, one thread
// could hold a and wait for b while the other held b and waited for a. That would show as a hang
// at the joins, not as a failed check.
TEST(HeapListMove, OppositeMovesOfLockedListsDoNotDeadlock) {
  List a(8, 0, 0, KXLIST_HEAP | KXLIST_LOCKED), b(8, 0, 0, KXLIST_HEAP | KXLIST_LOCKED);
  for (int i = 0; i < 8; ++i) AddTagged(a, i);
  for (int i = 0; i < 8; ++i) AddTagged(b, 100 + i);
  auto mover = [](tKXLIST* to, tKXLIST* from) {
    // The result is ignored: the source can be empty for a moment, and the move then fails.
    for (int i = 0; i < 3000; ++i) KxList_MoveItemsBetweenHeapLists(to, -1, from, 0, 1);
  };
  std::thread one(mover, a.l, b.l), two(mover, b.l, a.l);
  one.join();
  two.join();
  std::vector<int> all = Tags(a);
  for (int t : Tags(b)) all.push_back(t);
  std::sort(all.begin(), all.end());
  std::vector<int> expected = Range(0, 8);
  for (int v : Range(100, 8)) expected.push_back(v);
  EXPECT_EQ(all, expected) << "every item is in exactly one list";
}

// ---------------------------------------------------------------------------
// Searches.

TEST(ListSearch, SortedSearchAndInsertPositionOf10_20_30) {
  // A missing key gives -1 in a search, while its insert position is where it would go: 25 belongs
  // at 2, before 30. For a key that is present the position is that of the equal item, so a new 20
  // would go in front of the old one.
  const struct {
    int key, found, insertAt;
  } cases[] = {{20, 1, 1}, {25, -1, 2}, {5, -1, 0}, {35, -1, 3}, {10, 0, 0}, {30, 2, 2}, {15, -1, 1}};
  List l(4, 0, 0, KXLIST_ARRAY);
  Fill(l, {10, 20, 30});
  for (const auto& c : cases) {
    EXPECT_EQ(KxList_FindSortedItemRange(l, &c.key, 0, -1, CompareInts), c.found) << c.key;
    EXPECT_EQ(KxList_FindSortedInsertIndexRange(l, &c.key, 0, -1, CompareInts), c.insertAt) << c.key;
  }
}

// A start equal to the count is an empty range at the end, where inserting at 3 is valid; a start
// of 4 is outside the list and gives -1.
TEST(ListSearch, EmptyRangesAndStartsBeyondTheEnd) {
  List empty(4, 0, 0, KXLIST_ARRAY);
  int key = 1;
  EXPECT_EQ(KxList_FindSortedItemRange(empty, &key, 0, -1, CompareInts), -1);
  EXPECT_EQ(KxList_FindSortedInsertIndexRange(empty, &key, 0, -1, CompareInts), 0);
  List l(4, 0, 0, KXLIST_ARRAY);
  Fill(l, {10, 20, 30});
  EXPECT_EQ(KxList_FindSortedItemRange(l, &key, 4, -1, CompareInts), -1);
  EXPECT_EQ(KxList_FindSortedInsertIndexRange(l, &key, 4, -1, CompareInts), -1);
  EXPECT_EQ(KxList_FindSortedItemRange(l, &key, 3, -1, CompareInts), -1);
  EXPECT_EQ(KxList_FindSortedInsertIndexRange(l, &key, 3, -1, CompareInts), 3) << "an empty range at the end";
  EXPECT_EQ(KxList_FindSortedItemRange(l, &key, 0, -1, nullptr), -1);
}

// Every key against sorted lists of every length up to 40, with repeated values:
// a found index holds the key; an insert position keeps the order.
TEST(ListSearch, BinaryWalkAgreesWithTheOrderEverywhere) {
  for (int n = 0; n <= 40; ++n) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) values.push_back((i / 3) * 10);  // 0 0 0 10 10 10 ...
    List l(4, 0, 0, KXLIST_ARRAY);
    if (n) Fill(l, values);
    // The values are multiples of 10, so a step of 5 asks in turn for keys that can be present and
    // keys that fall between, from below the first value to above the last.
    for (int key = -5; key <= (n / 3) * 10 + 5; key += 5) {
      int found = KxList_FindSortedItemRange(l, &key, 0, -1, CompareInts);
      bool present = std::find(values.begin(), values.end(), key) != values.end();
      if (present) {
        ASSERT_GE(found, 0) << "n " << n << " key " << key;
        EXPECT_EQ(values[found], key);
      } else {
        EXPECT_EQ(found, -1) << "n " << n << " key " << key;
      }
      int at = KxList_FindSortedInsertIndexRange(l, &key, 0, -1, CompareInts);
      ASSERT_GE(at, 0);
      ASSERT_LE(at, n);
      // The two checks together say values[at - 1] <= key <= values[at], which allows a place
      // before, between or after equal values.
      if (at > 0) {
        EXPECT_LE(values[at - 1], key) << "n " << n << " key " << key;
      }
      if (at < n) {
        EXPECT_GE(values[at], key) << "n " << n << " key " << key;
      }
    }
  }
}

TEST(ListSearch, SubRanges) {
  List l(4, 0, 0, KXLIST_ARRAY);
  Fill(l, {5, 1, 2, 3, 4, 0});  // sorted between 1 and 4
  int key = 3;
  // The range is a start and a count: 1 and 4 cover indexes 1 to 4. Results are indexes in the
  // whole list, so the 3 is found at 3 and not at 2.
  EXPECT_EQ(KxList_FindSortedItemRange(l, &key, 1, 4, CompareInts), 3);
  key = 5;
  // 5 and 0 are in the list, but outside the range. The insert position stays in the range or at
  // its end: 5 gives 1 + 4 = 5, and 0 gives 1.
  EXPECT_EQ(KxList_FindSortedItemRange(l, &key, 1, 4, CompareInts), -1);
  EXPECT_EQ(KxList_FindSortedInsertIndexRange(l, &key, 1, 4, CompareInts), 5);
  key = 0;
  EXPECT_EQ(KxList_FindSortedInsertIndexRange(l, &key, 1, 4, CompareInts), 1);
}

TEST(ListSearch, LinearSearches) {
  List l(4, 0, 0, KXLIST_ARRAY);
  Fill(l, {4, 7, 4, 9});
  // A negative start counts as 0 and leaves the count unchanged, so -3 with 2 looks at indexes 0
  // and 1. A count of 99 is cut to the list.
  const struct {
    int start, count, key, found;
  } cases[] = {{0, -1, 4, 0}, {1, -1, 4, 2}, {1, 1, 4, -1}, {-3, 2, 7, 1}, {0, 99, 9, 3}, {0, -1, 5, -1}, {5, -1, 4, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(KxList_FindItemRange(l, c.start, c.count, &c.key, MatchInt), c.found) << c.start << "/" << c.key;
    EXPECT_EQ(KxList_FindSpecificItemRange(l, c.start, c.count, &c.key), c.found) << c.start << "/" << c.key;
  }
  // Equal values at different addresses: a search by pointer finds b at 1, while a search by
  // content stops at a.
  int a = 1, b = 1;
  List pointers(0, 0, 0, 0);
  void* slots[] = {&a, &b};
  ASSERT_EQ(KxList_InsertList(pointers, -1, slots, 2), S_OK);
  EXPECT_EQ(KxList_FindSpecificItemRange(pointers, 0, -1, &b), 1) << "pointer lists compare pointers";
  EXPECT_EQ(KxList_FindItemRange(pointers, 0, -1, &b, MatchInt), 0) << "the match function sees the items";
}

TEST(ListIndex, ValidIndexes) {
  List l(4, 0, 0, KXLIST_ARRAY | KXLIST_LOCKED);
  Fill(l, {1, 2});
  const struct {
    int index;
    BOOL valid;
  } cases[] = {{-1, 0}, {0, 1}, {1, 1}, {2, 0}};
  for (const auto& c : cases) EXPECT_EQ(KxList_IsValidIndexSlow(l, c.index), c.valid) << c.index;
}

// ---------------------------------------------------------------------------
// Sorting.

DWORD g_seenCriteria = 0;
int CALLBACK CompareIntsNoting(DWORD criteria, const void* a, const void* b) {
  g_seenCriteria = criteria;
  return CompareInts(criteria, a, b);
}

TEST(ListSort, BothSortsGiveAscendingOrder) {
  const std::vector<std::vector<int>> inputs = {
      {}, {1}, {2, 1}, {3, 1, 2}, {5, 5, 1, 4, 1}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, Range(0, 17), {2, 2, 2}};
  for (auto sort : {KxList_Sort, KxList_HeapSort}) {
    for (const auto& in : inputs) {
      List l(4, 0, 0, KXLIST_ARRAY);
      if (!in.empty()) Fill(l, in);
      g_seenCriteria = 0;
      EXPECT_EQ(sort(l, 77, CompareIntsNoting), S_OK);
      std::vector<int> expected = in;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Ints(l), expected);
      EXPECT_EQ(KxList_GetSortCriteria(l), 77u);
      // With fewer than two items there is nothing to compare, so the order function may not have
      // been called.
      if (in.size() >= 2) {
        EXPECT_EQ(g_seenCriteria, 77u);
      }
    }
  }
}

TEST(ListSort, WholeSlotsMoveAndPointerListsSortTheirPointers) {
  // CompareInts reads only the first number of an item, so key decides the order; a and b show
  // that the rest of the 12-byte slot travels with it.
  struct Rec {
    int key, a, b;
  };
  for (auto sort : {KxList_Sort, KxList_HeapSort}) {
    List l(sizeof(Rec), 0, 0, KXLIST_ARRAY);
    for (int k : {3, 1, 2}) {
      Rec r{k, k * 10, k * 100};
      ASSERT_EQ(KxList_InsertList(l, -1, &r, 1), S_OK);
    }
    ASSERT_EQ(sort(l, 0, CompareInts), S_OK);
    const Rec* r = reinterpret_cast<const Rec*>(l->slots);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r[i].key, i + 1);
      EXPECT_EQ(r[i].a, (i + 1) * 10);
      EXPECT_EQ(r[i].b, (i + 1) * 100);
    }
    // For a pointer list the order function gets the items pointed to, but only the slots move:
    // values keeps its order, and the address of the 10 comes first.
    int values[] = {30, 10, 20};
    void* slots[] = {&values[0], &values[1], &values[2]};
    List pointers(0, 0, 0, 0);
    ASSERT_EQ(KxList_InsertList(pointers, -1, slots, 3), S_OK);
    ASSERT_EQ(sort(pointers, 0, CompareInts), S_OK);
    EXPECT_EQ(Item(pointers, 0), &values[1]);
    EXPECT_EQ(Item(pointers, 2), &values[0]);
  }
  List l(4, 0, 0, KXLIST_ARRAY);
  Fill(l, {3, 1, 2});
  EXPECT_EQ(KxList_Sort(l, 5, nullptr), S_OK);
  EXPECT_EQ(Ints(l), (std::vector<int>{3, 1, 2})) << "no order function: left as it is";
}

TEST(ListSort, SortToInsertsEveryItemAtItsPlace) {
  // Each item is inserted at its place among those already there, so the destination must be in
  // order beforehand, as 0 and 5 are.
  List source(4, 0, 0, KXLIST_ARRAY), dest(4, 0, 0, KXLIST_ARRAY);
  Fill(source, {3, 1, 2, 1});
  Fill(dest, {0, 5});
  EXPECT_EQ(KxList_SortTo(dest, source, 9, CompareInts), S_OK);
  EXPECT_EQ(Ints(dest), (std::vector<int>{0, 1, 1, 2, 3, 5}));
  EXPECT_EQ(Ints(source), (std::vector<int>{3, 1, 2, 1}));
  EXPECT_EQ(KxList_GetSortCriteria(dest), 9u);

  List heap(8, 0, 0, KXLIST_HEAP);
  // S_OK does not mean that anything was copied: a caller has to look at the count of the
  // destination.
  EXPECT_EQ(KxList_SortTo(heap, source, 0, CompareInts), S_OK);
  EXPECT_EQ(heap->count, 0) << "a heap list accepts no copied items";
  List wide(8, 0, 0, KXLIST_ARRAY);
  EXPECT_EQ(KxList_SortTo(wide, source, 0, CompareInts), S_OK);
  EXPECT_EQ(wide->count, 0) << "slots of another size are not copied";
  EXPECT_EQ(KxList_SortTo(source, source, 0, CompareInts), E_INVALIDARG);
}

// ---------------------------------------------------------------------------
// In-place conversion, accessors and the thread rule.

TEST(ListInPlace, ConversionMovesTheHeader) {
  tKXLIST* l = nullptr;
  ASSERT_EQ(KxList_CreateExZ(&l, 8, 0, 0, KXLIST_HEAP, 0, 0, 0), S_OK);
  AddTagged(l, 1);
  AddTagged(l, 2);
  KxList_SetUserData(l, 1234);
  tKXLIST block;
  // The slots and items pass to the new header, so the old pointer is set to null: only one header
  // may own them.
  ASSERT_EQ(KxList_ConvertToInPlace(&l, &block), S_OK);
  EXPECT_EQ(l, nullptr);
  EXPECT_TRUE(KxList_IsList(&block, 84));
  EXPECT_EQ(KxList_GetCreateOptions(&block), KXLIST_HEAP | KXLIST_ANYTHREAD | KXLIST_INPLACE);
  EXPECT_EQ(KxList_GetUserData(&block), 1234u);
  EXPECT_EQ(Tags(&block), (std::vector<int>{1, 2}));
  AddTagged(&block, 3);
  tKXLIST* inPlace = &block;
  tKXLIST other;
  // A list that is already in place cannot be converted again; the refusal leaves the pointer
  // alone.
  EXPECT_EQ(KxList_ConvertToInPlace(&inPlace, &other), E_FAIL);
  EXPECT_EQ(inPlace, &block);
  EXPECT_EQ(KxList_ConvertToInPlace(nullptr, &other), E_INVALIDARG);
  tKXLIST* none = nullptr;
  EXPECT_EQ(KxList_ConvertToInPlace(&none, &other), E_INVALIDARG);
  EXPECT_EQ(KxList_ConvertToInPlace(&inPlace, nullptr), E_INVALIDARG);
  EXPECT_EQ(KxList_Destroy(&block), S_OK);
}

TEST(ListInPlace, LockedListGetsAFreshLockInItsNewPlace) {
  tKXLIST* l = nullptr;
  ASSERT_EQ(KxList_CreateExZ(&l, 4, 0, 0, KXLIST_ARRAY | KXLIST_LOCKED, 0, 0, 0), S_OK);
  Fill(l, {1});
  tKXLIST block;
  ASSERT_EQ(KxList_ConvertToInPlace(&l, &block), S_OK);
  // A critical section must not be copied as bytes, because Windows can keep a debug record that
  // points back at it. The moved list therefore needs a lock initialised in the block itself.
  auto debug = block.lock.DebugInfo;
  // Windows may leave the debug record out and store null or -1 instead; the check is then
  // skipped.
  if (debug && debug != reinterpret_cast<PRTL_CRITICAL_SECTION_DEBUG>(-1)) {
    EXPECT_EQ(debug->CriticalSection, &block.lock) << "the lock is the block's own";
  }
  EXPECT_EQ(block.lock.LockCount, -1);
  EXPECT_EQ(block.lock.RecursionCount, 0);
  // Two threads contend for the moved lock.
  auto add = [&block] {
    for (int i = 0; i < 2000; ++i) KxList_InsertList(&block, -1, &i, 1);
  };
  std::thread a(add), b(add);
  a.join();
  b.join();
  // 1 item from before and 2 * 2000 from the threads; an insertion lost to a race would make it
  // fewer.
  EXPECT_EQ(block.count, 4001);
  EXPECT_EQ(KxList_Destroy(&block), S_OK);
}

TEST(ListAccessors, UserDataAndFileAndLine) {
  List l(4, 0, 0, KXLIST_ARRAY);
  EXPECT_EQ(KxList_GetUserData(l), 0u);
  // Setting returns the value that was there before.
  EXPECT_EQ(KxList_SetUserData(l, 5), 0u);
  EXPECT_EQ(KxList_SetUserData(l, 6), 5u);
  EXPECT_EQ(KxList_GetUserData(l), 6u);
  WCHAR text[8] = L"junk";
  EXPECT_EQ(KxList_GetFileAndLine(l, text, 0), -1);
  EXPECT_STREQ(text, L"");
}

TEST(ListThreadRule, ForeignThreadsAreRefusedOnlyWithoutAnyThread) {
  List l(4, 0, 0, KXLIST_ARRAY);
  Fill(l, {1, 2});
  DWORD other = 0;
  std::thread([&other] { other = GetCurrentThreadId(); }).join();
  // Creation sets this flag by itself, so the test clears it in the header to make the owner
  // count.
  l->createOptions &= ~KXLIST_ANYTHREAD;  // a header changed after creation
  EXPECT_EQ(KxList_SetThreadOwner(l, other), S_OK);
  EXPECT_EQ(KxList_GetThreadOwner(l), other);
  int v = 3, key = 1;
  EXPECT_EQ(KxList_InsertList(l, -1, &v, 1), E_FAIL);
  EXPECT_EQ(KxList_DeleteList(l, 0, 1, FALSE), E_FAIL);
  // A refused search gives the same -1 as an item that is not there.
  EXPECT_EQ(KxList_FindItemRange(l, 0, -1, &key, MatchInt), -1);
  EXPECT_EQ(KxList_GetUserData(l), DWORD(-1));
  EXPECT_EQ(KxList_Sort(l, 0, CompareInts), E_FAIL);
  // Ints reads the slots directly and so is not subject to the rule.
  EXPECT_EQ(Ints(l), (std::vector<int>{1, 2}));
  // 0 means the calling thread. The call succeeds although this thread is not the owner at that
  // point.
  EXPECT_EQ(KxList_SetThreadOwner(l, 0), S_OK);
  EXPECT_EQ(KxList_GetThreadOwner(l), GetCurrentThreadId());
  EXPECT_EQ(KxList_InsertList(l, -1, &v, 1), S_OK);
  EXPECT_EQ(KxList_FindItemRange(l, 0, -1, &key, MatchInt), 0);
  // Put back before the destructor destroys the list.
  l->createOptions |= KXLIST_ANYTHREAD;
}

}  // namespace
