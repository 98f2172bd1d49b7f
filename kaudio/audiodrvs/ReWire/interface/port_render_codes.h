// Codes of the workstation's port render callback (argument 2): what the
// driver asks of a port. Plain constants, so the pure render path uses them.
#pragma once
#include <stdint.h>

namespace rwdrv {

enum PortRenderCode : uint32_t {
  PORT_OPEN = 0,
  PORT_CLOSE = 1,
  PORT_RENDER = 2,  // argument 5 render buffer, 6 frames, 7 room, 8 TransportInfo*
  PORT_STOP = 5,
  PORT_FIRST_IN_CYCLE = 0x8000,  // added to PORT_RENDER on the cycle's first render call
};

}  // namespace rwdrv
