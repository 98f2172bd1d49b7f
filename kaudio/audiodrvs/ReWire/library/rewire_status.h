// The ReWire library's result codes as the driver role's statuses: the one
// translation at the boundary between the library and the driver.
#pragma once
#include <windows.h>

#include <stdint.h>

namespace kx {

// RW_OK -> S_OK; RW_NO_MESSAGE -> S_FALSE; memory failures -> E_OUTOFMEMORY;
// a busy or already-open side or port -> KX_E_LINK_BUSY; library and call
// failures -> E_FAIL; anything else -> E_UNEXPECTED.
HRESULT MapReWireResult(int32_t result);

}  // namespace kx
