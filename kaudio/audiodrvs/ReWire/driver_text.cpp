// Texts of the host audio driver and the name copy its objects share.
#include "driver_objects.h"
#include "kernel_start.h"

namespace rwdrv {

namespace {
// The driver's own texts (ids 1526 to 1539), loaded once each and kept
// terminated; every other id reads as an empty text.
constexpr UINT kFirstTextId = 1526;
constexpr UINT kLastTextId = 1539;
wchar_t g_texts[kLastTextId - kFirstTextId + 1][kNameChars];
volatile LONG g_loaded[kLastTextId - kFirstTextId + 1];
}  // namespace

const wchar_t* DriverText(UINT id) {
  if (id < kFirstTextId || id > kLastTextId) return L"";
  const UINT i = id - kFirstTextId;
  if (!g_loaded[i]) {
    if (LoadStringW(kx::ModuleInstance(), id, g_texts[i], kNameChars) <= 0) g_texts[i][0] = 0;
    InterlockedExchange(&g_loaded[i], 1);
  }
  return g_texts[i];
}

void CopyName(const wchar_t* name, wchar_t* dst, int32_t capacity) {
  if (capacity <= 0 || !dst) return;
  int32_t i = 0;
  for (; i < capacity - 1 && name[i]; ++i) dst[i] = name[i];
  dst[i] = 0;
}

}  // namespace rwdrv
