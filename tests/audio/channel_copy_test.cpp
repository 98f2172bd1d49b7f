// The channel-copy family through the module's exports: every kernel at the
// extremes of its source type inside interleaved buffers of different
// widths, and KxAudio_CopyChannels with and without channel maps.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "audio_test_model.h"

using namespace audiotest;

namespace {

// Destination type -> the source types it has a kernel for.
const std::map<DWORD, std::set<DWORD>> kPairs = {
    {KX_ST_PCM8, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32, KX_ST_FLOAT64,
                  KX_ST_PCM24UNPACKED, KX_ST_PCM8S, KX_ST_PCM24BE}},
    {KX_ST_PCM16, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32, KX_ST_FLOAT64,
                   KX_ST_PCM24UNPACKED, KX_ST_PCM8S, KX_ST_PCM24BE, KX_ST_PCM16IN32, KX_ST_PCM24IN32}},
    {KX_ST_PCM24, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32, KX_ST_FLOAT64,
                   KX_ST_PCM24UNPACKED, KX_ST_PCM8S, KX_ST_PCM24BE, KX_ST_PCM16IN32, KX_ST_PCM24IN32}},
    {KX_ST_PCM32, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32, KX_ST_FLOAT64,
                   KX_ST_PCM24UNPACKED, KX_ST_PCM8S, KX_ST_PCM24BE, KX_ST_PCM16IN32}},
    {KX_ST_FLOAT32, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32, KX_ST_FLOAT64,
                     KX_ST_PCM24UNPACKED, KX_ST_PCM8S, KX_ST_PCM24BE, KX_ST_PCM16IN32, KX_ST_PCM24IN32}},
    {KX_ST_FLOAT64, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32, KX_ST_FLOAT64,
                     KX_ST_PCM24UNPACKED, KX_ST_PCM8S, KX_ST_PCM16IN32, KX_ST_PCM24IN32}},
    {KX_ST_PCM24UNPACKED, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32, KX_ST_FLOAT64,
                           KX_ST_PCM24UNPACKED, KX_ST_PCM8S, KX_ST_PCM16IN32}},
    {KX_ST_PCM8S, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32, KX_ST_FLOAT64,
                   KX_ST_PCM24UNPACKED, KX_ST_PCM8S}},
    {KX_ST_PCM24BE, {KX_ST_PCM8, KX_ST_PCM16, KX_ST_PCM24, KX_ST_PCM32, KX_ST_FLOAT32}},
    {KX_ST_PCM16IN32, {KX_ST_PCM16, KX_ST_PCM24, KX_ST_FLOAT32}},
    {KX_ST_PCM24IN32, {KX_ST_PCM16, KX_ST_PCM24, KX_ST_FLOAT32}},
};

// A destination type absent from the table, such as 16-bit big-endian, has no kernels at all and
// gives false instead of an error.
bool HasKernel(DWORD d, DWORD s) {
  auto it = kPairs.find(d);
  return it != kPairs.end() && it->second.count(s);
}

// One destination sample from one source sample: through the ToFloat scale
// when either side is a float (and for 24-bit big-endian into 8-bit),
// otherwise by shifting.
void Expect(const TypeDesc& dd, uint8_t* out, const TypeDesc& sd, const uint8_t* in) {
  // Equal types must be tested first: a float copied to a float keeps its exact bits and never
  // passes through the scale.
  if (dd.type == sd.type) memcpy(out, in, dd.bytes);
  else if (dd.isFloat || sd.isFloat || (dd.type == KX_ST_PCM8 && sd.type == KX_ST_PCM24BE)) StoreScale(dd, out, ToScale(sd, in));
  else StoreExact(dd, out, sd, in);
}

// Every kernel gives the same bytes whatever precision and rounding the
// caller's x87 control word sets, and leaves that word as it found it.
TEST(ChannelCopy, EveryKernelIsExactUnderEveryCallerControlWord) {
  // Walks the full square of types and skips pairs without a kernel, so a newly added kernel is
  // covered without any change here.
  for (auto& dd : Types())
    for (auto& sd : Types()) {
      KxAudioCopyChannelsFunction f = KxAudio_GetCopyChannelsFunction2(dd.type, sd.type);
      if (!f) continue;
      const std::vector<uint8_t> in = ExtremeSamples(sd);
      const size_t frames = in.size() / sd.bytes;
      // Both sides are mono and tightly packed. The kernel's arguments are the destination, its
      // channel count and channel, then the same three for the source, then the frame count.
      auto run = [&](unsigned short cw, std::vector<uint8_t>& out) {
        out.assign(frames * dd.bytes, 0x5A);
        return UnderX87(cw, [&] { f(out.data(), 1, 0, in.data(), 1, 0, DWORD(frames)); });
      };
      std::vector<uint8_t> want, got;
      // The result under the default control word is the reference, so this test finds only
      // variation. Correct values are checked by EveryKernelAtTheExtremesInsideInterleavedBuffers.
      ASSERT_TRUE(run(kDefaultX87, want));
      for (unsigned short cw : kCallerX87) {
        ASSERT_TRUE(run(cw, got)) << dd.name << " <- " << sd.name << " changed the control word " << std::hex << cw;
        // Comparing one sample at a time as hex text lets a failure name the source bytes, and NaN
        // results compare by their bits.
        for (size_t i = 0; i < frames; ++i)
          ASSERT_EQ(Hex(&got[i * dd.bytes], dd.bytes), Hex(&want[i * dd.bytes], dd.bytes))
              << dd.name << " <- " << sd.name << " control word " << std::hex << cw << " src "
              << Hex(&in[i * sd.bytes], sd.bytes);
      }
    }
}

TEST(ChannelCopy, LookupHasAKernelForExactlyTheSupportedPairs) {
  int count = 0;
  for (auto& d : Types())
    for (auto& s : Types()) {
      bool has = KxAudio_GetCopyChannelsFunction2(d.type, s.type) != nullptr;
      // Checked in both directions: a missing kernel fails, and so does one that the table doesn't
      // list.
      EXPECT_EQ(has, HasKernel(d.type, s.type)) << d.name << " <- " << s.name;
      count += has;
    }
  // The sizes of the sets in kPairs add up to this number. Adding or removing a kernel means
  // changing the table and this count together.
  EXPECT_EQ(count, 90);
  // The lookup by format must return the same function pointer as the lookup by type, whatever the
  // channel counts, which are 1 and 2 here.
  WAVEFORMATEX f = Format(KX_ST_FLOAT32, 1), s = Format(KX_ST_PCM16, 2);
  EXPECT_EQ(KxAudio_GetCopyChannelsFunction(&f, &s), KxAudio_GetCopyChannelsFunction2(KX_ST_FLOAT32, KX_ST_PCM16));
}

// Source channel 1 of three into destination channel 0 of two: only that
// channel changes, every other byte and both guards stay as they were.
TEST(ChannelCopy, EveryKernelAtTheExtremesInsideInterleavedBuffers) {
  for (auto& [dt, sources] : kPairs)
    for (DWORD st : sources) {
      const TypeDesc &dd = Desc(dt), &sd = Desc(st);
      const std::vector<uint8_t> samples = ExtremeSamples(sd);
      const size_t frames = samples.size() / sd.bytes;
      // Different channel counts on the two sides give different strides, so a kernel that mixed
      // up the two would go wrong from the second frame on.
      Guarded src(frames * 3 * sd.bytes), dst(frames * 2 * dd.bytes, 0, 0x3C);
      // Sample i goes into the middle slot of source frame i, at slot index 3 * i + 1.
      for (size_t i = 0; i < frames; ++i) memcpy(src.data() + (i * 3 + 1) * sd.bytes, &samples[i * sd.bytes], sd.bytes);
      std::vector<uint8_t> before(dst.data(), dst.data() + dst.size());
      KxAudioCopyChannelsFunction f = KxAudio_GetCopyChannelsFunction2(dt, st);
      ASSERT_NE(f, nullptr);
      f(dst.data(), 2, 0, src.data(), 3, 1, DWORD(frames));
      EXPECT_TRUE(dst.GuardsIntact() && src.GuardsIntact()) << dd.name << " <- " << sd.name;
      for (size_t i = 0; i < frames; ++i) {
        // Eight bytes hold the widest sample, a 64-bit float.
        uint8_t want[8];
        Expect(dd, want, sd, &samples[i * sd.bytes]);
        const uint8_t* got = dst.data() + i * 2 * dd.bytes;
        ASSERT_TRUE(SameSample(dd, got, want)) << dd.name << " <- " << sd.name << " sample " << i << " src "
                                               << Hex(&samples[i * sd.bytes], sd.bytes) << " got " << Hex(got, dd.bytes)
                                               << " want " << Hex(want, dd.bytes);
        // The second destination channel must still hold its earlier bytes; a kernel that stored
        // more than one sample width would spill into it.
        ASSERT_EQ(memcmp(got + dd.bytes, &before[(i * 2 + 1) * dd.bytes], dd.bytes), 0) << dd.name << " <- " << sd.name;
      }
    }
}

TEST(ChannelCopy, SixteenInThirtyTwoUsesTheContainersValue) {
  // The 24-bit container narrows to 16 bits like its neighbours (not silence).
  const int32_t containers[3] = {0x123456, -0x123456, 0x7FFFFF};
  int16_t out[3] = {};
  // Narrowing drops the low 8 bits with an arithmetic shift, which rounds down: 0x123456 gives
  // 0x1234, but -0x123456 gives -0x1235 and not -0x1234.
  KxAudio_GetCopyChannelsFunction2(KX_ST_PCM16, KX_ST_PCM24IN32)(out, 1, 0, containers, 1, 0, 3);
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_EQ(out[1], int16_t(-0x1235));
  EXPECT_EQ(out[2], 0x7FFF);
}

TEST(ChannelCopy, GuardedCopiesOntoThemselves) {
  // The writes flag tells whether the kernel is expected to run in place. With more destination
  // than source channels a forward copy would overrun samples not yet read, and the kernel leaves
  // the buffer alone.
  struct Case { const char* what; DWORD type; int dstChannels, srcChannels; bool writes; };
  const Case cases[] = {
      {"same type, same channels", KX_ST_PCM16, 2, 2, true},
      {"same type, fewer destination channels", KX_ST_PCM16, 1, 2, true},
      {"same type, more destination channels", KX_ST_PCM16, 3, 2, false},
      {"24-bit reversal, more destination channels", KX_ST_PCM24, 3, 2, false},
  };
  for (const Case& c : cases) {
    const int frames = 4;
    // Room for 4 frames of 3 channels at 3 bytes each, the largest layout in the table.
    std::vector<uint8_t> buf(frames * 3 * 3);
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> before = buf;
    // Only the 24-bit case gets a different destination type, the byte-reversed one; the other
    // cases copy a type to itself.
    DWORD dstType = c.type == KX_ST_PCM24 && !c.writes ? KX_ST_PCM24BE : c.type;
    KxAudio_GetCopyChannelsFunction2(dstType, c.type)(buf.data(), c.dstChannels, 0, buf.data(), c.srcChannels, 0, frames);
    // The writing cases compare just the first 16-bit sample, since with fewer destination
    // channels the later frames are packed closer and do change.
    if (!c.writes) EXPECT_EQ(buf, before) << c.what;
    else EXPECT_EQ(memcmp(buf.data(), before.data(), 2), 0) << c.what;  // frame 0 copied onto itself
  }
}

struct MapCase {
  const char* what;
  // Indexed by source channel; each entry names the destination channel. With {1, -1, 0}, source 0
  // goes to destination 1, source 1 is dropped and source 2 goes to destination 0.
  std::vector<INT32> map;  // empty: null map
  std::vector<float> want;  // destination, 2 frames x 2 channels, initially all 9
};

TEST(CopyChannels, MapsFromThreeChannelsIntoTwo) {
  const int16_t src[6] = {16384, -16384, 8192, 4096, -8192, 32767};  // 2 frames x 3 channels
  // The source samples divided by 32768: 16384 gives 0.5, 8192 gives 0.25 and 4096 gives 0.125.
  const float h = 0.5f, q = 0.25f, e = 0.125f, r = 32767.0f / 32768.0f;
  // Entries are applied in source order, so with {0, 0, 0} source channel 2 wins. An entry of 2 is
  // already out of range for two destination channels, and channels that nothing maps to keep
  // their 9.
  const std::vector<MapCase> cases = {
      {"identity of the common channels without a map", {}, {h, -h, e, -q}},
      {"channel 2 to 0, channel 0 to 1", {1, -1, 0}, {q, h, r, e}},
      {"only the second channel", {-1, 0, -1}, {-h, 9, -q, 9}},
      {"entries out of range are skipped", {2, 5, -7}, {9, 9, 9, 9}},
      {"later entries overwrite earlier ones", {0, 0, 0}, {q, 9, r, 9}},
  };
  WAVEFORMATEX df = Format(KX_ST_FLOAT32, 2), sf = Format(KX_ST_PCM16, 3);
  for (const MapCase& c : cases) {
    Guarded dst(4 * sizeof(float));
    float* d = reinterpret_cast<float*>(dst.data());
    // A scaled 16-bit sample lies between -1 and 1, so 9 can only mean that nothing was written.
    std::fill(d, d + 4, 9.0f);
    EXPECT_EQ(KxAudio_CopyChannels(&df, d, &sf, src, 2, c.map.empty() ? nullptr : c.map.data()), S_OK) << c.what;
    EXPECT_EQ(std::vector<float>(d, d + 4), c.want) << c.what;
    EXPECT_TRUE(dst.GuardsIntact()) << c.what;
  }
}

TEST(CopyChannels, StereoIntoMonoFloat) {
  const int16_t src[4] = {16384, -8192, 4096, 2048};
  WAVEFORMATEX df = Format(KX_ST_FLOAT32, 1), sf = Format(KX_ST_PCM16, 2);
  const INT32 left[2] = {0, -1}, right[2] = {-1, 0};
  // Without a map the mono destination takes the left channel, 16384 / 32768 = 0.5 and 4096 /
  // 32768 = 0.125, exactly as the left map does.
  for (auto [map, a, b] : {std::tuple{left, 0.5f, 0.125f}, std::tuple{right, -0.25f, 0.0625f},
                           std::tuple{static_cast<const INT32*>(nullptr), 0.5f, 0.125f}}) {
    Guarded dst(2 * sizeof(float));
    ASSERT_EQ(KxAudio_CopyChannels(&df, dst.data(), &sf, src, 2, map), S_OK);
    const float* d = reinterpret_cast<const float*>(dst.data());
    EXPECT_EQ(d[0], a);
    EXPECT_EQ(d[1], b);
    EXPECT_TRUE(dst.GuardsIntact());  // a null map never writes frames x 2 samples into mono
  }
}

TEST(CopyChannels, EqualCountsConvertWholeFramesAndIgnoreTheMap) {
  const int16_t src[4] = {16384, -8192, 4096, 2048};
  WAVEFORMATEX df = Format(KX_ST_FLOAT32, 2), sf = Format(KX_ST_PCM16, 2);
  const INT32 swap[2] = {1, 0};
  float d[4] = {};
  // If the swap map were applied, the first sample would be -0.25. With equal counts it has no
  // effect, so a caller can't reorder channels this way.
  ASSERT_EQ(KxAudio_CopyChannels(&df, d, &sf, src, 2, swap), S_OK);
  EXPECT_EQ(d[0], 0.5f);
  EXPECT_EQ(d[1], -0.25f);
  // The whole-frame path reports what KxAudio_Copy reports.
  WAVEFORMATEX container = Format(KX_ST_PCM16IN32, 2);
  // A kernel from 16-bit to this container exists in kPairs, yet the whole-frame path refuses the
  // format: it doesn't fall back to the channel kernels.
  EXPECT_EQ(KxAudio_CopyChannels(&container, d, &sf, src, 2, swap), E_NOTIMPL);
}

TEST(CopyChannels, NoKernelOrNoFrames) {
  WAVEFORMATEX be16 = Format(KX_ST_PCM16BE, 1), sf = Format(KX_ST_PCM16, 2);
  const int16_t src[4] = {1, 2, 3, 4};
  const INT32 map[2] = {0, -1};
  Guarded dst(8, 0, 0x77);
  EXPECT_EQ(KxAudio_CopyChannels(&be16, dst.data(), &sf, src, 2, map), E_NOTIMPL);
  // The same unsupported pair succeeds when there are no frames, so the count has to be checked
  // before the kernel lookup can fail.
  EXPECT_EQ(KxAudio_CopyChannels(&be16, dst.data(), &sf, src, 0, map), S_OK);
  // Runs after both calls, so it covers the refused copy as well as the empty one.
  for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst.data()[i], 0x77);
  EXPECT_TRUE(dst.GuardsIntact());
}

}  // namespace
