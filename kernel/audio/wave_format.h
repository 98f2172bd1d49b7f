// The wave format records as the audio kernels read them, and the mapping of
// a record to its sample type. Pure computation: the records are mirrored
// here byte for byte (the export units check them against the system's).
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::audio {

#pragma pack(push, 1)
struct WaveFormat {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
struct WaveFormatExtensible {
  WaveFormat Format;
  uint16_t wValidBitsPerSample;
  uint32_t dwChannelMask;
  uint8_t SubFormat[16];
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "WAVEFORMATEX is 18 bytes");
static_assert(sizeof(WaveFormatExtensible) == 40, "WAVEFORMATEXTENSIBLE is 40 bytes");
static_assert(offsetof(WaveFormatExtensible, wValidBitsPerSample) == 18, "");
static_assert(offsetof(WaveFormatExtensible, SubFormat) == 24, "");

constexpr uint16_t kTagPcm = 0x0001, kTagFloat = 0x0003, kTagExtensible = 0xFFFE;
constexpr uint16_t kTagUnpacked = 0xFE00, kTagSigned = 0xFE01, kTagBigEndian = 0xFE02,
                   kTagContainer32 = 0xFE03;

// Bytes of an extensible record past the leading 18 that cbSize must cover
// before any of them is read.
constexpr uint16_t kExtensibleExtra = 22;

enum class SubFormat { kNone, kPcm, kFloat, kOther };

// The sub-format of an extensible record; kNone when the record is not
// extensible or its cbSize does not cover the extension.
SubFormat SubFormatOf(const WaveFormat& f);

// The sample type of a record (0 when unsupported).
uint32_t SampleTypeOf(const WaveFormat& f);

bool IsCompressed(const WaveFormat& f);
bool IsCompressedExtensible(const WaveFormatExtensible& f);
bool IsEqualFormat(const WaveFormat& a, const WaveFormat& b);
double NormalizeFactor(uint32_t bits);

}  // namespace kx::audio
