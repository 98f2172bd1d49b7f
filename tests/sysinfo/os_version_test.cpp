// The operating-system decisions on their own: the name of each family and
// version, and the version requirement with its service pack.
#include <windows.h>
#include <gtest/gtest.h>

#include "sysinfo/sysinfo.h"

namespace {

// Hand-built version records are run through kx::OsNameOf and kx::OsVersionSatisfies, so the
// results do not depend on the system running the tests. Version() builds each record from zeroes,
// and lstrcpynW cuts the service pack text to 127 characters and a terminator. Both tests walk a
// table of records with the expected answer beside each.
OSVERSIONINFOW Version(DWORD platform, DWORD major, DWORD minor, const wchar_t* csd) {
  OSVERSIONINFOW v = {};
  v.dwOSVersionInfoSize = sizeof(v);
  v.dwPlatformId = platform;
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  lstrcpynW(v.szCSDVersion, csd, 128);
  return v;
}

constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS, kNT = VER_PLATFORM_WIN32_NT;

TEST(OsName, NamesEachFamilyAndVersion) {
  struct Case {
    OSVERSIONINFOW v;
    // The result and the name are separate: 9x 5.0 is known yet has an empty name, while Win32s is
    // not known but still gets the text "Unknown".
    bool known;
    const wchar_t* name;
  } cases[] = {
      {Version(k9x, 3, 95, L""), true, L"Windows 95"},
      {Version(k9x, 4, 0, L""), true, L"Windows 95"},
      {Version(k9x, 4, 10, L" A"), true, L"Windows 98 SE"},
      {Version(k9x, 4, 10, L""), true, L"Windows 98"},
      {Version(k9x, 4, 90, L""), true, L"Windows Me"},
      {Version(k9x, 5, 0, L""), true, L""},
      {Version(kNT, 4, 0, L""), true, L"Windows NT"},
      {Version(kNT, 5, 0, L""), true, L"Windows 2000"},
      {Version(kNT, 5, 1, L""), true, L"Windows XP"},
      {Version(kNT, 5, 2, L""), true, L"Windows XP"},
      {Version(VER_PLATFORM_WIN32s, 3, 1, L""), false, L"Unknown"},
  };
  for (const auto& c : cases) {
    // Starting from null makes a call that sets no name fail, since EXPECT_STREQ treats null as
    // different even from an empty string.
    const wchar_t* name = nullptr;
    EXPECT_EQ(kx::OsNameOf(c.v, &name), c.known);
    EXPECT_STREQ(name, c.name) << c.v.dwMajorVersion << "." << c.v.dwMinorVersion;
  }
}

TEST(OsVersionRequirement, ComparesPlatformVersionAndServicePack) {
  struct Case {
    OSVERSIONINFOW v;
    // The service pack decides only at the lowest accepted version: requirement 6 with pack 2
    // refuses 5.1 with "Service Pack 1", yet takes 6.0 with no pack text. Text without a number,
    // such as "garbage", does not meet pack 1.
    int requirement, servicePack;
    bool ok;
  } cases[] = {
      {Version(kNT, 5, 1, L"Service Pack 2"), 6, 2, true},
      {Version(kNT, 5, 1, L"Service Pack 1"), 6, 2, false},
      {Version(kNT, 6, 0, L""), 6, 2, true},
      {Version(kNT, 5, 0, L"Service Pack 4"), 6, 0, false},
      {Version(kNT, 5, 1, L""), 6, 0, true},
      {Version(kNT, 5, 1, L"garbage"), 6, 1, false},
      {Version(kNT, 4, 0, L"Service Pack 6"), 4, 6, true},
      {Version(kNT, 5, 0, L""), 5, 0, true},
      {Version(k9x, 4, 10, L""), 1, 0, true},
      {Version(k9x, 4, 1, L""), 2, 0, false},  // requirement 2 always needs service pack 1
      {Version(k9x, 4, 1, L"Service Pack 1"), 2, 0, true},
      {Version(k9x, 4, 10, L""), 2, 0, true},  // a higher minor version passes
      {Version(k9x, 4, 0, L""), 0, 0, true},
      {Version(kNT, 5, 1, L""), 0, 0, false},  // wrong platform
      {Version(k9x, 4, 0, L""), 99, 0, true},   // any other number: the 95 family
      {Version(kNT, 10, 0, L""), 99, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kx::OsVersionSatisfies(c.v, c.requirement, c.servicePack), c.ok)
        << c.v.dwMajorVersion << "." << c.v.dwMinorVersion << " requirement " << c.requirement;
}

}  // namespace
