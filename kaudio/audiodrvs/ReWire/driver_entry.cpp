// Exported entry of the host audio driver: the driver factory.
#include "driver_objects.h"
#include "kx.h"

KX_EXTERN_C HRESULT KXAPI KxAudioDriver_CreateDriverClass(void** out, DWORD /*reserved*/) {
  return rwdrv::DriverClass_Create(reinterpret_cast<rwdrv::IKxAudioDriverClass**>(out));
}
