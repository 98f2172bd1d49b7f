// Texts of the host audio driver and the name copy its objects share.
#include "driver/cycle/driver_objects.h"
#include "kx.h"
#include "lang/lang_record.h"

namespace rwdrv {

const wchar_t* DriverText(UINT id) {
  const wchar_t* text = KxGetString(kx::KernelLang(), id);
  return text ? text : L"";
}

void CopyName(const wchar_t* name, wchar_t* dst, int32_t capacity) {
  if (capacity <= 0 || !dst) return;
  int32_t i = 0;
  for (; i < capacity - 1 && name[i]; ++i) dst[i] = name[i];
  dst[i] = 0;
}

}  // namespace rwdrv
