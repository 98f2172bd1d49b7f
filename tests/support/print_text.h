// KxVPrintF into a buffer of the tests, checking that its result is the
// length of the text it wrote.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cwchar>
#include <string>

#include "kx.h"

namespace kxtest {

inline std::wstring Print(const wchar_t* format, ...) {
  static WCHAR out[8192];
  va_list ap;
  va_start(ap, format);
  int n = KxVPrintF(out, format, ap);
  va_end(ap);
  EXPECT_EQ(n, int(wcslen(out))) << format;
  return out;
}

}  // namespace kxtest
