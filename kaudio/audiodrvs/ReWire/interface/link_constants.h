// Figures of the link that both roles, the library stand-in and the hosts
// share: the mixer's unit of positions and the channel layout's limits and
// fixed names. Plain constants only (no records, no system headers), so the
// pure units use them as well.
#pragma once
#include <stdint.h>

// Positions on the link: 15360 units per quarter note.
constexpr int32_t kMixerTicksPerQuarter = 15360;

// The device's channels: six fixed ones, then the channels of the extra
// stereo ports (even, at most 52), then extra mono channels (even, at most
// 32); 90 in all at most.
constexpr int kFixedChannels = 6;
constexpr int32_t kMaxExtraChannels = 52;
constexpr int32_t kMaxExtraMonoChannels = 32;
constexpr int kMaxLinkChannels = kFixedChannels + kMaxExtraChannels + kMaxExtraMonoChannels;
static_assert(kMaxLinkChannels == 90, "the most channels the device makes");

// Names of the fixed channels, in channel order.
inline constexpr const char* kFixedChannelNames[kFixedChannels] = {"Master-L", "Master-R", "Rear-L",
                                                                   "Rear-R",   "Center",   "LFE"};
