// Pointer lists of the host audio driver, kept in the kernel's list
// container: pointer lists (neither heap nor array), any thread.
#include "driver/object_list.h"

namespace rwdrv {

int32_t ObjectList_Create(ObjectList** out) { return KxList_CreateExZ(out, 4, -1, -1, KXLIST_ANYTHREAD, 0, 0, 0); }

int32_t ObjectList_Append(ObjectList* list, void* item) {
  if (!list) return E_INVALIDARG;
  return KxList_InsertList(list, -1, &item, 1);
}

int32_t ObjectList_Count(const ObjectList* list) { return list ? list->count : 0; }

void* ObjectList_At(const ObjectList* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return reinterpret_cast<void* const*>(list->slots)[index];
}

void ObjectList_Destroy(ObjectList* list) {
  if (list) KxList_Destroy(list);
}

}  // namespace rwdrv
