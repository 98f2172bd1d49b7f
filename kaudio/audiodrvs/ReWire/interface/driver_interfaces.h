// The workstation's COM-style audio-driver interfaces, as the host audio
// driver implements them and the workstation calls them: interface IDs, the
// operation tables in interface order (unnamed slots keep their argument
// count so every table has its exact shape), the two callbacks and their
// codes, and the statuses the driver returns.
//
// Every operation is __stdcall with the object first. An object starts with
// a pointer to its table; callers use `obj->vtbl->Op(obj, ...)`.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "interface/port_render_codes.h"
#include "kx.h"

namespace rwdrv {

// --- interface IDs ----------------------------------------------------------
// {9F5A368A-BC04-11D0-965E-08002BE5D609}
constexpr GUID IID_IKxAudioDriverClass = {0x9F5A368A, 0xBC04, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
// {9F5A368C-BC04-11D0-965E-08002BE5D609}
constexpr GUID IID_IKxAudioDevice = {0x9F5A368C, 0xBC04, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
// {C3D5A06F-AD5A-4264-B700-2B0BB094757F}
constexpr GUID IID_IKxAudioDevice2 = {0xC3D5A06F, 0xAD5A, 0x4264, {0xB7, 0x00, 0x2B, 0x0B, 0xB0, 0x94, 0x75, 0x7F}};
// {9F5A3689-BC04-11D0-965E-08002BE5D609}
constexpr GUID IID_IKxAudioPort = {0x9F5A3689, 0xBC04, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
// {C2EEE26E-E884-422F-8FD9-DEC6FE3CF93E}
constexpr GUID IID_IKxEnumAudioDevices = {0xC2EEE26E, 0xE884, 0x422F, {0x8F, 0xD9, 0xDE, 0xC6, 0xFE, 0x3C, 0xF9, 0x3E}};
// {7B72AFB3-BC12-11D0-965E-08002BE5D609}
constexpr GUID IID_IKxEnumAudioOutputPorts = {0x7B72AFB3, 0xBC12, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
// {2D47F8CD-BCB9-11D0-965E-08002BE5D609}
constexpr GUID IID_IKxEnumAudioInputPorts = {0x2D47F8CD, 0xBCB9, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
// {00000000-0000-0000-C000-000000000046}
constexpr GUID IID_Unknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {B196B28B-BAB4-101A-B69C-00AA00341D07}
constexpr GUID IID_SpecifyPropertyPages = {0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// Compares all 16 bytes. That matters here: the driver class, device and port IDs differ only in
// the last digit of their first field (8A, 8C, 89).
inline bool SameIid(const GUID& a, const GUID& b) { return IsEqualGUID(a, b) != 0; }

// --- statuses ---------------------------------------------------------------
// The system's own (S_OK, S_FALSE, E_*) and the library's (kx_error.h, with
// KX_E_LINK_BUSY, which the ReWire library's busy results map to).

// --- callbacks --------------------------------------------------------------
// Device notification: (device, code, cookie, argument 4, argument 5).
typedef HRESULT(CALLBACK* DeviceNotifyCallback)(void* device, uint32_t code, uint32_t cookie,
                                                uintptr_t arg4, uintptr_t arg5);
// The codes travel as the plain uint32_t second argument of DeviceNotifyCallback, so the numbers
// are the contract and must not be renumbered. From 0 to 13 they run in pairs: the even code names
// a change under way, the odd code after it the same change completed, as with 12 and 13 for the
// format.
enum DeviceNotifyCode : uint32_t {
  NOTIFY_STREAM_OPENING = 0,
  NOTIFY_STREAM_OPENED = 1,
  NOTIFY_STARTING = 2,
  NOTIFY_STARTED = 3,
  NOTIFY_STOPPING = 4,
  NOTIFY_STOPPED = 5,
  NOTIFY_PREPARING = 6,
  NOTIFY_PREPARED = 7,
  NOTIFY_RUN_STARTING = 8,
  NOTIFY_RUN_STARTED = 9,
  NOTIFY_HALTING = 10,
  NOTIFY_HALTED = 11,
  NOTIFY_FORMAT_CHANGING = 12,
  NOTIFY_FORMAT_CHANGED = 13,
  // The values jump from 13 to 18 and then to 20. They are written out so that a new entry cannot
  // shift the ones after it.
  NOTIFY_STREAM_CLOSING = 18,
  NOTIFY_LOCATE = 20,
  NOTIFY_TRANSPORT_STOP = 21,
  NOTIFY_TRANSPORT_START = 22,
  NOTIFY_INFO_CHANGED = 23,
  NOTIFY_QUIT = 24,
};

// Port render: (port, code, cookie, 0, argument 5 .. argument 8).
typedef int32_t(CALLBACK* PortRenderCallback)(void* port, uint32_t code, uint32_t cookie,
                                              uint32_t zero, uintptr_t arg5, uintptr_t arg6,
                                              uintptr_t arg7, uintptr_t arg8);

// --- IKxAudioDriverClass ----------------------------------------------------
struct IKxAudioDriverClass;
// Declared ahead because the tables below name these types in pointers before the structs are
// defined.
struct IKxEnumAudioDevices;
struct IKxAudioDevice;
struct IKxAudioPort;
// Also serves as the object type in the table that all the enumerators share.
struct IKxEnumAudioPorts;

// Declares one table entry as a function pointer with the object as first parameter: KXM(ULONG,
// AddRef, IKxAudioPort) becomes ULONG(STDMETHODCALLTYPE* AddRef)(IKxAudioPort* This). The ## drops
// the comma when no further arguments follow.
#define KXM(ret, name, self, ...) ret(STDMETHODCALLTYPE* name)(self* This, ##__VA_ARGS__)
// A named operation stands at its slot number of the interface's table.
#define KX_SLOT(table, name, slot) \
  static_assert(offsetof(table, name) == (slot) * sizeof(void*), #table "::" #name " is slot " #slot)

// Position is what binds caller and driver, so entries may not be added, removed or reordered. The
// Unused entries hold their places. Their argument counts matter too: under 32-bit __stdcall the
// called function pops its own arguments, so a stub with the wrong count would leave the caller's
// stack pointer off.
struct IKxAudioDriverClassVtbl {
  // Slots 0 to 2 follow IUnknown's order, so a pointer to the object can also be used as an
  // IUnknown pointer. The same holds for the other tables here.
  KXM(HRESULT, QueryInterface, IKxAudioDriverClass, REFIID iid, void** out);
  KXM(ULONG, AddRef, IKxAudioDriverClass);
  KXM(ULONG, Release, IKxAudioDriverClass);
  KXM(HRESULT, LoadSettings, IKxAudioDriverClass, void* settingsRoot);
  KXM(HRESULT, SaveSettings, IKxAudioDriverClass);
  KXM(HRESULT, GetTypeCode, IKxAudioDriverClass, uint32_t* out);
  KXM(HRESULT, GetName, IKxAudioDriverClass, wchar_t* destination, int32_t capacity);
  KXM(HRESULT, Unused7, IKxAudioDriverClass, uintptr_t, uintptr_t);
  KXM(HRESULT, SetOption, IKxAudioDriverClass, uint32_t key, uint32_t value);
  KXM(HRESULT, GetOption, IKxAudioDriverClass, uint32_t key, uint32_t* out);
  KXM(HRESULT, SetHostData, IKxAudioDriverClass, uint32_t value);
  // Returns the value itself instead of a status, so FAILED() on the result means nothing. The
  // device table's GetHostData has the same form.
  KXM(uint32_t, GetHostData, IKxAudioDriverClass);
  KXM(HRESULT, Unused12, IKxAudioDriverClass, uintptr_t);
  KXM(HRESULT, Unused13, IKxAudioDriverClass);
  KXM(HRESULT, Unused14, IKxAudioDriverClass, uintptr_t);
  KXM(HRESULT, Unused15, IKxAudioDriverClass);
  KXM(HRESULT, Unused16, IKxAudioDriverClass);
  KXM(HRESULT, Unused17, IKxAudioDriverClass);
  KXM(HRESULT, Unused18, IKxAudioDriverClass);
  KXM(HRESULT, Unused19, IKxAudioDriverClass, uintptr_t, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused20, IKxAudioDriverClass, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused21, IKxAudioDriverClass, uintptr_t, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused22, IKxAudioDriverClass);
  KXM(HRESULT, Unused23, IKxAudioDriverClass);
  KXM(HRESULT, Unused24, IKxAudioDriverClass);
  KXM(HRESULT, Unused25, IKxAudioDriverClass);
  KXM(HRESULT, Unused26, IKxAudioDriverClass);
  KXM(HRESULT, Unused27, IKxAudioDriverClass, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused28, IKxAudioDriverClass);
  KXM(HRESULT, Unused29, IKxAudioDriverClass, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused30, IKxAudioDriverClass, uintptr_t);
  KXM(HRESULT, Unused31, IKxAudioDriverClass, uintptr_t);
  // Has QueryInterface's signature but its own slot, so the two can answer differently for the
  // same ID.
  KXM(HRESULT, QueryExtension, IKxAudioDriverClass, REFIID iid, void** out);
  KXM(HRESULT, EnumDevices, IKxAudioDriverClass, IKxEnumAudioDevices** out);
  KXM(HRESULT, Unused34, IKxAudioDriverClass, uintptr_t);
  KXM(HRESULT, Unused35, IKxAudioDriverClass, uintptr_t);
};
// Catches an entry added or lost anywhere in the table: 36 pointers are 288 bytes in a 64-bit
// build and 144 in a 32-bit one.
static_assert(sizeof(IKxAudioDriverClassVtbl) == 36 * sizeof(void*), "driver class table");
// The size check cannot see two entries trading places, so chosen operations are pinned as well.
// LoadSettings at slot 3 means offset 24 with 8-byte pointers. If Unused7 were dropped, GetName
// would still pass at 6 but SetOption would fail at 8.
KX_SLOT(IKxAudioDriverClassVtbl, LoadSettings, 3);
KX_SLOT(IKxAudioDriverClassVtbl, GetName, 6);
KX_SLOT(IKxAudioDriverClassVtbl, SetOption, 8);
KX_SLOT(IKxAudioDriverClassVtbl, GetHostData, 11);
KX_SLOT(IKxAudioDriverClassVtbl, QueryExtension, 32);
KX_SLOT(IKxAudioDriverClassVtbl, EnumDevices, 33);
// Callers see only this first member. An implementation may keep its own state behind it, as long
// as the table pointer stays at offset 0.
struct IKxAudioDriverClass { const IKxAudioDriverClassVtbl* vtbl; };

// --- enumerators (devices, output ports, input ports: one shape) -----------
struct IKxEnumAudioItemsVtbl {
  // The object is typed as IKxEnumAudioPorts throughout, so code that walks an IKxEnumAudioDevices
  // through this table has to cast the pointer it passes.
  KXM(HRESULT, QueryInterface, IKxEnumAudioPorts, REFIID iid, void** out);
  KXM(ULONG, AddRef, IKxEnumAudioPorts);
  KXM(ULONG, Release, IKxEnumAudioPorts);
  // Items come back as void*, because one table serves devices and ports. The caller casts each to
  // the interface that the enumerator was obtained for.
  KXM(HRESULT, Next, IKxEnumAudioPorts, uint32_t count, void** items, uint32_t* fetched);
  KXM(HRESULT, Skip, IKxEnumAudioPorts, uint32_t n);
  KXM(HRESULT, Reset, IKxEnumAudioPorts);
  KXM(HRESULT, Clone, IKxEnumAudioPorts, void** out);
};
static_assert(sizeof(IKxEnumAudioItemsVtbl) == 7 * sizeof(void*), "enumerator table");
KX_SLOT(IKxEnumAudioItemsVtbl, Next, 3);
KX_SLOT(IKxEnumAudioItemsVtbl, Clone, 6);
struct IKxEnumAudioPorts { const IKxEnumAudioItemsVtbl* vtbl; };
// A separate type with the same table, so that the compiler tells a device enumerator from a port
// enumerator.
struct IKxEnumAudioDevices { const IKxEnumAudioItemsVtbl* vtbl; };

// --- IKxAudioDevice (and IKxAudioDevice2: the same table) -------------------
struct IKxAudioDeviceVtbl {
  KXM(HRESULT, QueryInterface, IKxAudioDevice, REFIID iid, void** out);
  KXM(ULONG, AddRef, IKxAudioDevice);
  KXM(ULONG, Release, IKxAudioDevice);
  KXM(HRESULT, GetDriverClass, IKxAudioDevice, REFIID iid, void** out);
  // The reserved argument still takes a place in the call and must be passed. The port's
  // CheckFormat has no such argument.
  KXM(HRESULT, CheckFormat, IKxAudioDevice, const void* format, uintptr_t reserved);
  KXM(HRESULT, Unused5, IKxAudioDevice);
  KXM(HRESULT, Open, IKxAudioDevice);
  KXM(HRESULT, Close, IKxAudioDevice);
  KXM(HRESULT, Apply, IKxAudioDevice, void* pointer);
  // The answer is an HRESULT, not a BOOL. S_OK is 0 and S_FALSE is 1, and both pass SUCCEEDED(),
  // so compare with the exact status instead of testing for truth.
  KXM(HRESULT, IsOpen, IKxAudioDevice);
  KXM(HRESULT, Unused10, IKxAudioDevice);
  KXM(HRESULT, SetHostData, IKxAudioDevice, uint32_t value);
  KXM(uint32_t, GetHostData, IKxAudioDevice);
  KXM(HRESULT, Unused13, IKxAudioDevice, uintptr_t);
  KXM(HRESULT, Unused14, IKxAudioDevice);
  KXM(HRESULT, GetTypeCode, IKxAudioDevice, uint32_t* out);
  KXM(HRESULT, GetName, IKxAudioDevice, wchar_t* destination, int32_t capacity);
  // Outputs come first here, while the enumerator slots below put inputs first. Both arguments
  // have the same type, so the compiler will not notice a swap.
  KXM(HRESULT, GetPortCounts, IKxAudioDevice, uint32_t* outputs, uint32_t* inputs);
  // Takes three arguments, whereas the port's operation of the same name takes only the result
  // pointer.
  KXM(HRESULT, GetLatency, IKxAudioDevice, int64_t* out, uint32_t* kind, uintptr_t reserved);
  KXM(HRESULT, Unused19, IKxAudioDevice, uintptr_t, uintptr_t, uintptr_t);
  KXM(HRESULT, GetBufferSizes, IKxAudioDevice, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d);
  KXM(HRESULT, Unused21, IKxAudioDevice, uintptr_t);
  KXM(HRESULT, Unused22, IKxAudioDevice);
  // The cookie is the value that DeviceNotifyCallback declares as its third argument. It is 32
  // bits wide in both places, so a 64-bit pointer does not fit; pass an index or a handle value
  // that does.
  KXM(HRESULT, OpenStream, IKxAudioDevice, void* formatOut, DeviceNotifyCallback callback, uint32_t cookie);
  KXM(HRESULT, CloseStream, IKxAudioDevice);
  KXM(HRESULT, Start, IKxAudioDevice);
  KXM(HRESULT, Stop, IKxAudioDevice);
  // The combined operation and Halt2 stand at slots 27 and 28, before the separate Run, Halt and
  // Prepare at 29 to 31. Slot order is therefore no guide to calling order.
  KXM(HRESULT, PrepareAndRun, IKxAudioDevice);
  KXM(HRESULT, Halt2, IKxAudioDevice);
  KXM(HRESULT, Run, IKxAudioDevice, uintptr_t, uintptr_t);
  KXM(HRESULT, Halt, IKxAudioDevice);
  KXM(HRESULT, Prepare, IKxAudioDevice, uintptr_t, uintptr_t);
  // Has a second result, kind, next to the position. GetSamplePosition below returns a bare
  // number.
  KXM(HRESULT, GetMusicalPosition, IKxAudioDevice, int64_t* out, uint32_t* kind);
  KXM(HRESULT, GetSamplePosition, IKxAudioDevice, int64_t* out);
  KXM(HRESULT, CreatePropertyPage, IKxAudioDevice, REFIID iid, void** out);
  // Inputs are slot 35 and outputs slot 36. The two signatures are identical and the slot checks
  // below do not name them, so their order has to be kept by hand.
  KXM(HRESULT, EnumInputPorts, IKxAudioDevice, IKxEnumAudioPorts** out);
  KXM(HRESULT, EnumOutputPorts, IKxAudioDevice, IKxEnumAudioPorts** out);
  KXM(HRESULT, GetFormat, IKxAudioDevice, void* formatOut);
  KXM(HRESULT, Unused38, IKxAudioDevice);
  KXM(HRESULT, Unused39, IKxAudioDevice, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused40, IKxAudioDevice);
  KXM(HRESULT, Unused41, IKxAudioDevice);
  KXM(HRESULT, Unused42, IKxAudioDevice, uintptr_t);
  KXM(HRESULT, Unused43, IKxAudioDevice, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused44, IKxAudioDevice, uintptr_t);
  // Returns a plain int32_t where its neighbours return an HRESULT, so the result is not to be
  // read with SUCCEEDED() or FAILED().
  KXM(int32_t, EnableTransportControl, IKxAudioDevice, int32_t on);
  KXM(HRESULT, Unused46, IKxAudioDevice, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  KXM(HRESULT, RequestPlay, IKxAudioDevice, uintptr_t a, uintptr_t b, uint32_t timeFormat, uint32_t flags);
  KXM(HRESULT, RequestStop, IKxAudioDevice, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
  // The loop is given as start and length, while LoopMessage on the pipe carries start and end. In
  // a 32-bit build each int64_t takes two stack words, so with the object the call passes 10
  // words, or 40 bytes.
  KXM(HRESULT, RequestLocate, IKxAudioDevice, int64_t position, int64_t loopStart, int64_t loopLength,
      uint32_t timeFormat, int32_t loopOn, uint32_t flags);
};
// Slots 0 to 49. RequestLocate is the last, and its own check below confirms that nothing has
// slipped in front of it.
static_assert(sizeof(IKxAudioDeviceVtbl) == 50 * sizeof(void*), "device table");
KX_SLOT(IKxAudioDeviceVtbl, CheckFormat, 4);
KX_SLOT(IKxAudioDeviceVtbl, Open, 6);
KX_SLOT(IKxAudioDeviceVtbl, IsOpen, 9);
KX_SLOT(IKxAudioDeviceVtbl, GetTypeCode, 15);
KX_SLOT(IKxAudioDeviceVtbl, GetLatency, 18);
KX_SLOT(IKxAudioDeviceVtbl, GetBufferSizes, 20);
KX_SLOT(IKxAudioDeviceVtbl, OpenStream, 23);
KX_SLOT(IKxAudioDeviceVtbl, PrepareAndRun, 27);
KX_SLOT(IKxAudioDeviceVtbl, Halt2, 28);
KX_SLOT(IKxAudioDeviceVtbl, Run, 29);
KX_SLOT(IKxAudioDeviceVtbl, Halt, 30);
KX_SLOT(IKxAudioDeviceVtbl, Prepare, 31);
KX_SLOT(IKxAudioDeviceVtbl, CreatePropertyPage, 34);
KX_SLOT(IKxAudioDeviceVtbl, GetFormat, 37);
KX_SLOT(IKxAudioDeviceVtbl, EnableTransportControl, 45);
KX_SLOT(IKxAudioDeviceVtbl, RequestPlay, 47);
KX_SLOT(IKxAudioDeviceVtbl, RequestLocate, 49);
// IKxAudioDevice2 has its own interface ID but no struct of its own, so a pointer obtained under
// either ID is used through this type.
struct IKxAudioDevice { const IKxAudioDeviceVtbl* vtbl; };

// --- IKxAudioPort -----------------------------------------------------------
struct IKxAudioPortVtbl {
  KXM(HRESULT, QueryInterface, IKxAudioPort, REFIID iid, void** out);
  KXM(ULONG, AddRef, IKxAudioPort);
  KXM(ULONG, Release, IKxAudioPort);
  KXM(HRESULT, Unused3, IKxAudioPort, uintptr_t, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused4, IKxAudioPort, uintptr_t);
  KXM(HRESULT, Unused5, IKxAudioPort, uintptr_t);
  KXM(HRESULT, Unused6, IKxAudioPort, uintptr_t);
  KXM(HRESULT, GetName, IKxAudioPort, wchar_t* destination, int32_t capacity);
  KXM(HRESULT, CheckFormat, IKxAudioPort, const void* format);
  // Both format and bufferTime are passed by pointer, but only bufferTime is const, so a caller
  // should not count on its format block staying unchanged. The callback and its 32-bit cookie
  // come last, as in the device's OpenStream.
  KXM(HRESULT, Open, IKxAudioPort, void* format, uintptr_t a, uintptr_t b, uintptr_t c,
      const int64_t* bufferTime, PortRenderCallback callback, uint32_t cookie);
  KXM(HRESULT, Close, IKxAudioPort);
  // Takes one argument, unlike the device's Start, so the two are not interchangeable even though
  // they share a name.
  KXM(HRESULT, Start, IKxAudioPort, uintptr_t);
  KXM(HRESULT, Stop, IKxAudioPort);
  KXM(HRESULT, Pause, IKxAudioPort);
  KXM(HRESULT, Unused14, IKxAudioPort, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused15, IKxAudioPort, uintptr_t);
  KXM(HRESULT, Unused16, IKxAudioPort, uintptr_t);
  KXM(HRESULT, Unused17, IKxAudioPort, uintptr_t);
  KXM(HRESULT, GetSamplePosition, IKxAudioPort, int64_t* out);
  KXM(HRESULT, Unused19, IKxAudioPort, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused20, IKxAudioPort, uintptr_t, uintptr_t);
  KXM(HRESULT, Unused21, IKxAudioPort, uintptr_t, uintptr_t);
  KXM(HRESULT, GetLatency, IKxAudioPort, int64_t* out);
  KXM(HRESULT, GetProperty, IKxAudioPort, uint32_t id, int32_t* out);
  // The value goes in by pointer, mirroring GetProperty, so both directions use the address of an
  // int32_t for the same id.
  KXM(HRESULT, SetProperty, IKxAudioPort, uint32_t id, const int32_t* in);
  KXM(HRESULT, Unused25, IKxAudioPort, uintptr_t);
  KXM(HRESULT, Unused26, IKxAudioPort, uintptr_t);
  // The last slot of the interface proper, number 27. The mask is the return value, which leaves
  // no room for a status.
  KXM(uint32_t, GetChannelMask, IKxAudioPort);
  // Driver-internal slots after the interface: the destructor and Initialize.
  KXM(void, Destroy, IKxAudioPort);
  // Together with Destroy this sits behind the interface's 28 slots, so slots 0 to 27 keep the
  // positions that the workstation calls.
  KXM(HRESULT, Initialize, IKxAudioPort);
};
// The 30 slots are the interface's 28 and the driver's own two.
static_assert(sizeof(IKxAudioPortVtbl) == 30 * sizeof(void*), "port table");
KX_SLOT(IKxAudioPortVtbl, GetName, 7);
KX_SLOT(IKxAudioPortVtbl, Open, 9);
KX_SLOT(IKxAudioPortVtbl, Pause, 13);
KX_SLOT(IKxAudioPortVtbl, GetSamplePosition, 18);
KX_SLOT(IKxAudioPortVtbl, GetLatency, 22);
KX_SLOT(IKxAudioPortVtbl, GetChannelMask, 27);
// Pins the start of the internal part: a new entry before it would move Destroy off slot 28 and
// stop the build.
KX_SLOT(IKxAudioPortVtbl, Destroy, 28);
KX_SLOT(IKxAudioPortVtbl, Initialize, 29);
struct IKxAudioPort { const IKxAudioPortVtbl* vtbl; };

#undef KX_SLOT
#undef KXM

}  // namespace rwdrv
