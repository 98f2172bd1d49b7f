// The library stand-in's shared state after processes that died without
// closing: their directory entries and port mappings are taken over or
// freed, never left to block a live process.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "rewire_api.h"
#include "test_paths.h"

namespace {

constexpr int kDirectorySlots = 32;  // ports the stand-in's directory holds at once

std::wstring PeerExe() { return kxtest::TestBinDir() + L"\\rewire_peer.exe"; }

std::string Signature(int i) {
  char s[8];
  snprintf(s, sizeof s, "Q%03d", i);
  return s;
}

bool PortMappingExists(DWORD pid) {
  // Port mappings are named after the creating process; any serial will do.
  for (uint32_t serial = 1; serial < 8; ++serial) {
    wchar_t name[64];
    _snwprintf(name, 64, L"ReWireLibrary.Port.%08X.%08X", unsigned(pid), serial);
    name[63] = 0;
    HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    if (h) {
      CloseHandle(h);
      return true;
    }
  }
  return false;
}

class StalePortState : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RW_OK, RWDOpenImp(kReWireInterfaceVersion)); }
  void TearDown() override { RWDCloseImp(); }
};

TEST_F(StalePortState, PortsOfDeadDevicesDoNotFillTheDirectory) {
  // Every directory entry taken by a device process that then dies.
  std::vector<std::unique_ptr<kxtest::ChildProcess>> devices;
  for (int i = 0; i < kDirectorySlots; ++i) {
    devices.emplace_back(new kxtest::ChildProcess);
    const std::string narrow = Signature(i);
    const std::wstring sig(narrow.begin(), narrow.end());
    ASSERT_TRUE(devices.back()->Start(PeerExe(), L"device " + sig + L" {ready}"));
  }
  std::vector<DWORD> pids;
  for (auto& d : devices) {
    ASSERT_TRUE(d->WaitReady()) << "a device could not create its port: " << d->Wait(0);
    pids.push_back(d->pid());
  }
  // While they live the directory is full.
  const PipeRecord pipe = {12, 64, 64};
  uint32_t handle = 0;
  EXPECT_NE(RW_OK, RWDComCreateImp("LIVE", 1, &pipe, &handle));
  for (auto& d : devices) d->Kill();
  for (DWORD pid : pids) EXPECT_FALSE(PortMappingExists(pid)) << "the mapping of a dead device stayed";

  // A new port under a signature of its own finds room, and so do as many
  // as the directory holds.
  std::vector<uint32_t> handles;
  for (int i = 0; i < kDirectorySlots; ++i) {
    char sig[8];
    snprintf(sig, sizeof sig, "N%03d", i);
    uint32_t h = 0;
    ASSERT_EQ(RW_OK, RWDComCreateImp(sig, 1, &pipe, &h)) << "port " << i;
    ASSERT_NE(0u, h);
    handles.push_back(h);
  }
  for (uint32_t h : handles) EXPECT_EQ(RW_OK, RWDComDestroyImp(h));
  // Destroyed ports free their entries at once.
  ASSERT_EQ(RW_OK, RWDComCreateImp("LAST", 1, &pipe, &handle));
  EXPECT_EQ(RW_OK, RWDComDestroyImp(handle));
}

TEST_F(StalePortState, APanelOfADeadDeviceFindsNoPortAndTheSignatureIsFree) {
  kxtest::ChildProcess device;
  ASSERT_TRUE(device.Start(PeerExe(), L"device DEAD {ready}"));
  ASSERT_TRUE(device.WaitReady());
  const DWORD pid = device.pid();
  device.Kill();
  ASSERT_EQ(RW_OK, RWPOpenImp(kReWireInterfaceVersion));
  uint32_t connection = 0;
  EXPECT_EQ(RW_ERR_NO_SUCH_PORT, RWPComConnectImp("DEAD", &connection));
  EXPECT_EQ(0u, connection);
  EXPECT_EQ(RW_OK, RWPCloseImp());
  EXPECT_FALSE(PortMappingExists(pid));
  const PipeRecord pipe = {12, 64, 64};
  uint32_t handle = 0;
  ASSERT_EQ(RW_OK, RWDComCreateImp("DEAD", 1, &pipe, &handle));
  EXPECT_EQ(RW_OK, RWDComDestroyImp(handle));
}

}  // namespace
