// Which user locale a locale test runs under.
//
// Wine takes the user locale of a process from LC_ALL when the process
// starts (LC_ALL=de_DE.UTF-8 gives LCID 1031 with "," as decimal separator,
// ja_JP.UTF-8 gives 1041 and code page 932); no system locale has to be
// installed for it. Setting LC_ALL inside a running test has no effect on
// that process, so each locale is its own CTest entry of the same program
// with ENVIRONMENT LC_ALL=... and KX_TEST_LCID=<the LCID it must give>.
// Every locale program checks that the process really got that LCID
// (locale_check.cpp), so a machine where the mechanism fails shows it instead
// of passing with the wrong locale. Wine also writes the locale's settings into the prefix's
// registry when a process starts with a different LC_ALL, so processes of
// different locales must not start at the same time: the locale entries run
// in a Wine prefix of their own, one at a time (kx_add_test's LOCALE).
#pragma once
#include <windows.h>

#include <cstdlib>

namespace kxtest {

// The LCID the test entry asks for (KX_TEST_LCID), 1033 when unset.
inline LCID ExpectedLcid() {
  const char* v = std::getenv("KX_TEST_LCID");
  return v ? LCID(std::strtoul(v, nullptr, 10)) : 1033;
}

// Index of the locale in tables of {English, German, Japanese} expectations.
inline int LocaleIndex() {
  switch (PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID()))) {
    case LANG_GERMAN: return 1;
    case LANG_JAPANESE: return 2;
    default: return 0;
  }
}

}  // namespace kxtest
