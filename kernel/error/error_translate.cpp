// Translation of system and common-dialog error numbers into status codes.
#include "kx.h"

namespace {

// Turns error numbers from two Windows sources into status codes. Each exported function hands its
// own constant table to one shared search, which returns the status of the first row that matches
// the number. Nothing is stored between calls.
struct Translation {
  DWORD from;
  HRESULT to;
};

// Win32 error numbers; every other number gives E_FAIL.
const Translation kWin32[] = {
    {ERROR_SUCCESS, S_OK},
    {ERROR_INVALID_FUNCTION, E_INVALIDARG},
    {ERROR_FILE_NOT_FOUND, KX_E_NOT_FOUND},
    {ERROR_PATH_NOT_FOUND, KX_E_NOT_FOUND},
    {ERROR_TOO_MANY_OPEN_FILES, KX_E_TOO_MANY_FILES},
    {ERROR_INVALID_HANDLE, E_HANDLE},
    {ERROR_OUTOFMEMORY, E_OUTOFMEMORY},
    {ERROR_NO_MORE_SEARCH_HANDLES, E_OUTOFMEMORY},
    {ERROR_INVALID_DRIVE, (HRESULT)0x800404B0L},
    {ERROR_SHARING_VIOLATION, KX_E_SHARING},
    {ERROR_HANDLE_DISK_FULL, KX_E_DISK_FULL},
    {ERROR_DISK_FULL, KX_E_DISK_FULL},
    {ERROR_FILE_EXISTS, KX_E_FILE_EXISTS},
    {ERROR_OPEN_FAILED, KX_E_FILE_OPEN},
    {ERROR_CALL_NOT_IMPLEMENTED, E_NOTIMPL},
    {ERROR_INVALID_NAME, KX_E_BAD_FILE_NAME},
    {ERROR_MOD_NOT_FOUND, KX_E_NOT_FOUND},
    {ERROR_PROC_NOT_FOUND, KX_E_NOT_FOUND},
    {ERROR_BUSY, KX_E_BUSY},
};

// Common-dialog extended errors; every other number gives E_FAIL.
const Translation kCommDlg[] = {
    {0, S_OK},
    {0x0001, E_INVALIDARG},  {0x0003, E_INVALIDARG}, {0x0004, E_INVALIDARG}, {0x000B, E_INVALIDARG},
    {0x3003, E_INVALIDARG},  {0x4001, E_INVALIDARG}, {0xFFFF, E_INVALIDARG},
    {0x0002, E_OUTOFMEMORY}, {0x0005, E_OUTOFMEMORY}, {0x0007, E_OUTOFMEMORY}, {0x0008, E_OUTOFMEMORY},
    {0x0009, E_OUTOFMEMORY}, {0x000A, E_OUTOFMEMORY}, {0x3001, E_OUTOFMEMORY},
    {0x0006, KX_E_RESOURCE_MISSING},
    {0x3002, KX_E_BAD_FILE_NAME},
};

// Taking the array by reference lets N follow the table's length, so a new row is searched without
// a count to update.
template <size_t N>
HRESULT Translate(const Translation (&table)[N], DWORD from) {
  // Zero has no special case: it succeeds only because each table has a row for it, and without
  // that row it would end as E_FAIL.
  for (const auto& t : table)
    if (t.from == from) return t.to;
  return E_FAIL;
}

}  // namespace

// Expects the plain Win32 number: 2 gives KX_E_NOT_FOUND, while the wrapped form 0x80070002
// matches no row and gives E_FAIL.
KX_EXTERN_C HRESULT KXAPI KxErrorHandler_TranslateWin32Error(DWORD error) { return Translate(kWin32, error); }
// The tables are not interchangeable: 2 means E_OUTOFMEMORY here.
KX_EXTERN_C HRESULT KXAPI KxErrorHandler_TranslateCommDlgError(DWORD error) { return Translate(kCommDlg, error); }
