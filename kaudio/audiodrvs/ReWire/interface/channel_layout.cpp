// The shared settings and the channel layout they give.
#include "interface/channel_layout.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "device_string_ids.h"
#include "lang/lang_record.h"
#include "support/ansi_text.h"
#include "support/win32_handles.h"

namespace kx {
namespace {

constexpr int kMaxNameChars = 30;

// Clamping comes first, so clearing bit 0 rounds a non-negative number down: -3 gives 0 and 7
// gives 6. Both limits used here are even, so 53 against 52 gives 52.
int32_t EvenWithin(int32_t value, int32_t max) {
  if (value < 0) value = 0;
  if (value > max) value = max;
  return value & ~1;
}

// A value read as 4 bytes whatever its type; false when missing (or empty,
// or longer than any number the driver role writes).
bool ReadFourBytes(HKEY key, const wchar_t* name, int32_t* value) {
  BYTE data[64] = {};
  DWORD size = sizeof(data), type = 0;
  // A value over 64 bytes fails with ERROR_MORE_DATA. Each false return leaves *value untouched,
  // so the caller's default stands.
  if (RegQueryValueExW(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS || size == 0) return false;
  memcpy(value, data, 4);  // shorter values are zero-extended
  return true;
}

}  // namespace

DeviceSettings ReadDeviceSettings() {
  // Each default survives unless its own value is read, so a missing key or value needs no error
  // path.
  int32_t extra = kDefaultExtraChannels, mono = kDefaultExtraMonoChannels, allow = 1;
  UniqueRegKey rewire, device;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Propellerhead Software\\ReWire", 0, KEY_READ, rewire.put()) ==
          ERROR_SUCCESS &&
      RegOpenKeyExW(rewire.get(), KernelString(IDS_DEVICE_NAME), 0, KEY_READ, device.put()) == ERROR_SUCCESS) {
    ReadFourBytes(device.get(), L"ExtraChannels", &extra);
    ReadFourBytes(device.get(), L"ExtraMonoChannels", &mono);
    ReadFourBytes(device.get(), L"AllowStartUp", &allow);
  }
  return ClampDeviceSettings(extra, mono, allow);
}

namespace {

DeviceSettings g_settings;
INIT_ONCE g_settingsOnce = INIT_ONCE_STATIC_INIT;

// Reports success even when only defaults were found, so the read is not tried again in this
// process.
BOOL CALLBACK ReadSettingsOnce(PINIT_ONCE, PVOID, PVOID*) {
  g_settings = ReadDeviceSettings();
  return TRUE;
}

}  // namespace

DeviceSettings ClampDeviceSettings(int32_t extraChannels, int32_t extraMonoChannels, int32_t allowStartUp) {
  return {EvenWithin(extraChannels, kMaxExtraChannels), EvenWithin(extraMonoChannels, kMaxExtraMonoChannels),
          allowStartUp};
}

const DeviceSettings& ProcessDeviceSettings() {
  // Concurrent first callers wait here until one of them has filled g_settings, so none sees it
  // half written.
  InitOnceExecuteOnce(&g_settingsOnce, ReadSettingsOnce, nullptr, nullptr);
  return g_settings;
}

void ChannelName(const DeviceSettings& settings, int k, char name[kChannelNameBytes]) {
  // Leaves an empty name when k is out of range.
  memset(name, 0, kChannelNameBytes);
  if (k < 0 || k >= settings.ChannelCount()) return;
  if (k < kFixedChannels) {
    strcpy(name, kFixedChannelNames[k]);
    return;
  }
  wchar_t wide[64];
  int i = k - kFixedChannels;
  // With extraChannels = 4, k = 6 gives "Stereo Port A-L", k = 9 (i = 3) "Stereo Port B-R" and k =
  // 10 "Mono Port 1". The limit of 52 channels ends the letters at Z.
  if (i < settings.extraChannels)
    swprintf(wide, 64, L"Stereo Port %c-%c", wchar_t(L'A' + i / 2), (i & 1) ? L'R' : L'L');
  else
    swprintf(wide, 64, L"Mono Port %d", i - settings.extraChannels + 1);
  ToAnsi(wide, name, kChannelNameBytes, kMaxNameChars);
}

void FillChannelLayout(const DeviceSettings& settings, DeviceInfoRecord* info) {
  const int count = settings.ChannelCount();
  info->channelCount = count;
  for (int k = 0; k < count; ++k) ChannelName(settings, k, info->channelNames[k]);
  // Bits are set but not cleared in this function, so the caller has to pass bit fields that start
  // at zero.
  SetBit(info->defaultChannelBits, 0);
  SetBit(info->defaultChannelBits, 1);
  SetBit(info->stereoPairBits, 0);
  SetBit(info->stereoPairBits, 1);
  // Pair bit p stands for channels 2p and 2p + 1. Bit 2 (Center and LFE) is not set here, and the
  // first extra port, channels 6 and 7, takes bit 3.
  for (int port = 0; port < settings.extraChannels / 2; ++port) SetBit(info->stereoPairBits, 3 + port);
  info->libraryValue = kDeviceInfoLibraryValue;
}

}  // namespace kx
