// Enumerators over the driver's live pointer lists (devices, ports).
#include "driver/cycle/driver_objects.h"
#include "driver/ref_counted.h"

namespace rwdrv {

namespace {

// The interface must stay the first member, because Self casts the interface pointer straight to
// this struct. The list is borrowed, not copied, so it has to outlive the enumerator.
struct AudioItemEnumerator {
  IKxEnumAudioPorts iface;
  volatile LONG refs;
  uint32_t position;
  uint32_t snapshotCount;  // the list's count when the enumerator was made
  ObjectList* list;
  GUID ownIid;
  const GUID* itemIid;  // null: Next never yields anything
};

// Every item starts with a table whose first slot is QueryInterface.
struct AnyObject {
  const struct {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(AnyObject*, REFIID, void**);
  } * vtbl;
};

AudioItemEnumerator* Self(IKxEnumAudioPorts* p) { return reinterpret_cast<AudioItemEnumerator*>(p); }

// An enumerator answers IUnknown and its own id; its last Release frees it
// and leaves the list alone.
struct EnumeratorPolicy : InterfaceTable<EnumeratorPolicy> {
  static constexpr const GUID* kIids[] = {&IID_Unknown};
  static bool Answers(const AudioItemEnumerator* e, REFIID iid) {
    return IidInTable(kIids, iid) || SameIid(iid, e->ownIid);
  }
  static void Destroy(AudioItemEnumerator* e) { GlobalDelete(e); }
};
using EnumeratorRefs = RefCounted<AudioItemEnumerator, IKxEnumAudioPorts, EnumeratorPolicy>;

// Reads the item from the live list but ends at the count taken at creation, so items appended
// later are not seen. A null item or a refused QueryInterface leaves null in the slot; the
// position still advances and the item counts as fetched.
bool Fetch(AudioItemEnumerator* e, void** slot) {
  if (e->position >= e->snapshotCount) return false;
  auto* item = static_cast<AnyObject*>(ObjectList_At(e->list, static_cast<int32_t>(e->position)));
  *slot = nullptr;
  if (item) item->vtbl->QueryInterface(item, *e->itemIid, slot);
  ++e->position;
  return true;
}

HRESULT STDMETHODCALLTYPE Next(IKxEnumAudioPorts* This, uint32_t count, void** items, uint32_t* fetched) {
  AudioItemEnumerator* e = Self(This);
  if (!e->itemIid || e->snapshotCount == 0) {
    // Without an item id the caller's count is left untouched; for an empty list it is set to 0.
    if (e->itemIid && fetched) *fetched = 0;
    return S_FALSE;
  }
  if (!items) return E_POINTER;
  if (count == 1) {
    const bool got = Fetch(e, &items[0]);
    if (fetched) *fetched = got ? 1 : 0;
    return got ? S_OK : S_FALSE;
  }
  if (!fetched) return E_POINTER;
  // In a batch, *fetched is also an input: count 8 with *fetched 2 yields at most 2 items. The
  // caller must set it first.
  const uint32_t bound = *fetched;
  uint32_t i = 0;
  while (i < count && i < bound && Fetch(e, &items[i])) ++i;
  *fetched = i;
  // A short batch also returns S_OK, so the caller has to read *fetched.
  return i > 0 ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE Skip(IKxEnumAudioPorts* This, uint32_t n) {
  AudioItemEnumerator* e = Self(This);
  // A skip must land on an item, otherwise the position stays put. With 3 items at position 0,
  // Skip(2) reaches the last one and Skip(3) is refused.
  if (e->position + n >= e->snapshotCount) return S_FALSE;
  e->position += n;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Reset(IKxEnumAudioPorts* This) {
  Self(This)->position = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Clone(IKxEnumAudioPorts*, void**) { return E_NOTIMPL; }

constexpr IKxEnumAudioItemsVtbl kEnumeratorTable = {EnumeratorRefs::QueryInterface, EnumeratorRefs::AddRef,
                                                     EnumeratorRefs::Release, Next, Skip, Reset, Clone};
static_assert(kEnumeratorTable.Next == Next && kEnumeratorTable.Clone == Clone,
              "the enumerator's operations stand in their slots");

}  // namespace

HRESULT CreateItemEnumerator(ObjectList* list, const GUID& ownIid, const GUID* itemIid, void** out) {
  *out = nullptr;
  auto* e = GlobalNew<AudioItemEnumerator>();
  if (!e) return E_OUTOFMEMORY;
  e->iface.vtbl = &kEnumeratorTable;
  e->list = list;
  e->snapshotCount = static_cast<uint32_t>(ObjectList_Count(list));
  e->ownIid = ownIid;
  e->itemIid = itemIid;
  // Answers compares against e->ownIid, so that field must be filled before this call.
  return EnumeratorRefs::QueryInterface(&e->iface, ownIid, out);
}

}  // namespace rwdrv
