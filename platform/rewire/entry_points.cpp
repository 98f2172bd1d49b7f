// The library's exported entry points: the device side, the panel side and
// the mixer side. Per-process state: which sides are open and whether this
// process runs a mixer.
#include <string.h>

#include "ports.h"
#include "rewire_api.h"
#include "library/rewire_library.h"
#include "support/win32_handles.h"

namespace {

// Present exactly while some process runs a mixer (each mixer holds a handle).
const wchar_t kMixerRunningName[] = L"ReWireLibrary.MixerRunning";

// Guards both open flags and g_mixerRunning. It is not held across calls into rwlib, which take
// their own table lock.
SRWLOCK g_stateLock = SRWLOCK_INIT;
bool g_deviceOpen = false;
bool g_panelOpen = false;
// The event is not signaled or waited on here: its existence is the message. Windows closes the
// handle when the process ends, so a crashed mixer stops counting too.
kx::UniqueKernelHandle g_mixerRunning;

bool DeviceOpen() {
  kx::SrwExclusiveLock lock(&g_stateLock);
  return g_deviceOpen;
}
bool PanelOpen() {
  kx::SrwExclusiveLock lock(&g_stateLock);
  return g_panelOpen;
}

// Integer division accepts 1000000 through 1999999; 999999 gives 0 and 2000000 gives 2, both
// refused. Opens are not counted: a second one fails, and a single close ends the side.
int32_t OpenSide(bool* open, int32_t interfaceVersion) {
  if (interfaceVersion / 1000000 != 1) return RW_ERR_BAD_PARAMETER;
  kx::SrwExclusiveLock lock(&g_stateLock);
  if (*open) return RW_ERR_ALREADY_OPEN;
  *open = true;
  return RW_OK;
}

// The flag falls under the lock, so of two racing closes one gets RW_ERR_NOT_OPEN. The lock is
// released before CloseAll, which may wait seconds for the directory mutex when it destroys device
// ports.
int32_t CloseSide(bool* open, rwlib::End end) {
  {
    kx::SrwExclusiveLock lock(&g_stateLock);
    if (!*open) return RW_ERR_NOT_OPEN;
    *open = false;
  }
  // Handles the caller still holds go stale here; later calls with them find no entry and return
  // RW_ERR_BAD_HANDLE.
  rwlib::CloseAll(end);
  return RW_OK;
}

// A device name or path given as ANSI text: non-empty, at most MAX_PATH.
bool ValidText(const char* text) {
  if (!text || !text[0]) return false;
  // The bound is inclusive: 260 characters with the NUL at index 260 pass, and nothing beyond that
  // index is read.
  for (int i = 0; i <= MAX_PATH; ++i)
    if (!text[i]) return true;
  return false;
}

// The temporary handle closes before the return. Keeping it would hold the event alive and make a
// stopped mixer look as if it still ran.
bool MixerRuns() {
  return kx::UniqueKernelHandle(OpenEventW(SYNCHRONIZE, FALSE, kMixerRunningName)).valid();
}

}  // namespace

// ---- device side ----

RW_EXPORT int32_t RWAPI RWDOpenImp(int32_t interfaceVersion) { return OpenSide(&g_deviceOpen, interfaceVersion); }
RW_EXPORT int32_t RWAPI RWDCloseImp(void) { return CloseSide(&g_deviceOpen, rwlib::End::Device); }

// Reads the connection state stored in each port, not the panel's process. A panel that died
// without disconnecting counts as connected until RWDComCheckConnectionImp marks it gone.
RW_EXPORT int32_t RWAPI RWDIsCloseOKImp(uint8_t* ok) {
  if (!ok) return RW_ERR_BAD_PARAMETER;
  if (!DeviceOpen()) return RW_ERR_NOT_OPEN;
  *ok = rwlib::AnyPanelConnected() ? 0 : 1;
  return RW_OK;
}

RW_EXPORT int32_t RWAPI RWIsReWireMixerAppRunningImp(uint8_t* running) {
  if (!running) return RW_ERR_BAD_PARAMETER;
  *running = MixerRuns() ? 1 : 0;
  return RW_OK;
}

RW_EXPORT int32_t RWAPI RWDComCreateImp(const char* signature, int32_t pipeCount, const PipeRecord* pipes,
                                        uint32_t* handle) {
  // Cleared before the open check, so that failure leaves no old handle value behind.
  if (handle) *handle = 0;
  if (!DeviceOpen()) return RW_ERR_NOT_OPEN;
  return rwlib::CreatePort(signature, pipeCount, pipes, handle);
}

// The calls that take a handle skip the open check: closing the side frees its handles, so the
// lookup refuses them.
RW_EXPORT int32_t RWAPI RWDComDestroyImp(uint32_t handle) { return rwlib::DestroyPort(handle); }
RW_EXPORT int32_t RWAPI RWDComCheckConnectionImp(uint32_t handle) { return rwlib::DeviceCheckConnection(handle); }

// A size of 0 or above the pipe's capacity returns RW_ERR_DOES_NOT_FIT here, whereas sending it
// returns RW_ERR_BAD_PARAMETER.
RW_EXPORT int32_t RWAPI RWDComDoesMessageFitImp(uint32_t handle, uint32_t pipe, uint32_t size) {
  return rwlib::Fits(rwlib::End::Device, handle, pipe, size);
}
// Never waits: a message that does not fit is refused whole. The ring has no lock, so one thread
// at a time may send on a given pipe.
RW_EXPORT int32_t RWAPI RWDComSendImp(uint32_t handle, uint32_t pipe, uint32_t size, const void* bytes) {
  return rwlib::Send(rwlib::End::Device, handle, pipe, size, bytes);
}
// The buffer's length is not passed, so it must have room for the pipe's full capacity toward the
// device.
RW_EXPORT int32_t RWAPI RWDComReadImp(uint32_t handle, uint32_t pipe, uint16_t* size, void* buffer) {
  return rwlib::Read(rwlib::End::Device, handle, pipe, size, buffer);
}
// Gives the size of the next message, not the total queued: with messages of 10 and 20 bytes
// waiting, the answer is 10.
RW_EXPORT int32_t RWAPI RWDComBytesAvailableImp(uint32_t handle, uint32_t pipe, uint32_t* bytes) {
  return rwlib::BytesAvailable(rwlib::End::Device, handle, pipe, bytes);
}

// ---- panel side ----

RW_EXPORT int32_t RWAPI RWPOpenImp(int32_t interfaceVersion) { return OpenSide(&g_panelOpen, interfaceVersion); }
RW_EXPORT int32_t RWAPI RWPCloseImp(void) { return CloseSide(&g_panelOpen, rwlib::End::Panel); }

// Counts this process's own panel handles, so a connection whose device has gone still blocks
// until it is disconnected.
RW_EXPORT int32_t RWAPI RWPIsCloseOKImp(uint8_t* ok) {
  if (!ok) return RW_ERR_BAD_PARAMETER;
  if (!PanelOpen()) return RW_ERR_NOT_OPEN;
  *ok = rwlib::ConnectionCount() == 0 ? 1 : 0;
  return RW_OK;
}

// A port takes one panel at a time, and connecting drops whatever the device had queued for the
// previous one.
RW_EXPORT int32_t RWAPI RWPComConnectImp(const char* signature, uint32_t* handle) {
  if (handle) *handle = 0;
  if (!PanelOpen()) return RW_ERR_NOT_OPEN;
  return rwlib::ConnectPort(signature, handle);
}
// The device's process is looked at no more than every 200 ms, so its death may show up that much
// late.
RW_EXPORT int32_t RWAPI RWPComCheckConnectionImp(uint32_t handle) { return rwlib::PanelCheckConnection(handle); }
RW_EXPORT int32_t RWAPI RWPComDisconnectImp(uint32_t handle) { return rwlib::Disconnect(handle); }

RW_EXPORT int32_t RWAPI RWPComSendImp(uint32_t handle, uint32_t pipe, uint32_t size, const void* bytes) {
  return rwlib::Send(rwlib::End::Panel, handle, pipe, size, bytes);
}
RW_EXPORT int32_t RWAPI RWPComReadImp(uint32_t handle, uint32_t pipe, uint16_t* size, void* buffer) {
  return rwlib::Read(rwlib::End::Panel, handle, pipe, size, buffer);
}
RW_EXPORT int32_t RWAPI RWPComDoesMessageFitImp(uint32_t handle, uint32_t pipe, uint32_t size) {
  return rwlib::Fits(rwlib::End::Panel, handle, pipe, size);
}
RW_EXPORT int32_t RWAPI RWPComBytesAvailableImp(uint32_t handle, uint32_t pipe, uint32_t* bytes) {
  return rwlib::BytesAvailable(rwlib::End::Panel, handle, pipe, bytes);
}

// The name is checked as text only; RW_OK means that some process holds the mixer event.
RW_EXPORT int32_t RWAPI RWPLoadDeviceImp(const char* deviceName) {
  if (!PanelOpen()) return RW_ERR_NOT_OPEN;
  if (!ValidText(deviceName)) return RW_ERR_BAD_PARAMETER;
  return MixerRuns() ? RW_OK : RW_ERR_MIXER_NOT_RUNNING;
}
RW_EXPORT int32_t RWAPI RWPUnloadDeviceImp(const char* deviceName) { return RWPLoadDeviceImp(deviceName); }

RW_EXPORT int32_t RWAPI RWPRegisterDeviceImp(const char* devicePath) {
  if (!PanelOpen()) return RW_ERR_NOT_OPEN;
  if (!ValidText(devicePath)) return RW_ERR_BAD_PARAMETER;
  DWORD attributes = GetFileAttributesA(devicePath);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? RW_OK
                                                                                            : RW_ERR_BAD_PARAMETER;
}
// Unlike registering, this does not ask for the file to exist, so a deleted device passes.
RW_EXPORT int32_t RWAPI RWPUnregisterDeviceImp(const char* devicePath) {
  if (!PanelOpen()) return RW_ERR_NOT_OPEN;
  return ValidText(devicePath) ? RW_OK : RW_ERR_BAD_PARAMETER;
}

// ---- mixer side ----

RW_EXPORT int32_t RWAPI RWXMixerStartImp(void) {
  kx::SrwExclusiveLock lock(&g_stateLock);
  // A repeated start keeps the one handle, so a single stop undoes it. CreateEventW opens the
  // event if another mixer already made it.
  if (!g_mixerRunning) g_mixerRunning.reset(CreateEventW(nullptr, TRUE, FALSE, kMixerRunningName));
  kx::UniqueRegKey key;
  // The result is ignored: creating a key here usually needs elevated rights, and the mixer starts
  // without it.
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, REWIRE_REGISTRY_KEY, 0, nullptr, 0, KEY_READ, nullptr, key.put(), nullptr);
  return RW_OK;
}

RW_EXPORT int32_t RWAPI RWXMixerStopImp(void) {
  kx::SrwExclusiveLock lock(&g_stateLock);
  // The event vanishes when its last handle closes, so another running mixer keeps it alive.
  g_mixerRunning.reset();
  return RW_OK;
}

RW_EXPORT int32_t RWAPI RWXFindDeviceImp(const wchar_t* deviceName, wchar_t* path, uint32_t capacity) {
  if (!deviceName || !deviceName[0] || !path || capacity == 0) return RW_ERR_BAD_PARAMETER;
  path[0] = 0;
  wchar_t subkey[MAX_PATH + 64];
  size_t base = wcslen(REWIRE_REGISTRY_KEY), name = wcslen(deviceName);
  // Leaves room for the backslash and the NUL: with 324 elements, base + 1 + name may reach 323.
  if (base + 1 + name >= sizeof(subkey) / sizeof(subkey[0])) return RW_ERR_BAD_PARAMETER;
  memcpy(subkey, REWIRE_REGISTRY_KEY, base * sizeof(wchar_t));
  subkey[base] = L'\\';
  memcpy(subkey + base + 1, deviceName, (name + 1) * sizeof(wchar_t));
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return RW_ERR_NO_SUCH_PORT;
  DWORD type = 0, bytes = 0;
  LONG r = RegQueryValueExW(key, REWIRE_DEVICE_PATH_VALUE, nullptr, &type, nullptr, &bytes);
  int32_t result = RW_ERR_NO_SUCH_PORT;
  // A REG_EXPAND_SZ value is returned as stored, with its %variables% unexpanded.
  if (r == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Room for the value and a NUL the value may lack.
    if (bytes / sizeof(wchar_t) + 1 > capacity) {
      // A 10-character path stored with its NUL takes 22 bytes and so needs a capacity of 12.
      result = RW_ERR_BAD_PARAMETER;
    } else if (RegQueryValueExW(key, REWIRE_DEVICE_PATH_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(path),
                                &bytes) == ERROR_SUCCESS) {
      // The second query was limited to the size from the first, so a value that grew in between
      // fails there and this index stays inside path.
      path[bytes / sizeof(wchar_t)] = 0;
      result = path[0] ? RW_OK : RW_ERR_NO_SUCH_PORT;
    }
  }
  RegCloseKey(key);
  return result;
}

RW_EXPORT int32_t RWAPI RWXLoadDeviceImp(const wchar_t* path, RWXDevice* device) {
  if (!path || !path[0] || !device) return RW_ERR_BAD_PARAMETER;
  // Cleared first so that a failed load leaves module null, which RWXUnloadDeviceImp refuses.
  memset(device, 0, sizeof(*device));
  // With this flag the DLL's own dependencies are looked for in its directory; it expects an
  // absolute path.
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return kx::MapReWireLoadError(GetLastError());
  const struct {
    const char* name;
    size_t offset;
  } entries[] = {
      {"RWDEFOpenDevice", offsetof(RWXDevice, openDevice)},
      {"RWDEFCloseDevice", offsetof(RWXDevice, closeDevice)},
      {"RWDEFIsCloseOK", offsetof(RWXDevice, isCloseOK)},
      {"RWDEFGetDeviceNameAndVersion", offsetof(RWXDevice, getDeviceNameAndVersion)},
      {"RWDEFGetDeviceInfo", offsetof(RWXDevice, getDeviceInfo)},
      {"RWDEFSetAudioInfo", offsetof(RWXDevice, setAudioInfo)},
      {"RWDEFDriveAudio", offsetof(RWXDevice, driveAudio)},
      {"RWDEFIdle", offsetof(RWXDevice, idle)},
      {"RWDEFLaunchPanelApp", offsetof(RWXDevice, launchPanelApp)},
      {"RWDEFIsPanelAppLaunched", offsetof(RWXDevice, isPanelAppLaunched)},
      {"RWDEFQuitPanelApp", offsetof(RWXDevice, quitPanelApp)},
  };
  for (const auto& e : entries) {
    FARPROC proc = GetProcAddress(module, e.name);
    if (!proc) {
      // All entries are required. Those already stored point into the module being freed, so the
      // whole structure is wiped.
      FreeLibrary(module);
      memset(device, 0, sizeof(*device));
      return RW_ERR_ENTRY_MISSING;
    }
    // The members may differ in function type, so the pointer is copied as bytes; each must be as
    // large as a FARPROC.
    memcpy(reinterpret_cast<char*>(device) + e.offset, &proc, sizeof(proc));
  }
  device->module = module;
  return RW_OK;
}

// Does not call the device's closeDevice. Zeroing the structure makes a second unload fail instead
// of freeing the module twice.
RW_EXPORT int32_t RWAPI RWXUnloadDeviceImp(RWXDevice* device) {
  if (!device || !device->module) return RW_ERR_BAD_PARAMETER;
  FreeLibrary(device->module);
  memset(device, 0, sizeof(*device));
  return RW_OK;
}
