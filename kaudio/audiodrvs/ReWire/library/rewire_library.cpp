// The ReWire library loader: one reference-counted module per process, and
// the two sides' entry tables resolved from it.
#include "library/rewire_library.h"

#include <string.h>

#include "support/win32_handles.h"

namespace kx {
namespace {

// Loads the ReWire library once for the process and gives each of two sides a table of function
// pointers into it. Opening a side takes a reference on the module, fills the side's table by name
// and runs the library's own open through it; closing undoes this in reverse. Both sides go
// through the same templates and share the module handle and its count, so open, close and release
// take this lock first, and the reference and resolve helpers expect it held. The lock is not
// recursive: a call back into the loader from the library's open or close would deadlock.
SRWLOCK g_lock = SRWLOCK_INIT;  // guards everything below
HMODULE g_library = nullptr;
int g_references = 0;

ReWireDeviceSide g_deviceSide;
bool g_deviceOpen = false;
ReWirePanelSide g_panelSide;
bool g_panelOpen = false;

// Needs g_lock held. Only the first reference loads the file; the second side just counts up.
// Device open, panel open, device close, panel close takes the count through 1, 2, 1, 0, and the
// module is freed at 0.
int32_t LoadLibraryReference() {
  if (g_library) {
    ++g_references;
    return RW_OK;
  }
  HMODULE module = LoadLibraryW(L"ReWireDebug.dll");
  if (!module) module = LoadLibraryW(L"ReWire.dll");
  // The error code belongs to the second load attempt and has to be read before another system
  // call replaces it.
  if (!module) return MapReWireLoadError(GetLastError());
  // A module without a readable version yields 0 and is refused here too. A refused debug library
  // ends the attempt; the second name is tried only when the first fails to load.
  if (ModuleMajorFileVersion(module) != 1) {
    FreeLibrary(module);
    return RW_ERR_LIBRARY_NOT_FOUND;
  }
  g_library = module;
  g_references = 1;
  return RW_OK;
}

void ReleaseLibraryReference() {
  if (g_references > 0 && --g_references == 0) {
    FreeLibrary(g_library);
    g_library = nullptr;
  }
}

// One entry of a side's table: where the pointer goes and the name it is
// resolved by.
struct EntryName {
  size_t offset;  // into the side's table
  const char* name;
  bool required;
};

#define KX_DEVICE_ENTRY(field, name, required) {offsetof(ReWireDeviceSide, field), name, required}
const EntryName kDeviceEntries[] = {
    KX_DEVICE_ENTRY(open, "RWDOpenImp", true),
    KX_DEVICE_ENTRY(close, "RWDCloseImp", true),
    KX_DEVICE_ENTRY(isCloseOK, "RWDIsCloseOKImp", true),
    KX_DEVICE_ENTRY(isMixerAppRunning, "RWIsReWireMixerAppRunningImp", true),
    KX_DEVICE_ENTRY(comCreate, "RWDComCreateImp", true),
    KX_DEVICE_ENTRY(comDestroy, "RWDComDestroyImp", true),
    KX_DEVICE_ENTRY(comCheckConnection, "RWDComCheckConnectionImp", true),
    KX_DEVICE_ENTRY(comDoesMessageFit, "RWDComDoesMessageFitImp", true),
    KX_DEVICE_ENTRY(comSend, "RWDComSendImp", true),
    KX_DEVICE_ENTRY(comRead, "RWDComReadImp", true),
    KX_DEVICE_ENTRY(comBytesAvailable, "RWDComBytesAvailableImp", false),
};
#undef KX_DEVICE_ENTRY

#define KX_PANEL_ENTRY(field, name) {offsetof(ReWirePanelSide, field), name, true}
const EntryName kPanelEntries[] = {
    KX_PANEL_ENTRY(open, "RWPOpenImp"),
    KX_PANEL_ENTRY(close, "RWPCloseImp"),
    KX_PANEL_ENTRY(isCloseOK, "RWPIsCloseOKImp"),
    KX_PANEL_ENTRY(isMixerAppRunning, "RWIsReWireMixerAppRunningImp"),
    KX_PANEL_ENTRY(comConnect, "RWPComConnectImp"),
    KX_PANEL_ENTRY(comCheckConnection, "RWPComCheckConnectionImp"),
    KX_PANEL_ENTRY(comDisconnect, "RWPComDisconnectImp"),
    KX_PANEL_ENTRY(comSend, "RWPComSendImp"),
    KX_PANEL_ENTRY(comRead, "RWPComReadImp"),
    KX_PANEL_ENTRY(comDoesMessageFit, "RWPComDoesMessageFitImp"),
    KX_PANEL_ENTRY(comBytesAvailable, "RWPComBytesAvailableImp"),
    KX_PANEL_ENTRY(loadDevice, "RWPLoadDeviceImp"),
    KX_PANEL_ENTRY(unloadDevice, "RWPUnloadDeviceImp"),
    KX_PANEL_ENTRY(registerDevice, "RWPRegisterDeviceImp"),
    KX_PANEL_ENTRY(unregisterDevice, "RWPUnregisterDeviceImp"),
};
#undef KX_PANEL_ENTRY
static_assert(sizeof(kPanelEntries) / sizeof(kPanelEntries[0]) == 15, "the panel side has fifteen entry points");

// Needs the module loaded already. A missing required name stops the loop with the table partly
// filled, so the caller has to clear it. A missing optional name is stored as null, which callers
// must test before the call.
template <size_t N>
bool ResolveEntries(void* table, const EntryName (&entries)[N]) {
  for (const EntryName& e : entries) {
    FARPROC proc = GetProcAddress(g_library, e.name);
    if (!proc && e.required) return false;
    memcpy(static_cast<char*>(table) + e.offset, &proc, sizeof(proc));
  }
  return true;
}

// Open of either side: load, resolve, call open; undo on failure.
template <typename Side, size_t N>
int32_t OpenSide(Side* table, bool* isOpen, const EntryName (&entries)[N], const Side** out) {
  SrwExclusiveLock lock(&g_lock);
  // A second open of the same side is refused, not counted, so each side holds at most one
  // reference.
  if (*isOpen) return RW_ERR_ALREADY_OPEN;
  int32_t result = LoadLibraryReference();
  if (result != RW_OK) return result;
  if (!ResolveEntries(table, entries)) {
    result = RW_ERR_ENTRY_MISSING;
  } else {
    result = table->open(kReWireInterfaceVersion);
  }
  if (result != RW_OK) {
    // Clear the table before the reference goes: dropping the last one unloads the code these
    // pointers lead to.
    memset(table, 0, sizeof(*table));
    ReleaseLibraryReference();
    return result;
  }
  *isOpen = true;
  if (out) *out = table;
  return RW_OK;
}

template <typename Side>
int32_t CloseSide(Side* table, bool* isOpen) {
  SrwExclusiveLock lock(&g_lock);
  if (!*isOpen) return RW_ERR_NOT_OPEN;
  int32_t result = table->close();
  // A refused close keeps the table, the flag and the reference, so the side stays usable and can
  // be closed again later.
  if (result != RW_OK) return result;
  memset(table, 0, sizeof(*table));
  *isOpen = false;
  ReleaseLibraryReference();
  return RW_OK;
}

}  // namespace

unsigned ModuleMajorFileVersion(HMODULE module) {
  wchar_t path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameW(module, path, MAX_PATH + 1);
  // A truncated path returns the full buffer size, MAX_PATH + 1, so a length above MAX_PATH means
  // that the name is incomplete.
  if (length == 0 || length > MAX_PATH) return 0;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return 0;
  HANDLE heap = GetProcessHeap();
  void* data = HeapAlloc(heap, 0, size);
  if (!data) return 0;
  unsigned major = 0;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (GetFileVersionInfoW(path, 0, size, data) &&
      VerQueryValueW(data, L"\\", reinterpret_cast<void**>(&info), &infoSize) && info &&
      infoSize >= sizeof(VS_FIXEDFILEINFO) && info->dwSignature == 0xFEEF04BD) {
    // The high word of the upper half is the major number: 0x00010007 gives 1. It is taken before
    // the heap block is freed, because info points into that block.
    major = HIWORD(info->dwFileVersionMS);
  }
  HeapFree(heap, 0, data);
  return major;
}

void ReleaseReWireLibrary() {
  SrwExclusiveLock lock(&g_lock);
  if (g_deviceOpen) g_deviceSide.close();
  if (g_panelOpen) g_panelSide.close();
  memset(&g_deviceSide, 0, sizeof(g_deviceSide));
  memset(&g_panelSide, 0, sizeof(g_panelSide));
  g_deviceOpen = g_panelOpen = false;
  // One FreeLibrary is enough even at a count of 2, since the count is the loader's own and the
  // module was loaded once.
  if (g_library) FreeLibrary(g_library);
  g_library = nullptr;
  g_references = 0;
}

// The handle carries no reference of its own, so it is valid only while a side stays open.
HMODULE ReWireLibraryModule() {
  SrwExclusiveLock lock(&g_lock);
  return g_library;
}

int32_t OpenReWireDeviceSide(const ReWireDeviceSide** side) {
  return OpenSide(&g_deviceSide, &g_deviceOpen, kDeviceEntries, side);
}
int32_t CloseReWireDeviceSide() { return CloseSide(&g_deviceSide, &g_deviceOpen); }
int32_t OpenReWirePanelSide(const ReWirePanelSide** side) {
  return OpenSide(&g_panelSide, &g_panelOpen, kPanelEntries, side);
}
int32_t CloseReWirePanelSide() { return CloseSide(&g_panelSide, &g_panelOpen); }

}  // namespace kx
