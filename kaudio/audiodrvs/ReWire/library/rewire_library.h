// The module's loader of the ReWire library, shared by the device role and
// the driver role.
//
// One loader per process, reference-counted: each side that opens takes one
// reference, and the library is freed when the last side closes. Loading
// tries "ReWireDebug.dll" and then "ReWire.dll" by name through the system's
// search order; the loaded file's version resource must have major file
// version 1. Each side resolves its entry points by their names with "Imp"
// appended and opens with the interface version 1000000.
//
// Results are ReWire result codes (rewire_records.h):
//   RW_OK                        the side is open
//   RW_ERR_ALREADY_OPEN (6)      the side was open already
//   RW_ERR_NO_MEMORY (8)         not enough memory / out of memory / too many open files
//   RW_ERR_LIBRARY_BAD_FORMAT (113)  bad format, system errors 30 and 31
//   RW_ERR_LIBRARY_FILE_MISSING (100) system error 1157 (a needed file is missing)
//   RW_ERR_LIBRARY_NOT_FOUND (9) any other load failure, or a major version other than 1
//   RW_ERR_ENTRY_MISSING (101)   a required entry point is missing
//   other                        the library's open call's result, unchanged
// When resolving or the open call fails, the side forgets its entry points
// and counts the library down. Close: a result of RW_OK forgets the entry
// points and counts the library down; any other result leaves the side open.
// Thread safety: opening and closing are serialised by the loader's own lock;
// the entry tables are read without a lock while the side is open.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "interface/rewire_records.h"

namespace kx {

#define KX_RWAPI __stdcall

struct ReWireDeviceSide {
  int32_t(KX_RWAPI* open)(int32_t interfaceVersion);
  int32_t(KX_RWAPI* close)();
  int32_t(KX_RWAPI* isCloseOK)(uint8_t* ok);
  int32_t(KX_RWAPI* isMixerAppRunning)(uint8_t* running);
  int32_t(KX_RWAPI* comCreate)(const char* signature, int32_t pipeCount, const PipeRecord* pipes, uint32_t* handle);
  int32_t(KX_RWAPI* comDestroy)(uint32_t handle);
  int32_t(KX_RWAPI* comCheckConnection)(uint32_t handle);
  int32_t(KX_RWAPI* comDoesMessageFit)(uint32_t handle, uint32_t pipe, uint32_t size);
  int32_t(KX_RWAPI* comSend)(uint32_t handle, uint32_t pipe, uint32_t size, const void* bytes);
  int32_t(KX_RWAPI* comRead)(uint32_t handle, uint32_t pipe, uint16_t* size, void* buffer);
  int32_t(KX_RWAPI* comBytesAvailable)(uint32_t handle, uint32_t pipe, uint32_t* bytes);  // optional: may be null
};

struct ReWirePanelSide {
  int32_t(KX_RWAPI* open)(int32_t interfaceVersion);
  int32_t(KX_RWAPI* close)();
  int32_t(KX_RWAPI* isCloseOK)(uint8_t* ok);
  int32_t(KX_RWAPI* isMixerAppRunning)(uint8_t* running);
  int32_t(KX_RWAPI* comConnect)(const char* signature, uint32_t* handle);
  int32_t(KX_RWAPI* comCheckConnection)(uint32_t handle);
  int32_t(KX_RWAPI* comDisconnect)(uint32_t handle);
  int32_t(KX_RWAPI* comSend)(uint32_t handle, uint32_t pipe, uint32_t size, const void* bytes);
  int32_t(KX_RWAPI* comRead)(uint32_t handle, uint32_t pipe, uint16_t* size, void* buffer);
  int32_t(KX_RWAPI* comDoesMessageFit)(uint32_t handle, uint32_t pipe, uint32_t size);
  int32_t(KX_RWAPI* comBytesAvailable)(uint32_t handle, uint32_t pipe, uint32_t* bytes);
  int32_t(KX_RWAPI* loadDevice)(const char* deviceName);
  int32_t(KX_RWAPI* unloadDevice)(const char* deviceName);
  int32_t(KX_RWAPI* registerDevice)(const char* devicePath);
  int32_t(KX_RWAPI* unregisterDevice)(const char* devicePath);
};

// Opens the device side: loads the library (or counts it up), resolves the
// device side's entry points and calls its open with 1000000. On RW_OK
// *side points at the resolved table until CloseReWireDeviceSide succeeds.
int32_t OpenReWireDeviceSide(const ReWireDeviceSide** side);
// Calls the device side's close; on RW_OK forgets the table and counts the
// library down. Without an open side: RW_ERR_NOT_OPEN.
int32_t CloseReWireDeviceSide();

int32_t OpenReWirePanelSide(const ReWirePanelSide** side);
int32_t CloseReWirePanelSide();

// Module unload: closes a side still open (its close result aside), forgets
// both tables and frees the library whatever its count.
void ReleaseReWireLibrary();

// Maps the system error of a failed library load to a ReWire result code.
inline int32_t MapReWireLoadError(DWORD systemError) {
  switch (systemError) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_TOO_MANY_OPEN_FILES:
      return RW_ERR_NO_MEMORY;
    case ERROR_BAD_FORMAT:
    case 30:  // ERROR_READ_FAULT
    case 31:  // ERROR_GEN_FAILURE
      return RW_ERR_LIBRARY_BAD_FORMAT;
    case 1157:  // ERROR_DLL_NOT_FOUND: a file the module needs is missing
      return RW_ERR_LIBRARY_FILE_MISSING;
    default:
      return RW_ERR_LIBRARY_NOT_FOUND;
  }
}

// The loader's parts, for tests and diagnostics.
// Major file version of a loaded module's version resource; 0 when it has none.
unsigned ModuleMajorFileVersion(HMODULE module);
// The loaded library (null when no side holds it).
HMODULE ReWireLibraryModule();

}  // namespace kx
