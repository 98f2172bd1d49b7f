#include "rewire_code_text.h"

#include "interface/rewire_records.h"

namespace mixer {

namespace {

const struct {
  int32_t code;
  const wchar_t* text;
} kCodes[] = {
    {RW_OK, L"success"},
    {RW_ERR_BUSY, L"the port's panel end is taken"},
    {RW_ERR_NOT_OPEN, L"the library side is not open"},
    {RW_ERR_ALREADY_OPEN, L"already open"},
    {RW_ERR_SIGNATURE_IN_USE, L"the port signature is in use"},
    {RW_ERR_NO_MEMORY, L"out of memory, or a shared block cannot be made"},
    {RW_ERR_LIBRARY_NOT_FOUND, L"the module was not found, or is of the wrong version"},
    {RW_ERR_LIBRARY_FILE_MISSING, L"a file the module needs is missing"},
    {RW_ERR_ENTRY_MISSING, L"the module lacks a device entry point"},
    {RW_ERR_BAD_PARAMETER, L"bad parameter"},
    {RW_ERR_BAD_HANDLE, L"not a live port or connection"},
    {RW_ERR_NO_SUCH_PORT, L"no device port with that signature"},
    {RW_ERR_DOES_NOT_FIT, L"the message does not fit the pipe"},
    {RW_ERR_MIXER_NOT_RUNNING, L"no mixer runs"},
    {RW_NOT_CONNECTED, L"not connected"},
    {RW_PANEL_CONNECTED, L"a panel is connected"},
    {RW_PANEL_GONE, L"the panel went away"},
    {RW_ERR_LIBRARY_BAD_FORMAT, L"the file is not a loadable 32-bit module"},
    {RW_NO_MESSAGE, L"no message"},
};

}  // namespace

const wchar_t* ReWireCodeText(int32_t code) {
  // The first match wins, so each code needs one entry; the order of the entries matters only for
  // duplicates.
  for (const auto& c : kCodes)
    if (c.code == code) return c.text;
  // The fallback keeps the result non-null, so callers can print it directly.
  return L"unknown code";
}

const wchar_t* DeviceLoadFailureText(int32_t code, LoadTarget target) {
  const bool notLoadable = code == RW_ERR_LIBRARY_NOT_FOUND || code == RW_ERR_LIBRARY_BAD_FORMAT;
  if (notLoadable && target == LoadTarget::kFolder) return L"the path is a folder, not a module";
  if (notLoadable && target == LoadTarget::kFile) return L"the file is not a loadable 32-bit module";
  return ReWireCodeText(code);
}

}  // namespace mixer
