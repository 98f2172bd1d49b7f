// Message ports in shared memory.
//
// Shared objects (global to the session):
//  - the directory "ReWireLibrary.PortDirectory": one slot per live port,
//    found by its signature, naming the device process and the port's
//    memory; changed only under the named mutex "ReWireLibrary.PortDirectory.Lock"
//    (create, destroy, connect: never on the message path);
//  - one mapping per port, "ReWireLibrary.Port.<pid>.<serial>": the port's
//    connection state, then two ring controls per pipe, then the ring bytes.
// Lock order: this process's table lock, then the directory mutex.
#include "ports.h"

#include <stdio.h>
#include <string.h>

#include <utility>

#include "support/win32_handles.h"

namespace rwlib {
namespace {

constexpr uint32_t kPortMagic = 0x54505752;  // "RWPT"
constexpr int kDirectorySlots = 32;
constexpr DWORD kDirectoryWaitMs = 10000;
const wchar_t kDirectoryName[] = L"ReWireLibrary.PortDirectory";
const wchar_t kDirectoryLockName[] = L"ReWireLibrary.PortDirectory.Lock";

// Panel state word: generation << 2 | state.
enum PanelState : LONG { kNeverConnected = 0, kConnected = 1, kGone = 2 };
inline LONG PanelWord(LONG generation, LONG state) { return LONG((uint32_t(generation) << 2) | uint32_t(state)); }
inline LONG StateOf(LONG word) { return word & 3; }
inline LONG GenerationOf(LONG word) { return LONG(uint32_t(word) >> 2); }

struct ProcessIdentity {
  uint32_t pid;
  uint32_t reserved;
  uint64_t start;  // creation time, 100 ns units: tells a reused pid apart
};

struct DirectorySlot {
  char signature[8];
  uint32_t inUse;
  uint32_t serial;
  ProcessIdentity device;
};

struct Directory {
  DirectorySlot slots[kDirectorySlots];
};

struct PortShared {
  uint32_t magic;
  uint32_t totalBytes;
  uint32_t pipeCount;
  volatile LONG deviceAlive;  // 1 until the device destroys the port
  char signature[8];
  ProcessIdentity device;
  volatile LONG panelWord;  // PanelWord(generation, state)
  uint32_t reserved;
  ProcessIdentity panel;    // written before panelWord changes to connected
  uint32_t capacity[kMaxPipes][2];  // [pipe][0: to the panel, 1: to the device]
};
constexpr uint32_t kControlsOffset = (sizeof(PortShared) + 127) / 128 * 128;

// Where each ring of a port lies, derived from the capacities alone, so that
// both ends compute the same geometry and check it against the mapping.
struct PortLayout {
  uint32_t total;
  uint32_t storageOffset[kMaxPipes][2];
  uint32_t storageBytes[kMaxPipes][2];
};

bool ComputeLayout(uint32_t pipeCount, const uint32_t (*capacity)[2], PortLayout* layout) {
  if (pipeCount < 1 || pipeCount > uint32_t(kMaxPipes)) return false;
  uint32_t at = kControlsOffset + pipeCount * 2 * sizeof(RingControl);
  for (uint32_t p = 0; p < pipeCount; ++p) {
    for (int d = 0; d < 2; ++d) {
      uint32_t cap = capacity[p][d];
      if (cap < 1 || cap > kMaxRingCapacity) return false;
      layout->storageOffset[p][d] = at;
      layout->storageBytes[p][d] = RingStorageBytes(cap);
      at += layout->storageBytes[p][d];
    }
  }
  layout->total = at;
  return true;
}

struct PortHandle {
  uint32_t value = 0;  // 0: free entry
  End end = End::Device;
  kx::UniqueKernelHandle mapping;
  kx::UniqueView view;
  PortShared* shared = nullptr;  // the start of the view
  uint32_t pipeCount = 0;
  RingView outgoing[kMaxPipes];  // rings this end produces into
  RingView incoming[kMaxPipes];  // rings this end consumes
  // Device end: its directory slot, and the panel process it last checked.
  int slot = -1;
  uint32_t serial = 0;
  kx::UniqueKernelHandle panelProcess;
  LONG panelProcessWord = 0;
  volatile LONG panelLookTick = 0;  // of its last look at that process
  // Panel end: the generation of its own connection, and the device's
  // process with the tick of its last look (a device that dies destroys no
  // port, so its end is found gone through its process).
  LONG generation = 0;
  kx::UniqueKernelHandle deviceProcess;
  volatile LONG deviceLookTick = 0;
  volatile LONG deviceDead = 0;
};

// A panel end looks at its device's process at most this often: the check
// of the connection runs on the panel's audio path.
constexpr DWORD kDeviceLookMs = 200;
// A device end looks at its panel's process at most this often: mixers check
// the connection on every idle, and idle may follow every audio cycle.
constexpr DWORD kPanelLookMs = 100;

// True (and the look's tick taken) when the last look at *tick is at least
// `everyMs` old.
bool LookDue(volatile LONG* tick, DWORD everyMs) {
  const DWORD now = GetTickCount();
  if (now - DWORD(AtomicRead(tick)) < everyMs) return false;
  InterlockedExchange(tick, LONG(now));
  return true;
}

SRWLOCK g_tableLock = SRWLOCK_INIT;
PortHandle g_handles[kMaxHandles];
uint32_t g_nextTag = 1;
uint32_t g_nextSerial = 1;
kx::UniqueKernelHandle g_directoryMapping;
kx::UniqueView g_directoryView;
Directory* g_directory = nullptr;  // the directory view
kx::UniqueKernelHandle g_directoryLock;

// Holds the directory mutex; `held()` is false when it could not be had.
class DirectoryLock {
 public:
  DirectoryLock() {
    if (!g_directoryLock) return;
    DWORD r = WaitForSingleObject(g_directoryLock.get(), kDirectoryWaitMs);
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
  ~DirectoryLock() {
    if (held_) ReleaseMutex(g_directoryLock.get());
  }
  bool held() const { return held_; }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  bool held_ = false;
};

// Maps the directory and opens its mutex once per process (table lock held).
bool AttachDirectory() {
  if (g_directory) return true;
  if (!g_directoryLock) g_directoryLock.reset(CreateMutexW(nullptr, FALSE, kDirectoryLockName));
  if (!g_directoryLock) return false;
  kx::UniqueKernelHandle mapping(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Directory), kDirectoryName));
  if (!mapping) return false;
  kx::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Directory)));
  if (!view) return false;
  g_directoryMapping = std::move(mapping);
  g_directoryView = std::move(view);
  g_directory = static_cast<Directory*>(g_directoryView.get());
  return true;
}

uint64_t FileTimeValue(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

ProcessIdentity CurrentProcess() {
  ProcessIdentity id{GetCurrentProcessId(), 0, 0};
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) id.start = FileTimeValue(created);
  return id;
}

// Opens the process `id` names; null when it no longer runs (or the pid now
// names another process). *unknown is set when it cannot be told.
kx::UniqueKernelHandle OpenIdentifiedProcess(const ProcessIdentity& id, bool* unknown) {
  *unknown = false;
  kx::UniqueKernelHandle h(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id.pid));
  if (!h) {
    *unknown = GetLastError() == ERROR_ACCESS_DENIED;
    return h;
  }
  FILETIME created, exited, kernel, user;
  bool same = GetProcessTimes(h.get(), &created, &exited, &kernel, &user) && FileTimeValue(created) == id.start;
  if (!same || WaitForSingleObject(h.get(), 0) != WAIT_TIMEOUT) h.reset();
  return h;
}

bool ProcessRuns(const ProcessIdentity& id) {
  if (id.pid == GetCurrentProcessId()) return true;
  bool unknown = false;
  return OpenIdentifiedProcess(id, &unknown).valid() || unknown;
}

PortHandle* FindHandle(uint32_t value, End end) {
  uint32_t index = (value & 0xFF) - 1;
  if (index >= uint32_t(kMaxHandles)) return nullptr;
  PortHandle* h = &g_handles[index];
  return h->value == value && h->end == end ? h : nullptr;
}

PortHandle* FreeEntry() {
  for (int i = 0; i < kMaxHandles; ++i) {
    if (g_handles[i].value == 0) {
      g_handles[i] = PortHandle{};
      uint32_t tag = g_nextTag++ & 0xFFFFFF;
      if (tag == 0) tag = g_nextTag++ & 0xFFFFFF;
      g_handles[i].value = uint32_t(i + 1) | (tag << 8);
      return &g_handles[i];
    }
  }
  return nullptr;
}

// Frees an entry: its owners close the processes, the view and the mapping.
void ReleaseEntry(PortHandle* h) { *h = PortHandle{}; }

void PortName(uint32_t pid, uint32_t serial, wchar_t* name, size_t size) {
  _snwprintf(name, size, L"ReWireLibrary.Port.%08X.%08X", pid, serial);
  name[size - 1] = 0;
}

// Sets up the rings of an entry from its port's capacities; false when the
// geometry does not fit the mapping.
bool BindRings(PortHandle* h, uint32_t viewBytes) {
  PortShared* s = h->shared;
  uint32_t caps[kMaxPipes][2] = {};
  uint32_t pipes = s->pipeCount;
  if (pipes < 1 || pipes > uint32_t(kMaxPipes)) return false;
  memcpy(caps, s->capacity, sizeof(caps));
  PortLayout layout;
  if (!ComputeLayout(pipes, caps, &layout) || layout.total > viewBytes || layout.total != s->totalBytes) return false;
  auto* base = static_cast<uint8_t*>(h->view.get());
  auto* controls = reinterpret_cast<RingControl*>(base + kControlsOffset);
  const int out = h->end == End::Device ? 0 : 1;  // device produces toward the panel
  for (uint32_t p = 0; p < pipes; ++p) {
    for (int d = 0; d < 2; ++d) {
      RingView ring(&controls[p * 2 + d], base + layout.storageOffset[p][d], layout.storageBytes[p][d], caps[p][d]);
      (d == out ? h->outgoing[p] : h->incoming[p]) = ring;
    }
  }
  h->pipeCount = pipes;
  return true;
}

uint32_t ViewBytes(void* view) {
  MEMORY_BASIC_INFORMATION info;
  if (!VirtualQuery(view, &info, sizeof(info))) return 0;
  return uint32_t(info.RegionSize);
}

int FindSlot(const char* signature) {
  for (int i = 0; i < kDirectorySlots; ++i) {
    const DirectorySlot& s = g_directory->slots[i];
    if (s.inUse && memcmp(s.signature, signature, 5) == 0) return i;
  }
  return -1;
}

void DisconnectEntry(PortHandle* h) {
  LONG mine = PanelWord(h->generation, kConnected);
  InterlockedCompareExchange(&h->shared->panelWord, PanelWord(h->generation, kGone), mine);
  ReleaseEntry(h);
}

void DestroyEntry(PortHandle* h) {
  {
    DirectoryLock lock;
    if (lock.held() && h->slot >= 0) {
      DirectorySlot& s = g_directory->slots[h->slot];
      if (s.inUse && s.serial == h->serial && s.device.pid == GetCurrentProcessId()) memset(&s, 0, sizeof(s));
    }
  }
  InterlockedExchange(&h->shared->deviceAlive, 0);
  ReleaseEntry(h);
}

// Marks the port of a directory entry whose device died as gone for the
// panel still connected to it, so that panel's connection check reports
// 110 once a new device has taken the entry (directory mutex held).
void RetirePort(const DirectorySlot& slot) {
  wchar_t name[64];
  PortName(slot.device.pid, slot.serial, name, 64);
  kx::UniqueKernelHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name));
  if (!mapping) return;  // no panel held it: the port is gone already
  kx::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(PortShared)));
  auto* s = static_cast<PortShared*>(view.get());
  if (s && s->magic == kPortMagic) InterlockedExchange(&s->deviceAlive, 0);
}

// Runs op on the entry of a handle of the given end under the table lock.
int32_t OnEntry(uint32_t handle, End end, void (*op)(PortHandle*)) {
  kx::SrwExclusiveLock table(&g_tableLock);
  PortHandle* h = FindHandle(handle, end);
  if (!h) return RW_ERR_BAD_HANDLE;
  op(h);
  return RW_OK;
}

}  // namespace

bool ValidSignature(const char* signature) {
  if (!signature) return false;
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(signature[i]);
    if (c < 0x21 || c > 0x7E || c == '\\' || c == '/') return false;
  }
  return signature[4] == 0;
}

int32_t CreatePort(const char* signature, int32_t pipeCount, const PipeRecord* pipes, uint32_t* handle) {
  if (!handle) return RW_ERR_BAD_PARAMETER;
  *handle = 0;
  if (!ValidSignature(signature) || !pipes || pipeCount < 1 || pipeCount > kMaxPipes) return RW_ERR_BAD_PARAMETER;
  uint32_t caps[kMaxPipes][2] = {};
  for (int p = 0; p < pipeCount; ++p) {
    if (pipes[p].size < int32_t(sizeof(PipeRecord)) || pipes[p].toPanelCapacity < 1 ||
        pipes[p].toDeviceCapacity < 1)
      return RW_ERR_BAD_PARAMETER;
    caps[p][0] = uint32_t(pipes[p].toPanelCapacity);
    caps[p][1] = uint32_t(pipes[p].toDeviceCapacity);
  }
  PortLayout layout;
  if (!ComputeLayout(uint32_t(pipeCount), caps, &layout)) return RW_ERR_BAD_PARAMETER;

  kx::SrwExclusiveLock table(&g_tableLock);
  if (!AttachDirectory()) return RW_ERR_NO_MEMORY;
  DirectoryLock lock;
  if (!lock.held()) return RW_ERR_NO_MEMORY;
  int slot = FindSlot(signature);
  if (slot >= 0 && ProcessRuns(g_directory->slots[slot].device)) return RW_ERR_SIGNATURE_IN_USE;
  if (slot < 0) {
    for (int i = 0; i < kDirectorySlots && slot < 0; ++i)
      if (!g_directory->slots[i].inUse) slot = i;
    // Entries of device processes that died without destroying their ports
    // are free: the only other way out of the directory would be a panel
    // asking for that very signature.
    for (int i = 0; i < kDirectorySlots && slot < 0; ++i)
      if (!ProcessRuns(g_directory->slots[i].device)) slot = i;
    if (slot < 0) return RW_ERR_NO_MEMORY;
  }
  PortHandle* h = FreeEntry();
  if (!h) return RW_ERR_NO_MEMORY;
  h->end = End::Device;
  const ProcessIdentity me = CurrentProcess();
  h->serial = g_nextSerial++;
  wchar_t name[64];
  PortName(me.pid, h->serial, name, 64);
  kx::UniqueKernelHandle mapping(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, layout.total, name));
  if (mapping && GetLastError() == ERROR_ALREADY_EXISTS) mapping.reset();
  h->mapping = std::move(mapping);
  if (h->mapping) h->view.reset(MapViewOfFile(h->mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, layout.total));
  if (!h->view) {
    ReleaseEntry(h);
    return RW_ERR_NO_MEMORY;
  }
  auto* s = static_cast<PortShared*>(h->view.get());
  s->magic = kPortMagic;
  s->totalBytes = layout.total;
  s->pipeCount = uint32_t(pipeCount);
  memcpy(s->signature, signature, 5);
  s->device = me;
  memcpy(s->capacity, caps, sizeof(caps));
  InterlockedExchange(&s->deviceAlive, 1);
  h->shared = s;
  if (!BindRings(h, layout.total)) {
    ReleaseEntry(h);
    return RW_ERR_NO_MEMORY;
  }
  DirectorySlot& d = g_directory->slots[slot];
  if (d.inUse) RetirePort(d);  // its device died
  memset(&d, 0, sizeof(d));
  memcpy(d.signature, signature, 5);
  d.serial = h->serial;
  d.device = me;
  d.inUse = 1;
  h->slot = slot;
  *handle = h->value;
  return RW_OK;
}

int32_t DestroyPort(uint32_t handle) { return OnEntry(handle, End::Device, DestroyEntry); }

int32_t DeviceCheckConnection(uint32_t handle) {
  kx::SrwExclusiveLock table(&g_tableLock);
  PortHandle* h = FindHandle(handle, End::Device);
  if (!h) return RW_ERR_BAD_HANDLE;
  PortShared* s = h->shared;
  LONG word = AtomicRead(&s->panelWord);
  if (StateOf(word) == kNeverConnected) return RW_NOT_CONNECTED;
  if (StateOf(word) != kConnected) return RW_PANEL_GONE;
  if (s->panel.pid == GetCurrentProcessId()) return RW_PANEL_CONNECTED;
  if (h->panelProcess && h->panelProcessWord != word) h->panelProcess.reset();
  bool dead = false;
  if (!h->panelProcess) {
    ProcessIdentity panel = s->panel;
    if (AtomicRead(&s->panelWord) != word) return RW_PANEL_CONNECTED;  // a new panel just connected
    bool unknown = false;
    h->panelProcess = OpenIdentifiedProcess(panel, &unknown);
    h->panelProcessWord = word;
    dead = !h->panelProcess && !unknown;
    h->panelLookTick = LONG(GetTickCount());
  } else if (LookDue(&h->panelLookTick, kPanelLookMs)) {
    dead = WaitForSingleObject(h->panelProcess.get(), 0) != WAIT_TIMEOUT;
  }
  if (!dead) return RW_PANEL_CONNECTED;
  InterlockedCompareExchange(&s->panelWord, PanelWord(GenerationOf(word), kGone), word);
  return StateOf(AtomicRead(&s->panelWord)) == kConnected ? RW_PANEL_CONNECTED : RW_PANEL_GONE;
}

bool AnyPanelConnected() {
  kx::SrwExclusiveLock table(&g_tableLock);
  for (auto& h : g_handles)
    if (h.value && h.end == End::Device && StateOf(AtomicRead(&h.shared->panelWord)) == kConnected) return true;
  return false;
}

int32_t ConnectPort(const char* signature, uint32_t* handle) {
  if (!handle) return RW_ERR_BAD_PARAMETER;
  *handle = 0;
  if (!ValidSignature(signature)) return RW_ERR_BAD_PARAMETER;
  kx::SrwExclusiveLock table(&g_tableLock);
  if (!AttachDirectory()) return RW_ERR_NO_MEMORY;
  DirectoryLock lock;
  if (!lock.held()) return RW_ERR_NO_MEMORY;
  int slot = FindSlot(signature);
  if (slot < 0) return RW_ERR_NO_SUCH_PORT;
  DirectorySlot d = g_directory->slots[slot];
  if (!ProcessRuns(d.device)) {
    RetirePort(d);
    memset(&g_directory->slots[slot], 0, sizeof(DirectorySlot));  // its device died
    return RW_ERR_NO_SUCH_PORT;
  }
  PortHandle* h = FreeEntry();
  if (!h) return RW_ERR_NO_MEMORY;
  h->end = End::Panel;
  wchar_t name[64];
  PortName(d.device.pid, d.serial, name, 64);
  h->mapping.reset(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name));
  if (h->mapping) h->view.reset(MapViewOfFile(h->mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!h->view) {
    ReleaseEntry(h);
    return RW_ERR_NO_SUCH_PORT;
  }
  h->shared = static_cast<PortShared*>(h->view.get());
  PortShared* s = h->shared;
  if (ViewBytes(h->view.get()) < sizeof(PortShared) || s->magic != kPortMagic || !AtomicRead(&s->deviceAlive) ||
      !BindRings(h, ViewBytes(h->view.get()))) {
    ReleaseEntry(h);
    return RW_ERR_NO_SUCH_PORT;
  }
  LONG word = AtomicRead(&s->panelWord);
  if (StateOf(word) == kConnected && ProcessRuns(s->panel)) {
    ReleaseEntry(h);
    return RW_ERR_BUSY;
  }
  // A new connection starts with nothing from the device: this end is the
  // consumer of those rings now.
  for (uint32_t p = 0; p < h->pipeCount; ++p) h->incoming[p].Discard();
  s->panel = CurrentProcess();
  if (d.device.pid != GetCurrentProcessId()) {
    bool unknown = false;
    h->deviceProcess = OpenIdentifiedProcess(d.device, &unknown);
  }
  h->deviceLookTick = LONG(GetTickCount());
  h->generation = LONG((uint32_t(GenerationOf(word)) + 1) & 0x3FFFFFFF);
  InterlockedExchange(&s->panelWord, PanelWord(h->generation, kConnected));
  *handle = h->value;
  return RW_OK;
}

int32_t Disconnect(uint32_t handle) { return OnEntry(handle, End::Panel, DisconnectEntry); }

int32_t PanelCheckConnection(uint32_t handle) {
  PortHandle* h = FindHandle(handle, End::Panel);
  if (!h) return RW_ERR_BAD_HANDLE;
  PortShared* s = h->shared;
  if (!AtomicRead(&s->deviceAlive) || AtomicRead(&h->deviceDead)) return RW_NOT_CONNECTED;
  if (h->deviceProcess && LookDue(&h->deviceLookTick, kDeviceLookMs)) {
    if (WaitForSingleObject(h->deviceProcess.get(), 0) != WAIT_TIMEOUT) {
      InterlockedExchange(&h->deviceDead, 1);
      return RW_NOT_CONNECTED;
    }
  }
  return AtomicRead(&s->panelWord) == PanelWord(h->generation, kConnected) ? RW_OK : RW_NOT_CONNECTED;
}

int32_t ConnectionCount() {
  kx::SrwExclusiveLock table(&g_tableLock);
  int32_t n = 0;
  for (auto& h : g_handles)
    if (h.value && h.end == End::Panel) ++n;
  return n;
}

int32_t Send(End end, uint32_t handle, uint32_t pipe, uint32_t size, const void* bytes) {
  PortHandle* h = FindHandle(handle, end);
  if (!h) return RW_ERR_BAD_HANDLE;
  if (pipe >= h->pipeCount || !bytes || size == 0 || size > h->outgoing[pipe].capacity()) return RW_ERR_BAD_PARAMETER;
  return h->outgoing[pipe].Send(bytes, size) ? RW_OK : RW_ERR_DOES_NOT_FIT;
}

int32_t Fits(End end, uint32_t handle, uint32_t pipe, uint32_t size) {
  PortHandle* h = FindHandle(handle, end);
  if (!h) return RW_ERR_BAD_HANDLE;
  if (pipe >= h->pipeCount) return RW_ERR_BAD_PARAMETER;
  return h->outgoing[pipe].Fits(size) ? RW_OK : RW_ERR_DOES_NOT_FIT;
}

int32_t Read(End end, uint32_t handle, uint32_t pipe, uint16_t* size, void* buffer) {
  if (size) *size = 0;
  PortHandle* h = FindHandle(handle, end);
  if (!h) return RW_ERR_BAD_HANDLE;
  if (pipe >= h->pipeCount || !size || !buffer) return RW_ERR_BAD_PARAMETER;
  uint32_t n = h->incoming[pipe].Read(buffer);
  *size = uint16_t(n);
  return n ? RW_OK : RW_NO_MESSAGE;
}

int32_t BytesAvailable(End end, uint32_t handle, uint32_t pipe, uint32_t* bytes) {
  if (bytes) *bytes = 0;
  PortHandle* h = FindHandle(handle, end);
  if (!h) return RW_ERR_BAD_HANDLE;
  if (pipe >= h->pipeCount || !bytes) return RW_ERR_BAD_PARAMETER;
  *bytes = h->incoming[pipe].Peek();
  return RW_OK;
}

void CloseAll(End end) {
  kx::SrwExclusiveLock table(&g_tableLock);
  for (auto& h : g_handles) {
    if (!h.value || h.end != end) continue;
    if (end == End::Device)
      DestroyEntry(&h);
    else
      DisconnectEntry(&h);
  }
}

}  // namespace rwlib
