// Interface cursors: the kernel's and the application's instances.
#pragma once
#include <windows.h>

namespace kx {

// Remembers the kernel's module and, as the application's instance, the
// process's main module (first application cursor id 100).
bool CursorStart(HINSTANCE module);
// Forgets the cached cursors (the system owns shared cursors).
void CursorStop();
// Names another module as the application's instance.
void SetApplicationInstance(HINSTANCE instance);

}  // namespace kx
