// Exported entries of the host audio driver: the driver factory and the
// switch of the driver's texts and help files to the workstation's language.
#include <initializer_list>

#include "driver_objects.h"
#include "kernel_start.h"
#include "kx.h"
#include "lang_record.h"

KX_EXTERN_C HRESULT KXAPI KxAudioDriver_CreateDriverClass(void** out, DWORD /*reserved*/) {
  return rwdrv::DriverClass_Create(reinterpret_cast<rwdrv::IKxAudioDriverClass**>(out));
}

KX_EXTERN_C HRESULT KXAPI KxAudioDriver_TranslateDriver(LCID lcid) {
  const BOOL english = KxLang_IsLCIDEnglish(lcid);
  KxLang_UpdateKernelLCID(kx::KernelLang(), lcid, !english);
  if (!english) {
    for (int type : {KXHELP_WINHELP, KXHELP_HTMLHELP}) {
      wchar_t path[260] = {};
      KxHelp_CreateHelpFilePathEX(type, kx::ModuleInstance(), path, 260, nullptr);
      KxHelp_SetHelpFilePath(type, path);
    }
  }
  return 0;
}
