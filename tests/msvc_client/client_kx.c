/* A caller built by the platform's own compiler (clang for the MSVC ABI,
 * linked by lld-link against an import library made from the module's .def,
 * without any C runtime): calls kernel functions through the public header
 * compiled as C, the device entry points, and CLog through its C++ unit
 * (client_log.cpp). Prints one line per check and exits with the number of
 * failed checks (0: all passed). The log goes to msvc_client.log in the
 * temporary folder. */
#include "kx.h"

#include "client.h"

/* The device entry points this client calls, as a mixer declares them
 * (__stdcall, plain names). */
typedef unsigned char RWBOOL;
KX_EXTERN_C RWBOOL WINAPI RWDEFIsCloseOK(void);
KX_EXTERN_C RWBOOL WINAPI RWDEFIsPanelAppLaunched(void);
KX_EXTERN_C INT32 WINAPI RWDEFQuitPanelApp(void);
KX_EXTERN_C void WINAPI RWDEFGetDeviceNameAndVersion(INT32* version, char* name);

static int g_failed;

static void Say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, NULL);
}

void ClientCheck(int ok, const char* what) {
  Say(ok ? "ok     " : "FAILED ");
  Say(what);
  Say("\r\n");
  if (!ok) ++g_failed;
}

static int SameText(const WCHAR* a, const WCHAR* b) { return a && b && lstrcmpW(a, b) == 0; }

static void CheckKernel(void) {
  WCHAR text[64];
  const WCHAR* path = L"C:\\Program Files (x86)\\Tarn\\Song.prj";
  ClientCheck(SameText(KxGetFileNamePtrW(path), L"Song.prj"), "KxGetFileNamePtrW");
  ClientCheck(SameText(KxGetFileNameExtensionPtrW(path), L".prj"), "KxGetFileNameExtensionPtrW");
  ClientCheck(KxGetPathNameFromFilePath(path, text, 64) == 28 && SameText(text, L"C:\\Program Files (x86)\\Tarn\\"),
              "KxGetPathNameFromFilePath");
  ClientCheck(KxPrintF(text, L"%d-%s", 42, L"x") == 4 && SameText(text, L"42-x"), "KxPrintF (cdecl, variadic)");
  ClientCheck(KxIsMatchWildCard(L"*.prj", L"Song.prj") && !KxIsMatchWildCard(L"*.wav", L"Song.prj"),
              "KxIsMatchWildCard");
}

static void CheckDevice(void) {
  INT32 version = 0;
  char name[64];
  name[0] = 0;
  RWDEFGetDeviceNameAndVersion(&version, name);
  ClientCheck(version == 1000000 && lstrcmpA(name, "Tarn Pro 6.0") == 0, "RWDEFGetDeviceNameAndVersion");
  ClientCheck(RWDEFIsCloseOK() == 1, "RWDEFIsCloseOK without a device");
  ClientCheck(RWDEFIsPanelAppLaunched() == 0, "RWDEFIsPanelAppLaunched without a device");
  ClientCheck(RWDEFQuitPanelApp() == 1, "RWDEFQuitPanelApp without a device");
}

int ClientMain(void) {
  WCHAR log[MAX_PATH + 16];
  const DWORD n = GetTempPathW(MAX_PATH, log);
  CheckKernel();
  CheckDevice();
  ClientCheck(n > 0 && n < MAX_PATH, "the temporary folder");
  if (n > 0 && n < MAX_PATH) {
    lstrcpyW(log + n, L"msvc_client.log");
    ClientCheckLog(log);
  }
  ExitProcess((UINT)g_failed);
  return g_failed;
}
