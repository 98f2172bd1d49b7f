// Buffer and channel operations through the module's exports, on small
// fixtures with guard bytes around every buffer.
#include <gtest/gtest.h>

#include "audio_test_model.h"

using namespace audiotest;

namespace {

// Copies the payload, without the guards, into a vector, so one EXPECT_EQ can compare contents and
// length together. The const_cast only allows reading through data(); nothing is written.
std::vector<uint8_t> Bytes(const Guarded& g) { return std::vector<uint8_t>(const_cast<Guarded&>(g).data(), const_cast<Guarded&>(g).data() + g.size()); }

// Lays typed values out as raw memory in the host's byte order, so two int16_t values give four
// bytes. T must be a type whose bytes can be copied with memcpy.
template <class T>
std::vector<uint8_t> AsBytes(std::initializer_list<T> v) {
  std::vector<uint8_t> b(v.size() * sizeof(T));
  memcpy(b.data(), v.begin(), b.size());
  return b;
}

// The payload is exactly as long as the input, so a single byte written past the fixture no longer
// lands in the payload and is left for GuardsIntact to notice.
Guarded Filled(const std::vector<uint8_t>& bytes) {
  Guarded g(bytes.size());
  memcpy(g.data(), bytes.data(), bytes.size());
  return g;
}

// A blockAlign of 0 means derive it: 3 channels of 16 bits give 3 * 16 / 8 = 6 bytes. Pass it
// explicitly when a slot is wider than its valid bits, as with 24 bits in 4-byte slots, where two
// channels need 8 and the formula would give 6. The fields not set here, cbSize among them, stay
// zero.
WAVEFORMATEX Fmt(WORD tag, WORD bits, WORD channels, WORD blockAlign = 0) {
  WAVEFORMATEX f{};
  f.wFormatTag = tag;
  f.nChannels = channels;
  f.nSamplesPerSec = 48000;
  f.wBitsPerSample = bits;
  f.nBlockAlign = blockAlign ? blockAlign : WORD(channels * bits / 8);
  return f;
}

// The sub-format goes into the first field of the GUID, with the same numbering as the plain tags
// (1 for PCM, 3 for float); the remaining fields are the fixed tail of such GUIDs. The default
// cbSize of 22 is the size of the extension that follows WAVEFORMATEX, and a smaller value builds
// a header that claims to lack part of it.
WAVEFORMATEXTENSIBLE Ext(BYTE subtype, WORD bits, WORD channels, WORD cbSize = 22) {
  WAVEFORMATEXTENSIBLE x{};
  x.Format = Fmt(WAVE_FORMAT_EXTENSIBLE, bits, channels);
  x.Format.cbSize = cbSize;
  x.Samples.wValidBitsPerSample = bits;
  x.SubFormat = {subtype, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  return x;
}

// Only unsigned 8-bit data is silent at 0x80, its midpoint; signed and wider samples and floats
// are silent at zero. The rejected formats must also leave the buffer as it was.
TEST(FillSilence, FillByteByFormat) {
  struct Case { const char* what; WAVEFORMATEXTENSIBLE f; HRESULT hr; int fill; };  // fill -1: untouched
  // Wraps a plain format in the larger structure so that one table holds both kinds; cbSize stays
  // 0 and the sub-format is blank.
  auto plain = [](WORD tag, WORD bits) { WAVEFORMATEXTENSIBLE x{}; x.Format = Fmt(tag, bits, 2); return x; };
  const Case cases[] = {
      {"8-bit PCM", plain(1, 8), S_OK, 0x80},
      {"16-bit PCM", plain(1, 16), S_OK, 0},
      {"8-bit signed tag", plain(0xFE01, 8), S_OK, 0},
      {"8-bit big-endian tag", plain(0xFE02, 8), S_OK, 0x80},
      {"24-bit big-endian tag", plain(0xFE02, 24), S_OK, 0},
      {"float", plain(3, 32), S_OK, 0},
      {"unpacked", plain(0xFE00, 32), S_OK, 0},
      {"extensible 8-bit PCM", Ext(1, 8, 2), S_OK, 0x80},
      {"extensible 16-bit PCM", Ext(1, 16, 2), S_OK, 0},
      {"extensible float", Ext(3, 32, 2), S_OK, 0},
      {"extensible other sub-format", Ext(9, 16, 2), E_FAIL, -1},
      {"extensible, cbSize too small", Ext(1, 8, 2, 10), E_FAIL, -1},
      {"container tag", plain(0xFE03, 16), E_FAIL, -1},
      {"ADPCM", plain(2, 16), E_FAIL, -1},
  };
  for (const Case& c : cases) {
    // Ten frames are allocated even for the formats that are refused. The prefill 0x5C differs
    // from both silence values, so skipped bytes and unwanted writes both show.
    Guarded buf(10 * c.f.Format.nBlockAlign, 0, 0x5C);
    EXPECT_EQ(KxAudio_FillSilence(&c.f.Format, buf.data(), 10), c.hr) << c.what;
    for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf.data()[i], c.fill < 0 ? 0x5C : c.fill) << c.what << " byte " << i;
    EXPECT_TRUE(buf.GuardsIntact()) << c.what;
  }
  // Four bits in one channel make a block align of 4 / 8 = 0. With no frames to fill the call
  // succeeds on a null buffer, although the same tag fails above with ten frames, so the empty
  // request has to be accepted before the format is judged.
  WAVEFORMATEX adpcm = Fmt(2, 4, 1);
  EXPECT_EQ(KxAudio_FillSilence(&adpcm, nullptr, 0), S_OK);
}

// Two frames are passed for each case. The bytes left at 0x11 show that the stride is the whole
// frame and the write only one slot: for channel 1 of three 16-bit channels, bytes 2-3 and 8-9
// become zero.
TEST(FillSilenceChannel, WritesOneSlotPerFrame) {
  struct Case { const char* what; WAVEFORMATEX f; UINT channel; HRESULT hr; std::vector<uint8_t> want; };
  const Case cases[] = {
      {"8-bit unsigned, channel 1", Fmt(1, 8, 2), 1, S_OK, {0x11, 0x80, 0x11, 0x80}},
      {"8-bit signed, channel 0", Fmt(0xFE01, 8, 2), 0, S_OK, {0x00, 0x11, 0x00, 0x11}},
      {"16-bit, channel 1 of 3", Fmt(1, 16, 3), 1, S_OK, {0x11, 0x11, 0, 0, 0x11, 0x11, 0x11, 0x11, 0, 0, 0x11, 0x11}},
      {"unpacked 24 bits in 4-byte slots, channel 1", Fmt(0xFE00, 24, 2, 8), 1, S_OK,
       {0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0}},
      {"double, channel 0", Fmt(3, 64, 2), 0, S_OK, std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                                          0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
      {"channel equal to nChannels", Fmt(1, 16, 2), 2, E_FAIL, std::vector<uint8_t>(8, 0x11)},
      {"extensible", Ext(1, 16, 2).Format, 0, E_FAIL, std::vector<uint8_t>(8, 0x11)},
      {"float 16 bits", Fmt(3, 16, 2), 0, E_FAIL, std::vector<uint8_t>(8, 0x11)},
  };
  for (const Case& c : cases) {
    // The buffer takes its size from the expected bytes, so a case that fails must still list two
    // full frames of 0x11.
    Guarded buf(c.want.size(), 0, 0x11);
    EXPECT_EQ(KxAudio_FillSilenceChannel(&c.f, buf.data(), c.channel, 2), c.hr) << c.what;
    EXPECT_EQ(Bytes(buf), c.want) << c.what;
    EXPECT_TRUE(buf.GuardsIntact()) << c.what;
  }
  // With a single channel the slots are adjacent, so the whole buffer turns into silence.
  WAVEFORMATEX mono = Fmt(1, 8, 1);
  Guarded one(3, 0, 0x11);
  EXPECT_EQ(KxAudio_FillSilenceChannel(&mono, one.data(), 0, 3), S_OK);
  EXPECT_EQ(Bytes(one), std::vector<uint8_t>(3, 0x80));
  // A bad channel is refused even with zero frames, so the channel check must not be skipped for
  // an empty request.
  EXPECT_EQ(KxAudio_FillSilenceChannel(&mono, one.data(), 1, 0), E_FAIL);
}

// Two frames of stereo (or mono) data in one of the channel operations'
// types, and what an operation leaves in it.
struct ChannelOpCase {
  // Appears in failure messages, and the MuteChannel test also searches it to choose the channel.
  const char* what;
  WAVEFORMATEX f;
  // Copied into a fresh buffer for each case, so an operation that works in place never alters the
  // table.
  std::vector<uint8_t> in;
  HRESULT hr;
  std::vector<uint8_t> want;  // empty: unchanged
};

// Runs an in-place operation on a copy of each input and compares the result code, the payload and
// the guards. The operation is a plain function pointer, so the lambdas given here can't capture
// anything; whatever they need must come from the case.
void RunCases(const std::vector<ChannelOpCase>& cases, HRESULT (*op)(const ChannelOpCase&, uint8_t*)) {
  for (const ChannelOpCase& c : cases) {
    Guarded buf = Filled(c.in);
    EXPECT_EQ(op(c, buf.data()), c.hr) << c.what;
    // An empty want falls back to the input. That serves the refused calls and also those that
    // succeed without changing anything, such as swapping a mono buffer.
    EXPECT_EQ(Bytes(buf), c.want.empty() ? c.in : c.want) << c.what;
    EXPECT_TRUE(buf.GuardsIntact()) << c.what;
  }
}

// The last channel is muted, so in stereo 16-bit data {1, 2, 3, 4} becomes {1, 0, 3, 0}. For mono
// the last channel is channel 0, and the whole buffer goes silent.
TEST(MuteChannel, WritesSilenceOfTheType) {
  RunCases({
      {"8-bit unsigned writes 0x80", Fmt(1, 8, 2), {1, 2, 3, 4}, S_OK, {1, 0x80, 3, 0x80}},
      {"16-bit", Fmt(1, 16, 2), AsBytes<int16_t>({1, 2, 3, 4}), S_OK, AsBytes<int16_t>({1, 0, 3, 0})},
      {"24-bit", Fmt(1, 24, 2), {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, S_OK, {1, 1, 1, 0, 0, 0, 3, 3, 3, 0, 0, 0}},
      {"float", Fmt(3, 32, 2), AsBytes<float>({1, 2, 3, 4}), S_OK, AsBytes<float>({1, 0, 3, 0})},
      {"mono is muted too", Fmt(1, 16, 1), AsBytes<int16_t>({7, 8}), S_OK, AsBytes<int16_t>({0, 0})},
      {"channel out of range", Fmt(1, 16, 2), AsBytes<int16_t>({1, 2, 3, 4}), E_FAIL, {}},
      {"double is unsupported", Fmt(3, 64, 2), AsBytes<double>({1, 2, 3, 4}), E_FAIL, {}},
  }, [](const ChannelOpCase& c, uint8_t* b) {
    // The label selects the channel: a case whose text contains "out of range" gets index 2, the
    // first invalid one for stereo. Rewording that label would turn it into an ordinary mute of
    // channel 1.
    UINT channel = strstr(c.what, "out of range") ? 2 : c.f.nChannels - 1;
    return KxAudio_MuteChannel(b, &c.f, channel, 2);
  });
}

TEST(CopyChannelToChannel, CopiesInsideEachFrame) {
  // Channel 2 is the source and channel 0 the destination in each case, so {1, 2, 3} becomes {3,
  // 2, 3}. The frame count comes from the input length over the block align: 12 / 6 = 2 for the
  // 16-bit case and 9 / 9 = 1 for the 24-bit one.
  RunCases({
      {"channel 2 over 0, 16-bit", Fmt(1, 16, 3), AsBytes<int16_t>({1, 2, 3, 4, 5, 6}), S_OK, AsBytes<int16_t>({3, 2, 3, 6, 5, 6})},
      {"24-bit", Fmt(1, 24, 3), {1, 1, 1, 2, 2, 2, 3, 3, 3}, S_OK, {3, 3, 3, 2, 2, 2, 3, 3, 3}},
      {"unsupported type", Fmt(0xFE01, 8, 3), {1, 2, 3, 4, 5, 6}, E_FAIL, {}},
  }, [](const ChannelOpCase& c, uint8_t* b) { return KxAudio_CopyChannelToChannel(b, &c.f, 2, 0, c.in.size() / c.f.nBlockAlign); });
  WAVEFORMATEX f = Fmt(1, 16, 2);
  int16_t buf[4] = {1, 2, 3, 4};
  // Index 2 is one past the end of a stereo frame; it is tried first as the source, then as the
  // destination, since each needs its own check.
  EXPECT_EQ(KxAudio_CopyChannelToChannel(buf, &f, 2, 0, 2), E_FAIL);
  EXPECT_EQ(KxAudio_CopyChannelToChannel(buf, &f, 0, 2, 2), E_FAIL);
  // Gives each sample its own decimal digit, 1 + 20 + 300 + 4000, so one comparison covers the
  // content and order of the four samples after both refused calls.
  EXPECT_EQ(buf[0] + buf[1] * 10 + buf[2] * 100 + buf[3] * 1000, 4321);
}

// Channels beyond the second must stay in place: a frame {1, 2, 3} becomes {2, 1, 3}. With one
// channel there is nothing to swap, and that counts as success.
TEST(SwapStereoChannels, SwapsTheFirstTwoChannels) {
  RunCases({
      {"8-bit stereo", Fmt(1, 8, 2), {1, 2, 3, 4}, S_OK, {2, 1, 4, 3}},
      {"32-bit, third channel untouched", Fmt(1, 32, 3), AsBytes<int32_t>({1, 2, 3, 4, 5, 6}), S_OK, AsBytes<int32_t>({2, 1, 3, 5, 4, 6})},
      {"mono unchanged", Fmt(1, 16, 1), AsBytes<int16_t>({1, 2}), S_OK, {}},
      {"double unsupported", Fmt(3, 64, 2), AsBytes<double>({1, 2, 3, 4}), E_FAIL, {}},
  }, [](const ChannelOpCase& c, uint8_t* b) { return KxAudio_SwapStereoChannels(b, &c.f, 2); });

  // The variant with a separate destination swaps while copying. The prefill 9 doesn't occur in
  // the source, so a slot that was never written can't pass for a copied one.
  WAVEFORMATEX f = Fmt(1, 24, 2);
  const uint8_t src[12] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  Guarded dst(12, 0, 9);
  ASSERT_EQ(KxAudio_CopySwapStereoChannels(dst.data(), src, &f, 2), S_OK);
  EXPECT_EQ(Bytes(dst), (std::vector<uint8_t>{2, 2, 2, 1, 1, 1, 4, 4, 4, 3, 3, 3}));
  EXPECT_TRUE(dst.GuardsIntact());
}

// Each destination frame repeats one sample of the matching source frame. Source channel 2 holds 3
// and 6, so two destination channels receive {3, 3, 6, 6}. The source and destination may differ
// in channel count but not in sample type.
TEST(CopyChannelToAll, SpreadsOneSourceChannel) {
  const int16_t src[6] = {1, 2, 3, 4, 5, 6};  // 2 frames x 3 channels
  WAVEFORMATEX sf = Fmt(1, 16, 3);
  // The destination is viewed as 16-bit units whatever its format, so the refused 32-bit stereo
  // case lists eight of them for its two frames.
  struct Case { const char* what; WAVEFORMATEX df; UINT channel; HRESULT hr; std::vector<int16_t> want; };
  const Case cases[] = {
      {"into two channels", Fmt(1, 16, 2), 2, S_OK, {3, 3, 6, 6}},
      {"into four channels", Fmt(1, 16, 4), 1, S_OK, {2, 2, 2, 2, 5, 5, 5, 5}},
      {"into one channel", Fmt(1, 16, 1), 0, S_OK, {1, 4}},
      {"channel out of range", Fmt(1, 16, 2), 3, E_FAIL, {9, 9, 9, 9}},
      {"types differ", Fmt(1, 32, 2), 0, E_FAIL, {9, 9, 9, 9, 9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    Guarded dst(c.want.size() * 2);
    // The value 9 is absent from the source, which makes it a reliable mark for an untouched
    // destination.
    std::fill_n(reinterpret_cast<int16_t*>(dst.data()), c.want.size(), int16_t(9));
    EXPECT_EQ(KxAudio_CopyChannelToAll(dst.data(), src, &sf, &c.df, c.channel, 2), c.hr) << c.what;
    EXPECT_EQ(std::vector<int16_t>(reinterpret_cast<int16_t*>(dst.data()), reinterpret_cast<int16_t*>(dst.data()) + c.want.size()), c.want) << c.what;
    EXPECT_TRUE(dst.GuardsIntact()) << c.what;
  }
}

// One source frame is repeated over two destination frames, with conversion where the types
// differ. A pair without a conversion still returns S_OK but leaves silence, as the 32-bit integer
// into 16-bit case shows, so callers can't tell from the result that the sample was dropped.
TEST(FillWithSample, ConvertsOrCopiesTheFrame) {
  struct Case {
    const char* what;
    WAVEFORMATEX df, sf;
    std::vector<uint8_t> sample, want;  // want: 2 frames of the destination
  };
  // Widening 16 bits to 32 moves the sample up by 16 bits, which is a factor of 65536: 1000
  // becomes 65536000.
  const int32_t a = 1000 * 65536, b = -1000 * 65536;
  // Several rows sit on a limit. Float 1.0 would scale to 32768 and is clipped to 32767, while
  // -1.0 fits exactly as -32768. The unpacked value 0x900000 lies above the 24-bit maximum
  // 0x7FFFFF, so it clips as well. A destination with more channels than the sample gets silence
  // in the extra ones.
  const Case cases[] = {
      {"16-bit into 32-bit stereo", Fmt(1, 32, 2), Fmt(1, 16, 2), AsBytes<int16_t>({1000, -1000}), AsBytes<int32_t>({a, b, a, b})},
      {"same type copies the frame", Fmt(1, 8, 3), Fmt(1, 8, 3), {1, 2, 3}, {1, 2, 3, 1, 2, 3}},
      {"float into 16-bit", Fmt(1, 16, 2), Fmt(3, 32, 2), AsBytes<float>({1.0f, -1.0f}), AsBytes<int16_t>({32767, -32768, 32767, -32768})},
      {"unpacked slot clipped into 16-bit", Fmt(1, 16, 2), Fmt(0xFE00, 32, 2), AsBytes<int32_t>({0x900000, -0x900000}),
       AsBytes<int16_t>({32767, -32768, 32767, -32768})},
      {"double into float", Fmt(3, 32, 2), Fmt(3, 64, 2), AsBytes<double>({0.5, -0.25}), AsBytes<float>({0.5f, -0.25f, 0.5f, -0.25f})},
      {"32-bit integer into 16-bit: silence", Fmt(1, 16, 2), Fmt(1, 32, 2), AsBytes<int32_t>({5, 6}), AsBytes<int16_t>({0, 0, 0, 0})},
      {"into mono: the first sample", Fmt(1, 32, 1), Fmt(1, 16, 2), AsBytes<int16_t>({1000, -1000}), AsBytes<int32_t>({a, a})},
      {"into three channels: silence beyond the sample's", Fmt(3, 32, 3), Fmt(1, 16, 2), AsBytes<int16_t>({16384, -16384}),
       AsBytes<float>({0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f})},
  };
  for (const Case& c : cases) {
    Guarded dst(c.want.size(), 0, 0x66);
    EXPECT_EQ(KxAudio_FillWithSample(&c.df, dst.data(), &c.sf, c.sample.data(), 2), S_OK) << c.what;
    EXPECT_EQ(Bytes(dst), c.want) << c.what;
    EXPECT_TRUE(dst.GuardsIntact()) << c.what;
  }
  // Here the destination itself is a format whose silence is unknown, so the fallback used above
  // isn't available and the call has to fail without touching the buffer.
  WAVEFORMATEX adpcm = Fmt(2, 16, 2), pcm = Fmt(1, 32, 2);
  const int32_t sample[2] = {1, 2};
  Guarded dst(8, 0, 0x66);
  EXPECT_EQ(KxAudio_FillWithSample(&adpcm, dst.data(), &pcm, sample, 2), E_FAIL);  // no silence could be written
  EXPECT_EQ(Bytes(dst), std::vector<uint8_t>(8, 0x66));
}

// A sample frame of the destination's type with fewer channels than the
// destination: its own samples into the first channels, silence into the
// rest, and not one byte read past the frame (it ends at a no-access page).
TEST(FillWithSample, ReadsNoMoreThanAShortFrameOfTheSameType) {
  struct Case {
    const char* what;
    WAVEFORMATEX df, sf;
    std::vector<uint8_t> sample, want;  // want: 2 frames of the destination
  };
  // The frame length must come from the source format. A 16-bit stereo sample is 4 bytes while a
  // four-channel destination frame is 8, so copying by the destination's size would read 4 bytes
  // too many. The 8-bit row shows that the padding is 0x80 and not zero, and the last row that
  // surplus source channels are dropped.
  const Case cases[] = {
      {"16-bit stereo into four channels", Fmt(1, 16, 4), Fmt(1, 16, 2), AsBytes<int16_t>({1000, -1000}),
       AsBytes<int16_t>({1000, -1000, 0, 0, 1000, -1000, 0, 0})},
      {"16-bit mono into stereo", Fmt(1, 16, 2), Fmt(1, 16, 1), AsBytes<int16_t>({-7}), AsBytes<int16_t>({-7, 0, -7, 0})},
      {"float stereo into eight channels", Fmt(3, 32, 8), Fmt(3, 32, 2), AsBytes<float>({0.5f, -0.25f}),
       AsBytes<float>({0.5f, -0.25f, 0, 0, 0, 0, 0, 0, 0.5f, -0.25f, 0, 0, 0, 0, 0, 0})},
      {"8-bit mono into three channels: offset-binary silence", Fmt(1, 8, 3), Fmt(1, 8, 1), {0x10},
       {0x10, 0x80, 0x80, 0x10, 0x80, 0x80}},
      {"a longer frame gives the destination's channels", Fmt(1, 16, 1), Fmt(1, 16, 2), AsBytes<int16_t>({3, 4}),
       AsBytes<int16_t>({3, 3})},
  };
  for (const Case& c : cases) {
    // The allocation is exactly one source frame long, so even a one-byte overread faults instead
    // of passing unnoticed.
    PageEnd frame(c.sample.size());
    // Stops the test here if the page could not be set up, before the memcpy below would write
    // through null.
    ASSERT_NE(frame.data(), nullptr);
    memcpy(frame.data(), c.sample.data(), c.sample.size());
    Guarded dst(c.want.size(), 0, 0x66);
    EXPECT_EQ(KxAudio_FillWithSample(&c.df, dst.data(), &c.sf, frame.data(), 2), S_OK) << c.what;
    EXPECT_EQ(Bytes(dst), c.want) << c.what;
    EXPECT_TRUE(dst.GuardsIntact()) << c.what;
  }
}

// The mixes and means sum on the ToFloat scale in the precision and rounding
// of the rules, whatever the caller's x87 control word, and hand it back.
TEST(ChannelMixes, AreExactUnderEveryCallerControlWord) {
  // The first pair almost cancels: 2147483647 + (-2147483645) = 2. Losing the low bits of either
  // operand or of the sum would therefore change the result visibly.
  const int32_t loud[4] = {INT32_MAX, INT32_MIN + 3, 0x12345679, -0x0FEDCBA7};
  // Adding 1e-30 to -3.0000002 has no exact float result, so a directed rounding mode could move
  // it to a neighbouring value; 0.1 and 0.2 are inexact in binary too.
  const float quiet[4] = {0.1f, 0.2f, 1e-30f, -3.0000002f};
  const uint8_t pcm24[12] = {0x01, 0x02, 0x73, 0xFF, 0xFF, 0x80, 0x33, 0x22, 0x11, 0x01, 0x00, 0x00};
  struct Case {
    const char* what;
    WAVEFORMATEX f;
    // Points at the arrays above, which are shared by the runs and only read.
    const void* in;
    size_t bytes;
  };
  const Case cases[] = {
      {"32-bit", Fmt(1, 32, 2), loud, sizeof(loud)},
      {"float", Fmt(3, 32, 2), quiet, sizeof(quiet)},
      {"24-bit", Fmt(1, 24, 2), pcm24, sizeof(pcm24)},
  };
  for (const Case& c : cases)
    for (int op = 0; op < 3; ++op) {
      // The output is as long as the input, although the two mix-downs fill only the first half of
      // it. The 0x5A bytes behind their result are compared too, so a stray write that depends on
      // the control word would show.
      auto run = [&](unsigned short cw, std::vector<uint8_t>& out) {
        out.assign(c.bytes, 0x5A);
        return UnderX87(cw, [&] {
          if (op == 0) KxAudio_ChannelChange(out.data(), 1, c.in, &c.f, 2);
          else if (op == 1) KxAudio_ChannelChangeAvg(out.data(), 1, c.in, &c.f, 2);
          else KxAudio_MonoChannel(out.data(), c.in, &c.f, 2);
        });
      };
      std::vector<uint8_t> want, got;
      // The reference is the function's own result under the default control word. This test
      // therefore proves only that results don't vary; the expected values themselves are checked
      // in the MonoChannel and ChannelChange tests.
      ASSERT_TRUE(run(kDefaultX87, want));
      for (unsigned short cw : kCallerX87) {
        EXPECT_TRUE(run(cw, got)) << c.what << " op " << op << " changed the control word " << std::hex << cw;
        EXPECT_EQ(got, want) << c.what << " op " << op << " control word " << std::hex << cw;
      }
    }
}

// Channel 2 of the frames {1, 2, 3} and {4, 5, 6} gives {3, 6}. The destination holds exactly two
// mono samples.
TEST(ExtractChannel, CopiesOneChannelIntoAMonoBuffer) {
  const int16_t src[6] = {1, 2, 3, 4, 5, 6};
  WAVEFORMATEX f = Fmt(1, 16, 3);
  Guarded dst(4);
  ASSERT_EQ(KxAudio_ExtractChannel(dst.data(), 2, src, &f, 2), S_OK);
  EXPECT_EQ(Bytes(dst), AsBytes<int16_t>({3, 6}));
  EXPECT_EQ(KxAudio_ExtractChannel(dst.data(), 3, src, &f, 2), E_FAIL);
  WAVEFORMATEX mono = Fmt(1, 16, 1), dbl = Fmt(3, 64, 2), container = Fmt(0xFE03, 16, 1, 4);
  // Extracting the only channel of a mono source amounts to a plain copy of its first two samples.
  ASSERT_EQ(KxAudio_ExtractChannel(dst.data(), 0, src, &mono, 2), S_OK);
  EXPECT_EQ(Bytes(dst), AsBytes<int16_t>({1, 2}));
  // The refusals carry different codes: stereo double fails with E_FAIL, the mono container format
  // with E_NOTIMPL. Callers may tell them apart, so keep both.
  EXPECT_EQ(KxAudio_ExtractChannel(dst.data(), 0, src, &dbl, 1), E_FAIL);
  EXPECT_EQ(KxAudio_ExtractChannel(dst.data(), 0, src, &container, 1), E_NOTIMPL);
  EXPECT_TRUE(dst.GuardsIntact());
}

// Each row picks out one detail of the arithmetic. Two full-scale 32-bit samples must not overflow
// while summing. For 16 bits, (-3 + 0) / 2 = -1.5 becomes -1. For unsigned bytes, (0 + 1 + 255) /
// 3 = 85.33 becomes 85, while truncating the signed mean -42.67 before adding 128 would give 86.
TEST(MonoChannel, WritesTheMeanIntoEveryChannel) {
  struct Case { const char* what; WAVEFORMATEX f; std::vector<uint8_t> in, want; HRESULT hr; };
  const Case cases[] = {
      {"32-bit full scale", Fmt(1, 32, 2), AsBytes<int32_t>({INT32_MAX, INT32_MAX}), AsBytes<int32_t>({INT32_MAX, INT32_MAX}), S_OK},
      {"16-bit truncates toward zero", Fmt(1, 16, 2), AsBytes<int16_t>({-3, 0}), AsBytes<int16_t>({-1, -1}), S_OK},
      {"8-bit unsigned", Fmt(1, 8, 3), {0, 1, 255}, {85, 85, 85}, S_OK},
      {"24-bit", Fmt(1, 24, 2), {0x00, 0x00, 0x40, 0x00, 0x00, 0x20}, {0x00, 0x00, 0x30, 0x00, 0x00, 0x30}, S_OK},
      {"float", Fmt(3, 32, 2), AsBytes<float>({1.0f, 0.5f}), AsBytes<float>({0.75f, 0.75f}), S_OK},
      {"double unsupported", Fmt(3, 64, 2), AsBytes<double>({1, 2}), AsBytes<double>({1, 2}), E_FAIL},
  };
  for (const Case& c : cases) {
    Guarded buf = Filled(c.in);
    // Source and destination are the same buffer, so the whole frame has to be read before its
    // first channel is overwritten.
    EXPECT_EQ(KxAudio_MonoChannel(buf.data(), buf.data(), &c.f, 1), c.hr) << c.what;
    EXPECT_EQ(Bytes(buf), c.want) << c.what;
    EXPECT_TRUE(buf.GuardsIntact()) << c.what;
  }
}

// The sum clips to the type's range for integers but not for floats: 20000 + 20000 gives 32767,
// while 0.75 + 0.75 stays 1.5. Unsigned bytes are mixed around 0x80: 127 + 127 - 128 = 126 is
// stored as 0xFE, and the mean 42 as 0xAA.
TEST(ChannelChange, MixDownsClipOrAverage) {
  struct Case { const char* what; WAVEFORMATEX f; std::vector<uint8_t> in, sum, avg; };
  const Case cases[] = {
      {"16-bit", Fmt(1, 16, 2), AsBytes<int16_t>({20000, 20000}), AsBytes<int16_t>({32767}), AsBytes<int16_t>({20000})},
      {"16-bit big-endian", Fmt(0xFE02, 16, 2), {0x4E, 0x20, 0x4E, 0x20}, {0x7F, 0xFF}, {0x4E, 0x20}},
      {"8-bit unsigned", Fmt(1, 8, 3), {0xFF, 0xFF, 0x00}, {0xFE}, {0xAA}},
      {"8-bit signed", Fmt(0xFE01, 8, 2), {0x80, 0x80}, {0x80}, {0x80}},
      {"32-bit", Fmt(1, 32, 2), AsBytes<int32_t>({INT32_MIN, -1}), AsBytes<int32_t>({INT32_MIN}), AsBytes<int32_t>({-1073741824})},
      {"float unclipped", Fmt(3, 32, 2), AsBytes<float>({0.75f, 0.75f}), AsBytes<float>({1.5f}), AsBytes<float>({0.75f})},
      {"double", Fmt(3, 64, 4), AsBytes<double>({1, 1, 1, -1}), AsBytes<double>({2}), AsBytes<double>({0.5})},
  };
  for (const Case& c : cases)
    for (bool average : {false, true}) {
      const std::vector<uint8_t>& want = average ? c.avg : c.sum;
      Guarded dst(want.size());
      // Both exports share one signature, which lets the conditional pick between them.
      auto op = average ? KxAudio_ChannelChangeAvg : KxAudio_ChannelChange;
      EXPECT_EQ(op(dst.data(), 1, c.in.data(), &c.f, 1), S_OK) << c.what << (average ? " avg" : " sum");
      EXPECT_EQ(Bytes(dst), want) << c.what << (average ? " avg" : " sum");
      EXPECT_TRUE(dst.GuardsIntact()) << c.what;
    }
}

// Only two directions besides mixing down to mono are accepted here: mono to several channels, and
// an unchanged count, which copies. Stereo into three or four channels is refused.
TEST(ChannelChange, SpreadsMonoInPlaceAndRejectsOtherChanges) {
  for (auto [type, tag, bits] : {std::tuple{KX_ST_PCM24, 1, 24}, std::tuple{KX_ST_FLOAT64, 3, 64}, std::tuple{KX_ST_PCM8S, 0xFE01, 8}}) {
    WAVEFORMATEX mono = Fmt(WORD(tag), WORD(bits), 1);
    const int size = bits / 8, frames = 5, channels = 3;
    // The buffer has room for the widened result, while the mono input fills only its first third.
    Guarded buf(frames * channels * size);
    // The largest input is 5 * 8 = 40 bytes, so the values 1 to 40 never wrap and each input byte
    // is unique.
    for (int i = 0; i < frames * size; ++i) buf.data()[i] = uint8_t(i + 1);
    // The output grows over its own input. A front-to-back loop would write frame 0 across samples
    // 1 and 2 before reading them, so widening in place has to start from the last frame.
    ASSERT_EQ(KxAudio_ChannelChange(buf.data(), channels, buf.data(), &mono, frames), S_OK) << type;
    // Byte k of each of the three slots must equal byte k of mono sample i. For 24-bit data, frame
    // 2 and byte 1 this is 2 * 3 + 1 + 1 = 8.
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        for (int k = 0; k < size; ++k) ASSERT_EQ(buf.data()[(i * channels + c) * size + k], uint8_t(i * size + k + 1)) << type;
    EXPECT_TRUE(buf.GuardsIntact());
  }
  WAVEFORMATEX stereo = Fmt(1, 16, 2), container = Fmt(0xFE03, 16, 1, 4);
  Guarded buf(32, 0, 0x44);
  EXPECT_EQ(KxAudio_ChannelChange(buf.data(), 4, buf.data(), &stereo, 2), E_FAIL);
  EXPECT_EQ(KxAudio_ChannelChange(buf.data(), 2, buf.data(), &container, 2), E_FAIL);
  EXPECT_EQ(KxAudio_ChannelChangeAvg(buf.data(), 3, buf.data(), &stereo, 2), E_FAIL);
  EXPECT_EQ(Bytes(buf), std::vector<uint8_t>(32, 0x44));
  int16_t same[4] = {1, 2, 3, 4}, out[4] = {};
  ASSERT_EQ(KxAudio_ChannelChange(out, 2, same, &stereo, 2), S_OK);
  EXPECT_EQ(memcmp(out, same, sizeof same), 0);
}

TEST(CopyChannelToMultiMono, WidensInPlaceAndChecksArguments) {
  // Sized for the output, 4 frames of 3 samples; the stereo input takes up only the first 16 of
  // the 24 bytes.
  Guarded buf(4 * 3 * 2);
  int16_t* p = reinterpret_cast<int16_t*>(buf.data());
  const int16_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // 4 frames x 2 channels
  memcpy(p, in, sizeof in);
  // Input and output overlap again. Frame 1 writes samples 3 to 5, and sample 5 is the source for
  // frame 2, so a forward loop would destroy it before use.
  ASSERT_EQ(KxAudio_CopyChannelToMultiMono2(p, 3, p, 2, 1, 4, KX_ST_PCM16), S_OK);
  const int16_t want[12] = {2, 2, 2, 4, 4, 4, 6, 6, 6, 8, 8, 8};
  EXPECT_EQ(memcmp(p, want, sizeof want), 0);
  EXPECT_TRUE(buf.GuardsIntact());

  int16_t narrow[2] = {};
  // The big-endian type is accepted and the values arrive unchanged, because samples are moved and
  // not interpreted.
  ASSERT_EQ(KxAudio_CopyChannelToMultiMono2(narrow, 1, in, 2, 0, 2, KX_ST_PCM16BE), S_OK);
  EXPECT_EQ(narrow[0], 1);
  EXPECT_EQ(narrow[1], 3);
  // Channel 2 doesn't exist in a stereo source, and the 16-in-32 type isn't supported. Both give
  // E_INVALIDARG here, not the E_FAIL used by most of the other channel operations.
  EXPECT_EQ(KxAudio_CopyChannelToMultiMono2(narrow, 1, in, 2, 2, 2, KX_ST_PCM16), E_INVALIDARG);
  EXPECT_EQ(KxAudio_CopyChannelToMultiMono2(narrow, 1, in, 2, 0, 2, KX_ST_PCM16IN32), E_INVALIDARG);
  WAVEFORMATEX f16 = Fmt(1, 16, 1), s16 = Fmt(1, 16, 2), f32 = Fmt(3, 32, 1);
  // The overload that takes formats needs the same sample type on both sides; it doesn't convert.
  EXPECT_EQ(KxAudio_CopyChannelToMultiMono(narrow, &f32, in, &s16, 0, 2), E_INVALIDARG);
  ASSERT_EQ(KxAudio_CopyChannelToMultiMono(narrow, &f16, in, &s16, 1, 2), S_OK);
  EXPECT_EQ(narrow[1], 4);
}

// The operations are chosen by type and not just by size: 16-bit big-endian is refused although
// 16-bit little-endian samples are equally wide.
TEST(Interleave, SplitsAndJoinsByTypeSize) {
  struct Case { DWORD type; int size; HRESULT hr; };
  const Case cases[] = {{KX_ST_PCM8, 1, S_OK},     {KX_ST_PCM16, 2, S_OK},         {KX_ST_PCM32, 4, S_OK},
                        {KX_ST_FLOAT32, 4, S_OK},  {KX_ST_PCM24UNPACKED, 4, S_OK}, {KX_ST_FLOAT64, 8, S_OK},
                        {KX_ST_PCM24, 3, E_NOTIMPL}, {KX_ST_PCM16BE, 2, E_NOTIMPL}, {KX_ST_UNKNOWN, 1, E_NOTIMPL}};
  // An odd count that is no multiple of 4 or 8 either, so code that works in blocks has leftover
  // frames to handle.
  const int frames = 21;
  for (const Case& c : cases) {
    std::vector<uint8_t> src(frames * 2 * c.size);
    // Neighbouring bytes always differ with this pattern, and it repeats only after 256 bytes, so
    // a shifted or swapped sample is noticed.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13 + 5);
    Guarded l(frames * c.size, 0, 0x22), r(frames * c.size, 0, 0x22), joined(src.size(), 0, 0x22);
    EXPECT_EQ(KxAudio_DeInterleave(l.data(), r.data(), src.data(), c.type, frames), c.hr) << c.type;
    EXPECT_EQ(KxAudio_Interleave(joined.data(), l.data(), r.data(), c.type, frames), c.hr) << c.type;
    EXPECT_TRUE(l.GuardsIntact() && r.GuardsIntact() && joined.GuardsIntact()) << c.type;
    // A refused type must leave the outputs at their prefill. The round-trip checks below can't
    // hold for it, hence the continue.
    if (c.hr != S_OK) {
      EXPECT_EQ(Bytes(l), std::vector<uint8_t>(l.size(), 0x22));
      EXPECT_EQ(Bytes(joined), std::vector<uint8_t>(joined.size(), 0x22));
      continue;
    }
    EXPECT_EQ(Bytes(joined), src) << c.type;
    // The round trip alone would also pass if both functions exchanged left and right, so the
    // split halves are compared with the source directly.
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(memcmp(l.data() + i * c.size, &src[2 * i * c.size], c.size), 0) << c.type;
      ASSERT_EQ(memcmp(r.data() + i * c.size, &src[(2 * i + 1) * c.size], c.size), 0) << c.type;
    }
  }
}

}  // namespace
