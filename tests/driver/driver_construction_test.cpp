// The driver's objects begin their lifetime through their constructors: the
// state construction gives them holds in the objects the driver makes, and
// their owners start empty.
#include <gtest/gtest.h>

#include "driver/cycle/driver_objects.h"

using namespace rwdrv;

namespace {

TEST(DriverConstruction, TheOutputDeviceStartsInItsConstructedState) {
  ReWireOutputDevice* d = OutputDevice_Allocate(nullptr);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(8192u, d->pipe0Capacity);
  EXPECT_EQ(8192u, d->pipe1Capacity);
  EXPECT_EQ(15, d->threadPriority) << "time-critical until the settings say otherwise";
  EXPECT_EQ(0, d->refs);
  EXPECT_EQ(0, d->openCount);
  EXPECT_FALSE(d->block.mapped());
  EXPECT_FALSE(d->block.HasEvents());
  EXPECT_FALSE(d->transportThread);
  OutputDevice_Destroy(d);
}

TEST(DriverConstruction, APortStartsWithItsPlaceholderFormat) {
  ReWirePort* p = Port_Allocate(4, nullptr);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(4u, p->number);
  EXPECT_EQ(1u, p->format.formatTag);
  EXPECT_EQ(2u, p->format.channels);
  EXPECT_EQ(44100u, p->format.samplesPerSec);
  EXPECT_EQ(16u, p->format.bitsPerSample);
  EXPECT_EQ(nullptr, p->renderBuffer);
  Port_Destroy(p);
}

}  // namespace
