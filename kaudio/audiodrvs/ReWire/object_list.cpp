// Pointer lists of the host audio driver.
#include "object_list.h"

#include <windows.h>

namespace rwdrv {

// Keeps a growable array of pointers in global memory. The zeroed record from creation is already
// a valid empty list, and the slots are first allocated by an append. The list does not own the
// items: destroying it frees only the array and the record.
struct ObjectList {
  int32_t count;
  int32_t allocated;
  void** slots;
};

int32_t ObjectList_Create(ObjectList** out) {
  *out = static_cast<ObjectList*>(GlobalAlloc(GPTR, sizeof(ObjectList)));
  return *out ? 0 : static_cast<int32_t>(0x8007000E);
}

int32_t ObjectList_Append(ObjectList* list, void* item) {
  if (!list) return static_cast<int32_t>(0x80070057);
  // Capacity grows by 8, so the ninth append moves from 8 slots to 16. A failed allocation leaves
  // the old array and count untouched.
  if (list->count == list->allocated) {
    const int32_t grown = list->allocated + 8;
    void** slots = static_cast<void**>(GlobalAlloc(GPTR, sizeof(void*) * grown));
    if (!slots) return static_cast<int32_t>(0x8007000E);
    for (int32_t i = 0; i < list->count; ++i) slots[i] = list->slots[i];
    if (list->slots) GlobalFree(list->slots);
    list->slots = slots;
    list->allocated = grown;
  }
  list->slots[list->count++] = item;
  return 0;
}

int32_t ObjectList_Count(const ObjectList* list) { return list ? list->count : 0; }

void* ObjectList_At(const ObjectList* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->slots[index];
}

void ObjectList_Destroy(ObjectList* list) {
  if (!list) return;
  if (list->slots) GlobalFree(list->slots);
  GlobalFree(list);
}

}  // namespace rwdrv
