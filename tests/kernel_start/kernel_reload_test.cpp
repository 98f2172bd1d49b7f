// The kernel starts at process attach and stops at detach: a second copy of
// the module, loaded and freed twice in this process, starts each time with
// the built-in tokens and the internationals, and its stop at detach leaves
// the process able to start it again.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "test_paths.h"

namespace {

using PrintFn = int(__cdecl*)(WCHAR*, const WCHAR*, ...);
using AddTokenFn = BOOL(WINAPI*)(const WCHAR*, const WCHAR*);
using GetInatFn = LONG(WINAPI*)(LONG, WCHAR*);

class ModuleCopy {
 public:
  explicit ModuleCopy(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
  ~ModuleCopy() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }
  template <class Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  std::wstring Print(const WCHAR* format) const {
    WCHAR out[256];
    Get<PrintFn>("KxPrintF")(out, format);
    return out;
  }

 private:
  HMODULE module_;
};

TEST(KernelStart, StartsAtAttachAndStopsAtDetach) {
  std::wstring copy = kxtest::TestBinDir() + L"\\TarnReWireStartCopy.dll";
  ASSERT_TRUE(CopyFileW(kxtest::ModulePath().c_str(), copy.c_str(), FALSE));
  {
    ModuleCopy first(copy);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first.Print(L"$(SMPTE.Whole)$(SMPTE.Drop)$(m.b)"), L":,.");
    WCHAR sep[8];
    EXPECT_EQ(first.Get<GetInatFn>("KxGetInat")(100, sep), 1);
    EXPECT_STREQ(sep, L":");
    ASSERT_TRUE(first.Get<AddTokenFn>("KxPrintF_AddToken")(L"Added", L"here"));
    EXPECT_EQ(first.Print(L"$(Added)"), L"here");
  }
  {
    ModuleCopy second(copy);
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(second.Print(L"$(SMPTE.NonDrop)$(b.t)"), L"..");
  }
  DeleteFileW(copy.c_str());
}

}  // namespace
