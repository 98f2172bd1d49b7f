// The list container: header, slot block, item ownership, insertion,
// deletion, moves, searches and sorts.
//
// Locking: a KXLIST_LOCKED list holds its (re-entrant) lock for the whole of
// every operation. When two lists are involved (moving between heap lists,
// sorted copy) both locks are taken, always the one at the lower header
// address first, so that opposite operations cannot deadlock.
#include <cstddef>
#include <cstring>

#include "kx.h"
#include "list_algorithms.h"
#include "support/win32_handles.h"

// These asserts pin a layout in which pointers and handles are 4 bytes: slots at 8 is followed by
// the lock at 12, and the lock's 24 bytes end where marker starts at 36. A 64-bit build would fail
// here, which matters because non-array slots are a fixed 4 bytes and are read back as pointers.
// Callers may also supply the 84 bytes themselves for an in-place list, so adding or widening a
// field changes what they must reserve.
static_assert(sizeof(tKXLIST) == 84, "the list header is 84 bytes");
static_assert(offsetof(tKXLIST, count) == 0, "");
static_assert(offsetof(tKXLIST, slotSize) == 4, "");
static_assert(offsetof(tKXLIST, slots) == 8, "");
static_assert(offsetof(tKXLIST, lock) == 12, "");
static_assert(offsetof(tKXLIST, marker) == 36, "");
static_assert(offsetof(tKXLIST, createOptions) == 40, "");
static_assert(offsetof(tKXLIST, userData) == 44, "");
static_assert(offsetof(tKXLIST, sortCriteria) == 48, "");
static_assert(offsetof(tKXLIST, ownerThread) == 52, "");
static_assert(offsetof(tKXLIST, allocated) == 56, "");
static_assert(offsetof(tKXLIST, growthStep) == 60, "");
static_assert(offsetof(tKXLIST, privateHeap) == 64, "");
static_assert(offsetof(tKXLIST, heapAllocFlags) == 68, "");
static_assert(offsetof(tKXLIST, heapReleaseFlags) == 72, "");
static_assert(offsetof(tKXLIST, pendingItem) == 76, "");
static_assert(offsetof(tKXLIST, reserved) == 80, "");

namespace {

using kx::listalgo::SlotView;

// The first letter sits in the low byte, so on a little-endian machine the header shows the four
// letters in reading order in a memory dump.
constexpr DWORD kMarker = DWORD('Q') | DWORD('L') << 8 | DWORD('S') << 16 | DWORD('T') << 24;
constexpr LONG kDefaultSlots = 16;
constexpr LONG kMinSlots = 4;
constexpr LONG kMaxStep = 66560;
constexpr DWORD kPrivateHeapInitialBytes = 4096;
constexpr size_t kMoveOnStackBytes = 512;

// Reads the header directly, so the pointer must be null or point to readable memory;
// KxList_IsList is the variant that probes the memory first. Destroying or converting a list
// zeroes the marker, which makes this test fail for the old header.
bool Valid(const tKXLIST* l) { return l && l->marker == kMarker; }
bool IsHeapList(const tKXLIST* l) { return (l->createOptions & KXLIST_HEAP) != 0; }
bool IsArrayList(const tKXLIST* l) { return (l->createOptions & KXLIST_ARRAY) != 0; }

SlotView View(const tKXLIST* l) { return SlotView{l->slots, l->slotSize, IsArrayList(l)}; }
BYTE* Slot(const tKXLIST* l, LONG i) { return l->slots + size_t(i) * l->slotSize; }
void* ItemAt(const tKXLIST* l, LONG i) { return *reinterpret_cast<void**>(Slot(l, i)); }
// Counts at least one slot so that a block never has size zero. A shrink of an empty 16-slot list
// can bring allocated to 0, yet the block keeps room for one slot and l->slots stays non-null.
size_t BlockBytes(const tKXLIST* l, LONG slots) { return size_t(slots > 0 ? slots : 1) * l->slotSize; }

// The thread rule, for the duration of one operation: a locked list is held;
// an unlocked list whose options lack KXLIST_ANYTHREAD refuses foreign threads.
class ListAccess {
 public:
  // Callers must test refused() before touching the list, since a refusal is only recorded here.
  // With takeLock false a locked list is neither held nor refused, while the thread rule still
  // applies to an unlocked one. KxList_CreateExZ always adds KXLIST_ANYTHREAD, so lists it makes
  // pass the thread test whatever their owner.
  explicit ListAccess(tKXLIST* l, bool takeLock = true) : l_(l) {
    if (l->createOptions & KXLIST_LOCKED) {
      if (takeLock) {
        EnterCriticalSection(&l->lock);
        held_ = true;
      }
    } else if (!(l->createOptions & KXLIST_ANYTHREAD) && GetCurrentThreadId() != l->ownerThread) {
      refused_ = true;
    }
  }
  ~ListAccess() {
    if (held_) LeaveCriticalSection(&l_->lock);
  }
  // A copy would leave the same critical section a second time on destruction.
  ListAccess(const ListAccess&) = delete;
  ListAccess& operator=(const ListAccess&) = delete;
  bool refused() const { return refused_; }

 private:
  tKXLIST* l_;
  bool held_ = false;
  bool refused_ = false;
};

// Two lists accessed together, locked in address order.
class PairAccess {
 public:
  // Both parameters may come in either order; the callers have already turned away the case where
  // they are the same list.
  PairAccess(tKXLIST* a, tKXLIST* b)
      : first_(a < b ? a : b), second_(a < b ? b : a) {}
  bool refused() const { return first_.refused() || second_.refused(); }

 private:
  // Members are constructed in declaration order, not in the order of the initialiser list, so
  // first_ must stay declared before second_ for the lower address to be locked first. Destruction
  // releases them in reverse.
  ListAccess first_;
  ListAccess second_;
};

// ---- item memory -----------------------------------------------------------

HANDLE ItemHeap(const tKXLIST* l) { return l->privateHeap ? l->privateHeap : GetProcessHeap(); }

void* NewItem(tKXLIST* l, int size) {
  return HeapAlloc(ItemHeap(l), l->heapAllocFlags | HEAP_ZERO_MEMORY, SIZE_T(size));
}

void FreeItem(tKXLIST* l, void* item) {
  if (item) HeapFree(ItemHeap(l), l->heapReleaseFlags, item);
}

// HeapSize reports failure as SIZE_T(-1); turning that into 0 keeps it from wrecking the sum in
// KxList_AllocSize.
SIZE_T ItemBytes(const tKXLIST* l, const void* item) {
  SIZE_T n = HeapSize(ItemHeap(l), l->heapReleaseFlags, item);
  return n == SIZE_T(-1) ? 0 : n;
}

// Lists without KXLIST_HEAP only refer to their items, so nothing is released for them. Slot
// contents are left as they are, and the caller must discard the slots afterwards because their
// pointers are now stale.
void ReleaseAllItems(tKXLIST* l) {
  if (!IsHeapList(l)) return;
  if (l->privateHeap) {
    HeapDestroy(l->privateHeap);  // every item at once
    l->privateHeap = nullptr;
  } else {
    for (LONG i = 0; i < l->count; ++i) FreeItem(l, ItemAt(l, i));
    // An item that was allocated but never inserted is in no slot, so the loop above does not
    // reach it.
    FreeItem(l, l->pendingItem);
  }
  l->pendingItem = nullptr;
}

// ---- slot block ------------------------------------------------------------

HRESULT Grow(tKXLIST* l, LONG requested) {
  // The request is rounded up to whole growth steps: with a step of 16, asking for 5 adds 16 and
  // asking for 20 adds 32. Both the slot count and the block's byte size must stay within 31 bits;
  // the sums are done in 64 bits so that the test itself cannot overflow.
  int32_t added = kx::listalgo::GrowthAddition(requested, l->growthStep);
  if (added < 0 || int64_t(l->allocated) + added > 0x7FFFFFFF ||
      (int64_t(l->allocated) + added) * l->slotSize > 0x7FFFFFFF)
    return E_OUTOFMEMORY;
  LONG slots = l->allocated + added;
  // GPTR zero-fills the block, so the added slots start out as zero. The old block is freed only
  // after the copy, which leaves the list intact when the allocation fails. Any slot address
  // obtained earlier is invalid after a successful growth.
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, BlockBytes(l, slots)));
  if (!block) return E_OUTOFMEMORY;
  if (l->slots) {
    std::memcpy(block, l->slots, size_t(l->allocated) * l->slotSize);
    GlobalFree(l->slots);
  }
  l->slots = block;
  l->allocated = slots;
  return S_OK;
}

HRESULT Shrink(tKXLIST* l, LONG requested) {
  // Only whole steps are given back, and never a slot in use. With 48 allocated, 10 used and a
  // step of 16, a request for all 38 unused slots rounds up to 48, exceeds 38 and is cut to 32,
  // leaving 16 allocated.
  int32_t removed = kx::listalgo::ShrinkRemoval(requested, l->allocated, l->count, l->growthStep);
  if (removed <= 0) return S_OK;
  LONG slots = l->allocated - removed;
  // For a fixed block GMEM_MOVEABLE does not change its kind; it permits the reallocation to
  // return a different address. The result is stored only on success, as the old block remains
  // valid on failure.
  BYTE* block = static_cast<BYTE*>(GlobalReAlloc(l->slots, BlockBytes(l, slots), GMEM_MOVEABLE));
  if (!block) return E_OUTOFMEMORY;
  l->slots = block;
  l->allocated = slots;
  return S_OK;
}

// Releases capacity beyond one growth step after the count went down.
HRESULT ShrinkAfterRemoval(tKXLIST* l) {
  // The slack of one step keeps alternating insertions and deletions from reallocating each time.
  // With a step of 16 and 32 allocated, 16 items leave 16 unused and nothing happens; at 15 items
  // the unused 17 trigger a shrink to 16.
  LONG unused = l->allocated - l->count;
  return unused > l->growthStep ? Shrink(l, unused) : S_OK;
}

// ---- insertion and deletion (the caller holds the access) --------------------

// Inserts n slots' worth of bytes at index (appends for an index outside the
// list). Leaves the list unchanged on failure.
HRESULT InsertSlots(tKXLIST* l, LONG index, const void* bytes, LONG n) {
  // bytes must supply n times the slot size, which for an array list is the item size rounded up
  // to a multiple of 4. For other lists it points to an array of pointers, not to the items
  // themselves.
  if (n <= 0) return S_OK;
  if (int64_t(l->count) + n > 0x7FFFFFFF) return E_OUTOFMEMORY;
  // Growing comes before any slot is shifted, which is what keeps a failed insertion free of side
  // effects.
  if (l->count + n > l->allocated) {
    HRESULT hr = Grow(l, n);
    if (FAILED(hr)) return hr;
    if (l->count + n > l->allocated) return E_OUTOFMEMORY;
  }
  if (index < 0 || index >= l->count) index = l->count;
  // Opens the gap by shifting the tail up; the regions overlap, hence memmove. Inserting 1 slot at
  // index 1 of 3 moves the 2 slots from index 1 to index 2. When appending, the tail is empty and
  // nothing moves.
  std::memmove(Slot(l, index + n), Slot(l, index), size_t(l->count - index) * l->slotSize);
  std::memmove(Slot(l, index), bytes, size_t(n) * l->slotSize);
  l->count += n;
  return S_OK;
}

// Inserts the pending item of a heap list at index and clears it.
HRESULT InsertPending(tKXLIST* l, LONG index) {
  void* item = l->pendingItem;
  if (!item) return E_FAIL;
  // The address of the local pointer is passed because the pointer value itself is the slot's
  // content. Clearing pendingItem only on success keeps the item owned in exactly one place,
  // either as pending or through a slot.
  HRESULT hr = InsertSlots(l, index, &item, 1);
  if (SUCCEEDED(hr)) l->pendingItem = nullptr;
  return hr;
}

// Removes n items from start (already inside the list); heap lists release
// them when `release` is set. The vacated slots at the end are zeroed.
void RemoveSlots(tKXLIST* l, LONG start, LONG n, bool release) {
  // Items must be freed before the shift below overwrites their pointers. Passing release as false
  // is for items whose ownership has already gone elsewhere.
  if (release && IsHeapList(l))
    for (LONG i = start; i < start + n; ++i) FreeItem(l, ItemAt(l, i));
  // Removing 2 of 5 slots from index 1 moves the slots at 3 and 4 down to 1 and 2, zeroes 3 and 4
  // and leaves a count of 3.
  std::memmove(Slot(l, start), Slot(l, start + n), size_t(l->count - start - n) * l->slotSize);
  std::memset(Slot(l, l->count - n), 0, size_t(n) * l->slotSize);
  l->count -= n;
}

// The range rules: a negative start means 0, a negative count up to the end,
// a count beyond the end is cut. False when start lies beyond the count.
bool ClipRange(const tKXLIST* l, int& start, int& count) {
  if (start < 0) start = 0;
  // A start equal to the count passes and yields an empty range, so callers that need at least one
  // item must test count themselves.
  if (start > l->count) return false;
  if (count < 0 || count > l->count - start) count = l->count - start;
  return true;
}

}  // namespace

// ---- creation and destruction ----------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxList_CreateExZ(tKXLIST** list, int itemSize, int initialCapacity, int growthStep,
                                          DWORD options, DWORD, DWORD, DWORD) {
  if (!list) return E_INVALIDARG;
  options |= KXLIST_ANYTHREAD;
  const bool inPlace = (options & KXLIST_INPLACE) != 0;
  // For an in-place list *list is an input: it must already point to storage for the header, which
  // is wiped here. Otherwise *list is an output that stays null unless creation succeeds.
  if (inPlace) {
    if (!*list) return E_FAIL;
    std::memset(*list, 0, sizeof(tKXLIST));
  } else {
    *list = nullptr;
  }
  // The two kinds exclude each other because a heap list's slot holds a pointer to be freed,
  // whereas an array list's slot holds the item's own bytes.
  if ((options & KXLIST_HEAP) && (options & KXLIST_ARRAY)) return E_FAIL;
  if ((options & KXLIST_ARRAY) && itemSize <= 0) return E_INVALIDARG;

  tKXLIST* l = inPlace ? *list : static_cast<tKXLIST*>(GlobalAlloc(GPTR, sizeof(tKXLIST)));
  if (!l) return E_OUTOFMEMORY;
  l->marker = kMarker;
  // Array slots are rounded up to 4 bytes, so an item size of 10 takes 12. SlotView::Swap
  // exchanges whole 32-bit words and depends on this.
  l->slotSize = (options & KXLIST_ARRAY) ? (DWORD(itemSize) + 3) & ~3u : 4;

  LONG capacity = initialCapacity <= 0 ? kDefaultSlots : initialCapacity;
  if (capacity < kMinSlots) capacity = kMinSlots;
  LONG step = growthStep <= 0 ? kDefaultSlots : growthStep;
  if (step < kMinSlots) step = kMinSlots;
  if (step > kMaxStep) step = kMaxStep;
  // Rounds the capacity up to a multiple of the step: 20 slots with a step of 16 become 32. The
  // 64-bit arithmetic lets the size test on the next line catch oversized requests before they are
  // allocated.
  int64_t slots = int64_t(step) * ((int64_t(capacity) + step - 1) / step);
  if (slots * l->slotSize <= 0x7FFFFFFF) l->slots = static_cast<BYTE*>(GlobalAlloc(GPTR, size_t(slots) * l->slotSize));
  // At this point neither the lock nor a heap exists, so undoing the header is enough. Clearing
  // the marker matters for an in-place header, which stays in the caller's memory.
  if (!l->slots) {
    l->marker = 0;
    if (!inPlace) GlobalFree(l);
    return E_OUTOFMEMORY;
  }
  if (options & KXLIST_LOCKED) InitializeCriticalSection(&l->lock);
  l->ownerThread = GetCurrentThreadId();
  // The options must be stored before the private heap is created: if that fails, KxList_Destroy
  // reads them to decide whether to delete the lock and whether the header is its to free.
  l->createOptions = options;
  l->allocated = LONG(slots);
  l->growthStep = step;

  if (options & KXLIST_HEAP) {
    DWORD heapOptions = 0;
    if (options & KXLIST_PRIVATEHEAP) {
      heapOptions = HEAP_NO_SERIALIZE;  // the list's own rule serialises access
      l->privateHeap = HeapCreate(heapOptions, kPrivateHeapInitialBytes, 0);
      if (!l->privateHeap) {
        KxList_Destroy(l);
        // KxList_Destroy leaves an in-place header allocated, so it can still be wiped here; a
        // header from GlobalAlloc is already gone.
        if (inPlace) std::memset(l, 0, sizeof(tKXLIST));
        return E_OUTOFMEMORY;
      }
    }
    l->heapAllocFlags = heapOptions | HEAP_ZERO_MEMORY;
    l->heapReleaseFlags = heapOptions;
  }
  *list = l;
  return S_OK;
}

// A null list counts as success, but a header without the marker is an error. The slot block and
// any owned items are always released; the header itself is freed only if it was not supplied by
// the caller.
KX_EXTERN_C HRESULT KXAPI KxList_Destroy(tKXLIST* list) {
  if (!list) return S_OK;
  if (!Valid(list)) return E_INVALIDARG;
  // The inner scope exists so that ListAccess leaves the critical section before it is deleted,
  // and before the header containing it is freed.
  const bool locked = (list->createOptions & KXLIST_LOCKED) != 0;
  {
    ListAccess access(list);
    if (access.refused()) return E_FAIL;
    ReleaseAllItems(list);
    if (list->slots) GlobalFree(list->slots);
    list->slots = nullptr;
    list->count = 0;
    list->allocated = 0;
    list->marker = 0;
  }
  if (locked) DeleteCriticalSection(&list->lock);
  if (!(list->createOptions & KXLIST_INPLACE)) GlobalFree(list);
  return S_OK;
}

// Moves a list into a header supplied by the caller. The slot block, items and private heap are
// not copied: the new header takes over the same pointers, and only the old 84 bytes are freed.
// The caller must use header84 from then on, since *list becomes null.
KX_EXTERN_C HRESULT KXAPI KxList_ConvertToInPlace(tKXLIST** list, void* header84) {
  if (!list || !header84 || !*list || !Valid(*list)) return E_INVALIDARG;
  tKXLIST* old = *list;
  if (old->createOptions & KXLIST_INPLACE) return E_FAIL;
  tKXLIST* moved = static_cast<tKXLIST*>(header84);
  const bool locked = (old->createOptions & KXLIST_LOCKED) != 0;
  {
    ListAccess access(old);
    if (access.refused()) return E_FAIL;
    std::memcpy(moved, old, sizeof(tKXLIST));
    moved->createOptions |= KXLIST_INPLACE;
    old->marker = 0;
  }
  // A critical section cannot be moved: the new header gets a fresh one.
  if (locked) {
    DeleteCriticalSection(&old->lock);
    InitializeCriticalSection(&moved->lock);
  }
  GlobalFree(old);
  *list = nullptr;
  return S_OK;
}

// ---- validity --------------------------------------------------------------

namespace {

// True when all n bytes from p lie in committed, readable memory.
bool Readable(const void* p, size_t n) {
  const BYTE* at = static_cast<const BYTE*>(p);
  const BYTE* end = at + n;
  // The second test rejects a range that wraps past the top of the address space.
  if (!p || end < at) return false;
  while (at < end) {
    MEMORY_BASIC_INFORMATION mbi;
    if (!VirtualQuery(at, &mbi, sizeof mbi) || mbi.State != MEM_COMMIT) return false;
    // Touching a guard page raises an exception and clears the guard, so such pages are turned
    // away without being read.
    if (mbi.Protect & (PAGE_NOACCESS | PAGE_GUARD)) return false;
    // Continues at the next region, as the range may straddle regions with different state or
    // protection.
    at = static_cast<const BYTE*>(mbi.BaseAddress) + mbi.RegionSize;
  }
  return true;
}

}  // namespace

// The caller passes its own idea of the header size, and a mismatch with 84 is refused before the
// memory is examined.
KX_EXTERN_C BOOL KXAPI KxList_IsList(const void* p, int size) {
  if (size != int(sizeof(tKXLIST)) || !Readable(p, sizeof(tKXLIST))) return FALSE;
  return static_cast<const tKXLIST*>(p)->marker == kMarker;
}

KX_EXTERN_C BOOL KXAPI KxList_IsListFast(const tKXLIST* list) { return Valid(list); }

KX_EXTERN_C BOOL KXAPI KxList_IsValidIndexSlow(tKXLIST* list, int index) {
  if (!Valid(list)) return FALSE;
  ListAccess access(list);
  if (access.refused()) return FALSE;
  // The answer holds only while the access lasts; on a locked list another thread may change the
  // count as soon as this returns.
  return index >= 0 && index < list->count;
}

// ---- insertion, deletion, moves ---------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxList_InsertList(tKXLIST* list, int index, const void* items, int count) {
  if (!Valid(list)) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused()) return E_FAIL;
  // Null items with a count of -1 means the item from KxList_AllocItem; null with a different
  // count fails.
  if (!items) return count == -1 ? InsertPending(list, index) : E_FAIL;
  // A negative count inserts that many slots, so -3 copies three. On a heap list their pointers
  // become owned and are later passed to HeapFree, so they must come from the list's own heap. A
  // heap list refuses non-negative counts.
  if (count < 0) return InsertSlots(list, index, items, -LONG(count));  // slots handed over to the list
  if (IsHeapList(list)) return E_FAIL;
  return InsertSlots(list, index, items, count);
}

KX_EXTERN_C HRESULT KXAPI KxList_DeleteList(tKXLIST* list, int start, int count, BOOL shrink) {
  if (!Valid(list)) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused()) return E_FAIL;
  // Both arguments negative means discarding the pending item, not emptying the list; use start 0
  // with a negative count to delete everything.
  if (start < 0 && count < 0) {
    if (!list->pendingItem) return E_FAIL;
    FreeItem(list, list->pendingItem);
    list->pendingItem = nullptr;
    return S_OK;
  }
  if (start < 0) start = 0;
  if (count < 0) count = list->count - start;
  // This test precedes the one on start, so deleting everything from an empty list succeeds, while
  // a positive count at or past the end fails.
  if (count < 1) return S_OK;
  if (start >= list->count) return E_FAIL;
  if (count > list->count - start) count = list->count - start;
  RemoveSlots(list, start, count, true);
  // The items are gone before the shrink is tried, so an error from it does not mean that the
  // deletion was undone.
  return shrink ? ShrinkAfterRemoval(list) : S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxList_MoveRange(tKXLIST* list, int from, int to, int count) {
  if (!Valid(list)) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused()) return E_FAIL;
  if (from < 0) return E_INVALIDARG;
  if (to < 0) to = 0;
  // Takes the longest range that fits at both positions. In a list of 5, moving from 1 to 3 with a
  // negative count moves 2 items.
  if (count < 0) count = list->count - (from > to ? from : to);
  if (int64_t(from) + count > list->count || int64_t(to) + count > list->count) return E_FAIL;
  if (count <= 0 || from == to) return S_OK;

  const size_t ss = list->slotSize;
  const size_t bytes = size_t(count) * ss;
  BYTE onStack[kMoveOnStackBytes];
  kx::GlobalBlock onHeap(bytes > sizeof onStack ? GlobalAlloc(GMEM_FIXED, bytes) : nullptr);
  BYTE* aside = bytes > sizeof onStack ? static_cast<BYTE*>(onHeap.get()) : onStack;
  if (!aside) return E_OUTOFMEMORY;
  // Sets the range aside, slides the slots in between across, then writes the range at its new
  // place. With A B C D E, from 1, to 3 and count 2, B C is saved, D E slides down to index 1 and
  // the result is A D E B C. So `to` is the final index of the first moved item. No step after
  // this one can fail.
  std::memcpy(aside, Slot(list, from), bytes);
  if (from < to)
    std::memmove(Slot(list, from), Slot(list, from + count), size_t(to - from) * ss);
  else
    std::memmove(Slot(list, to + count), Slot(list, to), size_t(from - to) * ss);
  std::memcpy(Slot(list, to), aside, bytes);
  return S_OK;
}

// ---- owned items -------------------------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxList_AllocItem(tKXLIST* list, int size, void** item) {
  if (item) *item = nullptr;
  if (!Valid(list) || !item || size < 0) return E_INVALIDARG;
  ListAccess access(list);
  // One item at most can be pending; it must be inserted or discarded before the next allocation.
  // The returned pointer remains the list's property throughout.
  if (access.refused() || !IsHeapList(list) || list->pendingItem) return E_FAIL;
  void* p = NewItem(list, size);
  if (!p) return E_OUTOFMEMORY;
  list->pendingItem = p;
  *item = p;
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxList_AllocAndInsertItem(tKXLIST* list, const void* source, int size, int index,
                                                   int* insertedAt) {
  if (insertedAt) *insertedAt = -1;
  if (!Valid(list)) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused()) return E_FAIL;
  void* item = nullptr;
  // KxList_AllocItem enters the list again, which works because a critical section may be
  // re-entered by the thread holding it.
  HRESULT hr = KxList_AllocItem(list, size, &item);
  if (FAILED(hr)) return hr;
  if (source) std::memcpy(item, source, size_t(size));
  // The index is resolved here, before the count changes, so that insertedAt reports the real
  // position of an appended item.
  LONG at = (index >= 0 && index < list->count) ? index : list->count;
  hr = InsertPending(list, at);
  if (FAILED(hr)) {
    // The failed insertion left the item pending. Without this cleanup it would block later calls
    // to KxList_AllocItem.
    FreeItem(list, item);
    list->pendingItem = nullptr;
    return hr;
  }
  if (insertedAt) *insertedAt = at;
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxList_ReAllocItem(tKXLIST* list, int index, int newSize) {
  if (!Valid(list) || newSize < 0) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused() || !IsHeapList(list) || index < 0 || index >= list->count) return E_FAIL;
  // The block may move, so pointers to the item that callers kept are stale after success. On
  // failure the old item is untouched and its slot still refers to it. Added bytes are zeroed.
  void* p = HeapReAlloc(ItemHeap(list), list->heapAllocFlags | HEAP_ZERO_MEMORY, ItemAt(list, index),
                        SIZE_T(newSize));
  if (!p) return E_OUTOFMEMORY;
  *reinterpret_cast<void**>(Slot(list, index)) = p;
  return S_OK;
}

KX_EXTERN_C int KXAPI KxList_AllocSize(tKXLIST* list, int index) {
  if (!Valid(list)) return -1;
  ListAccess access(list);
  if (access.refused()) return -1;
  if (index >= 0) {
    // Slots of a non-heap list are all the same size, so the index is not checked against the
    // count here.
    if (!IsHeapList(list)) return int(list->slotSize);
    return index < list->count ? int(ItemBytes(list, ItemAt(list, index))) : 0;
  }
  // A negative index asks for the total of header, slot block and inserted items; a pending item
  // is not included. An empty list with 16 slots of 4 bytes gives 84 + 64 = 148.
  size_t total = sizeof(tKXLIST) + BlockBytes(list, list->allocated);
  if (IsHeapList(list))
    for (LONG i = 0; i < list->count; ++i) total += ItemBytes(list, ItemAt(list, i));
  return int(total);
}

// ---- capacity ------------------------------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxList_GrowAllocated(tKXLIST* list, int slots) {
  if (!Valid(list)) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused()) return E_FAIL;
  // A request of zero or less still adds one growth step.
  return Grow(list, slots);
}

KX_EXTERN_C HRESULT KXAPI KxList_ShrinkAllocated(tKXLIST* list, int slots) {
  if (!Valid(list)) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused()) return E_FAIL;
  // A negative request gives back as many whole steps of unused slots as possible; zero changes
  // nothing.
  return Shrink(list, slots);
}

KX_EXTERN_C HRESULT KXAPI KxList_ArrayForceItemCount(tKXLIST* list, int count, BOOL shrink) {
  if (!Valid(list) || count < 0) return E_INVALIDARG;
  ListAccess access(list);
  // Restricted to array lists because the count is set without releasing anything; on a heap list,
  // lowering it would lose the items cut off.
  if (access.refused() || !IsArrayList(list)) return E_FAIL;
  if (count > list->allocated) {
    // With 16 slots, a step of 16 and a forced count of 40, the 24 missing slots round up to 32,
    // giving 48.
    HRESULT hr = Grow(list, count - list->allocated);
    if (FAILED(hr)) return hr;
  }
  const bool smaller = count < list->count;
  list->count = count;
  return smaller && shrink ? ShrinkAfterRemoval(list) : S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxList_MoveItemsBetweenHeapLists(tKXLIST* dest, int destIndex, tKXLIST* source,
                                                          int sourceIndex, int count) {
  if (!Valid(dest) || !Valid(source)) return E_INVALIDARG;
  if (dest == source) return E_FAIL;
  PairAccess access(dest, source);
  if (access.refused()) return E_FAIL;
  // The destination's pending place carries each item across below, so it has to be free.
  if (!IsHeapList(dest) || !IsHeapList(source) || dest->pendingItem) return E_FAIL;
  // Items must be released on the heap they came from: both lists have to
  // allocate from the same one (private heaps are never shared).
  if (ItemHeap(dest) != ItemHeap(source)) return E_FAIL;
  if (destIndex < 0 || destIndex > dest->count) destIndex = dest->count;
  if (sourceIndex < 0) sourceIndex = 0;
  if (count < 0) count = source->count - sourceIndex;
  if (count == 0) return S_OK;
  if (int64_t(sourceIndex) + count > source->count) return E_FAIL;

  // From the last to the first, each at the same destination index, so that
  // the items arrive in their source order; the source's slot is removed
  // without releasing the item that now belongs to the destination.
  HRESULT hr = S_OK;
  // Moving A B to index 0 inserts B first and then A in front of it. Going backwards also keeps
  // the lower source indices valid as slots are removed. If an insertion fails, the items moved so
  // far stay in the destination and the others in the source.
  for (int i = sourceIndex + count - 1; i >= sourceIndex; --i) {
    dest->pendingItem = ItemAt(source, i);
    hr = InsertPending(dest, destIndex);
    if (FAILED(hr)) break;
    RemoveSlots(source, i, 1, false);
  }
  // After a failure this still names an item that the source owns; leaving it set would have both
  // lists release it.
  dest->pendingItem = nullptr;
  return hr;
}

// ---- searches ------------------------------------------------------------------

KX_EXTERN_C int KXAPI KxList_FindSpecificItemRange(tKXLIST* list, int start, int count, const void* item) {
  if (!Valid(list)) return -1;
  ListAccess access(list);
  if (access.refused() || !ClipRange(list, start, count)) return -1;
  for (int i = start; i < start + count; ++i) {
    if (IsArrayList(list)) {
      // Compares the whole rounded slot, padding included, so the buffer must hold slotSize bytes:
      // 12 for an item size of 10. Other lists compare the pointer value, not what it points to.
      if (item && std::memcmp(Slot(list, i), item, list->slotSize) == 0) return i;
    } else if (ItemAt(list, i) == item) {
      return i;
    }
  }
  return -1;
}

KX_EXTERN_C int KXAPI KxList_FindItemRange(tKXLIST* list, int start, int count, const void* key,
                                          KXLIST_MATCHPROC match) {
  // match returns 0 for a hit, like a comparison function. It runs while the list is held, and the
  // lowest matching index wins.
  if (!Valid(list) || !match) return -1;
  ListAccess access(list);
  if (access.refused() || !ClipRange(list, start, count)) return -1;
  SlotView v = View(list);
  for (int i = start; i < start + count; ++i)
    if (match(key, v.Arg(i)) == 0) return i;
  return -1;
}

namespace {

struct OrderCall {
  KXLIST_ORDERPROC order;
  DWORD criteria;
  int operator()(const void* a, const void* b) const { return order(criteria, a, b); }
};

}  // namespace

KX_EXTERN_C int KXAPI KxList_FindSortedItemRange(tKXLIST* list, const void* key, int start, int count,
                                                KXLIST_ORDERPROC order) {
  if (!Valid(list) || !order) return -1;
  ListAccess access(list);
  if (access.refused() || !ClipRange(list, start, count) || count == 0) return -1;
  // The range must already be ascending under the same order function. The criteria passed to it
  // are those last stored by a sort, and the key is the first argument of each comparison. Among
  // equal items any one may be returned.
  return kx::listalgo::FindSorted(View(list), key, start, count, OrderCall{order, list->sortCriteria});
}

KX_EXTERN_C int KXAPI KxList_FindSortedInsertIndexRange(tKXLIST* list, const void* key, int start, int count,
                                                       KXLIST_ORDERPROC order) {
  if (!Valid(list) || !order) return -1;
  ListAccess access(list);
  if (access.refused() || !ClipRange(list, start, count)) return -1;
  // FindSortedInsert needs at least one item, so the empty range is answered here. For 10 20 30
  // and key 25 it probes 20, then 30, and returns 2.
  if (count == 0) return start;  // an empty range: its own start (0 for an empty list)
  return kx::listalgo::FindSortedInsert(View(list), key, start, count, OrderCall{order, list->sortCriteria});
}

// ---- sorts ---------------------------------------------------------------------

KX_EXTERN_C HRESULT KXAPI KxList_Sort(tKXLIST* list, DWORD sortCriteria, KXLIST_ORDERPROC order) {
  if (!Valid(list)) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused()) return E_FAIL;
  // Stored even if no sorting follows, so a call with a null order function just sets the criteria
  // that the sorted searches use.
  list->sortCriteria = sortCriteria;
  if (order && list->count >= 2)
    kx::listalgo::SelectionSort(View(list), list->count, OrderCall{order, sortCriteria});
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxList_HeapSort(tKXLIST* list, DWORD sortCriteria, KXLIST_ORDERPROC order) {
  if (!Valid(list)) return E_INVALIDARG;
  ListAccess access(list);
  if (access.refused()) return E_FAIL;
  list->sortCriteria = sortCriteria;
  // Needs on the order of n log n comparisons, where KxList_Sort always makes n(n-1)/2, such as 10
  // for 5 items.
  if (order && list->count >= 2) kx::listalgo::HeapSort(View(list), list->count, OrderCall{order, sortCriteria});
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxList_SortTo(tKXLIST* dest, tKXLIST* source, DWORD sortCriteria,
                                       KXLIST_ORDERPROC order) {
  if (!Valid(dest) || !Valid(source) || !order) return E_INVALIDARG;
  if (dest == source) return E_INVALIDARG;
  PairAccess access(dest, source);
  if (access.refused()) return E_FAIL;
  dest->sortCriteria = sortCriteria;
  const SlotView from = View(source);
  OrderCall cmp{order, sortCriteria};
  for (LONG i = 0; i < source->count; ++i) {
    // The source slot's bytes become the destination slot; slot sizes must
    // agree, and a heap list accepts no copied items (errors are ignored).
    if (IsHeapList(dest) || dest->slotSize != source->slotSize) continue;
    const void* key = from.Arg(i);
    // Each item is placed by binary search among those already in dest, so existing contents are
    // kept and must already be sorted this way. From 30 10 20 an empty dest becomes 30, then 10
    // 30, then 10 20 30. An item that compares equal lands before its match.
    int at = dest->count == 0 ? 0 : kx::listalgo::FindSortedInsert(View(dest), key, 0, dest->count, cmp);
    // Only the slot's bytes are copied. If source is a heap list, dest merely refers to its items
    // and must not use them once source has released them.
    InsertSlots(dest, at, Slot(source, i), 1);
  }
  return S_OK;
}

// ---- accessors -------------------------------------------------------------------
// User data, options and criteria are read and written without the lock.

KX_EXTERN_C DWORD KXAPI KxList_GetUserData(tKXLIST* list) {
  if (!Valid(list)) return DWORD(-1);
  ListAccess access(list, false);
  // DWORD(-1) stands for failure, so stored user data of that same value cannot be told apart from
  // it.
  return access.refused() ? DWORD(-1) : list->userData;
}

KX_EXTERN_C DWORD KXAPI KxList_SetUserData(tKXLIST* list, DWORD value) {
  if (!Valid(list)) return DWORD(-1);
  ListAccess access(list, false);
  if (access.refused()) return DWORD(-1);
  // The atomic exchange makes up for not taking the lock: concurrent writers each get back the
  // exact value they replaced.
  return DWORD(InterlockedExchange(reinterpret_cast<LONG volatile*>(&list->userData), LONG(value)));
}

KX_EXTERN_C DWORD KXAPI KxList_GetCreateOptions(tKXLIST* list) {
  if (!Valid(list)) return DWORD(-1);
  ListAccess access(list, false);
  return access.refused() ? DWORD(-1) : list->createOptions;
}

KX_EXTERN_C DWORD KXAPI KxList_GetSortCriteria(tKXLIST* list) {
  if (!Valid(list)) return DWORD(-1);
  ListAccess access(list, false);
  return access.refused() ? DWORD(-1) : list->sortCriteria;
}

KX_EXTERN_C DWORD KXAPI KxList_GetThreadOwner(tKXLIST* list) { return Valid(list) ? list->ownerThread : 0; }

// Skips the thread rule, so a thread that the list would refuse can still take it over. An id of 0
// means the calling thread.
KX_EXTERN_C HRESULT KXAPI KxList_SetThreadOwner(tKXLIST* list, DWORD threadId) {
  if (!Valid(list)) return E_INVALIDARG;
  list->ownerThread = threadId ? threadId : GetCurrentThreadId();
  return S_OK;
}

// Lists record no creation place, so the answer is always an empty text and -1. The buffer needs
// room for one character, and its stated length is ignored.
KX_EXTERN_C int KXAPI KxList_GetFileAndLine(tKXLIST*, LPWSTR text, int) {
  if (text) text[0] = 0;
  return -1;
}
