// The other process of the library stand-in's tests.
//   rewire_peer panel-echo <signature> <ready event> <quit mode>
//     connects as a panel, sets the ready event, then echoes every message
//     it reads back on the same pipe, with its first byte incremented, until
//     a message whose first byte is 0xFF arrives. Quit mode "disconnect"
//     disconnects and closes; "die" ends the process without doing so.
//   rewire_peer device <signature> <ready event>
//     creates a device port with one pipe of 64 bytes each way, sets the
//     ready event and waits to be ended.
//   rewire_peer mixer <ready event>
//     marks a mixer as running, sets the ready event and waits to be ended.
#include <windows.h>
#include <string.h>

#include "rewire_api.h"

namespace {

void Ready(const wchar_t* name) {
  HANDLE h = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
  if (h) {
    SetEvent(h);
    CloseHandle(h);
  }
}

int PanelEcho(const char* signature, const wchar_t* ready, bool die) {
  if (RWPOpenImp(kReWireInterfaceVersion) != RW_OK) return 2;
  uint32_t handle = 0;
  if (RWPComConnectImp(signature, &handle) != RW_OK) return 3;
  Ready(ready);
  static uint8_t buffer[65536];
  for (;;) {
    bool any = false;
    for (uint32_t pipe = 0; pipe < 2; ++pipe) {
      uint16_t size = 0;
      if (RWPComReadImp(handle, pipe, &size, buffer) != RW_OK || size == 0) continue;
      any = true;
      if (buffer[0] == 0xFF) {
        if (die) ExitProcess(0);
        RWPComDisconnectImp(handle);
        RWPCloseImp();
        return 0;
      }
      buffer[0]++;
      while (RWPComSendImp(handle, pipe, size, buffer) == RW_ERR_DOES_NOT_FIT) Sleep(0);
    }
    if (RWPComCheckConnectionImp(handle) == RW_NOT_CONNECTED) return 4;
    if (!any) Sleep(0);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 1;
  char signature[8] = {};
  if (argc >= 4) WideCharToMultiByte(CP_ACP, 0, argv[2], -1, signature, sizeof(signature), nullptr, nullptr);
  if (!wcscmp(argv[1], L"panel-echo") && argc == 5) return PanelEcho(signature, argv[3], !wcscmp(argv[4], L"die"));
  if (!wcscmp(argv[1], L"device") && argc == 4) {
    if (RWDOpenImp(kReWireInterfaceVersion) != RW_OK) return 2;
    PipeRecord pipe = {12, 64, 64};
    uint32_t handle = 0;
    if (RWDComCreateImp(signature, 1, &pipe, &handle) != RW_OK) return 3;
    Ready(argv[3]);
    Sleep(INFINITE);
  }
  if (!wcscmp(argv[1], L"mixer")) {
    RWXMixerStartImp();
    Ready(argv[2]);
    Sleep(INFINITE);
  }
  return 1;
}
