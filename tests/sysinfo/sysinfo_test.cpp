// System information through the module's exports.
#include <windows.h>
#include <gtest/gtest.h>

#include <float.h>

#include "kx.h"

namespace {

// Calls the module's exports on the running system and takes many of the expected values from
// Windows itself or from the processor's registers, so they follow the machine; the colour-depth
// checks rely on the suite's screen instead. The tests that send messages to the module or store a
// splash window change state that outlives the call, so the splash test ends by setting its handle
// back to null.
TEST(FourCC, BytesLowestFirstAndNonPrintableBytesEndTheText) {
  const struct {
    DWORD value;
    const wchar_t* text;
  } cases[] = {
      {0x44434241, L"ABCD"}, {0x00434241, L"ABC"}, {0x44004241, L"AB"}, {0x4443421F, L""}, {0x7E202020, L"   ~"},
  };
  for (const auto& c : cases) {
    wchar_t buf[6] = {L'x', L'x', L'x', L'x', L'x', L'#'};
    EXPECT_EQ(KxFourCCToStringCPU(c.value, buf), buf);
    EXPECT_STREQ(buf, c.text) << std::hex << c.value;
    // EXPECT_STREQ stops at the first terminator, so this separately requires the fifth character
    // to be zero when the text ends early: 0x44004241 has a zero third byte and gives "AB".
    EXPECT_EQ(buf[4], 0);
    EXPECT_EQ(buf[5], L'#');  // nothing past the fifth character
  }
}

TEST(OperatingSystem, NameAndFamilyAgreeWithTheSystemsVersion) {
  OSVERSIONINFOW v = {};
  v.dwOSVersionInfoSize = sizeof(v);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ASSERT_TRUE(GetVersionExW(&v));
#pragma GCC diagnostic pop
  EXPECT_EQ(KxIsWin95(), v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS);
  wchar_t name[64] = L"";
  ASSERT_TRUE(KxGetOS(name, 64));
  if (v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 5) {
    // From major version 5 on, only the minor number picks the name: 6.1 expects "Windows XP" and
    // 10.0 expects "Windows 2000".
    EXPECT_STREQ(name, v.dwMinorVersion == 0 ? L"Windows 2000" : L"Windows XP");
  }
  wchar_t tiny[4] = L"zzz";
  KxGetOS(tiny, 4);
  EXPECT_EQ(lstrlenW(tiny), 3);  // cut to the buffer
  EXPECT_EQ(KxOSVersionOK(KXOS_WIN2000, 0), v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 5);
}

TEST(Processor, CountIsTheSystemsCount) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_EQ(KxGetProcessorCount(), int(si.dwNumberOfProcessors));
  EXPECT_GE(KxGetProcessorCount(), 1);
}

TEST(Display, HighColourOnTheSuitesScreen) {
  // The suite's screen is 24 bits deep.
  EXPECT_TRUE(KxIsHighColor());
  EXPECT_TRUE(KxIsAllMonitorsHighColor());
}

TEST(Display, PreferenceChangesRefreshAndOtherMessagesPassThrough) {
  HBRUSH before = KxGetUIBrush(COLOR_WINDOW);
  EXPECT_EQ(KxKernel_UserPrefChanges(nullptr, WM_DISPLAYCHANGE, 24, 0), 0);
  EXPECT_EQ(KxGetUIBrush(COLOR_WINDOW), before);  // display change keeps the colours
  EXPECT_EQ(KxKernel_UserPrefChanges(nullptr, WM_SYSCOLORCHANGE, 0, 0), 0);
  // The brush is fetched again because the colour change may have replaced it; the handle in
  // before must not be used from here on.
  HBRUSH after = KxGetUIBrush(COLOR_WINDOW);
  LOGBRUSH lb = {};
  ASSERT_TRUE(GetObjectW(after, sizeof(lb), &lb));  // a live, rebuilt brush
  EXPECT_EQ(lb.lbColor, KxGetUIColor(COLOR_WINDOW));
  EXPECT_EQ(KxKernel_UserPrefChanges(nullptr, WM_PAINT, 0, 0), LRESULT(WM_PAINT));
  EXPECT_TRUE(KxIsHighColor());
}

TEST(Splash, RememberedAndReturned) {
  HWND w = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(KxKernel_SetSplash(w), w);
  EXPECT_EQ(KxKernel_SetSplash(nullptr), nullptr);
}

unsigned Mxcsr() {
  unsigned v = 0;
  __asm__ __volatile__("stmxcsr %0" : "=m"(v));
  return v;
}

TEST(FloatingPoint, QueriesLeaveTheCallersControlBitsAlone) {
  // Zero masks make _control87 report the control word without changing it.
  const unsigned x87 = _control87(0, 0);
  const unsigned sse = Mxcsr();
  const struct {
    const char* what;
    void (*call)();
  } calls[] = {
      {"KxGetCPUSupport", [] { KxGetCPUSupport(0); }},
      {"KxIsWin95", [] { KxIsWin95(); }},
      {"KxGetOS", [] {
         wchar_t n[64];
         KxGetOS(n, 64);
       }},
      {"KxOSVersionOK", [] { KxOSVersionOK(6, 0); }},
      {"KxGetProcessorCount", [] { KxGetProcessorCount(); }},
      {"KxIsHighColor", [] { KxIsHighColor(); }},
      {"KxIsAllMonitorsHighColor", [] { KxIsAllMonitorsHighColor(); }},
      {"KxKernel_UserPrefChanges", [] { KxKernel_UserPrefChanges(nullptr, WM_DISPLAYCHANGE, 0, 0); }},
  };
  for (const auto& c : calls) {
    c.call();
    EXPECT_EQ(_control87(0, 0), x87) << c.what;
    // The whole MXCSR is compared, sticky exception flags included, so a call that merely raises
    // the inexact flag fails here. The baseline is taken once before the loop, so a lasting change
    // also shows up under later calls.
    EXPECT_EQ(Mxcsr(), sse) << c.what;
  }
}

}  // namespace
