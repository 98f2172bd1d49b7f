// Part of every locale program (kx_add_locale_tests): the process really
// runs in the user locale its entry asks for, so that a machine where the
// mechanism fails shows it instead of passing with the wrong locale.
#include <windows.h>
#include <gtest/gtest.h>

#include "locale_env.h"

TEST(Locale, TheProcessRunsInTheRequestedLocale) {
  EXPECT_EQ(GetUserDefaultLCID(), kxtest::ExpectedLcid());
}
