// The mapping of the device role's current shared block into an output
// device: at connect, at stream start and whenever the transport thread
// finds that the block it holds is no longer the device's current one.
#pragma once
#include "driver/cycle/driver_objects.h"

namespace rwdrv {

// Opens the block by its name and maps it: header words 1 and 2 give the
// sample rate and N (the device's formats follow them); the channel table
// covers the device's ports, but none past the block's end. False, with
// nothing mapped, when there is no block to map.
bool Block_Open(ReWireOutputDevice* device);

}  // namespace rwdrv
