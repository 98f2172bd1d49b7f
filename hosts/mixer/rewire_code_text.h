// ReWire result codes in words, for the mixer's failure reports.
#pragma once
#include <stdint.h>

namespace mixer {

// "the library lacks a required entry point" for 101; "unknown code" for a
// code the library does not define.
const wchar_t* ReWireCodeText(int32_t code);

}  // namespace mixer
