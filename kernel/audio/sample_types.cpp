// Exports: sample-type codes of wave format records and the format tests.
#include "format_boundary.h"
#include "sample_layout.h"

namespace ka = kx::audio;

// Codes pass between the exports and the kernels without translation, so a differing value would
// select another type's layout or kernel.
static_assert(KX_ST_PCM8 == ka::kPcm8 && KX_ST_PCM16 == ka::kPcm16 && KX_ST_PCM24 == ka::kPcm24 &&
              KX_ST_PCM32 == ka::kPcm32 && KX_ST_FLOAT32 == ka::kFloat32 &&
              KX_ST_FLOAT64 == ka::kFloat64 && KX_ST_PCM24UNPACKED == ka::kPcm24Unpacked &&
              KX_ST_PCM8S == ka::kPcm8S && KX_ST_PCM16BE == ka::kPcm16BE &&
              KX_ST_PCM24BE == ka::kPcm24BE && KX_ST_PCM32BE == ka::kPcm32BE &&
              KX_ST_PCM16IN32 == ka::kPcm16In32 && KX_ST_PCM24IN32 == ka::kPcm24In32,
              "exported codes are the kernels' codes");
static_assert(KX_FORMAT_TAG_UNPACKED == ka::kTagUnpacked && KX_FORMAT_TAG_SIGNED == ka::kTagSigned &&
              KX_FORMAT_TAG_BIGENDIAN == ka::kTagBigEndian &&
              KX_FORMAT_TAG_CONTAINER32 == ka::kTagContainer32, "");

// The record must exist: Mirror turns the pointer into a reference without testing it.
KX_EXTERN_C KxSampleType KXAPI KxAudio_GetSampleType(const WAVEFORMATEX* format) {
  return ka::SampleTypeOf(ka::Mirror(format));
}

// A code absent from kLayouts gets the kUnknown entry and so returns 0, as do kPcm16In32 and
// kPcm24In32.
KX_EXTERN_C UINT KXAPI KxAudio_FormatTagFromSampleType(KxSampleType type) {
  return ka::LayoutOf(type).tagBack;
}

// This is the reported size, not the value's width: kPcm24Unpacked gives 32 although its samples
// carry 24 bits.
KX_EXTERN_C UINT KXAPI KxAudio_BitsFromSampleType(KxSampleType type) {
  return ka::LayoutOf(type).reportBits;
}

// kPcm16In32 and kPcm24In32 give 0 here although their layouts occupy 4 bytes, so 0 does not
// always mean an unknown code.
KX_EXTERN_C UINT KXAPI KxAudio_BytesFromSampleType(KxSampleType type) {
  return ka::LayoutOf(type).reportBytes;
}

KX_EXTERN_C double KXAPI KxAudio_GetNormalizeFactor(UINT bits) { return ka::NormalizeFactor(bits); }

KX_EXTERN_C BOOL KXAPI KxAudio_IsEqualFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b) {
  return ka::IsEqualFormat(ka::Mirror(a), ka::Mirror(b));
}

KX_EXTERN_C BOOL KXAPI KxAudio_IsCompressed(const WAVEFORMATEX* format) {
  return ka::IsCompressed(ka::Mirror(format));
}

// The pointer's type selects the extensible overload of Mirror, so the caller must supply the
// whole longer record, not just its WAVEFORMATEX part.
KX_EXTERN_C BOOL KXAPI KxAudio_IsCompressedExtensible(const WAVEFORMATEXTENSIBLE* format) {
  return ka::IsCompressedExtensible(ka::Mirror(format));
}
