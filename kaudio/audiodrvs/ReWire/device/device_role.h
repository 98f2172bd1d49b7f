// The device role: the entry points a ReWire mixer calls through the ReWire
// library, exported under their plain names (__stdcall).
//
// At most one device object exists per process, reached through a
// process-wide pointer without a lock. Only the audio hand-off (in
// RWDEFDriveAudio) and the re-creation of the shared block (in
// RWDEFSetAudioInfo) take the device's `lock`; whether the mixer may call
// open, close or the format change while RWDEFDriveAudio runs is the
// library's contract.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "interface/rewire_records.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t WINAPI RWDEFOpenDevice(const DeviceOpenRecord* record);
void WINAPI RWDEFCloseDevice(void);
uint8_t WINAPI RWDEFIsCloseOK(void);
void WINAPI RWDEFGetDeviceNameAndVersion(int32_t* version, char* name);
void WINAPI RWDEFGetDeviceInfo(DeviceInfoRecord* info);
void WINAPI RWDEFSetAudioInfo(const AudioFormatRecord* format);
void WINAPI RWDEFDriveAudio(const CycleInputRecord* in, CycleOutputRecord* out);
void WINAPI RWDEFIdle(void);
int32_t WINAPI RWDEFLaunchPanelApp(void);
uint8_t WINAPI RWDEFIsPanelAppLaunched(void);
int32_t WINAPI RWDEFQuitPanelApp(void);
// The device offers no event input: these leave their record untouched.
void WINAPI RWDEFGetEventInfo(void* record);
void WINAPI RWDEFGetEventBusInfo(void* record);
void WINAPI RWDEFGetEventChannelInfo(void* record);
void WINAPI RWDEFGetEventControllerInfo(void* record);
void WINAPI RWDEFGetEventNoteInfo(void* record);

#ifdef __cplusplus
}
#endif

// `state` bit: the workstation's driver streams to this device.
#define DEVICE_STREAMING 0x1u
