// Processor support through the module's export, as seen by a process that
// loaded the module at start.
#include <gtest/gtest.h>

#include <cpuid.h>
#include <xmmintrin.h>

#include "kx.h"

namespace {

struct Features { unsigned c = 0, d = 0; };
Features Cpuid1() {
  Features f;
  unsigned a, b;
  __get_cpuid(1, &a, &b, &f.c, &f.d);
  return f;
}

TEST(CpuSupport, FlagsAndClassFollowTheProcessor) {
  const Features f = Cpuid1();
  const DWORD word = KxGetCPUSupport(0);
  struct Flag { DWORD bit; bool present; const char* what; };
  const Flag flags[] = {
      {KXCPU_MMX, (f.d & bit_MMX) != 0, "MMX"},        {KXCPU_SSE, (f.d & bit_SSE) != 0, "SSE"},
      {KXCPU_SSE2, (f.d & bit_SSE2) != 0, "SSE2"},     {KXCPU_CMOV, (f.d & bit_CMOV) != 0, "CMOV"},
      {KXCPU_CMOV_FPU, (f.d & bit_CMOV) && (f.d & 1), "CMOV+FPU"},
      {KXCPU_TSC, (f.d & (1u << 4)) != 0, "TSC"},    {KXCPU_SSE3, (f.c & bit_SSE3) != 0, "SSE3"},
  };
  for (const Flag& fl : flags) EXPECT_EQ((word & fl.bit) != 0, fl.present) << fl.what;
  const DWORD cls = (f.d & bit_SSE2) ? 6 : (f.d & bit_SSE) ? 5 : (f.d & bit_MMX) ? 4 : 3;
  EXPECT_EQ(word & KXCPU_CLASS_MASK, cls);
  EXPECT_EQ(word & ~DWORD(0x177F), 0u) << std::hex << word;
}

TEST(CpuSupport, MaskSelectsBits) {
  const DWORD word = KxGetCPUSupport(0);
  for (DWORD mask : {0x40u, 0x0Fu, 0x1010u, 0xFFFFFFFFu, 0x80000000u})
    EXPECT_EQ(KxGetCPUSupport(mask), word & mask) << std::hex << mask;
}

__attribute__((target("sse"))) unsigned Mxcsr() { return _mm_getcsr(); }

// The module detected its processor while loading in this thread: the
// thread's flush-to-zero and denormals-are-zero are still off.
TEST(CpuSupport, LoadingLeavesTheThreadsFloatingPointStateAlone) {
  if (!(KxGetCPUSupport(KXCPU_SSE))) GTEST_SKIP() << "no SSE";
  EXPECT_EQ(Mxcsr() & 0x8040u, 0u) << std::hex << Mxcsr();
}

}  // namespace
