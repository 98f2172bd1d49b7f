// QueryInterface, AddRef and Release of the driver's COM-style objects,
// written once. An object starts with its interface pointer, followed by its
// reference count `refs` (volatile LONG): the count starts at 0, the
// creator's QueryInterface takes the first reference, and the last Release
// destroys the object. Nothing else holds a hidden reference.
//
// Each object gives a policy:
//   kIids          the interface ids it answers with itself (a table);
//   Answers(o, iid) whether it answers iid with itself (AnswersTable for the
//                  table alone; the enumerators add their own id);
//   Forward(o, iid, out) what it does for any other id (E_NOINTERFACE, or a
//                  companion's answer);
//   Destroy(o)     what the last Release does.
// QueryInterface sets *out to null first; a null `out` is E_POINTER.
#pragma once
#include <windows.h>

#include <cstddef>

#include "interface/driver_interfaces.h"

namespace rwdrv {

template <size_t N>
bool IidInTable(const GUID* const (&table)[N], REFIID iid) {
  for (const GUID* id : table)
    if (SameIid(*id, iid)) return true;
  return false;
}

// The defaults of a policy: the table alone, no further interface.
template <class Policy>
struct InterfaceTable {
  template <class Object>
  static bool Answers(const Object*, REFIID iid) { return IidInTable(Policy::kIids, iid); }
  template <class Object>
  static HRESULT Forward(Object*, REFIID, void**) { return E_NOINTERFACE; }
};

template <class Object, class Interface, class Policy>
struct RefCounted {
  static Object* Of(Interface* p) { return reinterpret_cast<Object*>(p); }

  static HRESULT STDMETHODCALLTYPE QueryInterface(Interface* This, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Object* self = Of(This);
    if (!Policy::Answers(self, iid)) return Policy::Forward(self, iid, out);
    *out = This;
    AddRef(This);
    return S_OK;
  }
  static ULONG STDMETHODCALLTYPE AddRef(Interface* This) { return ULONG(InterlockedIncrement(&Of(This)->refs)); }
  static ULONG STDMETHODCALLTYPE Release(Interface* This) {
    Object* self = Of(This);
    const LONG n = InterlockedDecrement(&self->refs);
    if (n == 0) Policy::Destroy(self);
    return ULONG(n);
  }
};

}  // namespace rwdrv
