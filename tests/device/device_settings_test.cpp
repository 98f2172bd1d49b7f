// The registry settings as the device reads them, each case in a fresh
// process (device_probe), and launching the panel from an installation
// laid out as the command-line rule expects.
#include <windows.h>
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "interface/rewire_records.h"
#include "rewire_settings_guard.h"
#include "test_paths.h"

namespace {

// Puts values in the registry, runs device_probe.exe and checks what the child process reports. An
// info run leaves its result in a temporary file, which is read back as one ProbeInfo; a launch
// run reports through its exit code alone. The registry has to be set before the probe starts,
// because the child reads it by itself.
std::wstring ProbeExe() { return kxtest::TestBinDir() + L"\\device_probe.exe"; }

// Only builds a path and creates nothing. GetTempPathW ends its result with a backslash, so the
// name follows directly. The process id keeps simultaneous runs apart, but the same name gives the
// same path throughout one process.
std::wstring TempFolder(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId());
}

// The probe's file is read straight into this struct, so the probe must write the same layout.
// RunInfoProbe compares only the total size and would not notice two fields that changed places.
struct ProbeInfo {
  DeviceInfoRecord info;
  char name[64];
  int32_t version;
};

bool RunInfoProbe(ProbeInfo* out) {
  std::wstring file = TempFolder(L"kxtest_info_") + L".bin";
  kxtest::ChildProcess probe;
  if (!probe.Start(ProbeExe(), L"info \"" + kxtest::ModulePath() + L"\" \"" + file + L"\"")) return false;
  if (probe.Wait() != 0) return false;
  HANDLE f = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD got = 0;
  // ReadFile also succeeds when the file ends early, so the byte count is compared too.
  bool ok = f != INVALID_HANDLE_VALUE && ReadFile(f, out, sizeof(*out), &got, nullptr) && got == sizeof(*out);
  // The file was opened without sharing, so the handle must be closed before the deletion can
  // work.
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  DeleteFileW(file.c_str());
  return ok;
}

TEST(DeviceSettings, DeviceInfoFollowsTheRegistry) {
  kxtest::ReWireSettingsGuard guard;
  const BYTE fourAsBinary[4] = {4, 0, 0, 0};
  const struct {
    int32_t extra, mono;  // INT32_MIN: not in the registry
    bool binaryExtra;     // ExtraChannels written as 4 bytes of REG_BINARY
    // channels is 6 fixed ones, 2 for each stereo port and 1 for each mono port: extra 7 gives 6 +
    // 2 * 3 + 2 = 14.
    int channels, stereoPorts, monoPorts;
  } cases[] = {
      {INT32_MIN, INT32_MIN, false, 10, 1, 2},
      {7, INT32_MIN, false, 14, 3, 2},
      {-4, INT32_MIN, false, 8, 0, 2},
      {100, INT32_MIN, false, 60, 26, 2},
      {INT32_MIN, 5, false, 12, 1, 4},
      {INT32_MIN, 40, false, 40, 1, 32},
      {100, 40, false, 90, 26, 32},
      {0, 0, true, 10, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "extra " << c.extra << " mono " << c.mono);
    // Rows that stand for a missing value depend on this, as the row before may have written one.
    guard.Clear(L"ExtraChannels");
    guard.Clear(L"ExtraMonoChannels");
    // A negative count is stored as its unsigned bits, -4 as 0xFFFFFFFC. The device must read it
    // as signed, or it would clamp to 52 instead of 0.
    if (c.binaryExtra) guard.Set(L"ExtraChannels", REG_BINARY, fourAsBinary, 4);
    else if (c.extra != INT32_MIN) guard.SetNumber(L"ExtraChannels", DWORD(c.extra));
    if (c.mono != INT32_MIN) guard.SetNumber(L"ExtraMonoChannels", DWORD(c.mono));
    static ProbeInfo p;
    ASSERT_TRUE(RunInfoProbe(&p));
    const DeviceInfoRecord& info = p.info;
    EXPECT_EQ(8288, info.size);  // not written by the device
    EXPECT_STREQ("Tarn Pro 6.0", info.name);
    EXPECT_STREQ("Tarn Pro 6.0", p.name);
    EXPECT_EQ(1000000, p.version);
    EXPECT_EQ(1000000, info.version);
    EXPECT_EQ(512, info.libraryValue);
    ASSERT_EQ(c.channels, info.channelCount);
    EXPECT_STREQ("Master-L", info.channelNames[0]);
    EXPECT_STREQ("LFE", info.channelNames[5]);
    // Pairs 0 and 1 are set and pair 2 stays clear; port number p adds bit 3 + p, so two ports
    // give 3 + 8 + 16 = 27.
    uint32_t wantPairs = 3;
    for (int port = 0; port < c.stereoPorts; ++port) {
      char l[32], r[32];
      sprintf(l, "Stereo Port %c-L", 'A' + port);
      sprintf(r, "Stereo Port %c-R", 'A' + port);
      EXPECT_STREQ(l, info.channelNames[6 + 2 * port]);
      EXPECT_STREQ(r, info.channelNames[7 + 2 * port]);
      wantPairs |= 1u << (3 + port);
    }
    for (int j = 0; j < c.monoPorts; ++j) {
      char m[32];
      sprintf(m, "Mono Port %d", j + 1);
      // Mono channels start after the last stereo port, so their index moves with it: with three
      // stereo ports, Mono Port 1 is channel 12.
      EXPECT_STREQ(m, info.channelNames[6 + 2 * c.stereoPorts + j]);
    }
    EXPECT_EQ(wantPairs, info.stereoPairBits[0]);
    EXPECT_EQ(0u, info.stereoPairBits[1] | info.stereoPairBits[2] | info.stereoPairBits[3]);
    EXPECT_EQ(3u, info.defaultChannelBits[0]);
    for (int k = c.channels; k < kMaxChannels; ++k) EXPECT_EQ(0, info.channelNames[k][0]) << k;
  }
}

// An installation: <root>\tarn60.exe (the link's test driver, which serves
// as the panel) and <root>\Audio Hardware Drivers\TarnReWire.dll.
class Installation {
 public:
  Installation() : root_(TempFolder(L"kxtest_install_")) {
    // The result is not needed: a folder that already exists will do, and a missing one makes the
    // copies fail, which leaves ok_ false.
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW(drivers().c_str(), nullptr);
    ok_ = CopyFileW(kxtest::ModulePath().c_str(), module().c_str(), FALSE) &&
          CopyFileW((kxtest::TestBinDir() + L"\\link_peer.exe").c_str(), (root_ + L"\\tarn60.exe").c_str(), FALSE);
  }
  // RemoveDirectoryW takes only empty folders, so the files go first and the inner folder before
  // the root. Windows does not delete a running program's file, so the started processes must have
  // ended by now.
  ~Installation() {
    DeleteFileW(module().c_str());
    DeleteFileW((root_ + L"\\tarn60.exe").c_str());
    RemoveDirectoryW(drivers().c_str());
    RemoveDirectoryW(root_.c_str());
  }
  bool ok() const { return ok_; }
  std::wstring drivers() const { return root_ + L"\\Audio Hardware Drivers"; }
  std::wstring module() const { return drivers() + L"\\TarnReWire.dll"; }

 private:
  std::wstring root_;
  bool ok_ = false;
};

TEST(PanelLaunch, StartsTheWorkstationOnceAndOnlyWhenAllowed) {
  kxtest::ReWireSettingsGuard guard;
  Installation install;
  ASSERT_TRUE(install.ok());
  const struct {
    int32_t allow;  // INT32_MIN: not in the registry (allowed)
    // The probe's exit code is a sum of flags, so one comparison covers the whole run: 1 + 16 + 32
    // = 49.
    DWORD want;
  } cases[] = {
      {0, 0},             // nothing started
      {INT32_MIN, 1 + 16 + 32},  // one workstation (the second launch starts none), connected, quit
      {5, 1 + 16 + 32},
  };
  for (const auto& c : cases) {
    guard.Clear(L"AllowStartUp");
    if (c.allow != INT32_MIN) guard.SetNumber(L"AllowStartUp", DWORD(c.allow));
    kxtest::ChildProcess probe;
    ASSERT_TRUE(probe.Start(ProbeExe(), L"launch \"" + install.module() + L"\""));
    EXPECT_EQ(c.want, probe.Wait(60000)) << "AllowStartUp " << c.allow;
  }
}

}  // namespace
