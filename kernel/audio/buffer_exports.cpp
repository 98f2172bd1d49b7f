// Exports: buffer and channel operations.
#include "buffer_operations.h"
#include "simd_extensions.h"
#include "sysinfo/cpu_support.h"
#include "format_boundary.h"

namespace ka = kx::audio;
using ka::Mirror;

// Gives the kx::audio buffer operations a C interface: the exports hand their arguments on, return
// the resulting HRESULT unchanged and keep no state here. WAVEFORMATEX pointers pass through
// Mirror before they reach an operation, while a KxSampleType goes on as it is. The one check made
// here is the sample type comparison in KxAudio_CopyChannelToMultiMono; other argument checks are
// left to the operations.
KX_EXTERN_C HRESULT KXAPI KxAudio_FillSilence(const WAVEFORMATEX* format, void* buffer, DWORD frames) {
  return ka::FillSilence(Mirror(format), buffer, frames);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_FillSilenceChannel(const WAVEFORMATEX* format, void* buffer, UINT channel,
                                                     DWORD frames) {
  return ka::FillSilenceChannel(Mirror(format), buffer, channel, frames);
}

// The buffer comes before the format here, the reverse of the two silence exports. A C caller gets
// no type error for swapping them, because void* converts implicitly.
KX_EXTERN_C HRESULT KXAPI KxAudio_MuteChannel(void* buffer, const WAVEFORMATEX* format, UINT channel, DWORD frames) {
  return ka::MuteChannel(buffer, Mirror(format), channel, frames);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannelToChannel(void* buffer, const WAVEFORMATEX* format, UINT fromChannel,
                                                       UINT toChannel, DWORD frames) {
  return ka::CopyChannelToChannel(buffer, Mirror(format), fromChannel, toChannel, frames);
}

// Buffers are ordered destination first but formats source first; both formats have the same type,
// so a swap compiles.
KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannelToAll(void* dst, const void* src, const WAVEFORMATEX* srcFormat,
                                                   const WAVEFORMATEX* dstFormat, UINT srcChannel, DWORD frames) {
  return ka::CopyChannelToAll(dst, src, Mirror(srcFormat), Mirror(dstFormat), srcChannel, frames);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_SwapStereoChannels(void* buffer, const WAVEFORMATEX* format, DWORD frames) {
  return ka::SwapStereoChannels(buffer, Mirror(format), frames);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_CopySwapStereoChannels(void* dst, const void* src, const WAVEFORMATEX* format,
                                                         DWORD frames) {
  return ka::CopySwapStereoChannels(dst, src, Mirror(format), frames);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_FillWithSample(const WAVEFORMATEX* dstFormat, void* dst,
                                                 const WAVEFORMATEX* sampleFormat, const void* sampleFrame,
                                                 DWORD frames) {
  return ka::FillWithSample(Mirror(dstFormat), dst, Mirror(sampleFormat), sampleFrame, frames);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_ExtractChannel(void* monoDst, UINT channel, const void* src,
                                                 const WAVEFORMATEX* format, DWORD frames) {
  return ka::ExtractChannel(monoDst, channel, src, Mirror(format), frames);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_MonoChannel(void* dst, const void* src, const WAVEFORMATEX* format, DWORD frames) {
  return ka::MonoChannel(dst, src, Mirror(format), frames);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_ChannelChange(void* dst, UINT dstChannels, const void* src,
                                                const WAVEFORMATEX* srcFormat, DWORD frames) {
  // The last argument is the one difference from KxAudio_ChannelChangeAvg, which passes true. The
  // destination is described by its channel count alone, so the source format is the only one the
  // operation sees.
  return ka::ChannelChange(dst, dstChannels, src, Mirror(srcFormat), frames, false);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_ChannelChangeAvg(void* dst, UINT dstChannels, const void* src,
                                                   const WAVEFORMATEX* srcFormat, DWORD frames) {
  return ka::ChannelChange(dst, dstChannels, src, Mirror(srcFormat), frames, true);
}

// One type describes both buffers, so a caller cannot ask for a sample conversion here.
KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannelToMultiMono2(void* dst, UINT dstChannels, const void* src,
                                                          UINT srcChannels, UINT srcChannel, DWORD frames,
                                                          KxSampleType type) {
  return ka::CopyChannelToMultiMono(dst, dstChannels, src, srcChannels, srcChannel, frames, type);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannelToMultiMono(void* dst, const WAVEFORMATEX* dstFormat, const void* src,
                                                         const WAVEFORMATEX* srcFormat, UINT srcChannel,
                                                         DWORD frames) {
  const KxSampleType type = KxAudio_GetSampleType(srcFormat);
  // The call below carries a single type for both sides, so differing types have to be refused
  // first: a 16-bit integer source with a float destination ends here with E_INVALIDARG. Sample
  // rates are not compared.
  if (KxAudio_GetSampleType(dstFormat) != type) return E_INVALIDARG;
  // From here on only the channel counts of the two formats matter: a stereo source and a
  // six-channel destination go on as 2 and 6.
  return KxAudio_CopyChannelToMultiMono2(dst, dstFormat->nChannels, src, srcFormat->nChannels, srcChannel, frames,
                                         type);
}

KX_EXTERN_C HRESULT KXAPI KxAudio_DeInterleave(void* left, void* right, const void* src, KxSampleType type,
                                               DWORD frames) {
  // The processor's abilities are asked for on each call and handed in as arguments, as
  // KxAudio_Interleave does too.
  return ka::DeInterleave(left, right, src, type, frames, kx::CpuSupport(), ka::SimdExtensions());
}

KX_EXTERN_C HRESULT KXAPI KxAudio_Interleave(void* dst, const void* left, const void* right, KxSampleType type,
                                             DWORD frames) {
  return ka::Interleave(dst, left, right, type, frames, kx::CpuSupport(), ka::SimdExtensions());
}
