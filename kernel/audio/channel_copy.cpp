// Exports: the channel-copy family.
#include "sysinfo/cpu_support.h"
#include "channel_copy_kernels.h"
#include "format_boundary.h"
#include "simd_extensions.h"

namespace ka = kx::audio;

KX_EXTERN_C KxAudioCopyChannelsFunction KXAPI KxAudio_GetCopyChannelsFunction2(KxSampleType dstType,
                                                                               KxSampleType srcType) {
  return reinterpret_cast<KxAudioCopyChannelsFunction>(ka::SelectChannelCopy(dstType, srcType, kx::CpuSupport(), ka::SimdExtensions()));
}

KX_EXTERN_C KxAudioCopyChannelsFunction KXAPI KxAudio_GetCopyChannelsFunction(const WAVEFORMATEX* dstFormat,
                                                                              const WAVEFORMATEX* srcFormat) {
  return KxAudio_GetCopyChannelsFunction2(KxAudio_GetSampleType(dstFormat), KxAudio_GetSampleType(srcFormat));
}

// Without a map, equal channel counts convert whole frames; different counts
// copy the channels both sides have, i to i (never frames x the source's
// channels into a narrower destination).
KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannels(const WAVEFORMATEX* dstFormat, void* dst,
                                               const WAVEFORMATEX* srcFormat, const void* src, DWORD frames,
                                               const INT32* channelMap) {
  const int32_t dstChannels = dstFormat->nChannels, srcChannels = srcFormat->nChannels;
  if (dstChannels == srcChannels) return KxAudio_Copy(dstFormat, dst, srcFormat, src, frames, 1.0f);
  if (frames == 0) return S_OK;
  KxAudioCopyChannelsFunction kernel = KxAudio_GetCopyChannelsFunction(dstFormat, srcFormat);
  if (!kernel) return E_NOTIMPL;
  for (int32_t i = 0; i < srcChannels; ++i) {
    const int32_t d = channelMap ? channelMap[i] : i;
    if (d >= 0 && d < dstChannels) kernel(dst, dstChannels, d, src, srcChannels, i, frames);
  }
  return S_OK;
}
