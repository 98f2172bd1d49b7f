// Process entry routine of TarnReWire.dll, shared by the device role (loaded
// by the ReWire library in a mixer's process) and the driver role (loaded by
// the workstation as its audio output driver).
#include <windows.h>

#include "kernel_start.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      return kx::KernelStart(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      kx::KernelStop();
      return TRUE;
    default:
      return TRUE;
  }
}
