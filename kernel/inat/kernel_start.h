// Kernel start and stop: run once per process by the module's entry routine.
#pragma once
#include <windows.h>

namespace kx {

// Starts every kernel service in the order of the start table, with the
// module instance that owns the string table. Returns false when a required
// step failed; the steps already started are stopped again in reverse order.
bool KernelStart(HINSTANCE module);

// Stops the started services in reverse order and forgets the instance.
void KernelStop();

// The module instance given to KernelStart (null before and after).
HINSTANCE ModuleInstance();

}  // namespace kx
