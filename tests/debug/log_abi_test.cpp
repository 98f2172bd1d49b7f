// CLog's object layout as both kinds of caller see it, from a GCC caller:
// the first virtual slot is the platform compiler's deleting destructor
// (thiscall with a flags argument), GCC's type information stays where GCC
// reads it, and objects made with new live on the process heap so that any
// module can delete them.
#include <windows.h>
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <typeinfo>

#include "kx.h"

namespace {

typedef void*(__attribute__((thiscall)) * PlatformDeletingDestructor)(CLog*, unsigned);

PlatformDeletingDestructor FirstSlot(CLog* log) { return **reinterpret_cast<PlatformDeletingDestructor**>(log); }

// Calls the first slot as the platform compiler's delete does; *drift is how
// far the stack pointer moved over the call (0: the callee took its argument).
void* DeleteAsPlatform(CLog* log, unsigned flags, int* drift) {
  unsigned before = 0, after = 0;
  __asm__ volatile("movl %%esp, %0" : "=r"(before));
  void* result = FirstSlot(log)(log, flags);
  __asm__ volatile("movl %%esp, %0" : "=r"(after));
  *drift = int(before - after);
  return result;
}

std::wstring TempName(const wchar_t* stem) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  return std::wstring(tmp) + stem + std::to_wstring(GetCurrentProcessId()) + L".txt";
}

TEST(LogLayout, ObjectsOfGccCallersServeThePlatformCompilersDelete) {
  const std::wstring name = TempName(L"kxlogabi");
  CLog* log = new CLog;
  ASSERT_NE(log, nullptr);
  EXPECT_GE(HeapSize(GetProcessHeap(), 0, log), sizeof(CLog)) << "made on the process heap";
  EXPECT_TRUE(typeid(*log) == typeid(CLog)) << "GCC's type information in front of the table";
  ASSERT_EQ(log->Init(name.c_str(), LOGFLAGS_INFO, 0), S_OK);
  int drift = -1;
  EXPECT_EQ(DeleteAsPlatform(log, 1, &drift), log);
  EXPECT_EQ(drift, 0) << "the flags argument is the callee's to remove";
  EXPECT_TRUE(DeleteFileW(name.c_str())) << "the destructor closed the file";
}

TEST(LogLayout, FlagsZeroDestroysWithoutFreeing) {
  alignas(8) static unsigned char room[sizeof(CLog)];
  CLog* log = ::new (room) CLog;
  int drift = -1;
  EXPECT_EQ(DeleteAsPlatform(log, 0, &drift), room);
  EXPECT_EQ(drift, 0);
}

TEST(LogLayout, ArraysOfThePlatformCompilersNewAreDestroyedAndFreed) {
  // The platform compiler's new[] layout: the element count in the word
  // before the first element, all from the class's operator new[].
  const size_t count = 3;
  void* block = CLog::operator new[](sizeof(size_t) + count * sizeof(CLog));
  ASSERT_NE(block, nullptr);
  *static_cast<size_t*>(block) = count;
  CLog* first = reinterpret_cast<CLog*>(static_cast<size_t*>(block) + 1);
  std::wstring names[count];
  for (size_t i = 0; i < count; ++i) {
    ::new (first + i) CLog;
    names[i] = TempName((L"kxlogarr" + std::to_wstring(i) + L"_").c_str());
    ASSERT_EQ(first[i].Init(names[i].c_str(), LOGFLAGS_INFO, 0), S_OK);
  }
  int drift = -1;
  EXPECT_EQ(DeleteAsPlatform(first, 3, &drift), block);
  EXPECT_EQ(drift, 0);
  for (const auto& n : names) EXPECT_TRUE(DeleteFileW(n.c_str())) << "every element's destructor ran";
}

}  // namespace
