// The driver class: the driver's root object, its device list and options,
// and the factory the workstation calls.
#include "driver/cycle/driver_objects.h"
#include "device_string_ids.h"
#include "driver/driver_settings.h"
#include "driver/driver_link.h"
#include "driver/ref_counted.h"
#include "support/ansi_text.h"

namespace rwdrv {

namespace {

// The cast adds no offset, so it holds only while iface is the first member of ReWireDriverClass.
ReWireDriverClass* Self(IKxAudioDriverClass* p) { return reinterpret_cast<ReWireDriverClass*>(p); }

// The class answers IUnknown and IKxAudioDriverClass (no property page). Its
// destruction releases every device of its list; it leaves the panel side
// as it is (SaveSettings or the failed initialisation closes it).
struct ClassPolicy : InterfaceTable<ClassPolicy> {
  static constexpr const GUID* kIids[] = {&IID_Unknown, &IID_IKxAudioDriverClass};
  // DriverClass_Create also comes here when Initialize stopped early, so this can run before the
  // device list was created or while it is still empty.
  static void Destroy(ReWireDriverClass* cls) {
    for (int32_t i = 0; i < ObjectList_Count(cls->devices); ++i) {
      auto* d = static_cast<ReWireOutputDevice*>(ObjectList_At(cls->devices, i));
      // Gives back the reference that Initialize took on the list's behalf; a device the
      // workstation still holds outlives the class's list.
      if (d) d->iface.vtbl->Release(&d->iface);
    }
    ObjectList_Destroy(cls->devices);
    GlobalDelete(cls);
  }
};
using ClassRefs = RefCounted<ReWireDriverClass, IKxAudioDriverClass, ClassPolicy>;

HRESULT STDMETHODCALLTYPE LoadSettings(IKxAudioDriverClass* This, void* root) {
  return DriverSettings_Load(Self(This), root);
}

// The settings are written, then the panel side is closed, whatever the
// writing gave.
HRESULT STDMETHODCALLTYPE SaveSettings(IKxAudioDriverClass* This) {
  // Only the result of the writing reaches the caller. A panel side that refuses to close is not
  // reported here, and PANEL_OPEN then stays set.
  const HRESULT st = DriverSettings_Save(Self(This));
  PanelSide_Close(Self(This));
  return st;
}

HRESULT STDMETHODCALLTYPE GetTypeCode(IKxAudioDriverClass*, uint32_t* out) {
  *out = 13;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetName(IKxAudioDriverClass* This, wchar_t* dst, int32_t capacity) {
  CopyName(Self(This)->name, dst, capacity);
  return S_OK;
}

// Key 0 is the one option that can be stored. Key 1 can be read through GetOption but has a fixed
// value there, so setting it gives S_FALSE like an unknown key.
HRESULT STDMETHODCALLTYPE SetOption(IKxAudioDriverClass* This, uint32_t key, uint32_t value) {
  if (key != 0) return S_FALSE;
  Self(This)->option0 = value;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetOption(IKxAudioDriverClass* This, uint32_t key, uint32_t* out) {
  if (key == 0) {
    *out = Self(This)->option0;
    return S_OK;
  }
  if (key == 1) {
    *out = 3;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE SetHostData(IKxAudioDriverClass* This, uint32_t v) {
  Self(This)->hostData = v;
  return S_OK;
}

uint32_t STDMETHODCALLTYPE GetHostData(IKxAudioDriverClass* This) { return Self(This)->hostData; }

// Fillers for slots without a function of their own. The digit is the number of pointer-sized
// arguments after This and must fit the slot: under stdcall on 32-bit x86 the callee removes the
// arguments, so a wrong count would unbalance the caller's stack.
HRESULT STDMETHODCALLTYPE NotImpl0(IKxAudioDriverClass*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NotImpl1(IKxAudioDriverClass*, uintptr_t) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NotImpl2(IKxAudioDriverClass*, uintptr_t, uintptr_t) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE NotImpl3(IKxAudioDriverClass*, uintptr_t, uintptr_t, uintptr_t) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE False0(IKxAudioDriverClass*) { return S_FALSE; }
HRESULT STDMETHODCALLTYPE Ok0(IKxAudioDriverClass*) { return S_OK; }
HRESULT STDMETHODCALLTYPE Ok1(IKxAudioDriverClass*, uintptr_t) { return S_OK; }

HRESULT STDMETHODCALLTYPE QueryExtension(IKxAudioDriverClass*, REFIID, void** out) {
  // Cleared before the refusal, so the caller is not left with a stale pointer.
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE EnumDevices(IKxAudioDriverClass* This, IKxEnumAudioDevices** out) {
  return CreateItemEnumerator(Self(This)->devices, IID_IKxEnumAudioDevices, &IID_IKxAudioDevice,
                              reinterpret_cast<void**>(out));
}

// Entries are matched to slots by position alone, so adding or dropping one shifts all that
// follow. Fillers of the same signature can be swapped without the compiler noticing.
constexpr IKxAudioDriverClassVtbl kClassTable = {
    ClassRefs::QueryInterface, ClassRefs::AddRef, ClassRefs::Release, LoadSettings, SaveSettings, GetTypeCode, GetName, NotImpl2, SetOption,
    GetOption, SetHostData, GetHostData, NotImpl1, False0, Ok1, Ok0, NotImpl0, NotImpl0, NotImpl0, NotImpl3,
    NotImpl2, NotImpl3, NotImpl0, NotImpl0, NotImpl0, NotImpl0, NotImpl0, NotImpl2, NotImpl0, NotImpl2,
    NotImpl1, NotImpl1, QueryExtension, EnumDevices, NotImpl1, NotImpl1,
};
// Catches an entry inserted or lost ahead of one of these five slots. The other slots are not
// compared by name.
static_assert(kClassTable.Release == ClassRefs::Release && kClassTable.SaveSettings == SaveSettings &&
                  kClassTable.GetHostData == GetHostData && kClassTable.QueryExtension == QueryExtension &&
                  kClassTable.EnumDevices == EnumDevices,
              "the class's operations stand in their slots");

// Any non-zero status counts as failure, S_FALSE included. When the mixer application is not
// running, PanelSide_Open gives S_FALSE, no list or device is made, the panel side is closed
// again, and DriverClass_Create returns that S_FALSE without a class.
HRESULT Initialize(ReWireDriverClass* cls) {
  CopyName(DriverText(IDS_DRIVER_CLASS_NAME), cls->name, kNameChars);
  CopyName(DriverText(IDS_DEVICE_NAME), cls->productName, kNameChars);
  kx::ToAnsi(cls->productName, cls->productNameAnsi, sizeof cls->productNameAnsi,
             sizeof cls->productNameAnsi - 1);
  wchar_t signature[8];
  CopyName(DriverText(IDS_PORT_SIGNATURE), signature, 8);
  // The ANSI form is what Link_Connect passes to comConnect.
  kx::ToAnsi(signature, cls->signatureAnsi, sizeof cls->signatureAnsi, sizeof cls->signatureAnsi - 1);

  HRESULT st = PanelSide_Open(cls);
  if (st == 0) st = ObjectList_Create(&cls->devices);
  if (st == 0) {
    ReWireOutputDevice* d = OutputDevice_Allocate(cls);
    if (d) {
      st = OutputDevice_Initialize(d);
      if (st == 0) {
        // This reference stands for the list's entry. If the append fails it is given back at
        // once, otherwise ClassPolicy::Destroy does it. A device that failed to initialise never
        // got one and is destroyed directly.
        d->iface.vtbl->AddRef(&d->iface);
        st = ObjectList_Append(cls->devices, d);
        if (st != 0) d->iface.vtbl->Release(&d->iface);
      } else {
        OutputDevice_Destroy(d);
      }
    }
    // A failed allocation leaves the status at 0 with nothing in the list; this turns it into
    // S_FALSE, so that no class without a device is handed out.
    if (st == 0 && ObjectList_Count(cls->devices) == 0) st = S_FALSE;
  }
  // Needed here because ClassPolicy::Destroy does not touch the panel side. It does nothing if the
  // opening itself failed, as PANEL_OPEN is then clear.
  if (st != 0) PanelSide_Close(cls);
  return st;
}

}  // namespace

// The caller must look at the pointer as well as the status: S_FALSE passes SUCCEEDED, yet comes
// with a null pointer.
HRESULT DriverClass_Create(IKxAudioDriverClass** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* cls = GlobalNew<ReWireDriverClass>();
  if (!cls) return E_OUTOFMEMORY;
  cls->iface.vtbl = &kClassTable;
  HRESULT st = Initialize(cls);
  // The caller's reference is taken here. On a failure there is no reference to release, so the
  // object is destroyed directly.
  if (st == 0) st = ClassRefs::QueryInterface(&cls->iface, IID_IKxAudioDriverClass, reinterpret_cast<void**>(out));
  if (st != 0) {
    *out = nullptr;
    ClassPolicy::Destroy(cls);
  }
  return st;
}

}  // namespace rwdrv
