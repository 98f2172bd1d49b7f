// Interface cursors, cached per id: the system's cursors, the kernel's own
// (ids 1 ... 57 from the kernel module) and the application's (ids 100 ...
// 149 from the application's instance). A cursor that cannot be loaded, and
// any id outside these ranges, gives the arrow.
#include "cursor.h"

#include "kx.h"

namespace kx {
namespace {

// System cursor ids served: 0x7F00 ... 0x7F0E and 32642 ... 32651, one
// slot for each of the 25 ids.
constexpr int kSysLowFirst = 0x7F00, kSysLowLast = 0x7F0E;
constexpr int kSysHighFirst = 32642, kSysHighLast = 32651;
constexpr int kSysSlots = (kSysLowLast - kSysLowFirst + 1) + (kSysHighLast - kSysHighFirst + 1);
constexpr int kKernelFirst = 1, kKernelLast = 57;
constexpr int kAppFirst = 100, kAppCount = 50;

HCURSOR g_sys[kSysSlots];
HCURSOR g_kernelCursors[kKernelLast - kKernelFirst + 1];
HCURSOR g_app[kAppCount];
HINSTANCE g_kernel = nullptr;
HINSTANCE g_application = nullptr;

HCURSOR Arrow() { return LoadCursorW(nullptr, IDC_ARROW); }

HCURSOR Cached(HCURSOR& slot, HINSTANCE from, int id) {
  if (!slot) slot = LoadCursorW(from, MAKEINTRESOURCEW(id));
  return slot ? slot : Arrow();
}

}  // namespace

bool CursorStart(HINSTANCE module) {
  g_kernel = module;
  g_application = GetModuleHandleW(nullptr);
  return true;
}

void CursorStop() {
  for (auto& c : g_sys) c = nullptr;
  for (auto& c : g_kernelCursors) c = nullptr;
  for (auto& c : g_app) c = nullptr;
  g_kernel = g_application = nullptr;
}

void SetApplicationInstance(HINSTANCE instance) {
  if (instance != g_application) {
    for (auto& c : g_app) c = nullptr;
    g_application = instance;
  }
}

}  // namespace kx

using namespace kx;

KX_EXTERN_C HCURSOR KXAPI KxGetUICursor(int id) {
  if (id >= kSysLowFirst && id <= kSysLowLast) return Cached(g_sys[id - kSysLowFirst], nullptr, id);
  if (id >= kSysHighFirst && id <= kSysHighLast)
    return Cached(g_sys[(kSysLowLast - kSysLowFirst + 1) + id - kSysHighFirst], nullptr, id);
  if (id >= kKernelFirst && id <= kKernelLast)
    return g_kernel ? Cached(g_kernelCursors[id - kKernelFirst], g_kernel, id) : Arrow();
  if (id >= kAppFirst && id < kAppFirst + kAppCount)
    return g_application ? Cached(g_app[id - kAppFirst], g_application, id) : Arrow();
  return Arrow();
}
