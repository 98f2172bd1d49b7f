// Exports: the format-copy family.
#include "sysinfo/cpu_support.h"
#include "format_boundary.h"
#include "format_copy_kernels.h"
#include "simd_extensions.h"

namespace ka = kx::audio;

KX_EXTERN_C KxAudioCopyFunction KXAPI KxAudio_GetCopyFunction2(KxSampleType dstType, KxSampleType srcType) {
  return reinterpret_cast<KxAudioCopyFunction>(ka::SelectFormatCopy(dstType, srcType, kx::CpuSupport(), ka::SimdExtensions()));
}

KX_EXTERN_C KxAudioCopyFunction KXAPI KxAudio_GetCopyFunction(const WAVEFORMATEX* dstFormat,
                                                              const WAVEFORMATEX* srcFormat) {
  return KxAudio_GetCopyFunction2(KxAudio_GetSampleType(dstFormat), KxAudio_GetSampleType(srcFormat));
}

KX_EXTERN_C HRESULT KXAPI KxAudio_Copy(const WAVEFORMATEX* dstFormat, void* dst, const WAVEFORMATEX* srcFormat,
                                       const void* src, DWORD frames, float gain) {
  // Zero frames succeed before either format is read, so even a pair without a kernel returns S_OK
  // here.
  if (frames == 0) return S_OK;
  KxAudioCopyFunction kernel = KxAudio_GetCopyFunction(dstFormat, srcFormat);
  // No kernel for this pair of sample types; dst is left untouched.
  if (!kernel) return E_NOTIMPL;
  // Kernels count samples, not frames: 480 stereo frames make 960. The channel count comes from
  // srcFormat alone, so both formats must have the same number.
  kernel(dst, src, frames * srcFormat->nChannels, gain);
  return S_OK;
}
