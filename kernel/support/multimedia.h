// The system's multimedia library (winmm), loaded at its first use instead
// of with the module: a process that loads the module only for its device
// role, or only to look at it, never loads it. Kept from the first use
// until the kernel stops.
#pragma once
#include <windows.h>

namespace kx {

// The system time in milliseconds (timeGetTime); GetTickCount when the
// library cannot be had. The first call loads the library; later calls
// make no other system call.
DWORD MultimediaMilliseconds();

// Plays the system sound `name` (sndPlaySoundW with `flags`); FALSE when
// the library cannot be had.
BOOL PlaySystemSound(const wchar_t* name, UINT flags);

// Kernel stop: lets go of the library if a call loaded it.
void MultimediaStop();

}  // namespace kx
