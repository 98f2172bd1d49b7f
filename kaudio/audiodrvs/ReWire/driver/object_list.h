// Pointer lists of the host audio driver (the class's device list, the
// device's port lists): one place that creates, appends to, reads and
// destroys them, so the objects never touch the list's layout themselves.
#pragma once
#include <cstdint>

#include "kx.h"

namespace rwdrv {

// A pointer list of the kernel's list container.
using ObjectList = tKXLIST;

// Creates an empty pointer list; returns 0 or a negative status.
int32_t ObjectList_Create(ObjectList** out);
// Appends one pointer; returns 0 or a negative status.
int32_t ObjectList_Append(ObjectList* list, void* item);
// Items in use (0 for a null list).
int32_t ObjectList_Count(const ObjectList* list);
// Item `index`, or null outside the list.
void* ObjectList_At(const ObjectList* list, int32_t index);
// Destroys the list (null allowed); the items are not touched.
void ObjectList_Destroy(ObjectList* list);

}  // namespace rwdrv
