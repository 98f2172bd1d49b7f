// Settings of the host audio driver: its own two values in the workstation's
// metrics (musical units and the transport thread's priority), the channel
// layout under the ReWire key that the device role reads as well, and the
// registration entry through which mixers find the module.
#pragma once
#include <windows.h>

#include <cstdint>

#include "driver/cycle/driver_objects.h"

namespace rwdrv {

// Metric ids in the device key.
constexpr LONG kMetricHostPpq = 501;
constexpr LONG kMetricPriority = 503;

// Thread priorities the driver accepts, in the order the dialog shows them,
// with the string id of each name.
struct PriorityChoice {
  int32_t priority;
  UINT nameId;
};
extern const PriorityChoice kPriorityTable[7];
bool IsKnownPriority(int32_t priority);

// Channel layout under the ReWire key, limited as the device role limits it.
struct ChannelLayout {
  uint32_t extraChannels;      // even, 0..52 (default 2)
  uint32_t extraMonoChannels;  // even, 0..32 (default 2)
  uint32_t allowStartUp;       // default 1
};
ChannelLayout ReadChannelLayout();
// Writes ExtraChannels and ExtraMonoChannels without creating the keys:
// 0, or KX_S_NO_CONTROL when a key cannot be opened.
HRESULT WriteChannelLayout(uint32_t extraChannels, uint32_t extraMonoChannels);
// Stereo ports of a layout: (extra + extra mono + 6) / 2.
uint32_t StereoPairsOf(uint32_t extraChannels, uint32_t extraMonoChannels);

// "Device Path" under the ReWire key's product subkey, then the module path
// (ANSI) to `unregisterDevice`. Returns 0, or 1 when nothing could be written.
int32_t WriteRegistrationEntry(int32_t(__stdcall* unregisterDevice)(const char*));

// The class's LoadSettings, and the writing of SaveSettings (which then
// closes the panel side itself).
HRESULT DriverSettings_Load(ReWireDriverClass* cls, void* settingsRoot);
HRESULT DriverSettings_Save(ReWireDriverClass* cls);

}  // namespace rwdrv
