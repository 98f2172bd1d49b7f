// The driver's configuration page: the page provider that answers
// ISpecifyPropertyPages for the output device, the OLE property page that
// shows dialog 1368, and the dialog procedure that edits the device's
// extra stereo ports, extra mono ports and transport-thread priority.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include "driver/cycle/driver_objects.h"

namespace rwdrv {

// Makes the device's provider holding one reference (the device's); null
// when memory is short. The provider never holds a reference on the device.
void* PageProvider_Create(ReWireOutputDevice* device);
// The provider's QueryInterface, for the device's ISpecifyPropertyPages.
HRESULT PageProvider_QueryInterface(void* provider, REFIID iid, void** out);
// Drops the device's reference (at device destruction) and detaches it.
void PageProvider_Release(void* provider);

// IKxAudioDevice::CreatePropertyPage: a new page not tied to any device.
HRESULT PropertyPage_Create(REFIID iid, void** out);

// The procedure of dialog 1368; the init value is an IKxAudioDevice* or null.
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Control id to help context of the page's controls, ended by 0, 0.
extern const DWORD kConfigHelpMap[10];

}  // namespace rwdrv
