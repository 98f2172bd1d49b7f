// The system's wave format records seen through the kernels' mirrors; used
// by the units that export the audio services.
#pragma once
#include <cstddef>

#include "kx.h"
#include "wave_format.h"

namespace kx::audio {

static_assert(sizeof(WAVEFORMATEX) == sizeof(WaveFormat), "mirror of WAVEFORMATEX");
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == offsetof(WaveFormat, nBlockAlign), "");
static_assert(offsetof(WAVEFORMATEX, cbSize) == offsetof(WaveFormat, cbSize), "");
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == sizeof(WaveFormatExtensible), "mirror of WAVEFORMATEXTENSIBLE");
static_assert(offsetof(WAVEFORMATEXTENSIBLE, SubFormat) == offsetof(WaveFormatExtensible, SubFormat), "");

inline const WaveFormat& Mirror(const WAVEFORMATEX* f) { return *reinterpret_cast<const WaveFormat*>(f); }
inline const WaveFormatExtensible& Mirror(const WAVEFORMATEXTENSIBLE* f) {
  return *reinterpret_cast<const WaveFormatExtensible*>(f);
}

}  // namespace kx::audio
