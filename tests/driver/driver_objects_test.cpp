// The driver's objects through the module's export, in one process: the
// test holds the device end of the link (block, events, port) and a mixer
// mark, and the driver class connects to it as the workstation's would.
#include <gtest/gtest.h>

#include <string>

#include <ocidl.h>
#include <unknwn.h>

#include "device_double.h"
#include "interface/driver_interfaces.h"
#include "kx.h"
#include "interface/link_messages.h"
#include "driver/cycle/pure/transport_info.h"

using namespace rwdrv;

namespace {

// Collects what the driver tells the workstation side. `failOn` holds the code plus one, so that
// its zero default means "nothing fails" and code 0 can still be picked.
struct Notifications {
  std::vector<uint32_t> codes;
  HRESULT failOn = 0;  // code + 1 whose notification fails
};
// Global because Notify gets no pointer to the fixture. It outlives each test, so SetUp must reset
// it.
Notifications g_notes;

// The code is recorded before the result is chosen, so a notification that is made to fail still
// shows up in the list.
HRESULT CALLBACK Notify(void*, uint32_t code, uint32_t, uintptr_t, uintptr_t) {
  g_notes.codes.push_back(code);
  return g_notes.failOn == static_cast<HRESULT>(code) + 1 ? static_cast<HRESULT>(0x80004005) : 0;
}

int32_t CALLBACK Render(void*, uint32_t code, uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return code == 0 ? 1 : 0;
}

// Each test runs against a live link: SetUp opens the device's end first and then lets the driver
// class connect to it. The raw interface pointers are owned by hand, so a test that releases one
// must set the member to null or replace it, or TearDown releases it a second time.
class DriverObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notes = Notifications{};
    // 512 frames per cycle at 44100 Hz is the base of the times expected below: 512 / 44100 s is
    // 116100 units of 100 ns, and two cycles are 232200.
    ASSERT_TRUE(dev_.Open(44100, 512, 10));
    ASSERT_EQ(0, KxMetric_Open(&settings_, kSettingsApp, 0x06000000, nullptr));
    CreateClassAndDevice();
  }
  // The workstation's first steps: the class, its settings, its one device.
  void CreateClassAndDevice() {
    // Needs the device end open already: without a mixer, or with a mixer but no device, the
    // factory gives no class, as the DriverFactory tests show.
    ASSERT_EQ(0, KxAudioDriver_CreateDriverClass(reinterpret_cast<void**>(&cls_), 0));
    ASSERT_NE(nullptr, cls_);
    ASSERT_EQ(0, cls_->vtbl->LoadSettings(cls_, settings_));
    IKxEnumAudioDevices* e = nullptr;
    ASSERT_EQ(0, cls_->vtbl->EnumDevices(cls_, &e));
    uint32_t got = 0;
    // The reference that Next hands out becomes the fixture's. The enumerator is released at once,
    // so the device must live on without it.
    ASSERT_EQ(0, Enum(e)->vtbl->Next(Enum(e), 1, reinterpret_cast<void**>(&device_), &got));
    Enum(e)->vtbl->Release(Enum(e));
  }
  // Also runs when an ASSERT in SetUp stopped half way, hence the null checks. The stream is
  // closed before the device because Close leaves a device open while its stream is. One Close
  // undoes one Open, so a test that opens more often must balance the rest itself.
  void TearDown() override {
    if (device_) {
      device_->vtbl->CloseStream(device_);
      device_->vtbl->Close(device_);
      device_->vtbl->Release(device_);
    }
    CloseClass();
    if (settings_) KxMetric_Close(settings_);
    // Comes after the handle is closed and removes what the test's own application name stored, so
    // that the next test does not load this one's settings.
    KxMetric_DeleteAll(kSettingsApp, 0x06000000);
  }
  // Saving closes the panel side again, so that the next class can open it.
  void CloseClass() {
    // A second call does nothing, since the pointer is cleared below. Tests can therefore close
    // the class early and leave TearDown as it is.
    if (!cls_) return;
    cls_->vtbl->SaveSettings(cls_);
    cls_->vtbl->Release(cls_);
    cls_ = nullptr;
  }
  // Lets a device enumerator be called through the port enumerator's table. This holds as long as
  // both interfaces keep the same slots in the same order.
  static IKxEnumAudioPorts* Enum(IKxEnumAudioDevices* e) { return reinterpret_cast<IKxEnumAudioPorts*>(e); }
  // Fetches one port at a time until Next answers something other than 0, which it does at the end
  // of the list. Each pointer carries a reference that the caller gives back with Release below.
  // If the enumerator cannot be had the vector is empty, so callers check its size before they
  // index it.
  std::vector<IKxAudioPort*> Ports() {
    std::vector<IKxAudioPort*> ports;
    IKxEnumAudioPorts* e = nullptr;
    if (device_->vtbl->EnumOutputPorts(device_, &e) != 0) return ports;
    IKxAudioPort* p = nullptr;
    uint32_t got = 0;
    while (e->vtbl->Next(e, 1, reinterpret_cast<void**>(&p), &got) == 0) ports.push_back(p);
    e->vtbl->Release(e);
    return ports;
  }
  static void Release(const std::vector<IKxAudioPort*>& ports) {
    for (auto* p : ports) p->vtbl->Release(p);
  }
  static constexpr const wchar_t* kSettingsApp = L"TarnDriverObjectsTest";
  // The default layout for every test; the stored values come back after
  // TearDown (saving the settings writes the layout).
  e2e::ChannelLayoutValues layout_{2, 2};
  // Declared after layout_ and so destroyed before it: the device end goes first, then the stored
  // layout comes back.
  e2e::DeviceDouble dev_;
  tKXMETRIC* settings_ = nullptr;
  // Null while the fixture holds no class; the same goes for device_. CreateClassAndDevice
  // overwrites both without releasing them, so they must be given back before it is called again.
  IKxAudioDriverClass* cls_ = nullptr;
  IKxAudioDevice* device_ = nullptr;
};

TEST_F(DriverObjects, ClassNamesOptionsAndFixedAnswers) {
  // Filled with a visible letter and no terminator, so the comparison below holds only if GetName
  // writes the terminator itself. A size of 5 leaves room for four letters and the zero: "ReWi".
  wchar_t name[8] = {L'x', L'x', L'x', L'x', L'x', L'x', L'x', L'x'};
  EXPECT_EQ(0, cls_->vtbl->GetName(cls_, name, 5));
  EXPECT_STREQ(L"ReWi", name);
  name[0] = L'x';
  // A size of 0 leaves no room even for a terminator, so the buffer must stay untouched.
  EXPECT_EQ(0, cls_->vtbl->GetName(cls_, name, 0));
  EXPECT_EQ(L'x', name[0]);
  uint32_t v = 0;
  // Option 1 can be read but not set: the 7 is refused with S_FALSE and the value stays 3. Option
  // 0, below, keeps what it is given.
  EXPECT_EQ(S_FALSE, cls_->vtbl->SetOption(cls_, 1, 7));
  EXPECT_EQ(0, cls_->vtbl->GetOption(cls_, 1, &v));
  EXPECT_EQ(3u, v);
  EXPECT_EQ(0, cls_->vtbl->SetOption(cls_, 0, 42));
  EXPECT_EQ(0, cls_->vtbl->GetOption(cls_, 0, &v));
  EXPECT_EQ(42u, v);
  // The 9 is a marker: an unknown option must leave the caller's variable as it was.
  v = 9;
  EXPECT_EQ(S_FALSE, cls_->vtbl->GetOption(cls_, 2, &v));
  EXPECT_EQ(9u, v);
  EXPECT_EQ(0, cls_->vtbl->GetTypeCode(cls_, &v));
  EXPECT_EQ(13u, v);
  EXPECT_EQ(E_NOTIMPL, cls_->vtbl->Unused7(cls_, 0, 0));
  EXPECT_EQ(S_FALSE, cls_->vtbl->Unused13(cls_));
  // Starts as a non-null pointer, so the null seen after the failed query must have been written
  // by the call.
  void* out = &v;
  EXPECT_EQ(E_NOINTERFACE, cls_->vtbl->QueryInterface(cls_, IID_SpecifyPropertyPages, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_NOINTERFACE, cls_->vtbl->QueryExtension(cls_, IID_IKxAudioDevice, &out));
}

TEST_F(DriverObjects, DeviceEnumeratorSkipsAndBoundsAsDocumented) {
  IKxEnumAudioDevices* e = nullptr;
  ASSERT_EQ(0, cls_->vtbl->EnumDevices(cls_, &e));
  IKxEnumAudioPorts* en = Enum(e);
  // The list holds one device. The skip answers S_FALSE and does not use that device up, as the
  // Next below still returns it.
  EXPECT_EQ(S_FALSE, en->vtbl->Skip(en, 1));
  void* items[2] = {};
  uint32_t fetched = 1;  // the caller's bound
  // Two items are asked for, but the incoming value of `fetched` limits the call to one. One
  // delivered therefore counts as success, not as a short read.
  EXPECT_EQ(0, en->vtbl->Next(en, 2, items, &fetched));
  EXPECT_EQ(1u, fetched);
  ASSERT_NE(nullptr, items[0]);
  // At the end of the list the count is written as 0 as well; it does not keep the 1 from the call
  // before.
  EXPECT_EQ(S_FALSE, en->vtbl->Next(en, 1, items + 1, &fetched));
  EXPECT_EQ(0u, fetched);
  EXPECT_EQ(0, en->vtbl->Reset(en));
  void* clone = nullptr;
  EXPECT_EQ(E_NOTIMPL, en->vtbl->Clone(en, &clone));
  // Next gave a reference along with the pointer, and the enumerator's own release does not give
  // it back.
  static_cast<IKxAudioDevice*>(items[0])->vtbl->Release(static_cast<IKxAudioDevice*>(items[0]));
  en->vtbl->Release(en);
}

TEST_F(DriverObjects, DeviceNeedsOpenForLatencyAndBufferSizes) {
  int64_t latency = 0;
  uint32_t kind = 0, a = 0, d = 0;
  // Even when it fails, GetLatency writes its output: the 0 set above becomes -1.
  EXPECT_EQ(E_UNEXPECTED, device_->vtbl->GetLatency(device_, &latency, &kind, 0));
  EXPECT_EQ(-1, latency);
  EXPECT_EQ(E_UNEXPECTED, device_->vtbl->GetBufferSizes(device_, &a, nullptr, nullptr, &d));
  // A port enumerator made before Open stays empty after it.
  IKxEnumAudioPorts* early = nullptr;
  ASSERT_EQ(0, device_->vtbl->EnumOutputPorts(device_, &early));
  ASSERT_EQ(0, device_->vtbl->Open(device_));
  IKxAudioPort* p = nullptr;
  uint32_t got = 9;
  EXPECT_EQ(S_FALSE, early->vtbl->Next(early, 1, reinterpret_cast<void**>(&p), &got));
  EXPECT_EQ(0u, got);
  early->vtbl->Release(early);
  EXPECT_EQ(0, device_->vtbl->GetLatency(device_, &latency, &kind, 0));
  // Two cycles of 512 frames are 1024 frames, and 1024 / 44100 s is 232200 units of 100 ns. The
  // buffer size of 1024 below is the same two cycles.
  EXPECT_EQ(232200, latency);
  EXPECT_EQ(2u, kind);
  EXPECT_EQ(0, device_->vtbl->GetBufferSizes(device_, &a, nullptr, nullptr, &d));
  EXPECT_EQ(1024u, a);
  EXPECT_EQ(2u, d);
  uint32_t outputs = 0, inputs = 9;
  EXPECT_EQ(0, device_->vtbl->GetPortCounts(device_, &outputs, &inputs));
  // The layout of 2 and 2 channels gives one stereo port and one mono pair. With the three fixed
  // ports (Master, Rear, Center/LFE) that makes five.
  EXPECT_EQ(5u, outputs);
  EXPECT_EQ(0u, inputs);
}

TEST_F(DriverObjects, OpenCountsAndCloseKeepsAnOpenStream) {
  ASSERT_EQ(0, device_->vtbl->Open(device_));
  ASSERT_EQ(0, device_->vtbl->Open(device_));
  // Two opens and one close leave one open, so the device still answers 0 (open) and the panel
  // stays connected.
  EXPECT_EQ(0, device_->vtbl->Close(device_));
  EXPECT_EQ(0, device_->vtbl->IsOpen(device_));
  EXPECT_EQ(RW_PANEL_CONNECTED, dev_.Connection());
  WaveFormat f{};
  ASSERT_EQ(0, device_->vtbl->OpenStream(device_, &f, Notify, 0));
  EXPECT_TRUE(dev_.WaitStreaming(5000));
  // This would be the last close, but the stream keeps the device open, although the call itself
  // answers 0. After CloseStream one more Close is needed to end the connection.
  EXPECT_EQ(0, device_->vtbl->Close(device_));
  EXPECT_EQ(0, device_->vtbl->IsOpen(device_)) << "a device under an open stream stays open";
  EXPECT_EQ(0, device_->vtbl->CloseStream(device_));
  EXPECT_EQ(0, device_->vtbl->Close(device_));
  EXPECT_EQ(S_FALSE, device_->vtbl->IsOpen(device_));
  EXPECT_EQ(RW_PANEL_GONE, dev_.Connection());
}

TEST_F(DriverObjects, ACancelledStreamOpeningClosesTheStreamAgain) {
  ASSERT_EQ(0, device_->vtbl->Open(device_));
  // The value is the code plus one, as Notify expects, so the opening notification is the one that
  // fails.
  g_notes.failOn = NOTIFY_STREAM_OPENING + 1;
  WaveFormat f{};
  EXPECT_EQ(static_cast<HRESULT>(0x80004005), device_->vtbl->OpenStream(device_, &f, Notify, 0));
  // The closing notification follows the failed opening, so a workstation that cancels still sees
  // a matching pair. OpenStream then returns the callback's own error.
  const std::vector<uint32_t> want = {NOTIFY_STREAM_OPENING, NOTIFY_STREAM_CLOSING};
  EXPECT_EQ(want, g_notes.codes);
  // Lets the device end take in what the driver sent before its streaming state is read.
  dev_.DrainCyclePipe();
  EXPECT_FALSE(dev_.Streaming());
  // `f` started as zeros, so the device's format was filled in even though the opening was
  // cancelled.
  EXPECT_EQ(3u, f.formatTag);
  EXPECT_EQ(44100u, f.samplesPerSec);
}

TEST_F(DriverObjects, PortsAreNamedOpenedAndAnswerTheirProperties) {
  ASSERT_EQ(0, device_->vtbl->Open(device_));
  auto ports = Ports();
  ASSERT_EQ(5u, ports.size());
  const wchar_t* names[] = {L"Master-L/Master-R", L"Rear-L/Rear-R", L"Center/LFE", L"Stereo Port A",
                            L"Mono Port 1/Mono Port 2"};
  // One mask per port in the order of the names above. The stereo and mono ports that come from
  // the layout have no speaker position and answer 0.
  const uint32_t masks[] = {0x3, 0x30, 0xC, 0, 0};
  for (size_t i = 0; i < ports.size(); ++i) {
    wchar_t name[64];
    ports[i]->vtbl->GetName(ports[i], name, 64);
    EXPECT_STREQ(names[i], name);
    EXPECT_EQ(masks[i], ports[i]->vtbl->GetChannelMask(ports[i]));
  }
  // The Rear port stands for the others from here on. Its properties are read before any stream
  // exists, so they must not depend on one.
  IKxAudioPort* p = ports[1];
  int32_t v = 0;
  struct Prop {
    uint32_t id;
    int32_t want;
  } props[] = {{0, 1}, {22, 1}, {23, 0}, {26, 2}, {27, 256}, {28, 2}, {48, 0}, {69, 0}};
  for (const auto& q : props) {
    EXPECT_EQ(0, p->vtbl->GetProperty(p, q.id, &v)) << q.id;
    EXPECT_EQ(q.want, v) << q.id;
  }
  EXPECT_EQ(S_FALSE, p->vtbl->GetProperty(p, 99, &v));
  EXPECT_EQ(E_POINTER, p->vtbl->GetProperty(p, 0, nullptr));
  // Property 65 is written through a pointer and must read back as the same number.
  const int32_t set = 77;
  EXPECT_EQ(0, p->vtbl->SetProperty(p, 65, &set));
  EXPECT_EQ(0, p->vtbl->GetProperty(p, 65, &v));
  EXPECT_EQ(77, v);

  // Without a stream a port cannot open; with one, the format request is
  // replaced by the device's and the buffer is whole cycles long.
  WaveFormat pcm48{1, 2, 48000, 192000, 4, 16, 0};
  // 25 ms in units of 100 ns. At the device's rate this is 1102.5 frames, taken as 1103; two whole
  // cycles of 512 fit in, which gives the 1024 frames checked below.
  const int64_t time25ms = 250000;
  EXPECT_EQ(E_UNEXPECTED, p->vtbl->Open(p, &pcm48, 0, 0, 0, &time25ms, Render, 0));
  EXPECT_EQ(KX_E_NOT_ENABLED, p->vtbl->Start(p, 0));
  WaveFormat f{};
  ASSERT_EQ(0, device_->vtbl->OpenStream(device_, &f, Notify, 0));
  EXPECT_EQ(0, p->vtbl->Open(p, &pcm48, 0, 0, 0, &time25ms, Render, 0));
  // The format is an in and out argument: the 48000 Hz request now holds the device's own format.
  // Its 352800 bytes per second are 44100 frames of 8 bytes.
  EXPECT_EQ(3u, pcm48.formatTag);
  EXPECT_EQ(44100u, pcm48.samplesPerSec);
  EXPECT_EQ(352800u, pcm48.avgBytesPerSec);
  int64_t latency = 0;
  EXPECT_EQ(0, p->vtbl->GetLatency(p, &latency));
  EXPECT_EQ(232200, latency) << "1103 frames rounded down to whole cycles: 1024 frames";
  // A port that is already open refuses a second open, and the refusal also closes it, so a caller
  // cannot go on using the first opening.
  EXPECT_EQ(KX_E_RESOURCE_ALLOCATED, p->vtbl->Open(p, &pcm48, 0, 0, 0, &time25ms, Render, 0));
  EXPECT_EQ(KX_E_NOT_ENABLED, p->vtbl->Start(p, 0)) << "the failed second open closed the port";
  WaveFormat other = f;
  other.samplesPerSec = 48000;
  // Despite its name `pcm48` has held the device's format since the first Open, so it passes. The
  // copy with 48000 Hz differs in the rate alone and is refused.
  EXPECT_EQ(0, p->vtbl->CheckFormat(p, &pcm48));
  EXPECT_EQ(KX_E_UNSUPPORTED_MEDIA, p->vtbl->CheckFormat(p, &other));
  Release(ports);
}

TEST_F(DriverObjects, LargestLayoutNamesItsLastPort) {
  // Device and class go before the new layout is stored. Closing the class saves its settings,
  // which writes the layout, so a later close would overwrite the values set below.
  device_->vtbl->Release(device_);
  device_ = nullptr;
  CloseClass();
  // This local goes at the end of the test body, before TearDown saves the layout once more. The
  // fixture's layout_ is destroyed after that and has the last word.
  e2e::ChannelLayoutValues values(52, 32);
  CreateClassAndDevice();
  ASSERT_EQ(0, device_->vtbl->Open(device_));
  auto ports = Ports();
  // Three fixed ports, 52 / 2 = 26 stereo ports and 32 / 2 = 16 mono pairs make 45. Stereo port A
  // has index 3, so Z has 3 + 25 = 28, and the last mono pair has 3 + 26 + 15 = 44.
  ASSERT_EQ(45u, ports.size());
  wchar_t name[64];
  ports[28]->vtbl->GetName(ports[28], name, 64);
  EXPECT_STREQ(L"Stereo Port Z", name);
  ports[44]->vtbl->GetName(ports[44], name, 64);
  EXPECT_STREQ(L"Mono Port 31/Mono Port 32", name);
  Release(ports);
}

TEST_F(DriverObjects, TransportRequestsFollowTheSwitchAndConvertPositions) {
  // The argument 2 has bit 0 clear, so control stays off and the call answers 0. The requests that
  // follow are refused with S_FALSE. With bit 0 set the answer is -1.
  EXPECT_EQ(0, device_->vtbl->EnableTransportControl(device_, 2)) << "only bit 0 switches it on";
  EXPECT_EQ(S_FALSE, device_->vtbl->RequestPlay(device_, 0, 0, 2, 0));
  EXPECT_EQ(S_FALSE, device_->vtbl->RequestLocate(device_, 24576, -1, -1, 2, -1, 0));
  EXPECT_EQ(-1, device_->vtbl->EnableTransportControl(device_, 1));
  ASSERT_EQ(0, device_->vtbl->Open(device_));
  struct Case {
    int64_t position, loopStart, loopLength;
    int32_t loopOn;
    std::vector<uint8_t> want;  // first message's code, then int32 words
  };
  // Positions are converted with a factor of 0.625 and cut to whole numbers: 24576 becomes 15360.
  // The position 1 in the next call ends up as 0.
  EXPECT_EQ(0, device_->vtbl->RequestLocate(device_, 24576, -1, -1, 2, -1, 0));
  EXPECT_EQ(0, device_->vtbl->RequestLocate(device_, 1, -1, -1, 2, -1, 0));
  EXPECT_EQ(0, device_->vtbl->RequestLocate(device_, -1, -1, -1, 2, -1, 0));  // nothing to ask for
  EXPECT_EQ(0, device_->vtbl->RequestLocate(device_, 24576, -1, -1, 3, -1, 0));  // other time format: ignored
  // A position of -1 means no new position, so this call sends a loop request and no reposition.
  EXPECT_EQ(0, device_->vtbl->RequestLocate(device_, -1, 0, 24576, 2, 1, 0));
  EXPECT_EQ(0, device_->vtbl->RequestPlay(device_, 0, 0, 2, 0));
  EXPECT_EQ(0, device_->vtbl->RequestStop(device_, 0, 0, 0, 0));  // the mixer does not play: nothing sent
  WaveFormat f{};
  ASSERT_EQ(0, device_->vtbl->OpenStream(device_, &f, Notify, 0));
  // The requests were sent before the stream was opened; waiting until the device end sees the
  // stream comes before its list is read.
  ASSERT_TRUE(dev_.WaitStreaming(5000));
  const auto& r = dev_.Requests();
  // Seven calls leave four messages: two repositions, one loop and one play. In each, byte 0 is
  // the code and the 32-bit values start at byte 4.
  ASSERT_EQ(4u, r.size());
  EXPECT_EQ(MSG_REQUEST_REPOSITION, r[0][0]);
  EXPECT_EQ(15360, kx::ReadInt32(&r[0][4]));
  EXPECT_EQ(MSG_REQUEST_REPOSITION, r[1][0]);
  EXPECT_EQ(0, kx::ReadInt32(&r[1][4])) << "trunc(1.5 x 0.625)";
  EXPECT_EQ(MSG_REQUEST_LOOP, r[2][0]);
  EXPECT_EQ(0, kx::ReadInt32(&r[2][4]));
  EXPECT_EQ(15360, kx::ReadInt32(&r[2][8]));
  EXPECT_EQ(1, kx::ReadInt32(&r[2][12]));
  EXPECT_EQ(MSG_REQUEST_PLAY, r[3][0]);
}

TEST_F(DriverObjects, SavingWithoutTheReWireSubKeyWritesNoLayout) {
  const wchar_t* key = L"SOFTWARE\\Propellerhead Software\\ReWire\\Tarn Pro 6.0";
  // Deletes the key with all that lies under it, so the test needs write access to the machine's
  // registry. Everything after the checks puts the key back for the tests that follow.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_LOCAL_MACHINE, key));
  EXPECT_EQ(KX_S_NO_CONTROL, cls_->vtbl->SaveSettings(cls_));
  HKEY k = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k)) << "no key was created";
  if (k) RegCloseKey(k);
  // The key back, with the registration entry of a new class and the layout
  // the fixture restores.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr));
  RegCloseKey(k);
  // A plain release is enough here: the SaveSettings call above has already closed the panel side,
  // so the next class can connect.
  cls_->vtbl->Release(cls_);
  cls_ = nullptr;
  device_->vtbl->Release(device_);
  device_ = nullptr;
  CreateClassAndDevice();
}

// A request the device posted but the driver has not read yet is answered
// "without audio" when the stream stops or the link goes, so the device
// never waits out its time-out for a workstation that is going away.
TEST_F(DriverObjects, RequestsInFlightAreAnsweredWithoutAudio) {
  const struct {
    const char* what;
    bool closeDevice;  // disconnect (Close) instead of the stream stop
  } cases[] = {{"stream stop", false}, {"disconnect", true}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, device_->vtbl->Open(device_));
    WaveFormat f{};
    ASSERT_EQ(0, device_->vtbl->OpenStream(device_, &f, Notify, 0));
    ASSERT_TRUE(dev_.WaitStreaming(5000));
    // Uses up signals left from opening the stream, so that the signal checked at the end can come
    // from the answer alone.
    while (dev_.TakeDeviceEvent()) {
    }
    const int32_t number = dev_.PostRequestNumber();
    if (c.closeDevice) {
      ASSERT_EQ(0, device_->vtbl->CloseStream(device_));  // answers it already
      // CloseStream has already answered the first request, so a new one is needed to see what
      // Close does. The event is emptied again because that first answer signalled it too.
      const int32_t second = dev_.PostRequestNumber();
      while (dev_.TakeDeviceEvent()) {
      }
      ASSERT_EQ(0, device_->vtbl->Close(device_));
      EXPECT_EQ(second, dev_.AnsweredNumber()) << c.what;
    } else {
      ASSERT_EQ(0, device_->vtbl->CloseStream(device_));
      EXPECT_EQ(number, dev_.AnsweredNumber()) << c.what;
      ASSERT_EQ(0, device_->vtbl->Close(device_));
    }
    EXPECT_EQ(kx::ANSWER_NO_AUDIO, dev_.AnsweredKind()) << c.what;
    EXPECT_TRUE(dev_.TakeDeviceEvent()) << c.what << ": the answer is signalled";
    // Lets the device end read the messages of this pass before the next pass opens the same
    // device again.
    dev_.DrainCyclePipe();
  }
}

// Every slot of the positional tables, called once in slot order: the
// unnamed ones answer their fixed statuses, the named ones what the object
// answers in the state the calls before left it in. A table whose entries
// slid by one slot answers other statuses here.
void ReleaseUnknown(void* object) { static_cast<IUnknown*>(object)->Release(); }

// Slots 0 to 2: QueryInterface for `iid` gives the object itself with a
// reference, AddRef and Release count up and down by one.
template <class Interface>
void ExpectRefCounting(Interface* object, REFIID iid) {
  void* out = nullptr;
  ASSERT_EQ(S_OK, object->vtbl->QueryInterface(object, iid, &out));
  EXPECT_EQ(object, out);
  const ULONG n = object->vtbl->AddRef(object);
  // Compares the two returned counts with each other and not with a fixed number, so it works for
  // objects with any number of other owners, provided none of them changes the count in between.
  EXPECT_EQ(n - 1, object->vtbl->Release(object));
  // Gives back the reference from QueryInterface, so the object leaves with the count it came
  // with.
  object->vtbl->Release(object);
}

TEST_F(DriverObjects, EverySlotOfTheClassTableAnswers) {
  IKxAudioDriverClass* c = cls_;
  const IKxAudioDriverClassVtbl* t = c->vtbl;
  void* out = nullptr;
  ExpectRefCounting(c, IID_IKxAudioDriverClass);                         // 0, 1, 2
  // The fixture has loaded these settings before and TearDown will save them again, so loading and
  // saving must both work when repeated on one class.
  EXPECT_EQ(S_OK, t->LoadSettings(c, settings_));                        // 3
  EXPECT_EQ(S_OK, t->SaveSettings(c));                                   // 4
  uint32_t v = 0;
  EXPECT_EQ(S_OK, t->GetTypeCode(c, &v));                                // 5
  EXPECT_EQ(13u, v);
  wchar_t name[64];
  EXPECT_EQ(S_OK, t->GetName(c, name, 64));                              // 6
  EXPECT_STREQ(L"ReWire Driver Class", name);
  EXPECT_EQ(E_NOTIMPL, t->Unused7(c, 0, 0));
  EXPECT_EQ(S_OK, t->SetOption(c, 0, 5));                                // 8
  EXPECT_EQ(S_OK, t->GetOption(c, 0, &v));                               // 9
  EXPECT_EQ(5u, v);
  EXPECT_EQ(S_OK, t->SetHostData(c, 9));                                 // 10
  EXPECT_EQ(9u, t->GetHostData(c));                                      // 11
  EXPECT_EQ(E_NOTIMPL, t->Unused12(c, 0));
  EXPECT_EQ(S_FALSE, t->Unused13(c));
  EXPECT_EQ(S_OK, t->Unused14(c, 0));
  EXPECT_EQ(S_OK, t->Unused15(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused16(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused17(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused18(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused19(c, 0, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused20(c, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused21(c, 0, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused22(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused23(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused24(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused25(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused26(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused27(c, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused28(c));
  EXPECT_EQ(E_NOTIMPL, t->Unused29(c, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused30(c, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused31(c, 0));
  EXPECT_EQ(E_NOINTERFACE, t->QueryExtension(c, IID_IKxAudioDevice, &out));  // 32
  EXPECT_EQ(nullptr, out);
  IKxEnumAudioDevices* e = nullptr;
  ASSERT_EQ(S_OK, t->EnumDevices(c, &e));                                // 33
  Enum(e)->vtbl->Release(Enum(e));
  EXPECT_EQ(E_NOTIMPL, t->Unused34(c, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused35(c, 0));
}

TEST_F(DriverObjects, EverySlotOfTheDeviceTableAnswers) {
  IKxAudioDevice* d = device_;
  const IKxAudioDeviceVtbl* t = d->vtbl;
  void* out = nullptr;
  ExpectRefCounting(d, IID_IKxAudioDevice2);                         // 0, 1, 2
  ASSERT_EQ(S_OK, t->GetDriverClass(d, IID_IKxAudioDriverClass, &out));  // 3
  EXPECT_EQ(cls_, out);
  // GetDriverClass returned a reference to the same object that cls_ points to, so it can be given
  // back through cls_. The fixture's own reference remains.
  cls_->vtbl->Release(cls_);
  WaveFormat f{3, 2, 44100, 352800, 8, 32, 0};
  EXPECT_EQ(S_OK, t->CheckFormat(d, &f, 0));                         // 4
  EXPECT_EQ(E_UNEXPECTED, t->Unused5(d));
  // Opened and closed at once: the slots below are meant to answer for a closed device.
  EXPECT_EQ(S_OK, t->Open(d));                                       // 6
  EXPECT_EQ(S_OK, t->Close(d));                                      // 7
  EXPECT_EQ(S_OK, t->Apply(d, nullptr));                             // 8
  EXPECT_EQ(S_FALSE, t->IsOpen(d));                                  // 9
  EXPECT_EQ(S_OK, t->Unused10(d));
  EXPECT_EQ(S_OK, t->SetHostData(d, 7));                             // 11
  EXPECT_EQ(7u, t->GetHostData(d));                                  // 12
  EXPECT_EQ(E_NOTIMPL, t->Unused13(d, 0));
  EXPECT_EQ(S_OK, t->Unused14(d));
  uint32_t v = 0, w = 9;
  EXPECT_EQ(S_OK, t->GetTypeCode(d, &v));                            // 15
  EXPECT_EQ(13u, v);
  wchar_t name[64];
  EXPECT_EQ(S_OK, t->GetName(d, name, 64));                          // 16
  EXPECT_STREQ(L"ReWire Device Driver", name);
  EXPECT_EQ(S_OK, t->GetPortCounts(d, &v, &w));                      // 17
  EXPECT_EQ(5u, v);
  EXPECT_EQ(0u, w);
  int64_t time = 0;
  EXPECT_EQ(E_UNEXPECTED, t->GetLatency(d, &time, &v, 0));           // 18: closed
  EXPECT_EQ(S_FALSE, t->Unused19(d, 0, 0, 0));
  EXPECT_EQ(E_UNEXPECTED, t->GetBufferSizes(d, &v, nullptr, nullptr, nullptr));  // 20
  EXPECT_EQ(S_FALSE, t->Unused21(d, 0));
  EXPECT_EQ(S_OK, t->Unused22(d));
  EXPECT_EQ(E_UNEXPECTED, t->OpenStream(d, &f, Notify, 0));          // 23: closed
  EXPECT_EQ(S_OK, t->CloseStream(d));                                // 24
  EXPECT_EQ(E_UNEXPECTED, t->Start(d));                              // 25
  EXPECT_EQ(E_UNEXPECTED, t->Stop(d));                               // 26
  // Unlike Start and Stop above, which answer E_UNEXPECTED, these calls succeed on a closed
  // device.
  EXPECT_EQ(S_OK, t->PrepareAndRun(d));                              // 27
  EXPECT_EQ(S_OK, t->Halt2(d));                                      // 28
  EXPECT_EQ(S_OK, t->Run(d, 0, 0));                                  // 29
  EXPECT_EQ(S_OK, t->Halt(d));                                       // 30
  EXPECT_EQ(S_OK, t->Prepare(d, 0, 0));                              // 31
  EXPECT_EQ(S_OK, t->GetMusicalPosition(d, &time, &v));              // 32
  EXPECT_EQ(2u, v);
  // A value other than 0, to show that the call writes the position itself when nothing runs.
  time = 5;
  EXPECT_EQ(S_OK, t->GetSamplePosition(d, &time));                   // 33
  EXPECT_EQ(0, time) << "not running";
  ASSERT_EQ(S_OK, t->CreatePropertyPage(d, IID_IPropertyPage, &out));  // 34
  ReleaseUnknown(out);
  IKxEnumAudioPorts* e = nullptr;
  ASSERT_EQ(S_OK, t->EnumInputPorts(d, &e));                         // 35
  // There are no input ports, in line with the count of 0 from slot 17, so the first Next already
  // reports the end.
  EXPECT_EQ(S_FALSE, e->vtbl->Next(e, 1, &out, &v));
  e->vtbl->Release(e);
  ASSERT_EQ(S_OK, t->EnumOutputPorts(d, &e));                        // 36
  e->vtbl->Release(e);
  WaveFormat g{};
  EXPECT_EQ(S_OK, t->GetFormat(d, &g));                              // 37
  EXPECT_EQ(3u, g.formatTag);
  EXPECT_EQ(44100u, g.samplesPerSec);
  EXPECT_EQ(E_NOTIMPL, t->Unused38(d));
  EXPECT_EQ(E_NOTIMPL, t->Unused39(d, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused40(d));
  EXPECT_EQ(S_OK, t->Unused41(d));
  EXPECT_EQ(E_NOTIMPL, t->Unused42(d, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused43(d, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused44(d, 0));
  // Turns control off, so the three requests below answer S_FALSE. With control on, the same stop
  // request answers 0 in the transport test.
  EXPECT_EQ(0, t->EnableTransportControl(d, 0));                     // 45
  EXPECT_EQ(S_OK, t->Unused46(d, 0, 0, 0, 0));
  EXPECT_EQ(S_FALSE, t->RequestPlay(d, 0, 0, 2, 0));                 // 47: transport control off
  EXPECT_EQ(S_FALSE, t->RequestStop(d, 0, 0, 0, 0));                 // 48
  EXPECT_EQ(S_FALSE, t->RequestLocate(d, 24576, -1, -1, 2, -1, 0));  // 49
}

TEST_F(DriverObjects, EverySlotOfThePortAndEnumeratorTablesAnswers) {
  ASSERT_EQ(0, device_->vtbl->Open(device_));
  IKxEnumAudioPorts* e = nullptr;
  ASSERT_EQ(S_OK, device_->vtbl->EnumOutputPorts(device_, &e));
  const IKxEnumAudioItemsVtbl* et = e->vtbl;
  void* out = nullptr;
  ExpectRefCounting(e, IID_IKxEnumAudioOutputPorts);                 // 0, 1, 2
  EXPECT_EQ(E_NOINTERFACE, et->QueryInterface(e, IID_IKxEnumAudioDevices, &out)) << "only its own id";
  EXPECT_EQ(nullptr, out);
  IKxAudioPort* p = nullptr;
  uint32_t got = 0;
  ASSERT_EQ(S_OK, et->Next(e, 1, reinterpret_cast<void**>(&p), &got));  // 3
  // Succeeds because four of the five ports are still ahead, unlike the skip on the device list.
  EXPECT_EQ(S_OK, et->Skip(e, 1));                                   // 4
  EXPECT_EQ(S_OK, et->Reset(e));                                     // 5
  EXPECT_EQ(E_NOTIMPL, et->Clone(e, &out));                          // 6
  // The port fetched above must stay usable after its enumerator is gone.
  et->Release(e);

  const IKxAudioPortVtbl* t = p->vtbl;
  ExpectRefCounting(p, IID_IKxAudioPort);                            // 0, 1, 2
  EXPECT_EQ(E_NOTIMPL, t->Unused3(p, 0, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused4(p, 0));
  EXPECT_EQ(S_OK, t->Unused5(p, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused6(p, 0));
  wchar_t name[64];
  EXPECT_EQ(S_OK, t->GetName(p, name, 64));                          // 7
  EXPECT_STREQ(L"Master-L/Master-R", name);
  WaveFormat f{3, 2, 44100, 352800, 8, 32, 0};
  EXPECT_EQ(S_OK, t->CheckFormat(p, &f));                            // 8
  WaveFormat streamFormat{};
  // A port cannot open without a stream, so this has to come before slot 9.
  ASSERT_EQ(0, device_->vtbl->OpenStream(device_, &streamFormat, Notify, 0));
  // A buffer time of 0 still gives one whole cycle, as the latency of 116100 shows further down.
  // That latency can be read even after the port is closed.
  const int64_t bufferTime = 0;
  EXPECT_EQ(S_OK, t->Open(p, &f, 0, 0, 0, &bufferTime, Render, 0));  // 9
  EXPECT_EQ(S_OK, t->Close(p));                                      // 10
  EXPECT_EQ(KX_E_NOT_ENABLED, t->Start(p, 0));                       // 11: closed
  EXPECT_EQ(KX_E_NOT_ENABLED, t->Stop(p));                           // 12
  EXPECT_EQ(KX_E_NOT_ENABLED, t->Pause(p));                          // 13
  EXPECT_EQ(E_NOTIMPL, t->Unused14(p, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused15(p, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused16(p, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused17(p, 0));
  int64_t time = 5;
  EXPECT_EQ(S_OK, t->GetSamplePosition(p, &time));                   // 18
  EXPECT_EQ(0, time);
  EXPECT_EQ(E_NOTIMPL, t->Unused19(p, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused20(p, 0, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused21(p, 0, 0));
  EXPECT_EQ(S_OK, t->GetLatency(p, &time));                          // 22
  EXPECT_EQ(116100, time) << "one cycle of 512 frames";
  // Starts at -1, so the 0 checked below must come from the call. The same variable is then the
  // value that slot 24 stores.
  int32_t value = -1;
  EXPECT_EQ(S_OK, t->GetProperty(p, 0, &value));                     // 23
  EXPECT_EQ(0, value);
  EXPECT_EQ(S_OK, t->SetProperty(p, 65, &value));                    // 24
  EXPECT_EQ(E_NOTIMPL, t->Unused25(p, 0));
  EXPECT_EQ(E_NOTIMPL, t->Unused26(p, 0));
  EXPECT_EQ(0x3u, t->GetChannelMask(p));                             // 27
  // Slot 28 is the destructor, which the last Release calls (slot 2).
  EXPECT_EQ(S_OK, t->Initialize(p));                                 // 29
  EXPECT_EQ(S_OK, t->GetName(p, name, 64));
  EXPECT_STREQ(L"Master-L/Master-R", name);
  t->Release(p);
}

TEST(DriverFactory, WithoutAMixerThereIsNoDriverClass) {
  // Clears the mixer mark first, so the result does not depend on what ran earlier in this
  // process.
  RWXMixerStopImp();
  // Points at itself just to be non-null, so the null expected below must have been written by the
  // factory.
  void* out = &out;
  // The answer is 1, which is not a failure code in COM terms. A caller that tests for failure
  // alone would go on with a null class.
  EXPECT_EQ(1, KxAudioDriver_CreateDriverClass(&out, 0));
  EXPECT_EQ(nullptr, out);
}

TEST(DriverFactory, AMixerWithoutTheDeviceRoleFailsTheConnection) {
  RWXMixerStartImp();
  void* out = &out;
  // With the mixer mark set the factory goes on to connect and fails there, as no device end is
  // open. The exact status is left open; what counts is that it is not 0 and that no object comes
  // back.
  const HRESULT st = KxAudioDriver_CreateDriverClass(&out, 0);
  EXPECT_NE(0, st);
  EXPECT_EQ(nullptr, out);
  // Takes the mark away again for later tests. The checks above are EXPECTs, so this line is
  // reached even when they fail.
  RWXMixerStopImp();
}

}  // namespace

namespace {

TEST(DriverLanguage, OnlyAnotherLanguageRebuildsTheHelpPaths) {
  // The marker is a path the driver would not build itself. If it is still there after a call,
  // that call did not rebuild the path.
  for (int type : {KXHELP_WINHELP, KXHELP_HTMLHELP}) ASSERT_TRUE(KxHelp_SetHelpFilePath(type, L"X:\\marker.hlp"));
  EXPECT_EQ(0, KxAudioDriver_TranslateDriver(1033));
  for (int type : {KXHELP_WINHELP, KXHELP_HTMLHELP}) {
    wchar_t path[260] = {};
    KxHelp_GetHelpFilePath(type, path, 260);
    EXPECT_STREQ(L"X:\\marker.hlp", path) << "English keeps the help path of type " << type;
  }
  // 1031 is the Windows language id for German and 1033 the one for US English. Changing to German
  // must replace the marker for both help types.
  EXPECT_EQ(0, KxAudioDriver_TranslateDriver(1031));
  for (int type : {KXHELP_WINHELP, KXHELP_HTMLHELP}) {
    wchar_t path[260] = {};
    KxHelp_GetHelpFilePath(type, path, 260);
    EXPECT_STRNE(L"X:\\marker.hlp", path) << "German rebuilds the help path of type " << type;
  }
  // The language applies to the whole process, so English is set again for the tests that run
  // later.
  EXPECT_EQ(0, KxAudioDriver_TranslateDriver(1033));
}

}  // namespace
