// ReWire library results as the driver reports them.
#include <gtest/gtest.h>

#include "library/rewire_status.h"

namespace {

// Holds the table from library result to reported status: result 1 gives 0, result 114 gives 1,
// and the others give failure codes.
TEST(ReWireStatusMapping, EveryResultHasItsStatus) {
  const struct {
    int32_t result;
    uint32_t status;
  } cases[] = {
      {1, 0},           {2, 0x8007000E},  {8, 0x8007000E},  {4, 0x80040964},  {6, 0x80040964},
      {7, 0x80040964},  {5, 0x80004005},  {9, 0x80004005},  {101, 0x80004005}, {105, 0x80004005},
      {110, 0x80004005}, {113, 0x80004005}, {202, 0x80004005}, {114, 1},        {0, 0x8000FFFF},
      {3, 0x8000FFFF},  {100, 0x8000FFFF}, {104, 0x8000FFFF}, {115, 0x8000FFFF}, {-1, 0x8000FFFF},
  };
  // Results 113, 114 and 115 sit side by side with three different statuses, so a range check
  // cannot replace the single cases.
  for (const auto& c : cases)
    EXPECT_EQ(c.status, static_cast<uint32_t>(kx::MapReWireResult(c.result))) << "result " << c.result;
}

}  // namespace
