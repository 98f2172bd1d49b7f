// The driver's configuration page. The provider answers ISpecifyPropertyPages
// for the output device with one page id (GUID_NULL); the workstation makes
// the page through the device's CreatePropertyPage and hands the device over
// with SetObjects. Every edit goes straight into the device's fields when
// its field loses the focus; Apply and Deactivate take the edit of a field
// that still has it.
#define CINTERFACE
#define COBJMACROS
#include "driver/config_page.h"

#include <ocidl.h>
#include <olectl.h>

#include <cstddef>
#include <initializer_list>

#include "config_dialog.h"
#include "device_string_ids.h"
#include "driver/driver_settings.h"
#include "driver/ref_counted.h"
#include "kx.h"
#include "lang/lang_record.h"
#include "interface/link_constants.h"

namespace rwdrv {

// Lets the user edit the output device's extra ports and thread priority in a dialog. Two
// reference-counted COM objects stand behind it: a provider that only names the page, and the page
// itself, which owns the dialog window and one reference on the device. The page hands its device
// pointer to the dialog at creation; the dialog keeps it in DWLP_USER and looks it up again for
// each message. SetObjects therefore has to come before Activate, or the dialog stays empty and
// ignores input. Fill and TakeField convert between the device's channel counts and the numbers
// shown.
const DWORD kConfigHelpMap[10] = {IDC_STEREO_PORTS, 1, IDC_MONO_PORTS, 2, DWORD(-1), 3, IDC_PRIORITY, 4, 0, 0};

namespace {

// The stereo field counts pairs while the device counts channels, hence half the channel limit;
// the mono field counts channels directly.
constexpr LONG kMaxStereoPortsEdit = kMaxExtraChannels / 2;
constexpr LONG kMaxMonoPortsEdit = kMaxExtraMonoChannels;
constexpr int kEditChars = 32;          // at most 31 characters are read
constexpr int kFallbackPixels = 204;    // page size when the dialog cannot be made
constexpr ULONG kPageInfoSize = 28;     // sizeof(PROPPAGEINFO)
static_assert(sizeof(PROPPAGEINFO) == kPageInfoSize, "page information record");

// --- provider -------------------------------------------------------------------

struct ReWirePageProvider {
  // Must stay the first member: callers read the function table through the object's address, and
  // Provider() casts between interface and object without adjusting the pointer.
  const ISpecifyPropertyPagesVtbl* vtbl;
  volatile LONG refs;
  DWORD zero;                    // always 0
  ReWireOutputDevice* device;    // no reference held
};
// These offsets hold only with 4-byte pointers, so a 64-bit build stops here.
static_assert(offsetof(ReWirePageProvider, refs) == 4 && offsetof(ReWirePageProvider, device) == 12,
              "provider layout");

ReWirePageProvider* Provider(ISpecifyPropertyPages* p) { return reinterpret_cast<ReWirePageProvider*>(p); }

struct ProviderPolicy : InterfaceTable<ProviderPolicy> {
  static constexpr const GUID* kIids[] = {&IID_IUnknown, &IID_ISpecifyPropertyPages};
  // Frees the provider alone, since its device pointer carries no reference to give back.
  static void Destroy(ReWirePageProvider* p) { GlobalDelete(p); }
};
using ProviderRefs = RefCounted<ReWirePageProvider, ISpecifyPropertyPages, ProviderPolicy>;

HRESULT STDMETHODCALLTYPE ProviderGetPages(ISpecifyPropertyPages* This, CAUUID* pages) {
  if (!pages) return E_POINTER;
  // PageProvider_Release clears the pointer, so a provider that outlives its device ends here.
  if (!Provider(This)->device) return E_UNEXPECTED;
  pages->cElems = 1;
  // By COM's rules the caller frees this array with CoTaskMemFree, so it must come from the task
  // allocator.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  *pages->pElems = GUID_NULL;
  return S_OK;
}

constexpr ISpecifyPropertyPagesVtbl kProviderTable = {ProviderRefs::QueryInterface, ProviderRefs::AddRef,
                                                      ProviderRefs::Release, ProviderGetPages};
static_assert(kProviderTable.GetPages == ProviderGetPages, "the provider's operations stand in their slots");

// --- the dialog -------------------------------------------------------------------

// The driver's own device behind an interface, or null for any other.
ReWireOutputDevice* DeviceOf(HWND dialog) {
  // DWLP_USER reads 0 until WM_INITDIALOG stores the pointer, so earlier messages find no device.
  auto* iface = reinterpret_cast<IKxAudioDevice*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return iface ? OutputDevice_FromInterface(iface) : nullptr;
}

void SetNumber(HWND dialog, int id, LONG value) {
  wchar_t text[kEditChars];
  KxLongToText(value, text, FALSE);
  SetDlgItemTextW(dialog, id, text);
}

void Fill(HWND dialog, ReWireOutputDevice* d) {
  KxSetDlgItemText(dialog, IDC_STEREO_PORTS, L"%d", int(d->extraChannels / 2));
  KxSetDlgItemText(dialog, IDC_MONO_PORTS, L"%d", int(d->extraMonoChannels));
  HWND list = GetDlgItem(dialog, IDC_PRIORITY);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // A device priority that is not in the table shows the first entry; the device keeps its own
  // value until the user picks another.
  int selected = 0;
  for (int i = 0; i < int(sizeof(kPriorityTable) / sizeof(kPriorityTable[0])); ++i) {
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, LPARAM(KxGetString(kx::KernelLang(), kPriorityTable[i].nameId)));
    // The priority travels with the entry as item data, so OnCommand can store it without
    // consulting the table.
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(kPriorityTable[i].priority));
    if (kPriorityTable[i].priority == d->threadPriority) selected = i;
  }
  // `selected` is an index into the table, so the combo box must keep the table's order; a sorted
  // list would highlight the wrong entry. CB_SETCURSEL sends no CBN_SELCHANGE, so filling the list
  // does not write to the device.
  SendMessageW(list, CB_SETCURSEL, WPARAM(selected), 0);
}

// Reads an edit field; false when it holds nothing that can be read.
bool ReadField(HWND dialog, int id, wchar_t (&text)[kEditChars]) {
  return GetDlgItemTextW(dialog, id, text, kEditChars) > 0;
}

// Takes the text of a count field into the device, clamped as the field
// allows, and shows the stored count; an empty field changes nothing.
void TakeField(HWND dialog, ReWireOutputDevice* d, int id) {
  wchar_t text[kEditChars];
  if (!ReadField(dialog, id, text)) return;
  if (id == IDC_STEREO_PORTS) {
    const LONG n = KxTextToLongTokenEx(text, LONG(d->extraChannels / 2), 0, kMaxStereoPortsEdit, nullptr);
    SetNumber(dialog, id, n);
    // Three ports in the field become 6 channels in the device; Fill divides by 2 to show them
    // again.
    d->extraChannels = uint32_t(2 * n);
  } else if (id == IDC_MONO_PORTS) {
    LONG n = KxTextToLongTokenEx(text, LONG(d->extraMonoChannels), 0, kMaxMonoPortsEdit, nullptr);
    // Mono channels are carried two to a port, so the count must be even: 3 becomes 4, and 4 stays
    // 4. Rounding follows the clamp, so kMaxMonoPortsEdit has to be even as well; a limit of 5
    // would let 6 through.
    n = (n + 1) / 2 * 2;  // an odd count rounds up to the next even one
    SetNumber(dialog, id, n);
    d->extraMonoChannels = uint32_t(n);
  }
}

// The edit of the field that still has the focus (the sheet is applied or
// closed with Enter before the field lost it).
void TakePendingEdit(HWND dialog) {
  // The page calls this on Deactivate and Apply even when it has no dialog, hence the null check.
  ReWireOutputDevice* d = dialog ? DeviceOf(dialog) : nullptr;
  if (!d) return;
  const HWND focus = GetFocus();
  for (int id : {IDC_STEREO_PORTS, IDC_MONO_PORTS})
    if (focus && focus == GetDlgItem(dialog, id)) TakeField(dialog, d, id);
}

void OnCommand(HWND dialog, ReWireOutputDevice* d, int id, int code) {
  if ((id == IDC_STEREO_PORTS || id == IDC_MONO_PORTS) && code == EN_KILLFOCUS) {
    TakeField(dialog, d, id);
  } else if (id == IDC_PRIORITY && code == CBN_SELCHANGE) {
    const LRESULT sel = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    // With no selection the device keeps its present priority.
    if (sel != CB_ERR) d->threadPriority = int32_t(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(sel), 0));
  }
}

// --- the page -------------------------------------------------------------------

struct ReWirePropertyPage {
  const IPropertyPageVtbl* vtbl;
  volatile LONG refs;
  // Owned by the page; null before Activate and after Deactivate.
  HWND dialog;
  LONG width, height;          // pixels
  IPropertyPageSite* site;     // one reference
  IKxAudioDevice* device;      // one reference
};
static_assert(offsetof(ReWirePropertyPage, dialog) == 8 && offsetof(ReWirePropertyPage, site) == 20 &&
                  offsetof(ReWirePropertyPage, device) == 24,
              "page layout");

ReWirePropertyPage* Page(IPropertyPage* p) { return reinterpret_cast<ReWirePropertyPage*>(p); }

// A null device gives a dialog that shows its controls but fills and changes nothing, which is
// enough for measuring.
HWND CreatePageDialog(HWND parent, IKxAudioDevice* device) {
  return KxCreateDialogParam(kx::KernelLang(), MAKEINTRESOURCEW(IDD_REWIRE_CONFIG), parent, ConfigDialogProc,
                             LPARAM(device));
}

void DropDevice(ReWirePropertyPage* p) {
  if (p->device) p->device->vtbl->Release(p->device);
  p->device = nullptr;
}

struct PagePolicy : InterfaceTable<PagePolicy> {
  static constexpr const GUID* kIids[] = {&IID_IUnknown, &IID_IPropertyPage};
  static void Destroy(ReWirePropertyPage* p) {
    // The window goes before the device reference. Its procedure still runs during DestroyWindow
    // and may store an edit through the raw pointer it holds, so the device must be alive until
    // then.
    if (p->dialog) DestroyWindow(p->dialog);
    if (p->site) IPropertyPageSite_Release(p->site);
    // The page's own reference on the device goes with it.
    DropDevice(p);
    GlobalDelete(p);
  }
};
using PageRefs = RefCounted<ReWirePropertyPage, IPropertyPage, PagePolicy>;

HRESULT STDMETHODCALLTYPE PageSetPageSite(IPropertyPage* This, IPropertyPageSite* site) {
  ReWirePropertyPage* p = Page(This);
  if (p->site) IPropertyPageSite_Release(p->site);
  p->site = site;
  if (!site) return S_OK;
  IPropertyPageSite_AddRef(site);
  // The page size is needed before the page is activated, so without a dialog a temporary one is
  // created on the desktop window, measured and destroyed again below.
  HWND measured = p->dialog ? p->dialog : CreatePageDialog(GetDesktopWindow(), nullptr);
  RECT r;
  if (measured && GetWindowRect(measured, &r)) {
    p->width = r.right - r.left;
    p->height = r.bottom - r.top;
  } else {
    p->width = p->height = kFallbackPixels;
  }
  if (measured && measured != p->dialog) DestroyWindow(measured);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageActivate(IPropertyPage* This, HWND parent, LPCRECT rect, BOOL) {
  ReWirePropertyPage* p = Page(This);
  if (!rect) return E_POINTER;
  // A second Activate without a Deactivate replaces the window instead of leaking it.
  if (p->dialog) DestroyWindow(p->dialog);
  // The dialog receives p->device once, here; a device set later is not seen by a window that
  // already exists.
  p->dialog = CreatePageDialog(parent, p->device);
  if (!p->dialog) return E_UNEXPECTED;
  MoveWindow(p->dialog, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageDeactivate(IPropertyPage* This) {
  ReWirePropertyPage* p = Page(This);
  // Has to precede DestroyWindow, because the text of the edit fields is gone with the window.
  TakePendingEdit(p->dialog);
  if (p->dialog) DestroyWindow(p->dialog);
  p->dialog = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageGetPageInfo(IPropertyPage* This, PROPPAGEINFO* info) {
  ReWirePropertyPage* p = Page(This);
  if (!info) return E_POINTER;
  // Limits the size reported back to the fields known here; a smaller value from the caller stays.
  if (info->cb > kPageInfoSize) info->cb = kPageInfoSize;
  const wchar_t* title = KxGetString(kx::KernelLang(), IDS_DRIVER_PAGE_TITLE);
  const size_t bytes = (lstrlenW(title) + 1) * sizeof(wchar_t);
  // The title is a copy the caller frees with CoTaskMemFree. When memory is short it stays null
  // and the call still succeeds.
  info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (info->pszTitle) memcpy(info->pszTitle, title, bytes);
  // Width and height are measured in PageSetPageSite, so the site has to be set before the size
  // means anything.
  info->size.cx = p->width;
  info->size.cy = p->height;
  info->pszDocString = nullptr;
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

// The page edits exactly one device: a count of 0 detaches the current one, and more than one is
// refused with the current one kept.
HRESULT STDMETHODCALLTYPE PageSetObjects(IPropertyPage* This, ULONG count, IUnknown** objects) {
  ReWirePropertyPage* p = Page(This);
  if (count == 0) {
    DropDevice(p);
    return S_OK;
  }
  if (count != 1) return E_UNEXPECTED;
  if (!objects || !objects[0]) return E_POINTER;
  DropDevice(p);
  // QueryInterface adds the reference that DropDevice later gives back. An object without the
  // device interface fails here, and the page is then left with no device, as the old one has
  // already been released.
  return IUnknown_QueryInterface(objects[0], IID_IKxAudioDevice, reinterpret_cast<void**>(&p->device));
}

HRESULT STDMETHODCALLTYPE PageShow(IPropertyPage* This, UINT command) {
  ShowWindow(Page(This)->dialog, int(command));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PageMove(IPropertyPage* This, LPCRECT rect) {
  if (!rect) return E_POINTER;
  MoveWindow(Page(This)->dialog, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

// Edits are written to the device as they are made, so the page does not track unsaved changes.
HRESULT STDMETHODCALLTYPE PageIsPageDirty(IPropertyPage*) { return S_FALSE; }
// Nothing is left to apply once the field that still has the focus is taken.
HRESULT STDMETHODCALLTYPE PageApply(IPropertyPage* This) {
  TakePendingEdit(Page(This)->dialog);
  return S_FALSE;
}
HRESULT STDMETHODCALLTYPE PageHelp(IPropertyPage*, LPCOLESTR) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE PageTranslateAccelerator(IPropertyPage*, MSG*) { return S_FALSE; }

// Callers reach these functions by position, so the order must match the interface declaration;
// the assertion below checks four of the slots.
constexpr IPropertyPageVtbl kPageTable = {
    PageRefs::QueryInterface, PageRefs::AddRef, PageRefs::Release, PageSetPageSite, PageActivate,
    PageDeactivate,           PageGetPageInfo,  PageSetObjects,    PageShow,        PageMove,
    PageIsPageDirty,          PageApply,        PageHelp,          PageTranslateAccelerator,
};
static_assert(kPageTable.SetPageSite == PageSetPageSite && kPageTable.GetPageInfo == PageGetPageInfo &&
                  kPageTable.Apply == PageApply && kPageTable.TranslateAccelerator == PageTranslateAccelerator,
              "the page's operations stand in their slots");

}  // namespace

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    KxDlgInitFont(dialog, nullptr);
    if (ReWireOutputDevice* d = DeviceOf(dialog)) Fill(dialog, d);
    return TRUE;
  }
  ReWireOutputDevice* d = DeviceOf(dialog);
  // Covers messages that arrive before WM_INITDIALOG as well as the measuring dialog, which has no
  // device.
  if (!d) return FALSE;
  switch (message) {
    case WM_COMMAND:
      OnCommand(dialog, d, LOWORD(wParam), HIWORD(wParam));
      return FALSE;
    case WM_NOTIFY: {
      const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      // Leaving the page or applying the sheet need not move the focus, so no EN_KILLFOCUS may
      // have come for the field being edited.
      if (code == PSN_KILLACTIVE || code == PSN_APPLY) TakePendingEdit(dialog);
      if (code == PSN_SETACTIVE || code == PSN_KILLACTIVE || code == PSN_APPLY)
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
      return FALSE;
    }
    case WM_HELP:
      KxHelp_ContextPopupHelp(KXHELP_WINHELP, dialog, 0, reinterpret_cast<const HELPINFO*>(lParam)->iCtrlId,
                              kConfigHelpMap, nullptr);
      return TRUE;
    default:
      return FALSE;
  }
}

void* PageProvider_Create(ReWireOutputDevice* device) {
  auto* p = GlobalNew<ReWirePageProvider>();
  if (!p) return nullptr;
  p->vtbl = &kProviderTable;
  p->refs = 1;
  p->device = device;
  return p;
}

HRESULT PageProvider_QueryInterface(void* provider, REFIID iid, void** out) {
  // PageProvider_Create returns null when memory is short; the device then simply appears to offer
  // no property pages.
  if (!provider) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  return ProviderRefs::QueryInterface(static_cast<ISpecifyPropertyPages*>(provider), iid, out);
}

void PageProvider_Release(void* provider) {
  if (!provider) return;
  auto* p = static_cast<ReWirePageProvider*>(provider);
  p->device = nullptr;  // a reference the workstation still holds must not reach a destroyed device
  ProviderRefs::Release(reinterpret_cast<ISpecifyPropertyPages*>(p));
}

HRESULT PropertyPage_Create(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPropertyPage)) return E_NOINTERFACE;
  auto* p = GlobalNew<ReWirePropertyPage>();
  if (!p) return E_OUTOFMEMORY;
  p->vtbl = &kPageTable;
  // Unlike PageProvider_Create, nothing sets the count to 1 here: QueryInterface takes the
  // caller's first reference.
  const HRESULT st = PageRefs::QueryInterface(reinterpret_cast<IPropertyPage*>(p), iid, out);
  // A failed query has taken no reference, so the page is deleted directly rather than released.
  if (FAILED(st)) GlobalDelete(p);
  return st;
}

}  // namespace rwdrv
