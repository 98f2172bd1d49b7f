// The names of the shared block and its two events as the module reads them
// from its string table (strings IDS_SHARED_BLOCK_NAME, IDS_DEVICE_EVENT_NAME
// and IDS_DRIVER_EVENT_NAME), for both roles.
#pragma once
#include "interface/block_owner.h"

namespace kx {

LinkNames ModuleLinkNames();

}  // namespace kx
