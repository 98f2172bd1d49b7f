/* kx_list.h - part of kx.h; include kx.h, not this file.
 *
 * tKXLIST: a growable array of fixed-size slots with a count. An array list
 * stores its items inline; a pointer list stores 32-bit values it never owns;
 * a heap list allocates, owns and releases one block per item (from the
 * process heap or from a private heap of the list). Results are HRESULTs
 * (0, E_FAIL, E_OUTOFMEMORY, E_INVALIDARG); searches return an index or -1.
 * Index ranges are start and count: a negative start means 0, a negative
 * count means up to the end, a count beyond the end is cut.
 */
#ifndef KX_LIST_H
#define KX_LIST_H

/* Create options. */
#define KXLIST_HEAP        0x00000002u /* the list owns its items; slots hold item pointers */
#define KXLIST_ARRAY       0x00000004u /* items are stored inline in the slots */
#define KXLIST_INPLACE     0x00000008u /* the header lives in the caller's 84 bytes */
#define KXLIST_PRIVATEHEAP 0x10000000u /* with KXLIST_HEAP: items come from a heap of the list */
#define KXLIST_ANYTHREAD   0x40000000u /* no owner-thread check; creation always adds it */
#define KXLIST_LOCKED      0x80000000u /* every operation takes the list's lock */

/* The list header: 84 bytes. Callers read it through the accessors; an
 * in-place list lives in exactly this much of the caller's memory. */
typedef struct tKXLIST {
  LONG count;                /* items in use */
  DWORD slotSize;            /* bytes per slot */
  BYTE* slots;               /* the slot block (global heap, zero-filled) */
  CRITICAL_SECTION lock;     /* used only with KXLIST_LOCKED */
  DWORD marker;              /* "QLST" while the list is valid, 0 after destruction */
  DWORD createOptions;
  DWORD userData;
  DWORD sortCriteria;        /* handed to every order function */
  DWORD ownerThread;
  LONG allocated;            /* slots in the slot block */
  LONG growthStep;           /* slots added or removed at a time */
  HANDLE privateHeap;        /* with KXLIST_PRIVATEHEAP */
  DWORD heapAllocFlags;
  DWORD heapReleaseFlags;
  void* pendingItem;         /* allocated by KxList_AllocItem, not yet inserted */
  DWORD reserved;
} tKXLIST;

/* Order function: negative, 0 or positive for first <, ==, > second. Heap and
 * pointer lists pass item pointers, array lists slot addresses; in a sorted
 * search the caller's key is the first argument. */
typedef int(CALLBACK* KXLIST_ORDERPROC)(DWORD sortCriteria, const void* first, const void* second);
/* Match function of a linear search: 0 means the item matches the key. */
typedef int(CALLBACK* KXLIST_MATCHPROC)(const void* key, const void* item);

KX_EXTERN_C HRESULT KXAPI KxList_CreateExZ(tKXLIST** list, int itemSize, int initialCapacity, int growthStep,
                                          DWORD options, DWORD unused1, DWORD unused2, DWORD unused3);
KX_EXTERN_C HRESULT KXAPI KxList_Destroy(tKXLIST* list);
KX_EXTERN_C HRESULT KXAPI KxList_ConvertToInPlace(tKXLIST** list, void* header84);
KX_EXTERN_C BOOL KXAPI KxList_IsList(const void* p, int size);
KX_EXTERN_C BOOL KXAPI KxList_IsListFast(const tKXLIST* list);
KX_EXTERN_C BOOL KXAPI KxList_IsValidIndexSlow(tKXLIST* list, int index);

KX_EXTERN_C HRESULT KXAPI KxList_InsertList(tKXLIST* list, int index, const void* items, int count);
KX_EXTERN_C HRESULT KXAPI KxList_DeleteList(tKXLIST* list, int start, int count, BOOL shrink);
KX_EXTERN_C HRESULT KXAPI KxList_MoveRange(tKXLIST* list, int from, int to, int count);
KX_EXTERN_C HRESULT KXAPI KxList_AllocItem(tKXLIST* list, int size, void** item);
KX_EXTERN_C HRESULT KXAPI KxList_AllocAndInsertItem(tKXLIST* list, const void* source, int size, int index,
                                                   int* insertedAt);
KX_EXTERN_C HRESULT KXAPI KxList_ReAllocItem(tKXLIST* list, int index, int newSize);
KX_EXTERN_C int KXAPI KxList_AllocSize(tKXLIST* list, int index);
KX_EXTERN_C HRESULT KXAPI KxList_GrowAllocated(tKXLIST* list, int slots);
KX_EXTERN_C HRESULT KXAPI KxList_ShrinkAllocated(tKXLIST* list, int slots);
KX_EXTERN_C HRESULT KXAPI KxList_ArrayForceItemCount(tKXLIST* list, int count, BOOL shrink);
KX_EXTERN_C HRESULT KXAPI KxList_MoveItemsBetweenHeapLists(tKXLIST* dest, int destIndex, tKXLIST* source,
                                                          int sourceIndex, int count);

KX_EXTERN_C int KXAPI KxList_FindSpecificItemRange(tKXLIST* list, int start, int count, const void* item);
KX_EXTERN_C int KXAPI KxList_FindItemRange(tKXLIST* list, int start, int count, const void* key,
                                          KXLIST_MATCHPROC match);
KX_EXTERN_C int KXAPI KxList_FindSortedItemRange(tKXLIST* list, const void* key, int start, int count,
                                                KXLIST_ORDERPROC order);
KX_EXTERN_C int KXAPI KxList_FindSortedInsertIndexRange(tKXLIST* list, const void* key, int start, int count,
                                                       KXLIST_ORDERPROC order);
KX_EXTERN_C HRESULT KXAPI KxList_Sort(tKXLIST* list, DWORD sortCriteria, KXLIST_ORDERPROC order);
KX_EXTERN_C HRESULT KXAPI KxList_HeapSort(tKXLIST* list, DWORD sortCriteria, KXLIST_ORDERPROC order);
KX_EXTERN_C HRESULT KXAPI KxList_SortTo(tKXLIST* dest, tKXLIST* source, DWORD sortCriteria,
                                       KXLIST_ORDERPROC order);

KX_EXTERN_C DWORD KXAPI KxList_GetUserData(tKXLIST* list);
KX_EXTERN_C DWORD KXAPI KxList_SetUserData(tKXLIST* list, DWORD value);
KX_EXTERN_C DWORD KXAPI KxList_GetCreateOptions(tKXLIST* list);
KX_EXTERN_C DWORD KXAPI KxList_GetSortCriteria(tKXLIST* list);
KX_EXTERN_C DWORD KXAPI KxList_GetThreadOwner(tKXLIST* list);
KX_EXTERN_C HRESULT KXAPI KxList_SetThreadOwner(tKXLIST* list, DWORD threadId);
KX_EXTERN_C int KXAPI KxList_GetFileAndLine(tKXLIST* list, LPWSTR text, int unused);

#endif /* KX_LIST_H */
