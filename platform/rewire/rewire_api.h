// ReWire.dll, our stand-in for the ReWire library: its public interface.
//
// Every entry point is extern "C" __stdcall, exported under its plain name
// (the "...Imp" names below), and returns a ReWire result code
// (rewire_records.h): RW_OK (1) is success. Handles, pipes and sizes are
// 32-bit; a read reports the message size as 16 bits.
//
// Sides. A process opens the device side (RWDOpen) and/or the panel side
// (RWPOpen) once each; a second open of the same side gives
// RW_ERR_ALREADY_OPEN, and every call of a side that is not open gives
// RW_ERR_NOT_OPEN. The open argument is the caller's interface version; its
// major number (value / 1000000) must be 1, else RW_ERR_BAD_PARAMETER.
// Closing a side destroys its remaining ports or disconnects its remaining
// connections first.
//
// Ports. A device creates a message port under a four-character signature
// (printable ASCII other than '\' and '/', NUL-terminated); a panel in any
// process connects to it by the same signature. One signature names at most
// one live port (a port whose device process died is taken over). A port has
// 1 to 8 pipes; each pipe has two single-producer single-consumer rings,
// device to panel and panel to device, of the capacities its PipeRecord gives
// (1 to 65535 bytes each; each capacity is also the largest message that
// direction carries). The ports live in named shared memory; sending, reading
// and the fit test take no kernel object and no lock: interlocked ring
// indices only. A receive buffer must hold the capacity of its direction.
//
// Connection. At most one panel is connected to a port at a time; a new
// connect takes over a port whose panel process died. Connecting discards
// what the device had sent before (the panel starts with empty rings from
// the device); what the old panel sent to the device stays readable.
//  - RWDComCheckConnection: RW_PANEL_CONNECTED (111) while a panel is
//    connected and its process lives (the check costs a system call: call it
//    where the caller can afford one, never on the audio path);
//    RW_PANEL_GONE (112) once a connected panel disconnected or died, until
//    another connects; RW_NOT_CONNECTED (110) if no panel ever connected.
//  - RWPComCheckConnection: RW_OK while the device end lives, RW_NOT_CONNECTED
//    (110) once the device destroyed the port or closed its side. This check
//    reads shared state only (no system call), so it is cheap on the audio
//    path; a device process that dies without closing is noticed by the
//    panel's next connect, not here, and once a new device has taken its
//    signature (or a panel's connect found it dead) its port reports 110.
//
// Mixer side (the stand-in's own). RWXMixerStartImp marks a mixer
// application as running in this process, so that RWIsReWireMixerAppRunning
// answers yes in every process, until RWXMixerStopImp or the process ends;
// it also creates the ReWire registry key when it is missing. The mixer
// finds a device through "Device Path" under the ReWire key, loads it and
// calls its entry points through RWXLoadDeviceImp.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "interface/rewire_records.h"

#define RWAPI __stdcall

#ifdef REWIRE_BUILDING_LIBRARY
#define RW_EXPORT extern "C"
#else
#define RW_EXPORT extern "C" __declspec(dllimport)
#endif

// The registry key under HKEY_LOCAL_MACHINE that holds one subkey per
// device, each with its "Device Path".
#define REWIRE_REGISTRY_KEY L"SOFTWARE\\Propellerhead Software\\ReWire"
#define REWIRE_DEVICE_PATH_VALUE L"Device Path"

// ---- device side ----
RW_EXPORT int32_t RWAPI RWDOpenImp(int32_t interfaceVersion);
RW_EXPORT int32_t RWAPI RWDCloseImp(void);
// *ok = 1 when no port of this process has a panel connected.
RW_EXPORT int32_t RWAPI RWDIsCloseOKImp(uint8_t* ok);
// *running = 1 when a mixer application runs in any process. Needs no side open.
RW_EXPORT int32_t RWAPI RWIsReWireMixerAppRunningImp(uint8_t* running);
// RW_OK and *handle != 0: port created. RW_ERR_SIGNATURE_IN_USE: a live port
// has that signature. RW_ERR_BAD_PARAMETER: bad signature, pipe count or
// pipe record. RW_ERR_NO_MEMORY: the shared memory cannot be made.
RW_EXPORT int32_t RWAPI RWDComCreateImp(const char* signature, int32_t pipeCount, const PipeRecord* pipes,
                                        uint32_t* handle);
// Marks the port gone for its panel and releases it; RW_ERR_BAD_HANDLE if not live.
RW_EXPORT int32_t RWAPI RWDComDestroyImp(uint32_t handle);
RW_EXPORT int32_t RWAPI RWDComCheckConnectionImp(uint32_t handle);
// RW_OK: a message of `size` bytes fits into the pipe's ring towards the
// panel now; RW_ERR_DOES_NOT_FIT otherwise (also for 0 or above capacity).
RW_EXPORT int32_t RWAPI RWDComDoesMessageFitImp(uint32_t handle, uint32_t pipe, uint32_t size);
// RW_OK: queued. RW_ERR_DOES_NOT_FIT: no room now (nothing queued).
// RW_ERR_BAD_PARAMETER: size 0, above the capacity, or no bytes.
RW_EXPORT int32_t RWAPI RWDComSendImp(uint32_t handle, uint32_t pipe, uint32_t size, const void* bytes);
// RW_OK with *size != 0: one message copied into buffer. RW_NO_MESSAGE with
// *size = 0: nothing waiting.
RW_EXPORT int32_t RWAPI RWDComReadImp(uint32_t handle, uint32_t pipe, uint16_t* size, void* buffer);
// *bytes = size of the next message waiting to be read on the pipe (0: none).
RW_EXPORT int32_t RWAPI RWDComBytesAvailableImp(uint32_t handle, uint32_t pipe, uint32_t* bytes);

// ---- panel side ----
RW_EXPORT int32_t RWAPI RWPOpenImp(int32_t interfaceVersion);
RW_EXPORT int32_t RWAPI RWPCloseImp(void);
// *ok = 1 when no connection of this process is open.
RW_EXPORT int32_t RWAPI RWPIsCloseOKImp(uint8_t* ok);
// RW_OK and *handle != 0: connected. RW_ERR_NO_SUCH_PORT: no live port with
// that signature. RW_ERR_BUSY: a live panel is connected to it.
RW_EXPORT int32_t RWAPI RWPComConnectImp(const char* signature, uint32_t* handle);
RW_EXPORT int32_t RWAPI RWPComCheckConnectionImp(uint32_t handle);
// Marks the panel gone for the device and releases the handle.
RW_EXPORT int32_t RWAPI RWPComDisconnectImp(uint32_t handle);
RW_EXPORT int32_t RWAPI RWPComSendImp(uint32_t handle, uint32_t pipe, uint32_t size, const void* bytes);
RW_EXPORT int32_t RWAPI RWPComReadImp(uint32_t handle, uint32_t pipe, uint16_t* size, void* buffer);
RW_EXPORT int32_t RWAPI RWPComDoesMessageFitImp(uint32_t handle, uint32_t pipe, uint32_t size);
RW_EXPORT int32_t RWAPI RWPComBytesAvailableImp(uint32_t handle, uint32_t pipe, uint32_t* bytes);
// The stand-in's mixers load their devices themselves when they start: a
// load or unload request by device name is accepted (RW_OK) while a mixer
// runs, RW_ERR_MIXER_NOT_RUNNING otherwise; RW_ERR_BAD_PARAMETER for an
// empty or over-long name.
RW_EXPORT int32_t RWAPI RWPLoadDeviceImp(const char* deviceName);
RW_EXPORT int32_t RWAPI RWPUnloadDeviceImp(const char* deviceName);
// The stand-in keeps no device list of its own: mixers find devices through
// "Device Path". Registering checks that the path names an existing file
// (RW_OK, else RW_ERR_BAD_PARAMETER); unregistering checks the path text.
RW_EXPORT int32_t RWAPI RWPRegisterDeviceImp(const char* devicePath);
RW_EXPORT int32_t RWAPI RWPUnregisterDeviceImp(const char* devicePath);

// ---- mixer side (the stand-in's own) ----
RW_EXPORT int32_t RWAPI RWXMixerStartImp(void);  // always RW_OK
RW_EXPORT int32_t RWAPI RWXMixerStopImp(void);   // always RW_OK

// A loaded device and its entry points.
struct RWXDevice {
  HMODULE module;
  int32_t(RWAPI* openDevice)(const DeviceOpenRecord*);
  void(RWAPI* closeDevice)(void);
  uint8_t(RWAPI* isCloseOK)(void);
  void(RWAPI* getDeviceNameAndVersion)(int32_t* version, char* name);
  void(RWAPI* getDeviceInfo)(DeviceInfoRecord*);
  void(RWAPI* setAudioInfo)(const AudioFormatRecord*);
  void(RWAPI* driveAudio)(const CycleInputRecord*, CycleOutputRecord*);
  void(RWAPI* idle)(void);
  int32_t(RWAPI* launchPanelApp)(void);
  uint8_t(RWAPI* isPanelAppLaunched)(void);
  int32_t(RWAPI* quitPanelApp)(void);
};

// Reads the "Device Path" of the device `deviceName` (its subkey under the
// ReWire key) into path (capacity in characters, including the NUL).
// RW_OK; RW_ERR_NO_SUCH_PORT when the key or value is missing or not text;
// RW_ERR_BAD_PARAMETER when it does not fit or an argument is null.
RW_EXPORT int32_t RWAPI RWXFindDeviceImp(const wchar_t* deviceName, wchar_t* path, uint32_t capacity);
// Loads the device module at `path` and resolves its RWDEF* entry points.
// RW_OK; loading failures map as the library loader maps them
// (RW_ERR_LIBRARY_NOT_FOUND, ...); RW_ERR_ENTRY_MISSING when an entry point
// is missing (the module is unloaded again).
RW_EXPORT int32_t RWAPI RWXLoadDeviceImp(const wchar_t* path, RWXDevice* device);
// Unloads a device loaded by RWXLoadDeviceImp and clears the record.
RW_EXPORT int32_t RWAPI RWXUnloadDeviceImp(RWXDevice* device);
