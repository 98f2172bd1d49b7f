// The formatter's internal entry, linked statically: the bounded formatter
// cuts and terminates at every capacity.
#include <gtest/gtest.h>

#include <cwchar>

#include "inat/inat.h"
#include "printf/printf.h"

namespace {

// Every capacity gets the same text cut to capacity - 1 characters and
// terminated, and nothing is written past the capacity.
TEST(BoundedFormatter, CutsAndTerminatesAtEveryCapacity) {
  ASSERT_TRUE(kx::StartTokenTable(nullptr));
  ASSERT_TRUE(kx::StartInternationals(nullptr));
  const wchar_t* format = L"%s|$d|%08.3f|$(1234567)|$:|$(SMPTE.Whole)|%I64d|%5c|$.2z";
  wchar_t full[256];
  size_t total = kx::FormatInto(full, 256, format, L"name", 1234567, 3.25, -5000000000LL, L'x', 123456);
  ASSERT_GT(total, 40u);
  for (size_t cap = 0; cap <= total + 2; ++cap) {
    wchar_t buf[300];
    wmemset(buf, L'#', 300);
    size_t n = kx::FormatInto(buf, cap, format, L"name", 1234567, 3.25, -5000000000LL, L'x', 123456);
    size_t want = cap == 0 ? 0 : (cap - 1 < total ? cap - 1 : total);
    ASSERT_EQ(n, want) << cap;
    if (cap) {
      ASSERT_EQ(buf[n], 0) << cap;
      ASSERT_EQ(wmemcmp(buf, full, n), 0) << cap;
    }
    for (size_t i = cap; i < 300; ++i) ASSERT_EQ(buf[i], L'#') << "written past capacity " << cap;
  }
  wchar_t text[16];
  EXPECT_EQ(kx::FormatText(text, 16, L"100% %d $d"), 10u);
  EXPECT_STREQ(text, L"100% %d $d");
  kx::StopTokenTable();
}

}  // namespace
