// Window placements kept in the metrics store: the system's WINDOWPLACEMENT
// record stored unchanged as a binary metric, read back with a default for
// a first start, and mended so that a restored window is never minimised
// and its caption stays on a monitor.
#include "kx.h"

static_assert(sizeof(WINDOWPLACEMENT) == 44, "placement record as stored");

namespace {

constexpr DWORD kPlacementBytes = sizeof(WINDOWPLACEMENT);

// The default placement: normal, and the work area less 1/16 of its size
// on every side.
void DefaultPlacement(WINDOWPLACEMENT* wp) {
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const LONG dx = (work.right - work.left) / 16, dy = (work.bottom - work.top) / 16;
  *wp = WINDOWPLACEMENT{};
  wp->length = kPlacementBytes;
  wp->showCmd = SW_SHOWNORMAL;
  wp->ptMinPosition = {-1, -1};
  wp->ptMaxPosition = {-1, -1};
  wp->rcNormalPosition = {work.left + dx, work.top + dy, work.right - dx, work.bottom - dy};
}

}  // namespace

KX_EXTERN_C int KXAPI KxLoadWindowPlacement(tKXMETRIC* metrics, int id, int mode, WINDOWPLACEMENT* placement) {
  if (!placement) return 1;
  const DWORD n = KxGetMetricBinary(metrics, id, placement, kPlacementBytes);
  if (mode != KXWP_RESTORE_OR_DEFAULT) return n == kPlacementBytes ? 0 : 1;
  if (n == kPlacementBytes && placement->ptMaxPosition.x < 0 && placement->ptMaxPosition.y < 0) return 0;
  DefaultPlacement(placement);
  return 1;
}

KX_EXTERN_C void KXAPI KxFixWindowPlacement(WINDOWPLACEMENT* placement) {
  if (!placement) return;
  switch (placement->showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      placement->showCmd = SW_SHOWNORMAL;
      break;
    default:
      break;
  }
  if (!KxIsWindowCaptionVisible(&placement->rcNormalPosition))
    KxForceRectOntoDesktop(&placement->rcNormalPosition, 0, 0);
}

KX_EXTERN_C HRESULT KXAPI KxWindowPlacement(HWND window, tKXMETRIC* metrics, int id, int mode) {
  WINDOWPLACEMENT wp = {};
  wp.length = kPlacementBytes;
  switch (mode) {
    case KXWP_SAVE:
      if (!GetWindowPlacement(window, &wp)) return E_FAIL;
      return KxSetMetricBinary(metrics, id, &wp, kPlacementBytes) == S_OK ? S_OK : E_FAIL;
    case KXWP_RESTORE:
      if (KxLoadWindowPlacement(metrics, id, mode, &wp) != 0) return E_FAIL;
      break;
    case KXWP_RESTORE_OR_DEFAULT:
      KxLoadWindowPlacement(metrics, id, mode, &wp);
      break;
    default:
      return E_FAIL;
  }
  wp.length = kPlacementBytes;
  KxFixWindowPlacement(&wp);
  return SetWindowPlacement(window, &wp) ? S_OK : E_FAIL;
}
