// Language records: opening and closing, the language module, the record's
// locale, and the kernel's own record.
//
// Lock order: a record's lock is never held while another record's lock is
// taken; KxLang_UpdateKernelLCID and KxLang_ChangeLangInst handle the caller's
// record and the kernel record one after the other.
#include <cwchar>

#include "lang_record.h"
#include "support/win32_handles.h"

namespace {

constexpr DWORD kDefaultRing = 8192;
constexpr DWORD kMinimumRing = 2048;
constexpr DWORD kRingReserve = 1024;
constexpr LCID kEnglishUS = 1033;

tKXLANG* g_kernelLang = nullptr;

// The language library beside `module`: its long file name with the text
// after the last dot replaced by LNG. Null when there is none.
HINSTANCE LoadLanguageModule(HINSTANCE module) {
  WCHAR path[MAX_PATH], longPath[MAX_PATH];
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  DWORD m = GetLongPathNameW(path, longPath, MAX_PATH);
  if (m > 0 && m < MAX_PATH) wcscpy(path, longPath);
  WCHAR* name = wcsrchr(path, L'\\');
  name = name ? name + 1 : path;
  WCHAR* dot = wcsrchr(name, L'.');
  size_t stem = dot ? size_t(dot - path) : wcslen(path);
  if (stem + 5 > MAX_PATH) return nullptr;
  wcscpy(path + stem, L".LNG");
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return nullptr;
  return LoadLibraryW(path);
}

void EmptyCache(tKXLANG* lang) {
  kx::CriticalSectionLock hold(&lang->lock);
  KxList_DeleteList(lang->stringCache, 0, -1, TRUE);
}

// Stores a new LCID; a change empties the string cache.
void SetLcid(tKXLANG* lang, LCID lcid) {
  if (lang->lcid == lcid) return;
  lang->lcid = lcid;
  EmptyCache(lang);
}

// Makes `module` the record's language module. The record takes its own
// reference on a module other than its base and its own library, and drops
// the reference it took for an earlier one; so a module shared by several
// records stays loaded until the last of them lets it go.
void SetLanguageModule(tKXLANG* lang, HINSTANCE module) {
  HMODULE ref = nullptr;
  if (module != lang->baseModule && module != lang->loadedModule)
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(module), &ref);
  HINSTANCE previous;
  {
    kx::CriticalSectionLock hold(&lang->lock);
    lang->languageModule = module;
    previous = lang->sharedModule;
    lang->sharedModule = ref;
  }
  if (previous) FreeLibrary(previous);
}

}  // namespace

KX_EXTERN_C HRESULT KXAPI KxLang_Open(tKXLANG** out, HINSTANCE module, LCID lcid, int ringCapacity) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  tKXLANG* lang = static_cast<tKXLANG*>(GlobalAlloc(GPTR, sizeof(tKXLANG)));
  if (!lang) return E_OUTOFMEMORY;

  DWORD capacity = ringCapacity == 0 ? kDefaultRing : ringCapacity <= int(kMinimumRing) ? kMinimumRing : DWORD(ringCapacity);
  lang->ringCapacity = capacity;
  lang->ringReserve = kRingReserve;
  lang->ring = static_cast<WCHAR*>(GlobalAlloc(GPTR, size_t(capacity) * sizeof(WCHAR)));
  if (!lang->ring) {
    KxLang_Close(lang);
    return E_OUTOFMEMORY;
  }
  HRESULT hr = KxList_CreateExZ(&lang->stringCache, 8, 0, 0, KXLIST_HEAP, 0, 0, 0);
  if (FAILED(hr)) {
    KxLang_Close(lang);
    return hr;
  }
  if (lcid) lang->lcid = lcid;
  lang->baseModule = module;
  lang->loadedModule = LoadLanguageModule(module);
  lang->languageModule = lang->loadedModule ? lang->loadedModule : module;
  InitializeCriticalSection(&lang->lock);
  lang->lockReady = 1;
  *out = lang;
  return S_OK;
}

KX_EXTERN_C HRESULT KXAPI KxLang_Close(tKXLANG* lang) {
  if (!lang) return S_OK;
  if (lang->lockReady) DeleteCriticalSection(&lang->lock);
  if (lang->sharedModule) FreeLibrary(lang->sharedModule);
  if (lang->loadedModule) FreeLibrary(lang->loadedModule);
  if (lang->ring) GlobalFree(lang->ring);
  KxList_Destroy(lang->stringCache);
  GlobalFree(lang);
  return S_OK;
}

KX_EXTERN_C BOOL KXAPI KxLang_UpdateKernelLCID(tKXLANG* lang, LCID lcid, BOOL) {
  tKXLANG* kernel = g_kernelLang;
  if (!lang || !kernel) return FALSE;
  if (lcid == 0) lcid = kEnglishUS;
  SetLcid(lang, lcid);
  SetLcid(kernel, lcid);
  SetThreadLocale(lcid);
  const DWORD active = KxLang_IsLCIDEnglish(lcid) ? 0 : 1;
  lang->languageActive = active;
  kernel->languageActive = active;
  // A right-to-left language mirrors the process's windows from now on.
  if (kx::WritesRightToLeft(lcid)) SetProcessDefaultLayout(LAYOUT_RTL);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxLang_ChangeLangInst(tKXLANG* lang, HINSTANCE languageModule) {
  tKXLANG* kernel = g_kernelLang;
  if (!lang || !kernel) return FALSE;
  if (languageModule) {
    SetLanguageModule(lang, languageModule);
    if (kernel != lang) SetLanguageModule(kernel, languageModule);
  }
  return TRUE;
}

KX_EXTERN_C HINSTANCE KXAPI KxLang_InstFromLang(tKXLANG* lang) {
  if (!lang) return nullptr;
  return kx::LanguageFirst(lang) ? lang->languageModule : lang->baseModule;
}

KX_EXTERN_C LCID KXAPI KxLang_GetLCID(tKXLANG* lang) { return lang ? lang->lcid : 0; }

KX_EXTERN_C BOOL KXAPI KxLang_UpdateThreadLocale(tKXLANG* lang) {
  return lang ? SetThreadLocale(lang->lcid) : FALSE;
}

KX_EXTERN_C BOOL KXAPI KxLang_IsLCIDEnglish(LCID lcid) { return (lcid & 0x3FF) == LANG_ENGLISH; }

namespace kx {

tKXLANG* KernelLang() { return g_kernelLang; }

bool OpenKernelLang(HINSTANCE module) {
  tKXLANG* lang = nullptr;
  if (FAILED(KxLang_Open(&lang, module, 0, 0))) return false;
  g_kernelLang = lang;
  return true;
}

void CloseKernelLang() {
  tKXLANG* lang = g_kernelLang;
  g_kernelLang = nullptr;
  KxLang_Close(lang);
}

LPCWSTR KernelString(UINT id) { return KxGetString(g_kernelLang, id); }

}  // namespace kx
