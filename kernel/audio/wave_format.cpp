// Wave format records: the sample type of a record and the format tests.
#include "wave_format.h"

#include <cstring>

#include "sample_layout.h"

namespace kx::audio {
namespace {

// KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT as they lie in memory.
constexpr uint8_t kSubPcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint8_t kSubFloat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Compares all 16 bytes, so an identifier that differs anywhere becomes kOther. It does not look
// at cbSize: both callers test that first, because SubFormat starts at offset 24, past the 18-byte
// basic record.
SubFormat SubFormatOfExtension(const WaveFormatExtensible& x) {
  if (std::memcmp(x.SubFormat, kSubPcm, 16) == 0) return SubFormat::kPcm;
  if (std::memcmp(x.SubFormat, kSubFloat, 16) == 0) return SubFormat::kFloat;
  return SubFormat::kOther;
}

// Integer PCM of 8/16/24/32 bits, by tag family.
uint32_t ByBits(uint16_t bits, uint32_t t8, uint32_t t16, uint32_t t24, uint32_t t32) {
  switch (bits) {
    case 8: return t8;
    case 16: return t16;
    case 24: return t24;
    case 32: return t32;
    default: return kUnknown;
  }
}

}  // namespace

// The size test has to come before the cast. A cbSize of 22 means 18 + 22 = 40 bytes, the whole
// extensible record; a smaller value gives kNone and the extension stays unread.
SubFormat SubFormatOf(const WaveFormat& f) {
  if (f.wFormatTag != kTagExtensible || f.cbSize < kExtensibleExtra) return SubFormat::kNone;
  return SubFormatOfExtension(reinterpret_cast<const WaveFormatExtensible&>(f));
}

uint32_t SampleTypeOf(const WaveFormat& f) {
  const uint16_t bits = f.wBitsPerSample;
  switch (f.wFormatTag) {
    case kTagPcm: return ByBits(bits, kPcm8, kPcm16, kPcm24, kPcm32);
    // Signedness changes only the 8-bit type; the wider widths share the types of kTagPcm.
    case kTagSigned: return ByBits(bits, kPcm8S, kPcm16, kPcm24, kPcm32);
    // A single byte has no byte order, so 8 bits keep the plain kPcm8.
    case kTagBigEndian: return ByBits(bits, kPcm8, kPcm16BE, kPcm24BE, kPcm32BE);
    case kTagFloat: return bits == 32 ? kFloat32 : bits == 64 ? kFloat64 : kUnknown;
    case kTagUnpacked: return bits == 24 || bits == 32 ? kPcm24Unpacked : kUnknown;
    case kTagContainer32: return bits == 16 ? kPcm16In32 : bits == 24 ? kPcm24In32 : kUnknown;
    case kTagExtensible: {
      // A record too short for its extension is not read past its first 18 bytes.
      const SubFormat sub = SubFormatOf(f);
      if (sub == SubFormat::kFloat) return bits == 32 ? kFloat32 : bits == 64 ? kFloat64 : kUnknown;
      if (sub != SubFormat::kPcm) return kUnknown;
      // Only 32-bit samples need the valid-bit count: 24 valid bits give kPcm24Unpacked, 32 give
      // kPcm32, and 20 give kUnknown. The last argument here is never picked, since 32 is
      // excluded.
      if (bits != 32) return ByBits(bits, kPcm8, kPcm16, kPcm24, kUnknown);
      // Reading past the basic record is allowed here because SubFormatOf returns kPcm only after
      // its cbSize test.
      const uint16_t valid = reinterpret_cast<const WaveFormatExtensible&>(f).wValidBitsPerSample;
      return valid == 24 ? kPcm24Unpacked : valid == 32 ? kPcm32 : kUnknown;
    }
    default: return kUnknown;
  }
}

// Does not test the format tag, so the caller must already know the record is extensible. A record
// whose extension is too short counts as compressed, as its sub-format cannot be read.
bool IsCompressedExtensible(const WaveFormatExtensible& f) {
  if (f.Format.cbSize < kExtensibleExtra) return true;
  const SubFormat sub = SubFormatOfExtension(f);
  return sub != SubFormat::kPcm && sub != SubFormat::kFloat;
}

bool IsCompressed(const WaveFormat& f) {
  switch (f.wFormatTag) {
    case kTagPcm:
    case kTagFloat:
    case kTagUnpacked:
    case kTagSigned:
    case kTagBigEndian:
      // Uncompressed blocks hold one whole-byte sample per channel: 16-bit stereo needs 2 * (16 /
      // 8) = 4, and any other nBlockAlign counts as compressed.
      return f.nBlockAlign != uint32_t(f.nChannels) * (f.wBitsPerSample / 8u);
    case kTagExtensible:
      return IsCompressedExtensible(reinterpret_cast<const WaveFormatExtensible&>(f));
    default:
      return true;
  }
}

bool IsEqualFormat(const WaveFormat& a, const WaveFormat& b) {
  return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
         a.wBitsPerSample == b.wBitsPerSample && a.wFormatTag == b.wFormatTag;
}

// Full scale of a signed sample, 2 to the power bits - 1: 16 bits give 32768. Other widths give
// the neutral factor 1.0.
double NormalizeFactor(uint32_t bits) {
  switch (bits) {
    case 8: return 128.0;
    case 16: return 32768.0;
    case 24: return 8388608.0;
    case 32: return 2147483648.0;
    default: return 1.0;
  }
}

}  // namespace kx::audio
