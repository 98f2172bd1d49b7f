// Component registration: in-process server entries, a library's own
// self-registration, and the probe for machine-wide write rights.
#include <cwchar>

#include "kx.h"
#include "support/win32_handles.h"

namespace {

// Maintains COM registration entries and runs the registration exports of other libraries.
// KxRegisterServer writes a class key and its server sub-key through SetText, or removes the tree
// with KxRegDeleteKey. KxSelfRegister_Register loads a library only after
// KxSelfRegister_IsSupported has found the opt-in string in its version resource. KxIsPowerUser
// finds out about write rights by creating a key. Scope owners hold the keys and the library, so
// early returns release them.
HRESULT SetText(HKEY key, const wchar_t* name, const wchar_t* text) {
  // The size is in bytes and includes the terminator: "Both" takes (4 + 1) * 2 = 10.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(wcslen(text) + 1) * 2) ==
                 ERROR_SUCCESS
             ? S_OK
             : E_FAIL;
}

}  // namespace

KX_EXTERN_C BOOL KXAPI KxIsPowerUser(void) {
  OSVERSIONINFOW v = {sizeof(v)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&v);
#pragma GCC diagnostic pop
  const wchar_t* family = v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? L"Windows" : L"Windows NT";
  wchar_t path[128];
  _snwprintf(path, 128, L"SOFTWARE\\Microsoft\\%s\\CurrentVersion\\~KxTestLoginPrivilege", family);
  // _snwprintf writes no terminator when the text fills the array.
  path[127] = 0;
  DWORD disposition = 0;
  // Creating the key is the test itself. A volatile key is kept in memory only, so it would not
  // outlast a restart even if the deletion below failed.
  if (kx::UniqueRegKey key; RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE,
                                            nullptr, key.put(), &disposition) != ERROR_SUCCESS)
    return FALSE;
  // The owner's scope ended with the if statement, so the probe key's handle is already closed
  // here.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
  return TRUE;
}

KX_EXTERN_C HRESULT KXAPI KxRegisterServer(HINSTANCE module, REFCLSID clsid, LPCWSTR description, BOOL registerFlag) {
  wchar_t classText[64];
  // CLSID sub-keys carry the braced form that StringFromGUID2 produces, not the bare form of
  // KxGuidToString.
  if (StringFromGUID2(clsid, classText, 64) == 0) return E_FAIL;
  kx::UniqueRegKey classes;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ | KEY_WRITE, classes.put()) != ERROR_SUCCESS) return E_FAIL;
  if (!registerFlag) {
    // The result is not looked at, so removing a class that was never registered still succeeds.
    KxRegDeleteKey(classes.get(), classText);
    return S_OK;
  }
  kx::UniqueRegKey classKey, server;
  if (RegCreateKeyExW(classes.get(), classText, 0, nullptr, 0, KEY_WRITE, nullptr, classKey.put(), nullptr) !=
      ERROR_SUCCESS)
    return E_FAIL;
  // A null name addresses the key's default value. The description is optional, and failing to
  // write it does not stop the registration.
  SetText(classKey.get(), nullptr, description ? description : L"");
  wchar_t file[KX_PATH_CHARS];
  if (!KxGetModuleFileName(module, file, KX_PATH_CHARS)) return E_FAIL;
  if (RegCreateKeyExW(classKey.get(), L"InProcServer32", 0, nullptr, 0, KEY_WRITE, nullptr, server.put(), nullptr) !=
      ERROR_SUCCESS)
    return E_FAIL;
  if (FAILED(SetText(server.get(), nullptr, file)) || FAILED(SetText(server.get(), L"ThreadingModel", L"Both")))
    return E_FAIL;
  return S_OK;
}

// S_OK means the library declares self-registration. E_NOTIMPL covers a readable version resource
// without the declaration, and E_FAIL a null path or a file whose version data cannot be read.
KX_EXTERN_C HRESULT KXAPI KxSelfRegister_IsSupported(LPCWSTR libraryFile) {
  if (!libraryFile) return E_FAIL;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(libraryFile, &ignored);
  if (size == 0) return E_FAIL;
  void* data = HeapAlloc(GetProcessHeap(), 0, size);
  if (!data) return E_NOTIMPL;
  HRESULT hr = E_FAIL;
  if (GetFileVersionInfoW(libraryFile, 0, size, data)) {
    hr = E_NOTIMPL;
    struct Translation {
      WORD language, codePage;
    }* translation = nullptr;
    UINT len = 0;
    if (VerQueryValueW(data, L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len) &&
        translation && len >= sizeof(Translation)) {
      wchar_t query[64];
      // Strings are grouped by language and code page, four hexadecimal digits each: 0x0409 and
      // 0x04B0 give "\StringFileInfo\040904B0\OLESelfRegister". The first translation listed is
      // the one used.
      _snwprintf(query, 64, L"\\StringFileInfo\\%04hX%04hX\\OLESelfRegister", translation->language,
                 translation->codePage);
      query[63] = 0;
      void* value = nullptr;
      // The string's presence is enough; its text is not examined. The pointer leads into data,
      // which is why the block is freed only after the last query.
      if (VerQueryValueW(data, query, &value, &len) && value) hr = S_OK;
    }
  }
  HeapFree(GetProcessHeap(), 0, data);
  return hr;
}

KX_EXTERN_C HRESULT KXAPI KxSelfRegister_Register(LPCWSTR libraryFile, BOOL unregisterFlag) {
  HRESULT hr = KxSelfRegister_IsSupported(libraryFile);
  if (hr != S_OK) return hr;
  // Keeps the system from showing error boxes when the load fails. The mode applies to the whole
  // process, so it is put back straight after the load, before the library's entry point runs.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  kx::UniqueModule library(LoadLibraryExW(libraryFile, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  SetErrorMode(oldMode);
  if (!library) return E_FAIL;
  using Entry = HRESULT(STDAPICALLTYPE*)();
  auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(
      GetProcAddress(library.get(), unregisterFlag ? "DllUnregisterServer" : "DllRegisterServer")));
  if (!entry) return E_NOTIMPL;
  // The result is computed before the owner unloads the library, so the code stays mapped
  // throughout the call.
  return entry();
}



