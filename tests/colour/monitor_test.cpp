// Monitor, rectangle and centring helpers against the suite's real screen
// (one monitor of 1280 x 1024).
#include <windows.h>
#include <gtest/gtest.h>

#include "kx.h"
#include "test_window.h"

namespace {

RECT Screen() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

RECT Work() {
  RECT r;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

struct Seen {
  int count;
  RECT r;
};

BOOL CALLBACK CountMonitor(HMONITOR, HDC, LPRECT r, LPARAM data) {
  auto* s = reinterpret_cast<Seen*>(data);
  ++s->count;
  s->r = *r;
  return TRUE;
}

int W(const RECT& r) { return r.right - r.left; }
int H(const RECT& r) { return r.bottom - r.top; }

TEST(Monitor, TheScreenIsOneMonitorOfItsRealSize) {
  ASSERT_EQ(W(Screen()), 1280);
  ASSERT_EQ(H(Screen()), 1024);
  Seen seen = {0, {}};
  ASSERT_TRUE(KxMonitor_EnumDisplayMonitors(nullptr, nullptr, CountMonitor, LPARAM(&seen)));
  const RECT screen = Screen(), work = Work();
  EXPECT_EQ(seen.count, 1);
  EXPECT_TRUE(EqualRect(&seen.r, &screen));
  RECT r;
  ASSERT_TRUE(KxMonitor_GetMonitorRectFromPt(10, 10, &r, FALSE));
  EXPECT_TRUE(EqualRect(&r, &screen));
  ASSERT_TRUE(KxMonitor_GetMonitorRectFromPt(5000, -5000, &r, TRUE));
  EXPECT_TRUE(EqualRect(&r, &work));
}

TEST(Monitor, PointsAndRectanglesOnAndOffTheScreen) {
  const struct {
    POINT pt;
    bool on;
  } points[] = {{{0, 0}, true}, {{1279, 1023}, true}, {{1280, 10}, false}, {{-1, 10}, false}, {{640, 5000}, false}};
  for (const auto& p : points) {
    EXPECT_EQ(KxMonitor_IsPointOnScreen(p.pt) != FALSE, p.on) << p.pt.x << "," << p.pt.y;
    EXPECT_EQ(KxMonitor_MonitorFromPoint(p.pt, MONITOR_DEFAULTTONULL) != nullptr, p.on);
    EXPECT_NE(KxMonitor_MonitorFromPoint(p.pt, MONITOR_DEFAULTTONEAREST), nullptr);
  }
  const struct {
    RECT r;
    bool on;
  } rects[] = {{{1270, 10, 1400, 100}, true}, {{1280, 10, 1400, 100}, false}, {{-100, -100, 1, 1}, true},
               {{-100, -100, 0, 0}, false}};
  for (const auto& c : rects) EXPECT_EQ(KxMonitor_IsRectOnScreen(&c.r) != FALSE, c.on) << c.r.left << "," << c.r.top;
}

TEST(Monitor, ClippingMovesIntoTheMonitorWithoutResizing) {
  const RECT s = Screen();
  const struct {
    RECT in, out;
  } cases[] = {
      {{1300, 100, 1400, 200}, {1180, 100, 1280, 200}},
      {{-50, -60, 50, 40}, {0, 0, 100, 100}},
      {{100, 1000, 300, 1100}, {100, 924, 300, 1024}},
      {{10, 10, 20, 20}, {10, 10, 20, 20}},
      {{-10, 0, 1290, 100}, {0, 0, 1300, 100}},  // wider than the monitor: left edge kept inside
  };
  for (const auto& c : cases) {
    RECT r = c.in;
    ASSERT_TRUE(KxMonitor_ClipRectToMonitor(nullptr, &r, FALSE));
    EXPECT_TRUE(EqualRect(&r, &c.out)) << c.in.left << "," << c.in.top << " -> " << r.left << "," << r.top;
  }
  (void)s;
}

TEST(Monitor, CentringOnTheWindowsMonitor) {
  uitest::TestWindow w(5, 5, 200, 100);
  ASSERT_NE(w.get(), nullptr);
  RECT r = {0, 0, 200, 100};
  ASSERT_TRUE(KxMonitor_CenterRectToMonitor(w.get(), &r, FALSE));
  EXPECT_EQ(r.left, 540);
  EXPECT_EQ(r.top, 462);
  EXPECT_EQ(W(r), 200);
  ASSERT_TRUE(KxMonitor_CenterWindow(w.get()));
  const RECT after = w.Rect();
  EXPECT_EQ(after.left, 540);
  EXPECT_EQ(after.top, 462);
  EXPECT_EQ(H(after), 100);
}

TEST(Monitor, AWindowOffTheScreenIsBroughtBack) {
  uitest::TestWindow w(3000, 3000, 200, 100);
  ASSERT_NE(w.get(), nullptr);
  ASSERT_FALSE(KxMonitor_IsWindowOnScreen(w.get()));
  ASSERT_TRUE(KxMonitor_MakeSureWindowIsVisible(w.get()));
  const RECT r = w.Rect();
  EXPECT_TRUE(KxMonitor_IsWindowOnScreen(w.get()));
  EXPECT_EQ(r.right, Work().right);
  EXPECT_EQ(r.bottom, Work().bottom);
  EXPECT_EQ(W(r), 200);
  EXPECT_FALSE(KxMonitor_MakeSureWindowIsVisible(w.get()));  // already visible: left alone
}

TEST(DesktopRect, ForcedOntoTheWorkAreaNeverResized) {
  const RECT work = Work();
  const struct {
    RECT in;
    int dx, dy;
  } cases[] = {
      {{work.right - 50, 100, work.right + 50, 200}, -50, 0},
      {{work.right - 50, work.top - 30, work.right + 50, work.top + 70}, -50, 30},
      {{work.left - 20, 100, work.left + 80, 200}, 20, 0},
      {{100, work.bottom - 10, 200, work.bottom + 40}, 0, -40},
      {{100, 100, 200, 200}, 0, 0},
  };
  for (const auto& c : cases) {
    RECT r = c.in;
    ASSERT_TRUE(KxForceRectOntoDesktop(&r, 0, 0));
    EXPECT_EQ(r.left - c.in.left, c.dx) << c.in.left;
    EXPECT_EQ(r.top - c.in.top, c.dy) << c.in.top;
    EXPECT_EQ(W(r), W(c.in));
    EXPECT_EQ(H(r), H(c.in));
  }
  RECT m = {work.left, 100, work.left + 100, 200};
  KxForceRectOntoDesktop(&m, 8, 0);
  EXPECT_EQ(m.left, work.left + 8);
}

TEST(DesktopRect, PopupBesideItsAnchor) {
  const struct {
    RECT anchor;
    POINT origin;  // expected top-left of a 100 x 50 pop-up
  } cases[] = {
      {{100, 100, 150, 120}, {150, 120}},    // upper left: right of and below the anchor
      {{1100, 100, 1150, 120}, {1000, 120}}, // upper right: left of it
      {{100, 900, 150, 920}, {150, 850}},    // lower left: above it
  };
  for (const auto& c : cases) {
    RECT p = {0, 0, 100, 50};
    ASSERT_TRUE(KxForcePopupRectOntoDesktop(&p, &c.anchor, 0, 0));
    EXPECT_EQ(p.left, c.origin.x);
    EXPECT_EQ(p.top, c.origin.y);
    EXPECT_EQ(W(p), 100);
  }
}

TEST(WindowCentre, UpperThirdOfTheScreenForAWindowWithoutParent) {
  uitest::TestWindow w(7, 9, 300, 120);
  ASSERT_TRUE(KxWndCenter(w.get(), nullptr, POINT{0, 0}, KXWC_PARENT | KXWC_UPPERTHIRD));
  const RECT r = w.Rect();
  EXPECT_EQ(r.left, (1280 - 300) / 2);
  EXPECT_EQ(r.top, 1024 / 3 - 120 / 3);
  EXPECT_EQ(W(r), 300);
  ASSERT_TRUE(KxWndCenter(w.get(), nullptr, POINT{400, 300}, KXWC_POINT));
  EXPECT_EQ(w.Rect().left, 250);
  EXPECT_EQ(w.Rect().top, 240);
  ASSERT_TRUE(KxWndCenter(w.get(), nullptr, POINT{0, 0}, KXWC_CENTER));
  EXPECT_EQ(w.Rect().top, (1024 - 120) / 2);
}

TEST(WindowCentre, AChildIsCentredInItsParentInParentCoordinates) {
  uitest::TestWindow parent(100, 100, 400, 300);
  uitest::TestWindow child(0, 0, 100, 60, WS_CHILD | WS_VISIBLE, parent.get());
  ASSERT_TRUE(KxWndCenter(child.get(), parent.get(), POINT{0, 0}, KXWC_CENTER));
  const RECT r = child.Rect();
  EXPECT_EQ(r.left, 100 + 150);
  EXPECT_EQ(r.top, 100 + 120);
}

TEST(WindowCaption, VisibleWhenTheStripOverlapsTheScreenByHalfItsHeight) {
  const int caption = GetSystemMetrics(SM_CYSMCAPTION);
  const int need = caption <= 5 ? 3 : caption / 2;
  const struct {
    RECT r;
    bool visible;
  } cases[] = {
      {{100, 100, 400, 300}, true},
      {{100, 1024 - need, 400, 1200}, true},
      {{100, 1024 - need + 1, 400, 1200}, false},
      {{-400, 100, -1, 300}, false},
      {{1280 - need, 100, 1500, 300}, true},
      {{1280 - need + 1, 100, 1500, 300}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(KxIsWindowCaptionVisible(&c.r) != FALSE, c.visible) << c.r.left << "," << c.r.top;
}

}  // namespace
