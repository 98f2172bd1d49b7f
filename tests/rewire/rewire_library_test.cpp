// The library stand-in: sides, ports, rings and connection state, within one
// process and across two.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "rewire_api.h"
#include "rewire_settings_guard.h"
#include "test_paths.h"

namespace {

// Drives the library from its device side, its panel side and its mixer side and checks the
// returned codes and data. A side must be open before it can create or connect. The device creates
// a port under a signature with a set of pipes, a panel connects by that signature, and messages
// then pass through a separate ring for each pipe and direction. Most port tests hold both ends in
// this process; where a process has to end or die, a helper program plays the other end.
std::wstring PeerExe() { return kxtest::TestBinDir() + L"\\rewire_peer.exe"; }

// Opens both sides in the test process, so one test can hold a port and the panel connected to it.
class Sides : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RW_OK, RWDOpenImp(kReWireInterfaceVersion));
    ASSERT_EQ(RW_OK, RWPOpenImp(kReWireInterfaceVersion));
  }
  // Closing the device side destroys its ports, so a test may end without destroying what it
  // created.
  void TearDown() override {
    RWDCloseImp();
    RWPCloseImp();
  }
  // Checks with EXPECT because ASSERT cannot be used in a function that returns a value; after a
  // failure the test runs on with a handle of 0.
  uint32_t Create(const char* sig, std::vector<PipeRecord> pipes) {
    uint32_t h = 0;
    EXPECT_EQ(RW_OK, RWDComCreateImp(sig, int32_t(pipes.size()), pipes.data(), &h));
    EXPECT_NE(0u, h);
    return h;
  }
  uint32_t Connect(const char* sig) {
    uint32_t h = 0;
    EXPECT_EQ(RW_OK, RWPComConnectImp(sig, &h));
    EXPECT_NE(0u, h);
    return h;
  }
};

TEST(SideState, OpenCloseAndCallsOfAClosedSide) {
  // The odd start value shows that a failed call overwrites the handle with 0.
  uint32_t h = 5;
  const PipeRecord pipe = {12, 64, 64};
  EXPECT_EQ(RW_ERR_NOT_OPEN, RWDComCreateImp("TsS1", 1, &pipe, &h));
  EXPECT_EQ(0u, h);
  EXPECT_EQ(RW_ERR_NOT_OPEN, RWPComConnectImp("TsS1", &h));
  EXPECT_EQ(RW_ERR_NOT_OPEN, RWDCloseImp());
  // Both sides refuse a version other than their own, and the refusal leaves the side closed: the
  // next open succeeds.
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWDOpenImp(2000000));
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWPOpenImp(0));
  EXPECT_EQ(RW_OK, RWDOpenImp(kReWireInterfaceVersion));
  EXPECT_EQ(RW_ERR_ALREADY_OPEN, RWDOpenImp(kReWireInterfaceVersion));
  EXPECT_EQ(RW_OK, RWDComCreateImp("TsS1", 1, &pipe, &h));
  // Closing the side destroys its port: the signature is free again.
  EXPECT_EQ(RW_OK, RWDCloseImp());
  // With the side closed, a stale handle is reported as a bad handle, whereas creating a port
  // reports that the side is not open.
  EXPECT_EQ(RW_ERR_BAD_HANDLE, RWDComCheckConnectionImp(h));
  EXPECT_EQ(RW_OK, RWDOpenImp(kReWireInterfaceVersion));
  EXPECT_EQ(RW_OK, RWDComCreateImp("TsS1", 1, &pipe, &h));
  EXPECT_EQ(RW_OK, RWDCloseImp());
}

TEST_F(Sides, BadArgumentsGetClearCodes) {
  const PipeRecord good = {12, 64, 64};
  // One more than the uint16_t that the read calls use for a message's length can hold.
  const PipeRecord tooBig = {12, 65536, 64};
  const PipeRecord empty = {12, 64, 0};
  const PipeRecord shortRecord = {8, 64, 64};
  // The first field must be 12; the other two are the capacities from device to panel and from
  // panel to device.
  const struct {
    const char* sig;
    int32_t count;
    // Signatures of three or seven characters are refused, as are those with a slash, a backslash
    // or a space. The later rows keep a good signature and spoil the pipe count, the pointer or a
    // record.
    const PipeRecord* pipes;
  } cases[] = {
      {nullptr, 1, &good}, {"", 1, &good},      {"TOO", 1, &good},    {"TOOLONG", 1, &good},
      {"T\\S1", 1, &good}, {"T/S1", 1, &good},  {"T S1", 1, &good},   {"TsB1", 0, &good},
      {"TsB1", 9, &good},  {"TsB1", 1, nullptr}, {"TsB1", 1, &tooBig}, {"TsB1", 1, &empty},
      {"TsB1", 1, &shortRecord},
  };
  for (const auto& c : cases) {
    // Preset so that the check below proves the failed call cleared it.
    uint32_t h = 7;
    EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWDComCreateImp(c.sig, c.count, c.pipes, &h)) << (c.sig ? c.sig : "null");
    EXPECT_EQ(0u, h);
  }
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWDComCreateImp("TsB1", 1, &good, nullptr));
  uint32_t h = Create("TsB1", {good});
  uint8_t byte = 1;
  uint16_t size = 9;
  // One above the only handle in use, so it belongs to no port.
  EXPECT_EQ(RW_ERR_BAD_HANDLE, RWDComSendImp(h + 1, 0, 1, &byte));
  EXPECT_EQ(RW_ERR_BAD_HANDLE, RWPComSendImp(h, 0, 1, &byte));  // a device handle is no connection
  EXPECT_EQ(RW_ERR_BAD_HANDLE, RWDComReadImp(0, 0, &size, &byte));
  // The size was 9 before the call: a failed read also sets it to 0, and a caller cannot take an
  // old length for a new message.
  EXPECT_EQ(0, size);
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWDComSendImp(h, 1, 1, &byte));  // no pipe 1
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWDComSendImp(h, 0, 0, &byte));
  // Length 65 is over the pipe's 64 bytes. Sending treats that as a bad parameter, since it could
  // never fit, while the fit test below answers "does not fit" for the same length and for 0.
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWDComSendImp(h, 0, 65, std::vector<uint8_t>(65).data()));
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWDComSendImp(h, 0, 1, nullptr));
  EXPECT_EQ(RW_ERR_DOES_NOT_FIT, RWDComDoesMessageFitImp(h, 0, 65));
  EXPECT_EQ(RW_ERR_DOES_NOT_FIT, RWDComDoesMessageFitImp(h, 0, 0));
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWDComReadImp(h, 0, nullptr, &byte));
  EXPECT_EQ(RW_OK, RWDComDestroyImp(h));
  // A destroyed handle stays invalid, so a second destroy is reported and not ignored.
  EXPECT_EQ(RW_ERR_BAD_HANDLE, RWDComDestroyImp(h));
  EXPECT_EQ(RW_ERR_BAD_HANDLE, RWDComDoesMessageFitImp(h, 0, 1));
}

// Messages of every size keep their bytes and their order through rings
// that wrap many times, in both directions and on each pipe separately.
TEST_F(Sides, RingsCarryEverySizeInOrderAcrossTheWrap) {
  uint32_t dev = Create("TsR1", {{12, 64, 32}, {12, 16, 16}});
  uint32_t pan = Connect("TsR1");
  // Mirrors the two capacities of each pipe record above; the four rings differ enough to show a
  // mix-up of pipe or direction.
  const uint32_t caps[2][2] = {{64, 32}, {16, 16}};  // [pipe][device->panel, panel->device]
  uint8_t out[64], in[64];
  for (uint32_t pipe = 0; pipe < 2; ++pipe) {
    for (int dir = 0; dir < 2; ++dir) {
      uint32_t cap = caps[pipe][dir];
      uint32_t sender = dir == 0 ? dev : pan, reader = dir == 0 ? pan : dev;
      // The device and panel functions have the same signatures, so one loop body can serve both
      // directions.
      auto send = dir == 0 ? RWDComSendImp : RWPComSendImp;
      auto read = dir == 0 ? RWPComReadImp : RWDComReadImp;
      auto avail = dir == 0 ? RWPComBytesAvailableImp : RWDComBytesAvailableImp;
      // With cap 64, round 5 sends 6 bytes and then 4. Neither message exceeds half the capacity,
      // and 200 rounds push far more than one ring's worth through, so the start of a message
      // moves across the ring's end.
      for (int round = 0; round < 200; ++round) {
        // Two messages in flight whose sizes walk through 1..cap/2.
        uint32_t a = 1 + round % (cap / 2), b = 1 + (round * 7) % (cap / 2);
        for (uint32_t i = 0; i < a; ++i) out[i] = uint8_t(round + i);
        ASSERT_EQ(RW_OK, send(sender, pipe, a, out));
        // A different pattern from the first message, so that swapped or merged messages are
        // noticed.
        for (uint32_t i = 0; i < b; ++i) out[i] = uint8_t(round * 3 + i);
        ASSERT_EQ(RW_OK, send(sender, pipe, b, out));
        uint32_t next = 0;
        ASSERT_EQ(RW_OK, avail(reader, pipe, &next));
        // The call reports the length of the next message only, not the total waiting: the second
        // message is already queued.
        EXPECT_EQ(a, next);
        uint16_t size = 0;
        ASSERT_EQ(RW_OK, read(reader, pipe, &size, in));
        ASSERT_EQ(a, size);
        for (uint32_t i = 0; i < a; ++i) ASSERT_EQ(uint8_t(round + i), in[i]);
        ASSERT_EQ(RW_OK, read(reader, pipe, &size, in));
        ASSERT_EQ(b, size);
        for (uint32_t i = 0; i < b; ++i) ASSERT_EQ(uint8_t(round * 3 + i), in[i]);
        EXPECT_EQ(RW_NO_MESSAGE, read(reader, pipe, &size, in));
        EXPECT_EQ(0, size);
      }
      // The largest message fits an empty ring, and then nothing else does.
      ASSERT_EQ(RW_OK, send(sender, pipe, cap, out));
      // The capacity is exact: 64 bytes fill a 64-byte pipe, and even one more byte is refused
      // until the reader has taken the message.
      EXPECT_EQ(RW_ERR_DOES_NOT_FIT, send(sender, pipe, 1, out));
      uint16_t size = 0;
      ASSERT_EQ(RW_OK, read(reader, pipe, &size, in));
      EXPECT_EQ(cap, size);
    }
  }
}

// The fit test answers exactly what a send then does, as the ring fills and drains.
TEST_F(Sides, FitTestAgreesWithSend) {
  uint32_t dev = Create("TsF1", {{12, 40, 40}});
  uint32_t pan = Connect("TsF1");
  uint8_t bytes[40] = {};
  uint16_t size = 0;
  // Sizes run from 1 to 13 and nothing is read until a message is refused. The first nine add up
  // to 45 bytes, more than the pipe's 40, so both answers occur.
  for (int round = 0; round < 50; ++round) {
    uint32_t n = 1 + round % 13;
    // Asked directly before the send, with no read in between that could change the answer.
    bool fits = RWDComDoesMessageFitImp(dev, 0, n) == RW_OK;
    EXPECT_EQ(fits ? RW_OK : RW_ERR_DOES_NOT_FIT, RWDComSendImp(dev, 0, n, bytes)) << round;
    if (!fits) {
      // Takes out only the oldest message, so the ring stays nearly full and later rounds keep
      // testing the limit.
      ASSERT_EQ(RW_OK, RWPComReadImp(pan, 0, &size, bytes));
    }
  }
}

TEST_F(Sides, SignatureAndConnectionStates) {
  uint32_t dev = Create("TsC1", {{12, 64, 64}});
  uint32_t other = 0;
  // The signature alone decides: different pipe sizes do not make it another port.
  EXPECT_EQ(RW_ERR_SIGNATURE_IN_USE, RWDComCreateImp("TsC1", 1, std::vector<PipeRecord>{{12, 8, 8}}.data(), &other));
  EXPECT_EQ(RW_ERR_NO_SUCH_PORT, RWPComConnectImp("TsZ9", &other));
  // A port that never had a panel answers differently from one whose panel has left, which is
  // tested below.
  EXPECT_EQ(RW_NOT_CONNECTED, RWDComCheckConnectionImp(dev));  // no panel ever
  uint8_t ok = 0;
  EXPECT_EQ(RW_OK, RWDIsCloseOKImp(&ok));
  EXPECT_EQ(1, ok);

  uint8_t msg[4] = {42, 1, 2, 3};
  ASSERT_EQ(RW_OK, RWDComSendImp(dev, 0, 4, msg));  // before any panel: discarded on connect
  uint32_t pan = Connect("TsC1");
  EXPECT_EQ(RW_PANEL_CONNECTED, RWDComCheckConnectionImp(dev));
  EXPECT_EQ(RW_OK, RWPComCheckConnectionImp(pan));
  EXPECT_EQ(RW_OK, RWDIsCloseOKImp(&ok));
  // A connected panel blocks closing on both sides; once it disconnects, the panel side may close
  // again.
  EXPECT_EQ(0, ok);
  EXPECT_EQ(RW_OK, RWPIsCloseOKImp(&ok));
  EXPECT_EQ(0, ok);
  EXPECT_EQ(RW_ERR_BUSY, RWPComConnectImp("TsC1", &other));  // a live panel holds it
  uint16_t size = 0;
  uint8_t in[64];
  // Confirms that the message sent before the connection is gone and the panel starts with an
  // empty ring.
  EXPECT_EQ(RW_NO_MESSAGE, RWPComReadImp(pan, 0, &size, in));

  ASSERT_EQ(RW_OK, RWPComSendImp(pan, 0, 4, msg));  // stays for the device after the panel goes
  EXPECT_EQ(RW_OK, RWPComDisconnectImp(pan));
  EXPECT_EQ(RW_PANEL_GONE, RWDComCheckConnectionImp(dev));
  EXPECT_EQ(RW_OK, RWPIsCloseOKImp(&ok));
  EXPECT_EQ(1, ok);
  // The opposite of the device's early message: what a panel sent outlives its connection and can
  // still be read.
  ASSERT_EQ(RW_OK, RWDComReadImp(dev, 0, &size, in));
  EXPECT_EQ(4, size);
  EXPECT_EQ(42, in[0]);

  pan = Connect("TsC1");  // a second panel may connect
  EXPECT_EQ(RW_PANEL_CONNECTED, RWDComCheckConnectionImp(dev));
  EXPECT_EQ(RW_OK, RWDComDestroyImp(dev));
  // Destroying the port does not invalidate the panel's handle. It reports the lost connection and
  // still has to be disconnected.
  EXPECT_EQ(RW_NOT_CONNECTED, RWPComCheckConnectionImp(pan));
  EXPECT_EQ(RW_ERR_NO_SUCH_PORT, RWPComConnectImp("TsC1", &other));
  EXPECT_EQ(RW_OK, RWPComDisconnectImp(pan));
}

// A panel in another process: messages of several sizes travel there and
// back on both pipes; its end, orderly or by dying, is noticed by the check.
TEST_F(Sides, PanelInAnotherProcessEchoesAndItsEndIsNoticed) {
  for (const wchar_t* mode : {L"disconnect", L"die"}) {
    SCOPED_TRACE(testing::Message() << "quit mode " << std::string(mode, mode + wcslen(mode)));
    uint32_t dev = Create("TsP1", {{12, 8192, 8192}, {12, 8192, 8192}});
    kxtest::ChildProcess peer;
    ASSERT_TRUE(peer.Start(PeerExe(), L"panel-echo TsP1 {ready} " + std::wstring(mode)));
    ASSERT_TRUE(peer.WaitReady());
    EXPECT_EQ(RW_PANEL_CONNECTED, RWDComCheckConnectionImp(dev));
    std::vector<uint8_t> out(8192), in(8192);
    for (uint32_t n : {1u, 2u, 8u, 100u, 4097u, 8192u}) {
      for (uint32_t pipe = 0; pipe < 2; ++pipe) {
        for (uint32_t i = 0; i < n; ++i) out[i] = uint8_t(i * 31 + n + pipe);
        out[0] = uint8_t(n + pipe) & 0x7F;
        ASSERT_EQ(RW_OK, RWDComSendImp(dev, pipe, n, out.data()));
        uint16_t size = 0;
        kxtest::WaitUntil([&] { return RWDComReadImp(dev, pipe, &size, in.data()) == RW_OK; }, kxtest::kPeerWaitMs, 0);
        ASSERT_EQ(n, size);
        out[0]++;
        EXPECT_EQ(0, memcmp(out.data(), in.data(), n)) << n;
      }
    }
    uint8_t quit = 0xFF;
    ASSERT_EQ(RW_OK, RWDComSendImp(dev, 0, 1, &quit));
    EXPECT_EQ(0u, peer.Wait());
    // The device end looks at a panel's process at a bounded rate (a tenth
    // of a second): a panel that died is found gone by the next look.
    int32_t state = RW_PANEL_CONNECTED;
    kxtest::WaitUntil([&] { return (state = RWDComCheckConnectionImp(dev)) != RW_PANEL_CONNECTED; },
                      kxtest::kPeerWaitMs, 10);
    EXPECT_EQ(RW_PANEL_GONE, state);
    EXPECT_EQ(RW_OK, RWDComDestroyImp(dev));
  }
}

// A device process that dies leaves a port nobody can connect to, and its
// signature can be created again.
TEST_F(Sides, PortOfADeadDeviceProcessIsTakenOver) {
  kxtest::ChildProcess peer;
  ASSERT_TRUE(peer.Start(PeerExe(), L"device TsD1 {ready}"));
  ASSERT_TRUE(peer.WaitReady());
  uint32_t h = 0;
  const PipeRecord pipe = {12, 64, 64};
  // While the device process lives, its signature is taken for this process as well, so ports are
  // shared between processes.
  EXPECT_EQ(RW_ERR_SIGNATURE_IN_USE, RWDComCreateImp("TsD1", 1, &pipe, &h));
  uint32_t pan = Connect("TsD1");
  EXPECT_EQ(RW_OK, RWPComCheckConnectionImp(pan));
  // The panel leaves before the kill, so the refusal that follows comes from the dead device and
  // not from a connection still held.
  EXPECT_EQ(RW_OK, RWPComDisconnectImp(pan));
  peer.Kill();
  EXPECT_EQ(RW_ERR_NO_SUCH_PORT, RWPComConnectImp("TsD1", &h));
  // Creating again replaces the dead process's port, with no clean-up call needed in between.
  uint32_t dev = Create("TsD1", {pipe});
  EXPECT_EQ(RW_OK, RWDComDestroyImp(dev));
}

TEST(MixerState, RunningWhileSomeProcessRunsAMixer) {
  kxtest::ReWireSettingsGuard guard;  // starting a mixer creates the ReWire key when missing
  uint8_t running = 9;
  // The preset 9 shows that the call really writes 0 when no mixer runs.
  ASSERT_EQ(RW_OK, RWIsReWireMixerAppRunningImp(&running));
  EXPECT_EQ(0, running);
  EXPECT_EQ(RW_OK, RWXMixerStartImp());
  ASSERT_EQ(RW_OK, RWIsReWireMixerAppRunningImp(&running));
  EXPECT_EQ(1, running);
  EXPECT_EQ(RW_OK, RWXMixerStopImp());
  ASSERT_EQ(RW_OK, RWIsReWireMixerAppRunningImp(&running));
  EXPECT_EQ(0, running);
  {
    // The inner scope ends the child process without a stop call, so the state must follow the
    // process's life.
    kxtest::ChildProcess mixer;
    ASSERT_TRUE(mixer.Start(PeerExe(), L"mixer {ready}"));
    ASSERT_TRUE(mixer.WaitReady());
    ASSERT_EQ(RW_OK, RWIsReWireMixerAppRunningImp(&running));
    EXPECT_EQ(1, running);
  }  // the mixer process ends without stopping
  ASSERT_EQ(RW_OK, RWIsReWireMixerAppRunningImp(&running));
  EXPECT_EQ(0, running);
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWIsReWireMixerAppRunningImp(nullptr));
}

TEST(MixerSide, FindsTheDeviceThroughItsDevicePath) {
  kxtest::ReWireSettingsGuard guard;
  wchar_t path[64];
  // No device path is set at this point, so even the known device name finds nothing.
  EXPECT_EQ(RW_ERR_NO_SUCH_PORT, RWXFindDeviceImp(L"Tarn Pro 6.0", path, 64));
  EXPECT_EQ(RW_ERR_NO_SUCH_PORT, RWXFindDeviceImp(L"No Such Device", path, 64));
  const wchar_t value[] = L"C:\\Apps\\Tarn\\TarnReWire.dll";
  // sizeof counts the terminator, as a registry string is normally stored; a later step leaves it
  // out on purpose.
  guard.Set(L"Device Path", REG_SZ, value, sizeof(value));
  ASSERT_EQ(RW_OK, RWXFindDeviceImp(L"Tarn Pro 6.0", path, 64));
  EXPECT_STREQ(value, path);
  // Room for 10 characters is too little for this path, and that is reported as an error, not
  // answered with a cut path.
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWXFindDeviceImp(L"Tarn Pro 6.0", path, 10));  // does not fit
  guard.Set(L"Device Path", REG_SZ, value, sizeof(value) - sizeof(wchar_t));     // stored without its NUL
  ASSERT_EQ(RW_OK, RWXFindDeviceImp(L"Tarn Pro 6.0", path, 64));
  // The path must come back terminated even though the stored value was not.
  EXPECT_STREQ(value, path);
  const DWORD number = 7;
  guard.Set(L"Device Path", REG_DWORD, &number, sizeof(number));
  // A value of the wrong type counts as no device at all.
  EXPECT_EQ(RW_ERR_NO_SUCH_PORT, RWXFindDeviceImp(L"Tarn Pro 6.0", path, 64));
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWXFindDeviceImp(nullptr, path, 64));
}

TEST(MixerSide, LoadsADeviceAndResolvesItsEntryPoints) {
  RWXDevice dev;
  ASSERT_EQ(RW_OK, RWXLoadDeviceImp(kxtest::ModulePath().c_str(), &dev));
  EXPECT_NE(nullptr, dev.module);
  EXPECT_NE(nullptr, dev.driveAudio);
  EXPECT_NE(nullptr, dev.quitPanelApp);
  EXPECT_EQ(RW_OK, RWXUnloadDeviceImp(&dev));
  // Unloading clears the module handle in the record, so it does not keep a dead handle.
  EXPECT_EQ(nullptr, dev.module);
  // A module without the device's entry points, and no module at all.
  HMODULE self = GetModuleHandleW(L"ReWire.dll");
  wchar_t library[MAX_PATH];
  GetModuleFileNameW(self, library, MAX_PATH);
  // The library's own file loads but is no device, which separates a missing entry point from a
  // missing file.
  EXPECT_EQ(RW_ERR_ENTRY_MISSING, RWXLoadDeviceImp(library, &dev));
  EXPECT_EQ(nullptr, dev.module);
  EXPECT_EQ(RW_ERR_LIBRARY_NOT_FOUND, RWXLoadDeviceImp(L"C:\\no\\such\\device.dll", &dev));
}

TEST(PanelSide, DeviceRequestsCheckTheirArguments) {
  kxtest::ReWireSettingsGuard guard;
  ASSERT_EQ(RW_OK, RWPOpenImp(kReWireInterfaceVersion));
  char existing[MAX_PATH];
  GetModuleFileNameA(GetModuleHandleW(L"ReWire.dll"), existing, MAX_PATH);
  // Registering accepts this file although it is no device, so what it asks for is an existing
  // file, not the entry points.
  EXPECT_EQ(RW_OK, RWPRegisterDeviceImp(existing));
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWPRegisterDeviceImp("C:\\no\\such\\device.dll"));
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWPRegisterDeviceImp(""));
  EXPECT_EQ(RW_OK, RWPUnregisterDeviceImp(existing));
  EXPECT_EQ(RW_ERR_BAD_PARAMETER, RWPUnregisterDeviceImp(nullptr));
  // The request needs a running mixer. Once one is started below, the same request succeeds.
  EXPECT_EQ(RW_ERR_MIXER_NOT_RUNNING, RWPLoadDeviceImp("Tarn Pro 6.0"));
  RWXMixerStartImp();
  EXPECT_EQ(RW_OK, RWPLoadDeviceImp("Tarn Pro 6.0"));
  EXPECT_EQ(RW_OK, RWPUnloadDeviceImp("Tarn Pro 6.0"));
  RWXMixerStopImp();
  EXPECT_EQ(RW_OK, RWPCloseImp());
  // The same path was accepted while the side was open, so only the closed side explains the
  // refusal.
  EXPECT_EQ(RW_ERR_NOT_OPEN, RWPRegisterDeviceImp(existing));
}

}  // namespace
