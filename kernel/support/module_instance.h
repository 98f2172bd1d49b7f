// The module instance: the module that owns the string table, dialogs and
// cursors, set while the kernel runs.
#pragma once
#include <windows.h>

namespace kx {

// The module instance given to the kernel's start (null before and after).
HINSTANCE ModuleInstance();

// Kernel start sets it, kernel stop clears it (null).
void SetModuleInstance(HINSTANCE module);

}  // namespace kx
