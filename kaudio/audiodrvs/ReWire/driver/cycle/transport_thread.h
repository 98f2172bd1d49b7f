// The transport thread of a connected output device: it answers the device
// role's requests (messages 11 and 14) through the shared block's cycle
// number, reads the quit request, and lets go of the block and the events as
// soon as it learns that the device's port is gone.
#pragma once
#include <windows.h>

#include "driver/cycle/driver_objects.h"

namespace rwdrv {

// The thread's routine; its argument is the output device.
DWORD WINAPI TransportThread(void* device);

// Answers a request the device may be waiting for with "no audio": the
// stream stops, the link disconnects or the thread ends. Under the lock.
void AnswerInFlight(ReWireOutputDevice* device);

}  // namespace rwdrv
