// The panel side of the ReWire library as this process holds it: its entry
// table while the driver class has it open (null otherwise). The class's
// open and close set it (driver_link.cpp); the transport thread reads its
// pipes and the connection through it.
#pragma once
#include "library/rewire_library.h"

namespace rwdrv {

const kx::ReWirePanelSide* PanelSide();
void SetPanelSide(const kx::ReWirePanelSide* side);

}  // namespace rwdrv
