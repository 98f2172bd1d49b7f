// The channel layout both roles read: the device's shared settings under the
// ReWire registry key (ExtraChannels, ExtraMonoChannels, AllowStartUp), with
// one reading rule and one set of limits, and the layout they give: channel
// count, names, default channels and stereo pairs as the mixer sees them.
// The device role reads them once per process, the driver role at each
// loading of its settings.
#pragma once
#include <stdint.h>

#include "interface/link_constants.h"
#include "interface/rewire_records.h"

namespace kx {

struct DeviceSettings {
  int32_t extraChannels;      // channels of extra stereo ports, even, 0..52
  int32_t extraMonoChannels;  // extra mono channels, even, 0..32
  int32_t allowStartUp;       // non-zero: the device may start the workstation
  int ChannelCount() const { return kFixedChannels + extraChannels + extraMonoChannels; }
};

constexpr int32_t kDefaultExtraChannels = 2;
constexpr int32_t kDefaultExtraMonoChannels = 2;

// The settings from raw registry values (missing ones already defaulted):
// each count clamped to its range, then rounded down to an even number.
DeviceSettings ClampDeviceSettings(int32_t extraChannels, int32_t extraMonoChannels, int32_t allowStartUp);

// The settings as the registry holds them now (under HKEY_LOCAL_MACHINE, key
// "SOFTWARE\Propellerhead Software\ReWire\<device name>"): each value read as 4 bytes
// whatever its type (shorter ones zero-extended), missing ones defaulted,
// then limited. Both roles read the layout through this one rule.
DeviceSettings ReadDeviceSettings();

// The process's settings: read from HKEY_LOCAL_MACHINE\SOFTWARE\Propellerhead
// Software\ReWire\<device name> by the first call in the process, reused after.
const DeviceSettings& ProcessDeviceSettings();

// The ANSI name of channel k (at most 30 characters and a NUL) into 32 bytes.
void ChannelName(const DeviceSettings& settings, int k, char name[kChannelNameBytes]);

// Fills the channel part of a DeviceInfoRecord: count, names, default bits,
// stereo-pair bits and the library's value at 8280. Name and version are the
// caller's.
void FillChannelLayout(const DeviceSettings& settings, DeviceInfoRecord* info);

}  // namespace kx
