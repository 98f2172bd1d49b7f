// The device's reading of the driver's messages: the cycle pipe at the start
// of each cycle (stream start and stop, transport requests that become the
// mixer's events, with a backlog for a full event list) and the control pipe
// in the idle poll.
#pragma once
#include "device/device_object.h"

namespace kx {

void DrainCyclePipe(ReWireDevice* device, CycleOutputRecord* out);
void DrainControlPipe(ReWireDevice* device);

}  // namespace kx
