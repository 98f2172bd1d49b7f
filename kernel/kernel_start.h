// Kernel start and stop, the top of the kernel: run once per process by the
// module's entry routine.
#pragma once
#include <windows.h>

namespace kx {

// Starts every kernel service in the order of the start table, with the
// module instance that owns the string table. Returns false when a required
// step failed; the steps already started are stopped again in reverse order.
bool KernelStart(HINSTANCE module);

// Stops the started services in reverse order and forgets the instance
// (support/module_instance.h).
void KernelStop();

}  // namespace kx
