// The format-copy family through the module's exports: every pair of sample
// types against the reference model, in place and out of place, at unity
// and non-unity gain, with guard bytes around every buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "audio_test_model.h"

using namespace audiotest;

namespace {

// The integer pairs that take the Float rule even at unity gain, and the
// pairs without a kernel; every other integer pair is exact at unity gain.
const std::set<std::pair<DWORD, DWORD>> kFloatRuleIntegerPairs = {
    {KX_ST_PCM8, KX_ST_PCM16BE},   {KX_ST_PCM8, KX_ST_PCM24BE},   {KX_ST_PCM8, KX_ST_PCM32BE},
    {KX_ST_PCM16, KX_ST_PCM32BE},  {KX_ST_PCM24, KX_ST_PCM16BE},  {KX_ST_PCM24, KX_ST_PCM32BE},
    {KX_ST_PCM32, KX_ST_PCM16BE},  {KX_ST_PCM24UNPACKED, KX_ST_PCM16BE},
    {KX_ST_PCM24UNPACKED, KX_ST_PCM32BE}, {KX_ST_PCM8S, KX_ST_PCM16BE}, {KX_ST_PCM8S, KX_ST_PCM24BE},
    {KX_ST_PCM8S, KX_ST_PCM32BE},  {KX_ST_PCM16BE, KX_ST_PCM8},   {KX_ST_PCM16BE, KX_ST_PCM24},
    {KX_ST_PCM16BE, KX_ST_PCM8S},  {KX_ST_PCM16BE, KX_ST_PCM24BE}, {KX_ST_PCM24BE, KX_ST_PCM8},
    {KX_ST_PCM24BE, KX_ST_PCM8S},  {KX_ST_PCM24BE, KX_ST_PCM16BE}, {KX_ST_PCM32BE, KX_ST_PCM8},
    {KX_ST_PCM32BE, KX_ST_PCM16},  {KX_ST_PCM32BE, KX_ST_PCM24},  {KX_ST_PCM32BE, KX_ST_PCM24UNPACKED},
    {KX_ST_PCM32BE, KX_ST_PCM8S},  {KX_ST_PCM32BE, KX_ST_PCM16BE}, {KX_ST_PCM32BE, KX_ST_PCM24BE},
};
// Destination comes first, and order matters: 24-bit unpacked from 16-bit big-endian does have a
// kernel and sits in the float-rule set above, while the reverse direction is listed here as
// having none.
const std::set<std::pair<DWORD, DWORD>> kMissingPairs = {
    {KX_ST_PCM16BE, KX_ST_PCM24UNPACKED}, {KX_ST_PCM16BE, KX_ST_PCM32BE},
    {KX_ST_PCM24BE, KX_ST_PCM24UNPACKED}, {KX_ST_PCM24BE, KX_ST_PCM32BE},
};

bool IsContainer(DWORD t) { return t == KX_ST_PCM16IN32 || t == KX_ST_PCM24IN32; }

// The expected support matrix: a container type rules a pair out on either side, then the four
// missing pairs are taken away. The lookup test compares every pair against this, and the extremes
// test uses it to decide which pairs to run.
bool HasKernel(DWORD d, DWORD s) { return !IsContainer(d) && !IsContainer(s) && !kMissingPairs.count({d, s}); }

// The expected destination sample for one source sample.
void Expect(const TypeDesc& dd, uint8_t* out, const TypeDesc& sd, const uint8_t* in, float gain) {
  // A NaN gain compares unequal to 1.0, so it takes the scaled path below like any other non-unity
  // gain.
  const bool unity = gain == 1.0f;
  // Same type at unity is a raw byte copy, so it must come before the other rules: an unpacked
  // 24-bit slot holding a value beyond 24 bits stays as it is instead of being clipped.
  if (unity && dd.type == sd.type) { memcpy(out, in, dd.bytes); return; }
  // The exact rule needs unity gain and integers on both sides. It differs visibly from the float
  // rule: 24-bit -1 becomes 0x7F in offset 8-bit when exact, but 0x80 from big-endian 24-bit,
  // where the tiny negative value truncates to zero.
  const bool exact = unity && !dd.isFloat && !sd.isFloat && !kFloatRuleIntegerPairs.count({dd.type, sd.type});
  if (exact) { StoreExact(dd, out, sd, in); return; }
  // On this scale full range is 1.0, and nothing is clipped before the store. 16-bit 20000 with
  // gain 2 gives 20000 / 32768 * 2 = 1.220703125, which a float destination keeps and a 16-bit one
  // saturates to 32767.
  long double y = ToScale(sd, in);
  if (!unity) y *= gain;
  StoreScale(dd, out, y);
}

struct Result {
  std::vector<uint8_t> out;
  // In the out-of-place case this also requires the source bytes to be unchanged.
  bool guards;
};

Result Convert(KxAudioCopyFunction f, const TypeDesc& dd, const TypeDesc& sd, const std::vector<uint8_t>& src,
            float gain, bool inPlace) {
  const size_t n = src.size() / sd.bytes;
  if (inPlace) {
    // One buffer has to hold whichever form is larger. The source lies packed at the front with
    // its own stride, so when 16-bit widens to float, output sample 0 covers input samples 0 and
    // 1; a kernel that stores before reading ahead would corrupt its own input.
    Guarded buf(n * std::max(dd.bytes, sd.bytes));
    memcpy(buf.data(), src.data(), src.size());
    f(buf.data(), buf.data(), DWORD(n), gain);
    // After a narrowing conversion the bytes past the last output sample are leftover source, so
    // they are not returned.
    return {std::vector<uint8_t>(buf.data(), buf.data() + n * dd.bytes), buf.GuardsIntact()};
  }
  Guarded in(src.size()), out(n * dd.bytes);
  memcpy(in.data(), src.data(), src.size());
  f(out.data(), in.data(), DWORD(n), gain);
  bool srcKept = memcmp(in.data(), src.data(), src.size()) == 0;
  return {std::vector<uint8_t>(out.data(), out.data() + n * dd.bytes), out.GuardsIntact() && in.GuardsIntact() && srcKept};
}

TEST(FormatCopy, LookupHasAKernelForExactlyTheSupportedPairs) {
  int count = 0;
  for (auto& d : Types())
    for (auto& s : Types()) {
      bool has = KxAudio_GetCopyFunction2(d.type, s.type) != nullptr;
      EXPECT_EQ(has, HasKernel(d.type, s.type)) << d.name << " <- " << s.name;
      count += has;
    }
  // Eleven types are not containers, so 11 * 11 - 4 = 117. The fixed total also catches a type
  // dropped from the list, which the pair-by-pair comparison would not notice.
  EXPECT_EQ(count, 117);
  EXPECT_EQ(KxAudio_GetCopyFunction2(KX_ST_UNKNOWN, KX_ST_PCM16), nullptr);
  EXPECT_EQ(KxAudio_GetCopyFunction2(KX_ST_PCM16, KX_ST_UNKNOWN), nullptr);
  EXPECT_EQ(KxAudio_GetCopyFunction2(KX_ST_PCM16, 0x12345), nullptr);
}

// Every pair at its extremes, for unity and several gains, in place and not.
TEST(FormatCopy, EveryPairAtItsExtremesMatchesTheRules) {
  // Only 1.0 reaches the copy and exact rules. A gain of -1.0 turns negative full scale into +1.0,
  // one step beyond what an integer type can hold, so it tests clipping at the top.
  const float gains[] = {1.0f, 0.5f, 2.0f, -1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
  for (auto& dd : Types())
    for (auto& sd : Types()) {
      if (!HasKernel(dd.type, sd.type)) continue;
      KxAudioCopyFunction f = KxAudio_GetCopyFunction2(dd.type, sd.type);
      ASSERT_NE(f, nullptr);
      const std::vector<uint8_t> src = ExtremeSamples(sd);
      const size_t n = src.size() / sd.bytes;
      for (float gain : gains)
        for (bool inPlace : {false, true}) {
          Result r = Convert(f, dd, sd, src, gain, inPlace);
          EXPECT_TRUE(r.guards) << dd.name << " <- " << sd.name << " gain " << gain << " inPlace " << inPlace;
          for (size_t i = 0; i < n; ++i) {
            uint8_t want[8];
            // The expectation is computed from the untouched source vector, because an in-place
            // run has overwritten its input by now.
            Expect(dd, want, sd, &src[i * sd.bytes], gain);
            ASSERT_TRUE(SameSample(dd, &r.out[i * dd.bytes], want))
                << dd.name << " <- " << sd.name << " gain " << gain << " inPlace " << inPlace << " sample " << i
                << " src " << Hex(&src[i * sd.bytes], sd.bytes) << " got " << Hex(&r.out[i * dd.bytes], dd.bytes)
                << " want " << Hex(want, dd.bytes);
          }
        }
    }
}

// Cases where the rules differ visibly, each checked through KxAudio_Copy.
struct CopyCase {
  const char* what;
  DWORD dst, src;
  // Input and expected output are the bytes of one sample in memory order: {0x20, 0x4E} is 20000
  // in 16-bit, while big-endian types list the high byte first.
  std::vector<uint8_t> in;
  float gain;
  std::vector<uint8_t> want;
};

TEST(FormatCopy, RuleCases) {
  auto f32 = [](float x) { std::vector<uint8_t> b(4); memcpy(b.data(), &x, 4); return b; };
  auto i32 = [](int32_t x) { std::vector<uint8_t> b(4); memcpy(b.data(), &x, 4); return b; };
  // The unpacked value 0x00900000 is 9437184, and divided by 8388608 it is 1.125: float keeps it,
  // 16-bit clips it to 0x7FFF.
  const std::vector<CopyCase> cases = {
      {"16-bit -1 narrows to -1 in 8S at unity", KX_ST_PCM8S, KX_ST_PCM16, {0xFF, 0xFF}, 1.0f, {0xFF}},
      {"16-bit -1 truncates to 0 with gain 0.999", KX_ST_PCM8S, KX_ST_PCM16, {0xFF, 0xFF}, 0.999f, {0x00}},
      {"float 1.0 into unpacked 24", KX_ST_PCM24UNPACKED, KX_ST_FLOAT32, f32(1.0f), 1.0f, i32(8388607)},
      {"float -1.0 into unpacked 24", KX_ST_PCM24UNPACKED, KX_ST_FLOAT32, f32(-1.0f), 1.0f, i32(-8388608)},
      {"gain 2 saturates 16-bit", KX_ST_PCM16, KX_ST_PCM16, {0x20, 0x4E}, 2.0f, {0xFF, 0x7F}},
      {"gain 2 into float", KX_ST_FLOAT32, KX_ST_PCM16, {0x20, 0x4E}, 2.0f, f32(1.220703125f)},
      {"300.0 into 24 bits saturates", KX_ST_PCM24, KX_ST_FLOAT32, f32(300.0f), 1.0f, {0xFF, 0xFF, 0x7F}},
      {"-300.0 into 24 bits saturates", KX_ST_PCM24, KX_ST_FLOAT32, f32(-300.0f), 1.0f, {0x00, 0x00, 0x80}},
      {"overload into 32-bit big-endian", KX_ST_PCM32BE, KX_ST_FLOAT32, f32(2.0f), 1.0f, {0x7F, 0xFF, 0xFF, 0xFF}},
      {"underload into 32-bit big-endian", KX_ST_PCM32BE, KX_ST_FLOAT32, f32(-2.0f), 1.0f, {0x80, 0x00, 0x00, 0x00}},
      {"unpacked slot clipped when narrowed", KX_ST_PCM16, KX_ST_PCM24UNPACKED, i32(0x00900000), 1.0f, {0xFF, 0x7F}},
      {"unpacked slot unclipped into float", KX_ST_FLOAT32, KX_ST_PCM24UNPACKED, i32(0x00900000), 1.0f, f32(1.125f)},
      {"24-bit big-endian -1 to 8-bit by the float rule", KX_ST_PCM8, KX_ST_PCM24BE, {0xFF, 0xFF, 0xFF}, 1.0f, {0x80}},
      {"24-bit -1 to 8-bit exactly", KX_ST_PCM8, KX_ST_PCM24, {0xFF, 0xFF, 0xFF}, 1.0f, {0x7F}},
      {"8-bit offset to 16-bit", KX_ST_PCM16, KX_ST_PCM8, {0x00}, 1.0f, {0x00, 0x80}},
      {"16-bit byte swap", KX_ST_PCM16BE, KX_ST_PCM16, {0x34, 0x12}, 1.0f, {0x12, 0x34}},
      {"24-bit reversal", KX_ST_PCM24BE, KX_ST_PCM24, {0x56, 0x34, 0x12}, 1.0f, {0x12, 0x34, 0x56}},
  };
  for (const CopyCase& c : cases) {
    WAVEFORMATEX df = Format(c.dst, 1), sf = Format(c.src, 1);
    // Sized to exactly one output sample, so a kernel that writes too wide a sample runs into the
    // guard bytes.
    Guarded out(c.want.size());
    EXPECT_EQ(KxAudio_Copy(&df, out.data(), &sf, c.in.data(), 1, c.gain), S_OK) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + c.want.size()), c.want) << c.what;
    EXPECT_TRUE(out.GuardsIntact()) << c.what;
  }
}

TEST(FormatCopy, NanGainGivesNanIntoFloat) {
  WAVEFORMATEX df = Format(KX_ST_FLOAT32, 1), sf = Format(KX_ST_PCM16, 1);
  int16_t in = 1000;
  float out = 0;
  ASSERT_EQ(KxAudio_Copy(&df, &out, &sf, &in, 1, std::numeric_limits<float>::quiet_NaN()), S_OK);
  // NaN never equals itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(out));
}

TEST(FormatCopy, CopyUsesTheSourceChannelsAndFailsWithoutKernel) {
  WAVEFORMATEX df = Format(KX_ST_FLOAT32, 2), sf = Format(KX_ST_PCM16, 2);
  const int16_t in[6] = {16384, -16384, 8192, -8192, 0, 32767};
  Guarded out(3 * 2 * 4);
  ASSERT_EQ(KxAudio_Copy(&df, out.data(), &sf, in, 3, 1.0f), S_OK);
  const float* o = reinterpret_cast<const float*>(out.data());
  EXPECT_EQ(o[0], 0.5f);
  EXPECT_EQ(o[3], -0.25f);
  // The sixth sample is reached only if three frames are counted as two channels each.
  EXPECT_EQ(o[5], 32767.0f / 32768.0f);
  EXPECT_TRUE(out.GuardsIntact());

  // No kernel: E_NOTIMPL and nothing written; frames 0: S_OK at once.
  WAVEFORMATEX container = Format(KX_ST_PCM16IN32, 2);
  // Sixteen bytes is what two stereo frames of 4-byte samples would fill, so a conversion that ran
  // by mistake would show in the 0x11 pattern.
  Guarded untouched(16, 0, 0x11);
  EXPECT_EQ(KxAudio_Copy(&container, untouched.data(), &sf, in, 2, 1.0f), E_NOTIMPL);
  EXPECT_EQ(KxAudio_Copy(&df, untouched.data(), &container, in, 2, 1.0f), E_NOTIMPL);
  // The same pair failed just above, so a zero frame count has to be accepted before a missing
  // kernel is reported.
  EXPECT_EQ(KxAudio_Copy(&container, untouched.data(), &sf, in, 0, 1.0f), S_OK);
  for (size_t i = 0; i < untouched.size(); ++i) ASSERT_EQ(untouched.data()[i], 0x11);
  EXPECT_TRUE(untouched.GuardsIntact());
}

TEST(FormatCopy, SameTypeUnityCopyMovesOverlappingBytesAndSkipsItself) {
  WAVEFORMATEX f = Format(KX_ST_PCM16, 1);
  int16_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Source samples 0-4 overlap destination samples 2-6. A plain forward copy would reread what it
  // had just written and leave 1 2 1 2 1 2 1 8.
  ASSERT_EQ(KxAudio_Copy(&f, buf + 2, &f, buf, 5, 1.0f), S_OK);
  const int16_t want[8] = {1, 2, 1, 2, 3, 4, 5, 8};
  EXPECT_EQ(memcmp(buf, want, sizeof buf), 0);
  EXPECT_EQ(KxAudio_GetCopyFunction(&f, &f), KxAudio_GetCopyFunction2(KX_ST_PCM16, KX_ST_PCM16));
}

TEST(FormatCopy, StereoSixteenToFloatInPlaceMatchesSeparateBuffers) {
  WAVEFORMATEX df = Format(KX_ST_FLOAT32, 2), sf = Format(KX_ST_PCM16, 2);
  // This makes 74 samples, not a multiple of 4 or 8, so a loop working in such blocks also has a
  // remainder to handle.
  const int frames = 37;
  std::vector<int16_t> src(frames * 2);
  // The cast wraps from i = 37 on, where 32981 becomes -32555, so the values sweep the 16-bit
  // range more than once.
  for (int i = 0; i < frames * 2; ++i) src[i] = int16_t(i * 1777 - 32768);
  std::vector<float> apart(frames * 2), inPlace(frames * 2);
  // The 148 source bytes fill only the first half of the float buffer, which is the layout an
  // in-place widening starts from.
  memcpy(inPlace.data(), src.data(), src.size() * 2);
  ASSERT_EQ(KxAudio_Copy(&df, apart.data(), &sf, src.data(), frames, 1.0f), S_OK);
  ASSERT_EQ(KxAudio_Copy(&df, inPlace.data(), &sf, inPlace.data(), frames, 1.0f), S_OK);
  EXPECT_EQ(apart, inPlace);
}

}  // namespace
