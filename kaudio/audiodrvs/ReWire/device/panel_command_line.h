// The command line that starts the workstation as the device's panel.
#pragma once
#include <stddef.h>

namespace kx {

constexpr size_t kCommandLineChars = 261;  // 260 characters and the NUL

// From the module's full path: the module's folder, or the folder that holds
// its "Audio Hardware Drivers" folder when the module lies inside one, then
// "tarn60.exe" there, quoted, followed by " -REWIREDEVICE". Only a whole
// folder named "Audio Hardware Drivers" counts. When the path has no folder,
// or the command line would exceed 260 characters, out stays empty and the
// result is false (starting then fails cleanly).
bool BuildPanelCommandLine(const wchar_t* modulePath, wchar_t out[kCommandLineChars]);

// The same from this module's own path in its long form.
bool BuildModulePanelCommandLine(wchar_t out[kCommandLineChars]);

}  // namespace kx
