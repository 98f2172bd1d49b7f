// Exported entries of the host audio driver: the driver factory and the
// switch of the module's texts and help files to the workstation's language.
#include "driver/cycle/driver_objects.h"
#include "help/help.h"
#include "kx.h"
#include "lang/lang_record.h"
#include "support/module_instance.h"

KX_EXTERN_C HRESULT KXAPI KxAudioDriver_CreateDriverClass(void** out, DWORD /*reserved*/) {
  return rwdrv::DriverClass_Create(reinterpret_cast<rwdrv::IKxAudioDriverClass**>(out));
}

KX_EXTERN_C HRESULT KXAPI KxAudioDriver_TranslateDriver(LCID lcid) {
  const BOOL english = KxLang_IsLCIDEnglish(lcid);
  KxLang_UpdateKernelLCID(kx::KernelLang(), lcid, !english);
  // English keeps the help paths as they are.
  if (!english) kx::RegisterModuleHelpPaths(kx::ModuleInstance(), true);
  return S_OK;
}
