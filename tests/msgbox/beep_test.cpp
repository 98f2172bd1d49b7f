// The system sound of each kind of beep, on its own.
#include <windows.h>
#include <gtest/gtest.h>

#include "msgbox/msgbox.h"

namespace {

TEST(Beep, EachKindNamesItsSystemSound) {
  const struct {
    int kind;
    const wchar_t* sound;
  } cases[] = {{1, L"SystemExclamation"}, {2, L"SystemAsterisk"}, {3, L"SystemQuestion"},
               {4, L"Merrowind_DoneProcessing"}, {9, L"SystemDefault"}, {0, L"SystemDefault"},
               {-1, L"SystemDefault"}};
  for (const auto& c : cases) EXPECT_STREQ(kx::BeepSoundName(c.kind), c.sound) << c.kind;
}

}  // namespace
