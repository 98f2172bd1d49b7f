// System information: the operating-system family, name and version
// requirements, the processor count, the display's colour depth and the
// application's splash window. Values are computed on first use and kept;
// they are idempotent, so no lock guards them.
#include "sysinfo.h"

#include <cstdio>

#include "colour/colour.h"
#include "kx.h"
#include "support/win32_handles.h"

namespace kx {
namespace {

// Reports the Windows version, processor count and display depth, and stores the splash window
// handle. RunningVersion supplies the record that OsNameOf and OsVersionSatisfies judge; both take
// it as a parameter and so work on any version. The two colour flags are filled together by
// ComputeHighColour, on the first query or when KxKernel_UserPrefChanges sees a display or colour
// message. A flag of -1 marks a value not yet computed.
OSVERSIONINFOW RunningVersion() {
  OSVERSIONINFOW v = {};
  v.dwOSVersionInfoSize = sizeof(v);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&v);
#pragma GCC diagnostic pop
  return v;
}

int ServicePackOf(const OSVERSIONINFOW& v) {
  int sp = 0;
  // "Service Pack 3" gives 3; other text, such as the letter suffixes of Windows 98, gives 0.
  if (v.szCSDVersion[0] == 0 || swscanf(v.szCSDVersion, L"Service Pack %d", &sp) != 1) return 0;
  return sp;
}

// Depth is bits per plane times planes: 32 by 1 gives 32, 1 by 4 gives 4. A null context gives 0
// and so never counts as high colour.
int DisplayBits(HDC dc) { return dc ? GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) : 0; }

int g_win95 = -1;      // -1 not yet known
int g_highColour = -1;
int g_allHighColour = -1;
HWND g_splash = nullptr;

BOOL CALLBACK CheckMonitorDepth(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFOEXW mi = {};
  mi.cbSize = sizeof(mi);
  // Stays false when the monitor's details or its device context cannot be had.
  bool high = false;
  if (KxMonitor_GetMonitorInfo(monitor, &mi)) {
    kx::UniqueDc dc(CreateDCW(mi.szDevice, nullptr, nullptr, nullptr));
    high = DisplayBits(dc.get()) >= 16;
  }
  // The flag starts true in ComputeHighColour and is only ever cleared, so one monitor below 16
  // bits decides the result whatever the order.
  if (!high) *reinterpret_cast<bool*>(data) = false;
  return TRUE;
}

void ComputeHighColour() {
  // The temporary WindowDc lives to the end of the statement, so the screen's context is still
  // held while its depth is read.
  g_highColour = DisplayBits(kx::WindowDc(nullptr).get()) >= 16 ? 1 : 0;
  bool all = true;
  // If the monitors cannot be enumerated, the screen's own answer stands in for all of them.
  if (!KxMonitor_EnumDisplayMonitors(nullptr, nullptr, CheckMonitorDepth, reinterpret_cast<LPARAM>(&all)))
    all = g_highColour == 1;
  g_allHighColour = all ? 1 : 0;
}

struct Requirement {
  DWORD platform;
  DWORD major, minor;
  int servicePack;  // -1: the caller's minimum
};

// Requirements by number; any other number is the last row.
const Requirement kRequirements[] = {
    {VER_PLATFORM_WIN32_WINDOWS, 4, 0, -1},  // 0
    {VER_PLATFORM_WIN32_WINDOWS, 4, 1, -1},  // 1
    {VER_PLATFORM_WIN32_WINDOWS, 4, 1, 1},   // 2
    {VER_PLATFORM_WIN32_WINDOWS, 0, 0, -1},  // 3: not a requirement of its own
    {VER_PLATFORM_WIN32_NT, 4, 0, -1},       // 4
    {VER_PLATFORM_WIN32_NT, 5, 0, -1},       // 5
    {VER_PLATFORM_WIN32_NT, 5, 1, -1},       // 6
};
// With version 0.0 as the minimum, any release of this platform with a nonzero major version
// passes, and an NT system fails on the platform alone.
const Requirement kAnyOther = {VER_PLATFORM_WIN32_WINDOWS, 0, 0, -1};

}  // namespace

bool OsNameOf(const OSVERSIONINFOW& v, const wchar_t** name) {
  *name = L"";
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    // Order matters below: minor version 90 has to be tested before the general nonzero case,
    // which is left with Windows 98 and its minor version 10. The Second Edition shows as an A in
    // the second character of the service pack text.
    if (v.dwMajorVersion < 4)
      *name = L"Windows 95";
    else if (v.dwMinorVersion >= 90)
      *name = L"Windows Me";
    else if (v.dwMinorVersion != 0)
      *name = v.szCSDVersion[0] && v.szCSDVersion[1] == L'A' ? L"Windows 98 SE" : L"Windows 98";
    else if (v.dwMajorVersion == 4)
      *name = L"Windows 95";
    return true;
  }
  if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (v.dwMajorVersion < 5)
      *name = L"Windows NT";
    else
      *name = v.dwMinorVersion == 0 ? L"Windows 2000" : L"Windows XP";
    return true;
  }
  *name = L"Unknown";
  return false;
}

bool OsVersionSatisfies(const OSVERSIONINFOW& v, int requirement, int minServicePack) {
  const int count = int(sizeof(kRequirements) / sizeof(kRequirements[0]));
  const Requirement& r = requirement >= 0 && requirement < count ? kRequirements[requirement] : kAnyOther;
  if (v.dwPlatformId != r.platform) return false;
  // The first difference decides, and the service pack counts only when both version numbers are
  // equal. For requirement 6 (5.1) with minimum 2, 5.2 passes without a service pack, 5.1 with
  // pack 1 fails, and 5.1 with pack 2 passes.
  if (v.dwMajorVersion != r.major) return v.dwMajorVersion > r.major;
  if (v.dwMinorVersion != r.minor) return v.dwMinorVersion > r.minor;
  // A pack number in the table overrides the caller's: row 2 asks for 1 whatever minServicePack
  // says.
  const int needed = r.servicePack >= 0 ? r.servicePack : minServicePack;
  return WORD(ServicePackOf(v)) >= WORD(needed);
}

void RefreshHighColour() { ComputeHighColour(); }

}  // namespace kx

using namespace kx;

KX_EXTERN_C BOOL KXAPI KxIsWin95(void) {
  if (g_win95 < 0) g_win95 = RunningVersion().dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
  return g_win95;
}

KX_EXTERN_C BOOL KXAPI KxGetOS(LPWSTR buffer, int size) {
  const wchar_t* name = nullptr;
  const bool known = OsNameOf(RunningVersion(), &name);
  // "Unknown" is copied too, although the result is then FALSE. An empty name leaves the buffer as
  // it was, and a long one is cut to size with its terminator.
  if (buffer && size > 0 && name[0]) lstrcpynW(buffer, name, size);
  return known ? TRUE : FALSE;
}

KX_EXTERN_C BOOL KXAPI KxOSVersionOK(int requirement, int minServicePack) {
  return OsVersionSatisfies(RunningVersion(), requirement, minServicePack) ? TRUE : FALSE;
}

KX_EXTERN_C int KXAPI KxGetProcessorCount(void) {
  SYSTEM_INFO si = {};
  GetSystemInfo(&si);
  return int(si.dwNumberOfProcessors);
}

// The buffer must hold five characters: four codes and the terminator.
KX_EXTERN_C LPWSTR KXAPI KxFourCCToStringCPU(DWORD value, LPWSTR buffer) {
  if (!buffer) return buffer;
  for (int i = 0; i < 4; ++i) {
    // The lowest byte comes first: 0x34363248 gives 0x48, 0x32, 0x36, 0x34, which reads "H264".
    const unsigned c = (value >> (8 * i)) & 0xFF;
    // A byte outside printable ASCII becomes a zero, so the text ends there for the reader; the
    // value 1 reads as empty.
    buffer[i] = (c >= 32 && c <= 126) ? wchar_t(c) : 0;
  }
  buffer[4] = 0;
  return buffer;
}

KX_EXTERN_C BOOL KXAPI KxIsHighColor(void) {
  if (g_highColour < 0) ComputeHighColour();
  return g_highColour;
}

KX_EXTERN_C BOOL KXAPI KxIsAllMonitorsHighColor(void) {
  if (g_allHighColour < 0) ComputeHighColour();
  return g_allHighColour;
}

KX_EXTERN_C LRESULT KXAPI KxKernel_UserPrefChanges(HWND, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_SYSCOLORCHANGE:
      // The cached flags would otherwise keep their first answer after the user changes the
      // display.
      ComputeHighColour();
      ColourReleaseObjects();
      return 0;
    case WM_DISPLAYCHANGE:
      ComputeHighColour();
      return 0;
    default:
      // Returning the message's own number tells the caller that it was not handled here; the
      // handled ones return 0.
      return message;
  }
}

KX_EXTERN_C HWND KXAPI KxKernel_SetSplash(HWND splash) {
  g_splash = splash;
  // This is the handle just stored, not the previous one. The window is neither checked nor
  // destroyed here, and null clears the entry.
  return g_splash;
}
