// Process entry routine of TarnReWire.dll, shared by the device role (loaded
// by the ReWire library in a mixer's process) and the driver role (loaded by
// the workstation as its audio output driver).
#include <windows.h>

#include "help.h"
#include "kernel_start.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      DisableThreadLibraryCalls(instance);
      const bool started = kx::KernelStart(instance);
      kx::RegisterModuleHelpPaths(instance, false);  // built in either case
      return started ? TRUE : FALSE;
    }
    case DLL_PROCESS_DETACH:
      kx::KernelStop();
      return TRUE;
    default:
      return TRUE;
  }
}
