// The panel side's entry table while it is open in this process.
#include "driver/cycle/panel_side.h"

namespace rwdrv {

namespace {

const kx::ReWirePanelSide* g_panel = nullptr;

}  // namespace

const kx::ReWirePanelSide* PanelSide() { return g_panel; }

void SetPanelSide(const kx::ReWirePanelSide* side) { g_panel = side; }

}  // namespace rwdrv
