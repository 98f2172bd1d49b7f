// The single-monitor behaviour, used where the system has no multiple-
// monitor functions: one monitor, KXMONITOR_PRIMARY, covers the screen.
#include <windows.h>
#include <gtest/gtest.h>

#include "kx.h"
#include "colour/monitor.h"

namespace {

// Switches the module to its single-monitor fallback and checks lookup, information and
// enumeration against the real screen size. The fixture turns the fallback on before each test and
// off afterwards, and CountMonitor gathers what the enumeration reports in a Seen. The fixed
// coordinates need a screen more than 1200 and at most 2000 pixels wide, and more than 1000 high.
struct Seen {
  int count;
  RECT r;
  HMONITOR m;
};

BOOL CALLBACK CountMonitor(HMONITOR m, HDC, LPRECT r, LPARAM data) {
  auto* s = reinterpret_cast<Seen*>(data);
  ++s->count;
  // The rectangle is copied because the pointer is good only during the callback.
  s->r = *r;
  s->m = m;
  return TRUE;
}

class SingleMonitor : public ::testing::Test {
 protected:
  void SetUp() override { kx::MonitorResolve(false); }
  // The setting outlives the fixture, so it must be put back for the tests that follow.
  void TearDown() override { kx::MonitorResolve(true); }
};

TEST_F(SingleMonitor, FromPointAndRectGiveTheOneMonitorOrNull) {
  const struct {
    POINT pt;
    DWORD flags;
    HMONITOR want;
  } cases[] = {
      {{10, 10}, MONITOR_DEFAULTTONULL, KXMONITOR_PRIMARY},
      {{5000, 10}, MONITOR_DEFAULTTONULL, nullptr},
      {{5000, 10}, MONITOR_DEFAULTTOPRIMARY, KXMONITOR_PRIMARY},
      {{-5, -5}, MONITOR_DEFAULTTONEAREST, KXMONITOR_PRIMARY},
  };
  for (const auto& c : cases) EXPECT_EQ(KxMonitor_MonitorFromPoint(c.pt, c.flags), c.want) << c.pt.x;
  RECT off = {2000, 2000, 2100, 2100}, on = {1200, 1000, 1300, 1100};
  EXPECT_EQ(KxMonitor_MonitorFromRect(&off, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(KxMonitor_MonitorFromRect(&on, MONITOR_DEFAULTTONULL), KXMONITOR_PRIMARY);
  EXPECT_EQ(KxMonitor_MonitorFromRect(&off, MONITOR_DEFAULTTONEAREST), KXMONITOR_PRIMARY);
}

TEST_F(SingleMonitor, InformationNamesTheDisplayInTheExtendedForm) {
  MONITORINFOEXW mi = {};
  // The size tells the call which structure it was given; only the extended one has room for
  // szDevice.
  mi.cbSize = sizeof(mi);
  ASSERT_TRUE(KxMonitor_GetMonitorInfo(KXMONITOR_PRIMARY, &mi));
  EXPECT_EQ(mi.rcMonitor.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(mi.rcMonitor.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(mi.dwFlags, DWORD(MONITORINFOF_PRIMARY));
  EXPECT_STREQ(mi.szDevice, L"DISPLAY");
  MONITORINFO small = {};
  small.cbSize = sizeof(small);
  ASSERT_TRUE(KxMonitor_GetMonitorInfo(KXMONITOR_PRIMARY, &small));
  // A handle other than KXMONITOR_PRIMARY is refused.
  EXPECT_FALSE(KxMonitor_GetMonitorInfo(HMONITOR(1), &small));
}

TEST_F(SingleMonitor, EnumerationClipsToTheGivenRectangle) {
  Seen seen = {0, {}, nullptr};
  RECT clip = {1000, 900, 2000, 2000};
  ASSERT_TRUE(KxMonitor_EnumDisplayMonitors(nullptr, &clip, CountMonitor, LPARAM(&seen)));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.m, KXMONITOR_PRIMARY);
  EXPECT_EQ(seen.r.right, GetSystemMetrics(SM_CXSCREEN));
  // The callback gets the overlap of clip and screen: the left edge is the larger of 0 and 1000,
  // the right edge the smaller of screen width and 2000.
  EXPECT_EQ(seen.r.left, 1000);
  RECT away = {3000, 3000, 3100, 3100};
  seen.count = 0;
  ASSERT_TRUE(KxMonitor_EnumDisplayMonitors(nullptr, &away, CountMonitor, LPARAM(&seen)));
  // Without an overlap the call still succeeds but never runs the callback.
  EXPECT_EQ(seen.count, 0);
}

}  // namespace
