// The workstation's command line.
#include "device/panel_command_line.h"

#include <windows.h>
#include <wchar.h>

#include "support/module_instance.h"

namespace kx {

// Builds the quoted executable path and its switch by cutting the module path back to a folder and
// appending fixed strings. BuildModulePanelCommandLine feeds it the module's long path, because
// the folder search compares names exactly, case included, and a short 8.3 name would not match.
bool BuildPanelCommandLine(const wchar_t* modulePath, wchar_t out[kCommandLineChars]) {
  static const wchar_t kDriversFolder[] = L"\\Audio Hardware Drivers\\";
  static const wchar_t kExecutable[] = L"tarn60.exe";
  static const wchar_t kSwitch[] = L" -REWIREDEVICE";
  out[0] = 0;
  if (!modulePath) return false;
  const wchar_t* slash = wcsrchr(modulePath, L'\\');
  if (!slash) return false;
  size_t folder = size_t(slash - modulePath) + 1;  // keeps the trailing backslash
  for (const wchar_t* p = modulePath; p + 1 < modulePath + folder; ++p) {
    if (wcsncmp(p, kDriversFolder, wcslen(kDriversFolder)) == 0 && p + wcslen(kDriversFolder) <= modulePath + folder) {
      folder = size_t(p - modulePath) + 1;
      break;
    }
  }
  const size_t total = 1 + folder + wcslen(kExecutable) + 1 + wcslen(kSwitch);
  // The fixed parts take 1 + 10 + 1 + 14 = 26 characters, so a folder of 234 still fits and 235 is
  // refused.
  if (total > kCommandLineChars - 1) return false;
  size_t at = 0;
  out[at++] = L'"';
  wmemcpy(out + at, modulePath, folder);
  at += folder;
  wmemcpy(out + at, kExecutable, wcslen(kExecutable));
  at += wcslen(kExecutable);
  out[at++] = L'"';
  wmemcpy(out + at, kSwitch, wcslen(kSwitch));
  at += wcslen(kSwitch);
  out[at] = 0;
  return true;
}

bool BuildModulePanelCommandLine(wchar_t out[kCommandLineChars]) {
  out[0] = 0;
  wchar_t path[MAX_PATH + 1], longPath[MAX_PATH + 1];
  DWORD n = GetModuleFileNameW(ModuleInstance(), path, MAX_PATH + 1);
  // A truncated path returns MAX_PATH + 1 and is refused here.
  if (n == 0 || n > MAX_PATH) return false;
  DWORD m = GetLongPathNameW(path, longPath, MAX_PATH + 1);
  if (m == 0 || m > MAX_PATH) return false;
  return BuildPanelCommandLine(longPath, out);
}

}  // namespace kx
