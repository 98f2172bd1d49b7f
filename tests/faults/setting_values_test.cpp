// Registry values of every setting in types and sizes the driver role never
// writes: each gets a defined result, and the device role (in a process of
// its own) and the driver role (here) read the channel layout alike, so
// both sides count the same channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "device_double.h"
#include "interface/driver_interfaces.h"
#include "kx.h"
#include "interface/rewire_records.h"
#include "rewire_settings_guard.h"
#include "test_paths.h"

using namespace rwdrv;

namespace {

constexpr const wchar_t* kSettingsApp = L"TarnSettingValuesTest";

// A registry value as bytes of a type; `missing` leaves it out.
struct Value {
  const char* what;
  DWORD type;
  std::vector<BYTE> bytes;
  bool missing = false;
};

std::vector<BYTE> Wide(const wchar_t* text) {
  const BYTE* p = reinterpret_cast<const BYTE*>(text);
  return std::vector<BYTE>(p, p + (wcslen(text) + 1) * sizeof(wchar_t));
}
std::vector<BYTE> Dword(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }

void Put(kxtest::ReWireSettingsGuard& guard, const wchar_t* name, const Value& v) {
  guard.Clear(name);
  if (!v.missing) guard.Set(name, v.type, v.bytes.data(), DWORD(v.bytes.size()));
}

// Removes the driver's metrics of these tests.
void DeleteSettings() {
  KxMetric_DeleteAll(kSettingsApp, 0x06000000);
  RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Halvard Media Software\\") + kSettingsApp).c_str());
}

// The channel count the device role reads, in a fresh process.
int DeviceChannels() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring file = std::wstring(temp) + L"kxfault_info_" + std::to_wstring(GetCurrentProcessId());
  kxtest::ChildProcess probe;
  if (!probe.Start(kxtest::TestBinDir() + L"\\device_probe.exe",
                   L"info \"" + kxtest::ModulePath() + L"\" \"" + file + L"\""))
    return -1;
  if (probe.Wait() != 0) return -2;
  static DeviceInfoRecord info;
  HANDLE f = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD got = 0;
  const bool ok = f != INVALID_HANDLE_VALUE && ReadFile(f, &info, sizeof info, &got, nullptr) && got == sizeof info;
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  DeleteFileW(file.c_str());
  return ok ? info.channelCount : -3;
}

// The driver role in this process: a class with its settings loaded, for
// the device end the test holds.
class Driver {
 public:
  Driver() {
    if (KxMetric_Open(&settings_, kSettingsApp, 0x06000000, nullptr) != 0) return;
    if (KxAudioDriver_CreateDriverClass(reinterpret_cast<void**>(&cls_), 0) != 0 || !cls_) return;
    if (cls_->vtbl->LoadSettings(cls_, settings_) != 0) return;
    IKxEnumAudioDevices* e = nullptr;
    if (cls_->vtbl->EnumDevices(cls_, &e) != 0) return;
    auto* en = reinterpret_cast<IKxEnumAudioPorts*>(e);
    uint32_t got = 0;
    en->vtbl->Next(en, 1, reinterpret_cast<void**>(&device_), &got);
    en->vtbl->Release(en);
  }
  ~Driver() {
    if (device_) device_->vtbl->Release(device_);
    if (cls_) {
      cls_->vtbl->SaveSettings(cls_);
      cls_->vtbl->Release(cls_);
    }
    if (settings_) KxMetric_Close(settings_);
  }
  // Channels of the driver's ports (two per port).
  int Channels() {
    if (!device_) return -1;
    if (device_->vtbl->Open(device_) != 0) return -2;  // the ports come with the open device
    IKxEnumAudioPorts* e = nullptr;
    if (device_->vtbl->EnumOutputPorts(device_, &e) != 0) return -3;
    int n = 0;
    IKxAudioPort* p = nullptr;
    uint32_t got = 0;
    while (e->vtbl->Next(e, 1, reinterpret_cast<void**>(&p), &got) == 0 && p) {
      p->vtbl->Release(p);
      ++n;
    }
    e->vtbl->Release(e);
    device_->vtbl->Close(device_);
    return 2 * n;
  }

 private:
  tKXMETRIC* settings_ = nullptr;
  IKxAudioDriverClass* cls_ = nullptr;
  IKxAudioDevice* device_ = nullptr;
};

TEST(SettingValues, BothRolesReadTheChannelLayoutAlikeWhateverTheValueType) {
  kxtest::ReWireSettingsGuard guard;
  e2e::DeviceDouble dev;
  ASSERT_TRUE(dev.Open(44100, 64, 90));
  const std::vector<BYTE> longText = Wide(L"a value far longer than any number the driver role writes: 40 chars");
  const struct {
    const wchar_t* name;
    Value value;
    int channels;  // 6 + extra + mono, each read as 4 bytes and limited
  } cases[] = {
      {L"ExtraChannels", {"number 8", REG_DWORD, Dword(8)}, 16},
      {L"ExtraChannels", {"missing", REG_DWORD, {}, true}, 10},
      {L"ExtraChannels", {"1 byte", REG_BINARY, {4}}, 12},
      {L"ExtraChannels", {"2 bytes", REG_BINARY, {8, 0}}, 16},
      {L"ExtraChannels", {"8 bytes", REG_BINARY, {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}, 16},
      {L"ExtraChannels", {"64-bit number", REG_QWORD, {6, 0, 0, 0, 0, 0, 0, 0}}, 14},
      {L"ExtraChannels", {"no bytes", REG_BINARY, {}}, 10},
      {L"ExtraChannels", {"text \"8\"", REG_SZ, Wide(L"8")}, 60},  // bytes '8' 0 0 0: 56, limited to 52
      {L"ExtraChannels", {"empty text", REG_SZ, Wide(L"")}, 8},
      {L"ExtraChannels", {"long text", REG_SZ, longText}, 10},
      {L"ExtraChannels", {"negative", REG_DWORD, Dword(0xFFFFFFF0u)}, 8},
      {L"ExtraMonoChannels", {"2 bytes", REG_BINARY, {6, 0}}, 14},
      {L"ExtraMonoChannels", {"8 bytes", REG_BINARY, {32, 0, 0, 0, 1, 0, 0, 0}}, 40},
      {L"ExtraMonoChannels", {"text \"8\"", REG_SZ, Wide(L"8")}, 40},
      {L"ExtraMonoChannels", {"expandable text", REG_EXPAND_SZ, Wide(L"")}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.name[5] == L'M' ? "ExtraMonoChannels " : "ExtraChannels ")
                                    << c.value.what);
    guard.Clear(L"ExtraChannels");
    guard.Clear(L"ExtraMonoChannels");
    Put(guard, c.name, c.value);
    EXPECT_EQ(c.channels, DeviceChannels()) << "the device role";
    Driver driver;
    EXPECT_EQ(c.channels, driver.Channels()) << "the driver role";
  }
  DeleteSettings();
}

// The driver's own metrics: musical units (501) and the transport thread's
// priority (503). Values of another type or size count as missing; saving
// writes back what was used.
TEST(SettingValues, DriverMetricsOfAnotherTypeKeepTheirDefaults) {
  kxtest::ReWireSettingsGuard guard;
  e2e::DeviceDouble dev;
  ASSERT_TRUE(dev.Open(44100, 64, 10));
  const std::wstring key = std::wstring(L"Software\\Halvard Media Software\\") + kSettingsApp +
                           L"\\6.0\\Metrics\\Audio Hardware\\Classes\\ReWire Driver Class\\ReWire Device Driver";
  const struct {
    const wchar_t* name;
    Value value;
    DWORD saved;
  } cases[] = {
      {L"501", {"number 0", REG_DWORD, Dword(0)}, 0},
      {L"501", {"text \"0\"", REG_SZ, Wide(L"0")}, 0xFFFFFFFFu},
      {L"501", {"2 bytes", REG_BINARY, {0, 0}}, 0xFFFFFFFFu},
      {L"501", {"8 bytes", REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0}}, 0xFFFFFFFFu},
      {L"501", {"64-bit number", REG_QWORD, {0, 0, 0, 0, 0, 0, 0, 0}}, 0xFFFFFFFFu},
      {L"503", {"number 2", REG_DWORD, Dword(2)}, 2},
      {L"503", {"number 7 (no such priority)", REG_DWORD, Dword(7)}, 15},
      {L"503", {"text \"2\"", REG_SZ, Wide(L"2")}, 15},
      {L"503", {"2 bytes", REG_BINARY, {2, 0}}, 15},
      {L"503", {"8 bytes", REG_BINARY, {2, 0, 0, 0, 0, 0, 0, 0}}, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << (c.name[2] == L'1' ? "501 " : "503 ") << c.value.what);
    KxMetric_DeleteAll(kSettingsApp, 0x06000000);
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &k, nullptr));
    RegSetValueExW(k, c.name, 0, c.value.type, c.value.bytes.data(), DWORD(c.value.bytes.size()));
    RegCloseKey(k);
    { Driver driver; }  // loads, then saves what it used
    DWORD v = 0, size = sizeof v;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, key.c_str(), c.name, RRF_RT_REG_DWORD, nullptr, &v, &size));
    EXPECT_EQ(c.saved, v);
  }
  DeleteSettings();
}

}  // namespace
