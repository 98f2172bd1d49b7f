// Sample-type codes of format records and the format tests, through the
// module's exports.
#include <gtest/gtest.h>

#include "audio_test_model.h"

using namespace audiotest;

namespace {

// kPcm and kFloat differ only in the first field, which carries the same number as the plain tag
// (1 or 3). kOther equals kPcm except for its last byte, 0x72 instead of 0x71, so a lookup that
// compares only the first field would take it for PCM.
const GUID kPcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kOther = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x72}};

// The default cbSize of 22 is the extension's size: 40 bytes of WAVEFORMATEXTENSIBLE less the 18
// of WAVEFORMATEX. A smaller cbSize changes only what the record claims; valid bits and sub-format
// are still filled in, so a reader that ignores cbSize gives itself away.
WAVEFORMATEXTENSIBLE Extensible(const GUID& sub, WORD bits, WORD valid, WORD cbSize = 22) {
  WAVEFORMATEXTENSIBLE x{};
  x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  x.Format.nChannels = 2;
  x.Format.nSamplesPerSec = 44100;
  x.Format.wBitsPerSample = bits;
  // The alignment follows the container, not the valid bits: 32 bits with 24 valid gives 2 * 32 /
  // 8 = 8.
  x.Format.nBlockAlign = WORD(2 * bits / 8);
  x.Format.cbSize = cbSize;
  x.Samples.wValidBitsPerSample = valid;
  x.SubFormat = sub;
  return x;
}

// cbSize and nAvgBytesPerSec stay 0. The division rounds down after the multiplication, so 4-bit
// stereo gets an alignment of 2 * 4 / 8 = 1.
WAVEFORMATEX Plain(WORD tag, WORD bits, WORD channels = 2) {
  WAVEFORMATEX f{};
  f.wFormatTag = tag;
  f.nChannels = channels;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = bits;
  f.nBlockAlign = WORD(channels * bits / 8);
  return f;
}

TEST(SampleTypes, PlainTagsByBits) {
  struct Case { WORD tag; WORD bits[4]; DWORD types[4]; };
  // Column i of each types row is the code expected at kBits[i]. Tag 0xFE00, for example, gives
  // the unpacked 24-bit code at both 24 and 32 bits.
  const WORD kBits[4] = {8, 16, 24, 32};
  const Case cases[] = {
      {1, {}, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32}},
      {0xFE01, {}, {KX_ST_PCM8S, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32}},
      {0xFE02, {}, {KX_ST_PCM8, KX_ST_PCM16BE, KX_ST_PCM24BE, KX_ST_PCM32BE}},
      {3, {}, {KX_ST_UNKNOWN, KX_ST_UNKNOWN, KX_ST_UNKNOWN, KX_ST_FLOAT32}},
      {0xFE00, {}, {KX_ST_UNKNOWN, KX_ST_UNKNOWN, KX_ST_PCM24UNPACKED, KX_ST_PCM24UNPACKED}},
      {0xFE03, {}, {KX_ST_UNKNOWN, KX_ST_PCM16IN32, KX_ST_PCM24IN32, KX_ST_UNKNOWN}},
      {2, {}, {KX_ST_UNKNOWN, KX_ST_UNKNOWN, KX_ST_UNKNOWN, KX_ST_UNKNOWN}},
  };
  for (const Case& c : cases)
    for (int i = 0; i < 4; ++i) {
      WAVEFORMATEX f = Plain(c.tag, kBits[i]);
      EXPECT_EQ(KxAudio_GetSampleType(&f), c.types[i]) << std::hex << c.tag << " bits " << std::dec << kBits[i];
    }
  // A depth between or beyond the known ones is not rounded to a neighbour: 20 bits becomes
  // neither 16 nor 24.
  for (WORD bits : {0, 12, 20, 48}) {
    WAVEFORMATEX f = Plain(1, bits);
    EXPECT_EQ(KxAudio_GetSampleType(&f), KX_ST_UNKNOWN) << bits;
  }
  WAVEFORMATEX f64 = Plain(3, 64), u16 = Plain(0xFE00, 16);
  EXPECT_EQ(KxAudio_GetSampleType(&f64), KX_ST_FLOAT64);
  EXPECT_EQ(KxAudio_GetSampleType(&u16), KX_ST_UNKNOWN);
}

TEST(SampleTypes, ExtensibleRecords) {
  struct Case { const char* what; WAVEFORMATEXTENSIBLE x; DWORD type; };
  // Valid bits decide only in a 32-bit container: 24 in 32 is unpacked 24-bit and 20 in 32 is
  // unknown, while 20 in 24 remains plain PCM24. A cbSize of 21 is one byte short, which is enough
  // to rule the extension out.
  const Case cases[] = {
      {"pcm 8", Extensible(kPcm, 8, 8), KX_ST_PCM8},
      {"pcm 16", Extensible(kPcm, 16, 16), KX_ST_PCM16},
      {"pcm 24 valid 20", Extensible(kPcm, 24, 20), KX_ST_PCM24},
      {"pcm 32 valid 24", Extensible(kPcm, 32, 24), KX_ST_PCM24UNPACKED},
      {"pcm 32 valid 32", Extensible(kPcm, 32, 32), KX_ST_PCM32},
      {"pcm 32 valid 20", Extensible(kPcm, 32, 20), KX_ST_UNKNOWN},
      {"pcm 64", Extensible(kPcm, 64, 64), KX_ST_UNKNOWN},
      {"float 32", Extensible(kFloat, 32, 32), KX_ST_FLOAT32},
      {"float 64", Extensible(kFloat, 64, 64), KX_ST_FLOAT64},
      {"float 16", Extensible(kFloat, 16, 16), KX_ST_UNKNOWN},
      {"other sub-format", Extensible(kOther, 16, 16), KX_ST_UNKNOWN},
      {"cbSize 21: extension not read", Extensible(kPcm, 16, 16, 21), KX_ST_UNKNOWN},
      {"cbSize 0: extension not read", Extensible(kFloat, 32, 32, 0), KX_ST_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(KxAudio_GetSampleType(&c.x.Format), c.type) << c.what;
}

// A short extensible record at the very end of a page: reading past its 18
// bytes would fault.
TEST(SampleTypes, ShortExtensibleRecordIsNotReadPastItsEnd) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  DWORD old;
  // The second page becomes a guard: touching it raises an access violation.
  ASSERT_TRUE(VirtualProtect(base + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old));
  // With 4096-byte pages the record starts at offset 4078 and its 18 bytes end exactly where the
  // guard page begins.
  auto* f = reinterpret_cast<WAVEFORMATEX*>(base + si.dwPageSize - sizeof(WAVEFORMATEX));
  *f = Plain(WAVE_FORMAT_EXTENSIBLE, 16);
  f->cbSize = 0;
  EXPECT_EQ(KxAudio_GetSampleType(f), KX_ST_UNKNOWN);
  EXPECT_EQ(KxAudio_IsCompressed(f), TRUE);
  // The pointer type promises 40 bytes but only 18 are readable, so cbSize has to be checked
  // before the sub-format.
  EXPECT_EQ(KxAudio_IsCompressedExtensible(reinterpret_cast<WAVEFORMATEXTENSIBLE*>(f)), TRUE);
  // MEM_RELEASE requires a size of 0 and frees both pages at once.
  VirtualFree(base, 0, MEM_RELEASE);
}

TEST(SampleTypes, WhatTheQueriesReport) {
  // The two IN32 codes report zeros like the invalid codes, although tag 0xFE03 yields them, so a
  // format cannot be rebuilt from every code. Unpacked 24-bit reports its container: 32 bits, 4
  // bytes.
  struct Case { DWORD type; UINT tag, bits, bytes; };
  const Case cases[] = {
      {KX_ST_UNKNOWN, 0, 0, 0},         {KX_ST_PCM8, 1, 8, 1},          {KX_ST_PCM16, 1, 16, 2},
      {KX_ST_PCM24, 1, 24, 3},          {KX_ST_PCM32, 1, 32, 4},        {KX_ST_FLOAT32, 3, 32, 4},
      {KX_ST_FLOAT64, 3, 64, 8},        {KX_ST_PCM24UNPACKED, 0xFE00, 32, 4},
      {KX_ST_PCM8S, 0xFE01, 8, 1},      {KX_ST_PCM16BE, 0xFE02, 16, 2}, {KX_ST_PCM24BE, 0xFE02, 24, 3},
      {KX_ST_PCM32BE, 0xFE02, 32, 4},   {KX_ST_PCM16IN32, 0, 0, 0},     {KX_ST_PCM24IN32, 0, 0, 0},
      {0x14, 0, 0, 0},                  {0xFFFFFFFF, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KxAudio_FormatTagFromSampleType(c.type), c.tag) << std::hex << c.type;
    EXPECT_EQ(KxAudio_BitsFromSampleType(c.type), c.bits) << std::hex << c.type;
    EXPECT_EQ(KxAudio_BytesFromSampleType(c.type), c.bytes) << std::hex << c.type;
  }
}

// The factor is 2 to the power of bits - 1, so 16 gives 32768; other arguments, a sample-type code
// among them, give 1.0. These powers of two are exact in a double, hence the plain equality.
TEST(SampleTypes, NormalizeFactorIsByBitDepth) {
  const std::pair<UINT, double> cases[] = {{8, 128.0}, {16, 32768.0}, {24, 8388608.0}, {32, 2147483648.0},
                                           {20, 1.0}, {0, 1.0}, {KX_ST_PCM16, 1.0}};
  for (auto& c : cases) EXPECT_EQ(KxAudio_GetNormalizeFactor(c.first), c.second) << c.first;
}

TEST(SampleTypes, IsCompressed) {
  struct Case { const char* what; WAVEFORMATEX f; BOOL compressed; };
  auto with = [](WAVEFORMATEX f, WORD align) { f.nBlockAlign = align; return f; };
  // The expected alignment is channels * bits / 8, even for tag 0xFE00: 24-bit stereo passes with
  // 6, while 8, the size of two 4-byte containers, counts as compressed.
  const Case cases[] = {
      {"16-bit stereo, align 4", with(Plain(1, 16), 4), FALSE},
      {"16-bit stereo, align 6", with(Plain(1, 16), 6), TRUE},
      {"unpacked 24-bit stereo, align 8", with(Plain(0xFE00, 24), 8), TRUE},
      {"unpacked 24-bit stereo, align 6", with(Plain(0xFE00, 24), 6), FALSE},
      {"float stereo", Plain(3, 32), FALSE},
      {"signed 8-bit", Plain(0xFE01, 8), FALSE},
      {"big-endian 24", Plain(0xFE02, 24), FALSE},
      {"container tag", Plain(0xFE03, 16), TRUE},
      {"ADPCM", Plain(2, 4), TRUE},
  };
  for (const Case& c : cases) EXPECT_EQ(KxAudio_IsCompressed(&c.f), c.compressed) << c.what;

  struct XCase { const char* what; WAVEFORMATEXTENSIBLE x; BOOL compressed; };
  const XCase xcases[] = {
      {"pcm", Extensible(kPcm, 16, 16), FALSE},
      {"float", Extensible(kFloat, 32, 32), FALSE},
      {"other", Extensible(kOther, 16, 16), TRUE},
      {"pcm, cbSize 0", Extensible(kPcm, 16, 16, 0), TRUE},
      {"float, cbSize 21", Extensible(kFloat, 32, 32, 21), TRUE},
  };
  // Both entry points must agree on the same record, whether it is passed whole or by its Format
  // head.
  for (const XCase& c : xcases) {
    EXPECT_EQ(KxAudio_IsCompressedExtensible(&c.x), c.compressed) << c.what;
    EXPECT_EQ(KxAudio_IsCompressed(&c.x.Format), c.compressed) << c.what;
  }
}

TEST(SampleTypes, IsEqualFormatComparesFourFields) {
  // These two have different sample types, unpacked 24-bit and float, yet compare equal: tag,
  // channels, rate and container bits match, and the extension is not looked at.
  WAVEFORMATEXTENSIBLE p = Extensible(kPcm, 32, 24), fl = Extensible(kFloat, 32, 32);
  EXPECT_EQ(KxAudio_IsEqualFormat(&p.Format, &fl.Format), TRUE);
  WAVEFORMATEX a = Plain(1, 16), b = a;
  b.nBlockAlign = 7;
  b.cbSize = 3;
  b.nAvgBytesPerSec = 1;
  EXPECT_EQ(KxAudio_IsEqualFormat(&a, &b), TRUE);
  // Each call changes a fresh copy of a, so each FALSE comes from one field alone.
  auto differs = [&](auto change) { WAVEFORMATEX c = a; change(c); return KxAudio_IsEqualFormat(&a, &c); };
  EXPECT_EQ(differs([](WAVEFORMATEX& c) { c.nChannels = 1; }), FALSE);
  EXPECT_EQ(differs([](WAVEFORMATEX& c) { c.nSamplesPerSec = 48000; }), FALSE);
  EXPECT_EQ(differs([](WAVEFORMATEX& c) { c.wBitsPerSample = 24; }), FALSE);
  EXPECT_EQ(differs([](WAVEFORMATEX& c) { c.wFormatTag = 3; }), FALSE);
}

}  // namespace
