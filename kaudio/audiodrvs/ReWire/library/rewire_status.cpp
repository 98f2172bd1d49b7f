// ReWire library result -> driver status.
#include "library/rewire_status.h"

#include "interface/rewire_records.h"
#include "kx.h"

namespace kx {

// Translates by a plain switch that keeps no state; several library codes share one status, so a
// caller that needs the exact cause must keep the ReWire code itself.
HRESULT MapReWireResult(int32_t result) {
  switch (result) {
    case RW_OK:
      return S_OK;
    case RW_ERR_OUT_OF_MEMORY:
    case RW_ERR_NO_MEMORY:
      return E_OUTOFMEMORY;
    case RW_ERR_BUSY:
    case RW_ERR_ALREADY_OPEN:
    case RW_ERR_SIGNATURE_IN_USE:
      return KX_E_LINK_BUSY;
    case RW_ERR_NOT_OPEN:
    case RW_ERR_LIBRARY_NOT_FOUND:
    case RW_ERR_ENTRY_MISSING:
    case RW_ERR_BAD_PARAMETER:
    case RW_ERR_BAD_HANDLE:
    case RW_ERR_NO_SUCH_PORT:
    case RW_ERR_DOES_NOT_FIT:
    case RW_ERR_MIXER_NOT_RUNNING:
    case RW_NOT_CONNECTED:
    case RW_PANEL_CONNECTED:
    case RW_PANEL_GONE:
    case RW_ERR_LIBRARY_BAD_FORMAT:
    case RW_ERR_INTERNAL:
      return E_FAIL;
    // S_FALSE passes SUCCEEDED, so a reader has to compare with S_OK to tell a message from an
    // empty pipe.
    case RW_NO_MESSAGE:
      return S_FALSE;
    default:
      return E_UNEXPECTED;
  }
}

}  // namespace kx
