// ReWire result codes in words, for the mixer's failure reports.
#pragma once
#include <stdint.h>

namespace mixer {

// "the library lacks a required entry point" for 101; "unknown code" for a
// code the library does not define.
const wchar_t* ReWireCodeText(int32_t code);

// What the path given to the device loader is, as far as the reason for a
// failed load goes.
enum class LoadTarget { kMissing, kFolder, kFile };
// The reason a device module did not load: the code's words, except that a
// path that is there is never called "not found" (a folder, or a file that is
// no loadable module).
const wchar_t* DeviceLoadFailureText(int32_t code, LoadTarget target);

}  // namespace mixer
