// The driver's side of the device-driver link, control part: the panel side
// of the ReWire library for the driver class, the connection of an output
// device (message port, shared block, events, transport thread), stream
// start and stop, and the transport requests the driver sends. The per-cycle
// part (the transport thread and its answers, the block's mapping, the panel
// side's entry table) is in cycle/.
#pragma once
#include <windows.h>

#include <cstdint>

#include "driver/cycle/driver_objects.h"

namespace rwdrv {

// Panel side, for the driver class: open (with the registration entry and the
// check for a running mixer; 1 when no mixer runs) and close.
HRESULT PanelSide_Open(ReWireDriverClass* cls);
HRESULT PanelSide_Close(ReWireDriverClass* cls);

// Connection of one output device. Connect returns 0 or a status and leaves
// the device disconnected on failure. Disconnect must not run on the
// transport thread.
HRESULT Link_Connect(ReWireOutputDevice* device);
void Link_Disconnect(ReWireOutputDevice* device);

// Stream start (message 6) and stop (message 8, under the lock).
void Link_StartStreaming(ReWireOutputDevice* device);
void Link_StopStreaming(ReWireOutputDevice* device);

// Transport requests of the workstation (messages 10, 9, 12, 13).
HRESULT Link_RequestPlay(ReWireOutputDevice* device, uint32_t timeFormat, uint32_t flags);
HRESULT Link_RequestStop(ReWireOutputDevice* device);
HRESULT Link_RequestLocate(ReWireOutputDevice* device, int64_t position, int64_t loopStart,
                           int64_t loopLength, uint32_t timeFormat, int32_t loopOn, uint32_t flags);

}  // namespace rwdrv
