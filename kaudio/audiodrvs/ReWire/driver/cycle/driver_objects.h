// Objects of the host audio driver: the driver class, its one output device,
// the device's ports and the enumerators over them. The records stand beside
// the per-cycle code that reads them; the control code (driver/) makes and
// operates the objects through the declarations below. Each object starts with
// its interface table; reference counts start at 0 and the creator's
// QueryInterface takes the first reference. Every object lives in zero-filled
// global memory and is constructed there (GlobalNew) and destroyed before
// the memory is freed (GlobalDelete); what construction gives beyond zero
// stands in the member initialisers.
//
// Lock order: the device's `lock` is the only lock; the transport thread holds
// it while it answers a cycle, Halt and the stream stop take it. The state
// bits and link flags are changed with interlocked operations, since the
// transport thread reads and changes them beside the workstation's threads.
#pragma once
#include <windows.h>

#include <cstdint>
#include <new>
#include <utility>

#include "interface/block_owner.h"
#include "interface/link_messages.h"
#include "interface/driver_interfaces.h"
#include "driver/object_list.h"
#include "driver/cycle/pure/transport_info.h"
#include "support/win32_handles.h"

namespace rwdrv {

constexpr int kNameChars = 260;

// Priority of the transport thread until the settings give another.
constexpr int32_t kDefaultPriority = 15;

// Constructs a T in zero-filled global memory; null when there is none.
template <class T, class... Args>
T* GlobalNew(Args&&... args) {
  void* memory = GlobalAlloc(GPTR, sizeof(T));
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}
// Destroys an object of GlobalNew and frees its memory (null allowed).
template <class T>
void GlobalDelete(T* object) {
  if (!object) return;
  object->~T();
  GlobalFree(object);
}

// Device state bits.
constexpr LONG DEV_TRANSPORT_ENABLED = 0x1;
constexpr LONG DEV_OPEN = 0x2;
constexpr LONG DEV_STREAM_OPEN = 0x4;
constexpr LONG DEV_STARTED = 0x8;
constexpr LONG DEV_PREPARED = 0x10;
constexpr LONG DEV_RUNNING = 0x20;
constexpr LONG DEV_HOST_PPQ = 0x80000;

// Port state bits.
constexpr uint32_t PORT_OPENED = 0x1;
constexpr uint32_t PORT_STARTED = 0x2;
constexpr uint32_t PORT_PAUSED = 0x4;

// Panel flags of the class.
constexpr uint32_t PANEL_OPEN = 0x1;

inline void SetBits(volatile LONG* field, LONG bits) { InterlockedOr(field, bits); }
inline void ClearBits(volatile LONG* field, LONG bits) { InterlockedAnd(field, ~bits); }
inline bool HasBits(const volatile LONG* field, LONG bits) { return (*field & bits) != 0; }

struct ReWireOutputDevice;

struct ReWireDriverClass {
  IKxAudioDriverClass iface;
  volatile LONG refs;
  ObjectList* devices;        // ReWireOutputDevice*, one reference each
  void* settingsRoot;         // metrics handle of LoadSettings
  uint32_t hostData;
  wchar_t name[kNameChars];          // "ReWire Driver Class"
  wchar_t productName[kNameChars];   // "Tarn Pro 6.0"
  uint32_t option0;
  uint32_t panelFlags;
  char productNameAnsi[kNameChars];
  char signatureAnsi[8];             // "TRN6"
};

struct ReWireOutputDevice {
  IKxAudioDevice iface;
  volatile LONG refs;
  CRITICAL_SECTION lock;
  uint32_t hostData;
  ReWireDriverClass* owner;    // no reference held
  void* pageProvider;          // configuration page companion (config_page.cpp), one reference

  // Link (driver_link.cpp, cycle/transport_thread.cpp).
  uint32_t connection;         // RWPComConnect handle, 0 = none
  kx::SharedBlock block;       // mapping, views, channel table (2 x stereoPairs at most) and both events
  uint8_t msgStreamStart, msgStreamStop, msgPlay, msgStop;
  uint8_t msgLocate[8];
  uint8_t msgLoop[16];
  TransportInfo current;
  TransportInfo previous;
  int64_t framesStreamed;
  kx::UniqueKernelHandle transportThread;
  DWORD threadId;
  int32_t threadPriority = kDefaultPriority;
  uint8_t* pipe0Buffer;
  uint32_t pipe0Capacity = uint32_t(kx::kPipeCapacity);
  uint8_t* pipe1Buffer;
  uint32_t pipe1Capacity = uint32_t(kx::kPipeCapacity);
  uint32_t lastAnswered;       // cycle number last answered
  kx::RequestWatch watch;      // the transport thread's wait between cycles (set when it starts)
  bool formatPending;          // message 14 let go of the block: announce the format when the next is mapped

  int32_t openCount;
  uint32_t bufferFrames;       // N of the last connection that worked
  uint32_t sampleRate;         // rate of the last connection that worked
  volatile LONG state;
  volatile LONG linkFlags;
  int64_t framesPlayed;
  int64_t lastSamplePosition;
  int64_t sampleOrigin;
  volatile DWORD cycleTime;
  wchar_t name[kNameChars];    // "ReWire Device Driver"
  DeviceNotifyCallback callback;
  uint32_t cookie;
  WaveFormat stereoFormat;
  WaveFormat monoFormat;
  uint32_t stereoPairs;
  uint32_t extraChannels;
  uint32_t extraMonoChannels;
  ObjectList* outputPorts;     // ReWirePort*, one reference each
  ObjectList* inputPorts;      // always null
};

struct ReWirePort {
  IKxAudioPort iface;
  volatile LONG refs;
  uint32_t number;
  ReWireOutputDevice* device;  // no reference held
  volatile LONG state;
  WaveFormat format = {1, 2, 44100, 176400, 4, 16, 0};  // until Open gives the device's
  WaveFormat leftFormat;
  WaveFormat rightFormat;
  HGLOBAL renderMemory;        // movable global memory, Open to Close
  float* renderBuffer;         // locked pointer of renderMemory
  PortRenderCallback callback;
  uint32_t cookie;
  int32_t property65;
  int64_t bufferFrames;
  wchar_t name[kNameChars];
  uint32_t channelMask;
};

// --- shared helpers ---------------------------------------------------------
// Copies `name` into `dst`, cut to capacity - 1 characters plus a NUL;
// nothing when capacity <= 0.
void CopyName(const wchar_t* name, wchar_t* dst, int32_t capacity);

// A driver text of the module's string table (an empty text when missing).
const wchar_t* DriverText(UINT id);

// Enumerator over a live pointer list; `ownIid` answers QueryInterface,
// `itemIid` is what the items are asked for; a null `itemIid` makes Next
// always answer S_FALSE (the input ports).
HRESULT CreateItemEnumerator(ObjectList* list, const GUID& ownIid, const GUID* itemIid, void** out);

// Driver class (driver_class.cpp).
HRESULT DriverClass_Create(IKxAudioDriverClass** out);

// Output device (output_device.cpp).
ReWireOutputDevice* OutputDevice_Allocate(ReWireDriverClass* owner);
HRESULT OutputDevice_Initialize(ReWireOutputDevice* device);
// The driver's own device behind an interface pointer; null for any other.
ReWireOutputDevice* OutputDevice_FromInterface(IKxAudioDevice* device);
void OutputDevice_Destroy(ReWireOutputDevice* device);
HRESULT OutputDevice_CheckFormat(ReWireOutputDevice* device, const void* format);
HRESULT OutputDevice_GetSamplePosition(ReWireOutputDevice* device, int64_t* out);
// Notifies the workstation through the stream's callback (no callback: S_OK).
// Beside the record, so that the control code and the transport thread both
// reach the workstation without calling each other.
inline HRESULT OutputDevice_Notify(ReWireOutputDevice* d, uint32_t code, uintptr_t arg4, uintptr_t arg5) {
  if (!d->callback) return S_OK;
  return d->callback(d, code, d->cookie, arg4, arg5);
}

// Ports (audio_port.cpp).
ReWirePort* Port_Allocate(uint32_t number, ReWireOutputDevice* device);
void Port_Destroy(ReWirePort* port);

// One cycle of the transport thread (cycle/render_cycle.cpp): renders every port
// into the block (or silence), under the device's lock.
// `lostRequests`: requests between the last rendered one and this one that
// were never rendered.
void RenderCycle(ReWireOutputDevice* device, uint32_t lostRequests);
// Writes silence into every requested channel buffer of the block.
void SilenceRequestedChannels(ReWireOutputDevice* device);

}  // namespace rwdrv
