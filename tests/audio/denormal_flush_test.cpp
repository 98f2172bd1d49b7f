// Flush-to-zero for the module's own threads (internal unit): set in the
// thread that asks, nowhere else.
#include <gtest/gtest.h>

#include <windows.h>
#include <xmmintrin.h>

#include "sysinfo/cpu_support.h"

namespace {

__attribute__((target("sse"))) unsigned Mxcsr() { return _mm_getcsr(); }

DWORD WINAPI AudioThread(void* out) {
  kx::SetDenormalFlushForThisThread();
  *static_cast<unsigned*>(out) = Mxcsr();
  return 0;
}

TEST(DenormalFlush, OnlyTheAskingThreadFlushes) {
  if (!(kx::CpuSupport() & KXCPU_SSE2)) GTEST_SKIP() << "no SSE2";
  const unsigned before = Mxcsr();
  unsigned inThread = 0;
  HANDLE t = CreateThread(nullptr, 0, AudioThread, &inThread, 0, nullptr);
  ASSERT_NE(t, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_EQ(inThread & 0x8000u, 0x8000u) << std::hex << inThread;
  EXPECT_EQ(inThread & ~0x8040u & ~0x3Fu, before & ~0x8040u & ~0x3Fu);
  EXPECT_EQ(Mxcsr(), before);
}

}  // namespace
