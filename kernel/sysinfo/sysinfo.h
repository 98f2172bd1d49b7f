// System information: the pure decisions on a version record, kept apart
// from the system calls so that every platform and version can be tried.
#pragma once
#include <windows.h>

namespace kx {

// The system's name for a version record; false for an unknown platform
// (the name is then "Unknown"). An empty name is a known platform whose
// version has no name.
bool OsNameOf(const OSVERSIONINFOW& v, const wchar_t** name);
// Whether the version record satisfies a requirement of KxOSVersionOK.
bool OsVersionSatisfies(const OSVERSIONINFOW& v, int requirement, int minServicePack);
// Recomputes the two high-colour flags (display settings changed).
void RefreshHighColour();

}  // namespace kx
