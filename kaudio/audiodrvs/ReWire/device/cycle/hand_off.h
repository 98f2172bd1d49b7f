// The device's exchange with the driver in each cycle: a request (message 11
// or 14) answered through the block's cycle number, the hand-off of the
// mixer's cycle, and the silence of a cycle without one.
#pragma once
#include "device/device_object.h"

namespace kx {

// Sends one request (11 or 14) on the cycle pipe after a fit test and waits
// for its answer; on a time-out wakes the driver once more. Lock held.
// *sent receives the send's result. False when the message did not fit.
bool Request(ReWireDevice* device, uint8_t code, int32_t* sent, AnswerWait* answer);

// The hand-off of one cycle, under the lock. False when there is no block
// (then the caller serves silence).
bool HandOff(ReWireDevice* device, const CycleInputRecord* in, CycleOutputRecord* out);

// Zeros the cycle's frames of every requested channel the device has.
void Silence(const ReWireDevice* device, const CycleInputRecord* in);

}  // namespace kx
