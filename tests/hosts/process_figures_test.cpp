// The hosts' process figures: handle counts of this process and of another
// one, exact to the handle, and taken while other processes start and end
// without disturbing the system (the mixer takes them while its
// workstation starts; a test takes them while other tests run).
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "process_figures.h"

namespace {

DWORD HandlesOf(HANDLE process) {
  const hosts::ProcessFigures f = hosts::FiguresOf(process);
  EXPECT_TRUE(f.valid);
  return f.handles;
}

// This test program started once more with `arguments` and `flags`,
// without output of its own; false when it could not be started.
bool StartSelf(const wchar_t* arguments, DWORD flags, PROCESS_INFORMATION* pi) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(exe) + L"\" " + arguments;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  return CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, pi) != 0;
}

// Waits for a started child's end (ending it first when `end`) and lets go
// of its handles.
void EndChild(PROCESS_INFORMATION* pi, bool end) {
  if (end) TerminateProcess(pi->hProcess, 0);
  WaitForSingleObject(pi->hProcess, 60000);
  CloseHandle(pi->hThread);
  CloseHandle(pi->hProcess);
}

// This test program started again, suspended: a process of our own that
// does nothing on its own while its handles are counted.
struct SuspendedChild {
  PROCESS_INFORMATION pi = {};
  const bool started = StartSelf(L"--gtest_list_tests", CREATE_SUSPENDED, &pi);
  ~SuspendedChild() {
    if (started) EndChild(&pi, true);
  }
};

// This test program run once more to its end, running no test.
struct ChildRun {
  PROCESS_INFORMATION pi = {};
  const bool started = StartSelf(L"--gtest_filter=-*", 0, &pi);
  ChildRun() {
    if (started) EndChild(&pi, false);
  }
};

// Events opened and closed, in this process or put into another.
TEST(ProcessFigures, HandleCountsFollowHandlesOpenedAndClosed) {
  const DWORD before = HandlesOf(GetCurrentProcess());
  ASSERT_GT(before, 0u);
  std::vector<HANDLE> events;
  for (int i = 0; i < 25; ++i) events.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_EQ(before + 25, HandlesOf(GetCurrentProcess()));
  for (HANDLE e : events) CloseHandle(e);
  EXPECT_EQ(before, HandlesOf(GetCurrentProcess()));

  SuspendedChild child;
  ASSERT_TRUE(child.started);
  const DWORD withChild = HandlesOf(GetCurrentProcess());
  const DWORD childBefore = HandlesOf(child.pi.hProcess);
  ASSERT_GT(childBefore, 0u);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> remote(15);
  for (HANDLE& r : remote)
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, child.pi.hProcess, &r, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(event);
  EXPECT_EQ(childBefore + 15, HandlesOf(child.pi.hProcess));
  for (HANDLE r : remote) {
    HANDLE back = nullptr;
    ASSERT_TRUE(DuplicateHandle(child.pi.hProcess, r, GetCurrentProcess(), &back, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    CloseHandle(back);
  }
  EXPECT_EQ(childBefore, HandlesOf(child.pi.hProcess));
  EXPECT_EQ(withChild, HandlesOf(GetCurrentProcess())) << "counting another process leaves nothing open here";
}

// Figures taken over and over while processes start and end beside them:
// the system keeps answering (every figure valid, a new process still
// starts) and the count comes back to where it was.
TEST(ProcessFigures, FiguresWhileProcessesStartAndEnd) {
  const DWORD before = HandlesOf(GetCurrentProcess());
  // Children run one after another until this test has seen 100 of them.
  struct Starter {
    std::atomic<bool> stop{false};
    std::atomic<int> children{0};
    std::thread thread{[this] {
      while (!stop) {
        ChildRun child;
        if (child.started) ++children;
      }
    }};
    ~Starter() {
      stop = true;
      thread.join();
    }
  };
  {
    Starter starter;
    const ULONGLONG deadline = GetTickCount64() + 120000;
    for (int i = 0; starter.children < 100; ++i) {
      ASSERT_TRUE(hosts::FiguresOf(GetCurrentProcess()).valid) << "figure " << i;
      ASSERT_LT(GetTickCount64(), deadline) << starter.children << " child processes in two minutes";
    }
  }
  {
    ChildRun last;
    EXPECT_TRUE(last.started) << "a process starts after the figures";
  }
  EXPECT_EQ(before, HandlesOf(GetCurrentProcess()));
}

}  // namespace
