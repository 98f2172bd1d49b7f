// Loading and unloading the module leaves nothing behind: its detach
// releases whatever its attach and its use made (kernel, runtime, library
// loader, caches). The process here does not link the module, so every
// load is a real attach and every unload a real detach.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "process_figures.h"
#include "rewire_api.h"
#include "rewire_settings_guard.h"
#include "test_paths.h"

namespace {

DWORD Handles() { return hosts::FiguresOf(GetCurrentProcess()).handles; }

// The system libraries the module imports, loaded by this process too and
// kept, so that what a system library holds once it is loaded (and what
// one leaves behind when it is unloaded again) is not counted against the
// module. Every import but the module's own kernel32 and ntdll.
class ImportsKeptLoaded {
 public:
  ImportsKeptLoaded() {
    HMODULE m = LoadLibraryExW(kxtest::ModulePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!m) return;
    auto* base = reinterpret_cast<const BYTE*>(m);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d)
      if (HMODULE kept = LoadLibraryA(reinterpret_cast<const char*>(base + d->Name))) kept_.push_back(kept);
    FreeLibrary(m);
  }
  ~ImportsKeptLoaded() {
    for (HMODULE m : kept_) FreeLibrary(m);
  }
  size_t count() const { return kept_.size(); }

 private:
  std::vector<HMODULE> kept_;
};

// Handle counts after each of fifty loads and unloads.
std::vector<DWORD> FiftyLoads() {
  std::vector<DWORD> counts;
  for (int i = 0; i < 50; ++i) {
    HMODULE m = LoadLibraryW(kxtest::ModulePath().c_str());
    if (!m) break;
    FreeLibrary(m);
    counts.push_back(Handles());
  }
  return counts;
}

// Run first: the process has loaded none of the module's imports yet. What a
// system library keeps for the process once it was loaded stays after the
// first unload; no later load adds to it. The module's multimedia import
// (whose unload leaves registry keys behind) is not loaded with the module.
TEST(ModuleHandles, AFirstLoadWithoutItsImportsLeavesNothingThatGrows) {
  ASSERT_EQ(nullptr, GetModuleHandleW(L"winmm.dll")) << "this process has the multimedia library already";
  HMODULE m = LoadLibraryW(kxtest::ModulePath().c_str());
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(nullptr, GetModuleHandleW(L"winmm.dll")) << "loading the module loaded the multimedia library";
  FreeLibrary(m);
  const std::vector<DWORD> counts = FiftyLoads();
  ASSERT_EQ(50u, counts.size());
  EXPECT_EQ(counts.front(), counts.back()) << "after the first and the fiftieth unload";
}

TEST(ModuleHandles, FiftyLoadsAndUnloadsLeaveTheHandleCountFlat) {
  ImportsKeptLoaded imports;
  ASSERT_GE(imports.count(), 5u) << "the module's imports could not be read";
  const DWORD before = Handles();
  ASSERT_GT(before, 0u) << "no handle count on this system";
  const std::vector<DWORD> counts = FiftyLoads();
  ASSERT_EQ(50u, counts.size());
  EXPECT_EQ(before, counts.front()) << "after the first load and unload";
  EXPECT_EQ(before, counts.back()) << "after fifty";
}

// A mixer that unloads the module with the device still open: the unload
// closes the device and lets go of the library, so the next load opens a
// device again and nothing stays behind.
TEST(ModuleHandles, AnUnloadWithTheDeviceOpenClosesItAndReleasesTheLibrary) {
  kxtest::ReWireSettingsGuard guard;
  ImportsKeptLoaded imports;
  RWXMixerStartImp();
  DWORD after1 = 0;
  for (int round = 0; round < 5; ++round) {
    RWXDevice dev{};
    ASSERT_EQ(RW_OK, RWXLoadDeviceImp(kxtest::ModulePath().c_str(), &dev)) << "round " << round;
    DeviceOpenRecord open{16, {12, 44100, 512}};
    ASSERT_EQ(RW_OK, dev.openDevice(&open)) << "round " << round;
    RWXUnloadDeviceImp(&dev);
    HANDLE block = OpenFileMappingW(FILE_MAP_READ, FALSE, L"Halvard.Tarn6.ReWireDevice");
    EXPECT_EQ(nullptr, block) << "round " << round << ": the block outlived the module";
    if (block) CloseHandle(block);
    if (round == 0) after1 = Handles();
  }
  EXPECT_EQ(after1, Handles()) << "after five rounds";
  RWXMixerStopImp();
}

// A mixer's whole use of the device, repeated: load, open, start the
// workstation, stream until it serves, quit it, close, unload.
TEST(ModuleHandles, OpenStreamCloseUnloadCyclesLeaveTheHandleCountFlat) {
  kxtest::ReWireSettingsGuard guard;
  ImportsKeptLoaded imports;
  RWXMixerStartImp();
  SetEnvironmentVariableW(L"TARN60_OPTIONS", L"-timeout 60000 -settings TarnHandleTest");
  auto useOnce = [](int round) -> ::testing::AssertionResult {
    RWXDevice dev{};
    if (RWXLoadDeviceImp(kxtest::ModulePath().c_str(), &dev) != RW_OK)
      return ::testing::AssertionFailure() << "round " << round << ": no load";
    DeviceOpenRecord open{16, {12, 44100, 512}};
    if (dev.openDevice(&open) != RW_OK) {
      RWXUnloadDeviceImp(&dev);
      return ::testing::AssertionFailure() << "round " << round << ": no open";
    }
    dev.launchPanelApp();
    std::vector<float> channels(10 * 512);
    bool served = false;
    for (int k = 0; k < 6000 && !served; ++k) {
      CycleInputRecord in{};
      in.size = sizeof in;
      in.framesToRender = 512;
      in.tempo = 120000;
      for (int c = 0; c < 10; ++c) {
        SetBit(in.requestedBits, c);
        in.buffers[c] = &channels[c * 512];
      }
      MixerEvent events[8];
      CycleOutputRecord out{56, {20, 24, 0, 8, events}, {}};
      dev.driveAudio(&in, &out);
      dev.idle();
      served = out.servedBits[0] != 0 && channels[512] != 0.0f;
      if (!served) Sleep(5);
    }
    dev.quitPanelApp();
    for (int k = 0; k < 6000 && dev.isPanelAppLaunched(); ++k) {
      CycleInputRecord in{};
      in.size = sizeof in;
      in.framesToRender = 512;
      MixerEvent events[8];
      CycleOutputRecord out{56, {20, 24, 0, 8, events}, {}};
      dev.driveAudio(&in, &out);
      dev.idle();
      Sleep(5);
    }
    const bool quit = !dev.isPanelAppLaunched();
    dev.closeDevice();
    RWXUnloadDeviceImp(&dev);
    if (!served) return ::testing::AssertionFailure() << "round " << round << ": the workstation never served";
    if (!quit) return ::testing::AssertionFailure() << "round " << round << ": the workstation never quit";
    return ::testing::AssertionSuccess();
  };
  // The first round makes what stays for the process (the library's shared
  // state, the workstation's first start); count after it.
  // The workstation's process handle goes with its exit: counts are taken
  // once no workstation of this process runs.
  auto workstationsGone = [] { return kxtest::Children(GetCurrentProcessId(), L"tarn60.exe").empty(); };
  ASSERT_TRUE(useOnce(0));
  ASSERT_TRUE(kxtest::WaitUntil(workstationsGone)) << "the first workstation never ended";
  const DWORD after1 = Handles();
  for (int round = 1; round < 5; ++round) ASSERT_TRUE(useOnce(round));
  ASSERT_TRUE(kxtest::WaitUntil(workstationsGone)) << "a workstation never ended";
  EXPECT_EQ(after1, Handles()) << "after five rounds";
  SetEnvironmentVariableW(L"TARN60_OPTIONS", nullptr);
  RWXMixerStopImp();
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Halvard Media Software\\TarnHandleTest");
}

}  // namespace
