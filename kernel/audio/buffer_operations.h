// Buffer and channel operations on interleaved buffers described by a wave
// format record. Pure computation (see sample_layout.h); statuses are the
// system's HRESULT values (S_OK, E_FAIL, E_NOTIMPL, E_INVALIDARG). Counts are
// frames.
#pragma once
#include <windows.h>

#include <cstdint>

#include "wave_format.h"

namespace kx::audio {

int32_t FillSilence(const WaveFormat& f, void* buffer, uint32_t frames);
int32_t FillSilenceChannel(const WaveFormat& f, void* buffer, uint32_t channel, uint32_t frames);
int32_t MuteChannel(void* buffer, const WaveFormat& f, uint32_t channel, uint32_t frames);
int32_t CopyChannelToChannel(void* buffer, const WaveFormat& f, uint32_t from, uint32_t to, uint32_t frames);
int32_t CopyChannelToAll(void* dst, const void* src, const WaveFormat& srcFormat, const WaveFormat& dstFormat,
                         uint32_t srcChannel, uint32_t frames);
int32_t SwapStereoChannels(void* buffer, const WaveFormat& f, uint32_t frames);
int32_t CopySwapStereoChannels(void* dst, const void* src, const WaveFormat& f, uint32_t frames);
int32_t FillWithSample(const WaveFormat& dstFormat, void* dst, const WaveFormat& sampleFormat,
                       const void* sampleFrame, uint32_t frames);
int32_t ExtractChannel(void* monoDst, uint32_t channel, const void* src, const WaveFormat& f, uint32_t frames);
int32_t MonoChannel(void* dst, const void* src, const WaveFormat& f, uint32_t frames);
int32_t ChannelChange(void* dst, uint32_t dstChannels, const void* src, const WaveFormat& srcFormat,
                      uint32_t frames, bool average);
int32_t CopyChannelToMultiMono(void* dst, uint32_t dstChannels, const void* src, uint32_t srcChannels,
                               uint32_t srcChannel, uint32_t frames, uint32_t type);
// The loops by the processor support word and the further extensions
// (kExt* of simd_extensions.h).
int32_t DeInterleave(void* left, void* right, const void* src, uint32_t type, uint32_t frames, uint32_t cpuSupport,
                     uint32_t extensions = 0);
int32_t Interleave(void* dst, const void* left, const void* right, uint32_t type, uint32_t frames,
                   uint32_t cpuSupport, uint32_t extensions = 0);

}  // namespace kx::audio
