// Process entry routine of TarnReWire.dll, shared by the device role (loaded
// by the ReWire library in a mixer's process) and the driver role (loaded by
// the workstation as its audio output driver).
#include <windows.h>

#include <initializer_list>

#include "kernel_start.h"
#include "kx.h"

namespace {

constexpr int kHelpPathChars = 260;

// Builds and registers the module's help file path for both viewers.
void RegisterHelpPaths(HINSTANCE instance) {
  for (int type : {KXHELP_WINHELP, KXHELP_HTMLHELP}) {
    wchar_t path[kHelpPathChars] = {};
    KxHelp_CreateHelpFilePath(type, instance, path, kHelpPathChars, nullptr);
    KxHelp_SetHelpFilePath(type, path);
  }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      DisableThreadLibraryCalls(instance);
      const bool started = kx::KernelStart(instance);
      RegisterHelpPaths(instance);  // built in either case
      return started ? TRUE : FALSE;
    }
    case DLL_PROCESS_DETACH:
      kx::KernelStop();
      return TRUE;
    default:
      return TRUE;
  }
}
