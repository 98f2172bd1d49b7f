/* kx_audio.h - part of kx.h; include kx.h, not this file.
 *
 * Audio sample services: sample-type codes of interleaved buffers described
 * by a wave format record, the format-copy and channel-copy families of
 * conversion kernels (chosen through lookups), and buffer operations.
 *
 * Conversions work on the ToFloat scale, full scale +-1.0. Integer results
 * saturate; NaN converts to negative full scale. Kernels walk so that the
 * destination may equal the source when the buffer is large enough for the
 * wider of the two layouts.
 */
#ifndef KX_AUDIO_H
#define KX_AUDIO_H

#include <mmreg.h>

/* Sample-type codes (KxSampleType), passed as 32-bit unsigned integers. */
typedef DWORD KxSampleType;
#define KX_ST_UNKNOWN       0x00u /* not supported */
#define KX_ST_PCM8          0x10u /* 8-bit unsigned, offset binary (silence 0x80) */
#define KX_ST_PCM16         0x11u /* 16-bit signed, little-endian */
#define KX_ST_PCM24         0x12u /* 24-bit signed, 3 bytes, little-endian */
#define KX_ST_PCM32         0x13u /* 32-bit signed, little-endian */
#define KX_ST_FLOAT32       0x20u /* IEEE single, full scale +-1.0 */
#define KX_ST_FLOAT64       0x21u /* IEEE double, full scale +-1.0 */
#define KX_ST_PCM24UNPACKED 0x30u /* 24-bit value in a 32-bit little-endian slot */
#define KX_ST_PCM8S         0x31u /* 8-bit signed */
#define KX_ST_PCM16BE       0x40u /* 16-bit signed, big-endian */
#define KX_ST_PCM24BE       0x41u /* 24-bit signed, 3 bytes, big-endian */
#define KX_ST_PCM32BE       0x42u /* 32-bit signed, big-endian */
#define KX_ST_PCM16IN32     0x80u /* 16-bit value in a 32-bit little-endian container */
#define KX_ST_PCM24IN32     0x81u /* 24-bit value in a 32-bit little-endian container */

/* Private format tags. */
#define KX_FORMAT_TAG_UNPACKED    0xFE00 /* 24-bit values in 32-bit slots */
#define KX_FORMAT_TAG_SIGNED      0xFE01 /* integer PCM whose 8-bit form is signed */
#define KX_FORMAT_TAG_BIGENDIAN   0xFE02 /* integer PCM, most significant byte first */
#define KX_FORMAT_TAG_CONTAINER32 0xFE03 /* 16- or 24-bit values in 32-bit containers */

/* Format-copy kernel: dst, src, sample count (frames x channels), gain
 * (linear, on the ToFloat scale; exactly 1.0 is unity). */
typedef void(KXAPI* KxAudioCopyFunction)(void* dst, const void* src, DWORD count, float gain);

/* Channel-copy kernel: dst (frame 0), dst channel count, dst channel index,
 * src (frame 0), src channel count, src channel index, frame count. */
typedef void(KXAPI* KxAudioCopyChannelsFunction)(void* dst, INT32 dstChannels, INT32 dstChannel,
                                                  const void* src, INT32 srcChannels,
                                                  INT32 srcChannel, DWORD frames);

/* --- sample types and format tests ---
 * An extensible record (tag 0xFFFE) is read beyond its first 18 bytes only
 * when cbSize is at least 22. A 32-bit extensible PCM record with 24 valid
 * bits is KX_ST_PCM24UNPACKED. KxAudio_IsEqualFormat compares nChannels,
 * nSamplesPerSec, wBitsPerSample and wFormatTag only. */
KX_EXTERN_C KxSampleType KXAPI KxAudio_GetSampleType(const WAVEFORMATEX* format);
KX_EXTERN_C UINT KXAPI KxAudio_FormatTagFromSampleType(KxSampleType type);
KX_EXTERN_C UINT KXAPI KxAudio_BitsFromSampleType(KxSampleType type);
KX_EXTERN_C UINT KXAPI KxAudio_BytesFromSampleType(KxSampleType type);
KX_EXTERN_C double KXAPI KxAudio_GetNormalizeFactor(UINT bits);
KX_EXTERN_C BOOL KXAPI KxAudio_IsEqualFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b);
KX_EXTERN_C BOOL KXAPI KxAudio_IsCompressed(const WAVEFORMATEX* format);
KX_EXTERN_C BOOL KXAPI KxAudio_IsCompressedExtensible(const WAVEFORMATEXTENSIBLE* format);

/* --- format-copy family ---
 * KxAudio_Copy converts frames x (source nChannels) samples; S_OK, or
 * E_NOTIMPL without writing when the pair has no kernel. */
KX_EXTERN_C HRESULT KXAPI KxAudio_Copy(const WAVEFORMATEX* dstFormat, void* dst,
                                       const WAVEFORMATEX* srcFormat, const void* src,
                                       DWORD frames, float gain);
KX_EXTERN_C KxAudioCopyFunction KXAPI KxAudio_GetCopyFunction(const WAVEFORMATEX* dstFormat,
                                                              const WAVEFORMATEX* srcFormat);
KX_EXTERN_C KxAudioCopyFunction KXAPI KxAudio_GetCopyFunction2(KxSampleType dstType,
                                                               KxSampleType srcType);

/* --- channel-copy family ---
 * channelMap has one entry per source channel: the destination channel that
 * receives it, or a negative (or too large) value to skip it. Without a map,
 * equal channel counts convert whole frames (KxAudio_Copy at unity gain) and
 * different counts copy the common channels i to i. */
KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannels(const WAVEFORMATEX* dstFormat, void* dst,
                                               const WAVEFORMATEX* srcFormat, const void* src,
                                               DWORD frames, const INT32* channelMap);
KX_EXTERN_C KxAudioCopyChannelsFunction KXAPI KxAudio_GetCopyChannelsFunction(
    const WAVEFORMATEX* dstFormat, const WAVEFORMATEX* srcFormat);
KX_EXTERN_C KxAudioCopyChannelsFunction KXAPI KxAudio_GetCopyChannelsFunction2(KxSampleType dstType,
                                                                               KxSampleType srcType);

/* --- buffer and channel operations ---
 * Counts are frames; a sample slot is nBlockAlign / nChannels bytes. A
 * channel index must be below the buffer's channel count (E_FAIL, or
 * E_INVALIDARG for the multi-mono copies, otherwise). A failed operation has
 * written nothing, and an operation that could write nothing it was asked
 * to (silence of an unknown sub-format, a spread of an unsupported type)
 * fails. Silence and muting of unsigned 8-bit data write 0x80. Muting a mono
 * buffer and spreading a channel into a mono destination do their work.
 * KxAudio_FillWithSample gives destination channel c sample c of the sample
 * frame (silence where the sample format has fewer channels). */
KX_EXTERN_C HRESULT KXAPI KxAudio_FillSilence(const WAVEFORMATEX* format, void* buffer, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_FillSilenceChannel(const WAVEFORMATEX* format, void* buffer,
                                                     UINT channel, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_MuteChannel(void* buffer, const WAVEFORMATEX* format, UINT channel,
                                              DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannelToChannel(void* buffer, const WAVEFORMATEX* format,
                                                       UINT fromChannel, UINT toChannel, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannelToAll(void* dst, const void* src,
                                                   const WAVEFORMATEX* srcFormat,
                                                   const WAVEFORMATEX* dstFormat, UINT srcChannel,
                                                   DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_SwapStereoChannels(void* buffer, const WAVEFORMATEX* format,
                                                     DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_CopySwapStereoChannels(void* dst, const void* src,
                                                         const WAVEFORMATEX* format, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_FillWithSample(const WAVEFORMATEX* dstFormat, void* dst,
                                                 const WAVEFORMATEX* sampleFormat,
                                                 const void* sampleFrame, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_ExtractChannel(void* monoDst, UINT channel, const void* src,
                                                 const WAVEFORMATEX* format, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_MonoChannel(void* dst, const void* src, const WAVEFORMATEX* format,
                                              DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_ChannelChange(void* dst, UINT dstChannels, const void* src,
                                                const WAVEFORMATEX* srcFormat, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_ChannelChangeAvg(void* dst, UINT dstChannels, const void* src,
                                                   const WAVEFORMATEX* srcFormat, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannelToMultiMono2(void* dst, UINT dstChannels, const void* src,
                                                          UINT srcChannels, UINT srcChannel,
                                                          DWORD frames, KxSampleType type);
KX_EXTERN_C HRESULT KXAPI KxAudio_CopyChannelToMultiMono(void* dst, const WAVEFORMATEX* dstFormat,
                                                         const void* src,
                                                         const WAVEFORMATEX* srcFormat,
                                                         UINT srcChannel, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_DeInterleave(void* left, void* right, const void* src,
                                               KxSampleType type, DWORD frames);
KX_EXTERN_C HRESULT KXAPI KxAudio_Interleave(void* dst, const void* left, const void* right,
                                             KxSampleType type, DWORD frames);

#endif /* KX_AUDIO_H */
