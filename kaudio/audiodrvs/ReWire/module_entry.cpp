// Process entry routine of TarnReWire.dll, shared by the device role (loaded
// by the ReWire library in a mixer's process) and the driver role (loaded by
// the workstation as its audio output driver).
#include <windows.h>

#include "device/device_role.h"
#include "help/help.h"
#include "kernel_start.h"
#include "library/rewire_library.h"

// The threads runtime the module carries statically keeps a record (a
// duplicate of the thread's handle and an event) for every thread that used
// it without being started by it, and lets go of it when that thread ends.
// The thread that loads the module always has one: the runtime's own start
// makes it. When the module is unloaded while that thread lives on, no end
// of the thread ever reaches this copy of the runtime, and each load and
// unload would leave two handles behind. So at an unload (not at process
// exit) the unloading thread's end is handed to the runtime's own callback,
// which runs after this one and before the runtime shuts down.
extern "C" PIMAGE_TLS_CALLBACK __xl_f;

namespace {

void NTAPI ReleaseThreadRecordAtUnload(PVOID module, DWORD reason, PVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && __xl_f) __xl_f(module, DLL_THREAD_DETACH, nullptr);
}

}  // namespace

// Thread-local-storage callbacks run in the order of their sections' names:
// ".CRT$XLE" comes before the runtime's ".CRT$XLF".
extern "C" {
__attribute__((section(".CRT$XLE"), used)) PIMAGE_TLS_CALLBACK kx_release_thread_record_at_unload =
    ReleaseThreadRecordAtUnload;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      DisableThreadLibraryCalls(instance);
      const bool started = kx::KernelStart(instance);
      kx::RegisterModuleHelpPaths(instance, false);  // built in either case
      return started ? TRUE : FALSE;
    }
    case DLL_PROCESS_DETACH:
      // Unloaded by its caller (not the process ending): what the caller left
      // open goes with the module, the device first, then the library.
      if (!reserved) {
        RWDEFCloseDevice();
        kx::ReleaseReWireLibrary();
      }
      kx::KernelStop();
      return TRUE;
    default:
      return TRUE;
  }
}
