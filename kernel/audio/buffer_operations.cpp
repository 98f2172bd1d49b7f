// Buffer and channel operations: silence, mute, channel moves, fills, mixes
// and channel-count changes on interleaved buffers.
#include "buffer_operations.h"

#include <cstring>

#include "float_state.h"
#include "format_copy_kernels.h"
#include "sample_layout.h"

namespace kx::audio {
namespace {

// Bytes of a sample slot in a record's frames (nBlockAlign / nChannels);
// 0 for a record without channels.
uint32_t SlotBytes(const WaveFormat& f) { return f.nChannels ? f.nBlockAlign / f.nChannels : 0; }

// Whether count items of size bytes fit the address space.
bool Addressable(uint64_t count, uint64_t size) { return count * size <= uint64_t(PTRDIFF_MAX); }

// Sample bytes moved by the channel operations (mute, copy, swap, extract):
// 0 for the types they do not support.
uint32_t ChannelMoveBytes(uint32_t type) {
  switch (type) {
    case kPcm8: return 1;
    case kPcm16: return 2;
    case kPcm24: return 3;
    case kPcm32:
    case kFloat32: return 4;
    // Types that land here leave ChannelGeometry with moved == 0, which its callers turn into
    // E_FAIL.
    default: return 0;
  }
}

// Sample bytes moved when one sample is spread over several channels.
uint32_t SpreadBytes(uint32_t type) {
  switch (type) {
    case kPcm8:
    case kPcm8S: return 1;
    case kPcm16:
    case kPcm16BE: return 2;
    case kPcm24:
    case kPcm24BE: return 3;
    case kPcm32:
    case kFloat32:
    case kPcm24Unpacked:
    case kPcm32BE: return 4;
    // Eight is the largest size returned, and it sets the length of the value buffers in
    // ChannelChange and CopyChannelToMultiMono. A wider type would need larger buffers there.
    case kFloat64: return 8;
    default: return 0;
  }
}

// The geometry of a buffer for the channel operations: bytes moved per
// sample, slot size and frame stride; moved == 0 when unsupported or when
// the record's slots are narrower than its samples.
struct Geometry {
  // When moved is smaller than slot, the rest of the slot is padding. A 3-byte sample in a 4-byte
  // slot moves three bytes and steps over the fourth.
  uint32_t moved = 0, slot = 0, stride = 0;
};
Geometry ChannelGeometry(const WaveFormat& f) {
  Geometry g;
  const uint32_t bytes = ChannelMoveBytes(SampleTypeOf(f)), slot = SlotBytes(f);
  // A record without channels also leaves here, since SlotBytes gives 0 for it.
  if (bytes == 0 || slot < bytes) return g;
  g.moved = bytes;
  g.slot = slot;
  g.stride = slot * f.nChannels;
  return g;
}

// Whole frames of one type into another buffer of the same type, at unity
// gain (nothing when dst equals src).
int32_t CopyFrames(const WaveFormat& f, void* dst, const void* src, uint32_t frames) {
  // Tested before the kernel lookup, so zero frames succeed even for a type that has no copy
  // kernel.
  if (frames == 0) return S_OK;
  const uint32_t type = SampleTypeOf(f);
  FormatCopyFn copy = PlainFormatCopy(type, type);
  if (!copy) return E_NOTIMPL;
  // The kernel counts samples, not frames: 480 stereo frames ask for 960.
  copy(dst, src, frames * f.nChannels, 1.0f);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Mixing several channels into one, on the ToFloat scale.
// ---------------------------------------------------------------------------

template <uint32_t T>
void MixDown(uint8_t* d, const uint8_t* s, uint32_t channels, uint32_t slot, uint32_t frames, bool average) {
  const size_t srcStride = size_t(slot) * channels;
  // The mono output keeps the source's slot width, so dst needs slot bytes per frame. Each frame
  // is summed in full before its store, and the write position does not pass the frame just read,
  // so d may equal s.
  for (uint32_t i = 0; i < frames; ++i, d += slot, s += srcStride) {
    long double sum = 0;
    for (uint32_t c = 0; c < channels; ++c) sum += ToFloat<T>(s + c * slot);
    if (average) sum /= channels;
    StoreFloat<T>(d, double(sum));
  }
}

// 8-bit offset binary averaged in integers on the 16-bit scale.
void AveragePcm8(uint8_t* d, const uint8_t* s, uint32_t channels, uint32_t slot, uint32_t frames) {
  const size_t srcStride = size_t(slot) * channels;
  for (uint32_t i = 0; i < frames; ++i, d += slot, s += srcStride) {
    int64_t sum = 0;
    // Moves offset binary to a signed scale centred on zero: 0x80 becomes 0, 0 becomes -32768 and
    // 255 becomes 32512.
    for (uint32_t c = 0; c < channels; ++c) sum += int64_t(s[c * slot]) * 256 - 32768;
    int64_t v = sum / int64_t(channels);
    v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
    // The shift rounds down. Samples 200 and 100 give 18432 and -7168, whose mean is 5632; shifted
    // this is 22, stored as 150.
    d[0] = uint8_t((v >> 8) + 128);
  }
}

// Runs in a ScopedX87 (see MixDownByType).
__attribute__((noinline)) bool MixDownBody(uint32_t type, uint8_t* d, const uint8_t* s, uint32_t channels, uint32_t slot, uint32_t frames,
                   bool average) {
  switch (type) {
    case kPcm8:
      // For 8-bit samples only the average is done in integers; the plain sum takes the same
      // ToFloat path as the other types.
      if (average) AveragePcm8(d, s, channels, slot, frames);
      else MixDown<kPcm8>(d, s, channels, slot, frames, false);
      return true;
    case kPcm16: MixDown<kPcm16>(d, s, channels, slot, frames, average); return true;
    case kPcm24: MixDown<kPcm24>(d, s, channels, slot, frames, average); return true;
    case kPcm32: MixDown<kPcm32>(d, s, channels, slot, frames, average); return true;
    case kFloat32: MixDown<kFloat32>(d, s, channels, slot, frames, average); return true;
    case kFloat64: MixDown<kFloat64>(d, s, channels, slot, frames, average); return true;
    case kPcm8S: MixDown<kPcm8S>(d, s, channels, slot, frames, average); return true;
    case kPcm16BE: MixDown<kPcm16BE>(d, s, channels, slot, frames, average); return true;
    case kPcm24BE: MixDown<kPcm24BE>(d, s, channels, slot, frames, average); return true;
    case kPcm32BE: MixDown<kPcm32BE>(d, s, channels, slot, frames, average); return true;
    default: return false;
  }
}

// A mix-down under the floating-point state of the rules.
bool MixDownByType(uint32_t type, uint8_t* d, const uint8_t* s, uint32_t channels, uint32_t slot, uint32_t frames,
                   bool average) {
  // fpu lives until MixDownBody has returned. The body is noinline so that its arithmetic stays a
  // separate call inside this scope and cannot be merged into this function and moved out of it.
  ScopedX87 fpu;
  return MixDownBody(type, d, s, channels, slot, frames, average);
}

// ---------------------------------------------------------------------------
// The mean of a frame written into all of its channels.
// ---------------------------------------------------------------------------

template <class Mean>
void ForEachFrameMean(uint8_t* d, const uint8_t* s, uint32_t channels, uint32_t slot, uint32_t moved, uint32_t frames,
                      Mean mean) {
  const size_t stride = size_t(slot) * channels;
  uint8_t value[8];
  for (uint32_t i = 0; i < frames; ++i, d += stride, s += stride) {
    // The mean is complete in value before any channel of the frame is written, so d may equal s.
    // Only moved bytes are stored per channel, which leaves slot padding as it was, and moved must
    // not exceed the eight bytes of value.
    mean(value, s);
    for (uint32_t c = 0; c < channels; ++c) std::memcpy(d + c * slot, value, moved);
  }
}

// The mean of each frame on the ToFloat scale, stored by the type's rule into
// all of its channels. Runs in a ScopedX87.
template <uint32_t T>
__attribute__((noinline)) void MeanOfFloats(uint8_t* d, const uint8_t* s, uint32_t channels, uint32_t slot,
                                            uint32_t frames) {
  ForEachFrameMean(d, s, channels, slot, LayoutOf(T).bytes, frames, [&](uint8_t* v, const uint8_t* p) {
    long double sum = 0;
    for (uint32_t c = 0; c < channels; ++c) sum += ToFloat<T>(p + c * slot);
    // The division happens in long double, before the result is narrowed to double for the store.
    StoreFloat<T>(v, double(sum / channels));
  });
}

// The pairs that a fill with a sample frame converts; the rest fills with
// silence.
struct FillPair {
  // The sample type comes first here, the reverse of PlainFormatCopy, which takes the destination
  // first.
  uint32_t sample, dst;
};
// The pairs are directional: kPcm16 to kPcm32 is listed, but kPcm32 is not a sample type here, so
// a kPcm32 sample for a kPcm16 buffer ends in silence. FillWithSample calls the kernel of a listed
// pair without a null check, so a new entry needs one in PlainFormatCopy.
constexpr FillPair kFillPairs[] = {
    {kPcm16, kPcm24},          {kPcm16, kPcm24Unpacked},  {kPcm16, kPcm32},          {kPcm16, kFloat32},
    {kPcm16, kFloat64},        {kPcm24, kPcm16},          {kPcm24, kPcm24Unpacked},  {kPcm24, kPcm32},
    {kPcm24, kFloat32},        {kPcm24, kFloat64},        {kPcm24Unpacked, kPcm16},  {kPcm24Unpacked, kPcm24},
    {kPcm24Unpacked, kPcm32},  {kPcm24Unpacked, kFloat32}, {kPcm24Unpacked, kFloat64}, {kFloat32, kPcm16},
    {kFloat32, kPcm24},        {kFloat32, kPcm24Unpacked}, {kFloat32, kPcm32},        {kFloat64, kPcm16},
    {kFloat64, kPcm24},        {kFloat64, kPcm24Unpacked}, {kFloat64, kPcm32},        {kFloat32, kFloat64},
    {kFloat64, kFloat32},
};

bool FillConverts(uint32_t sample, uint32_t dst) {
  for (const FillPair& p : kFillPairs)
    if (p.sample == sample && p.dst == dst) return true;
  return false;
}

}  // namespace

int32_t FillSilence(const WaveFormat& f, void* buffer, uint32_t frames) {
  const uint64_t bytes = uint64_t(f.nBlockAlign) * frames;
  // An empty fill succeeds before the format tag is looked at, even for a tag that would fail
  // below.
  if (bytes == 0) return S_OK;
  if (!Addressable(bytes, 1)) return E_FAIL;
  int fill;
  switch (f.wFormatTag) {
    case kTagPcm:
    // Unsigned 8-bit samples rest at 0x80 and wider ones at 0. A bytewise memset can write both,
    // because the nonzero value occurs only where a sample is one byte.
    case kTagBigEndian: fill = f.wBitsPerSample == 8 ? 0x80 : 0; break;
    case kTagFloat:
    case kTagUnpacked:
    case kTagSigned: fill = 0; break;
    case kTagExtensible:
      switch (SubFormatOf(f)) {
        case SubFormat::kPcm: fill = f.wBitsPerSample == 8 ? 0x80 : 0; break;
        case SubFormat::kFloat: fill = 0; break;
        default: return E_FAIL;  // nothing written: not a success
      }
      break;
    default: return E_FAIL;
  }
  std::memset(buffer, fill, size_t(bytes));
  return S_OK;
}

int32_t FillSilenceChannel(const WaveFormat& f, void* buffer, uint32_t channel, uint32_t frames) {
  // The channel is checked before the frame count, so a bad index fails even when there is nothing
  // to fill.
  if (channel >= f.nChannels) return E_FAIL;
  if (frames == 0) return S_OK;
  // For mono, FillSilence decides which formats are accepted. It takes extensible records, which
  // the switch below rejects.
  if (f.nChannels == 1) return FillSilence(f, buffer, frames);
  const uint32_t bits = f.wBitsPerSample;
  int fill;
  switch (f.wFormatTag) {
    case kTagPcm:
    case kTagUnpacked:
    case kTagSigned:
    case kTagBigEndian:
      if (bits == 8) fill = f.wFormatTag == kTagSigned ? 0 : 0x80;
      else if (bits == 16 || bits == 24 || bits == 32) fill = 0;
      else return E_FAIL;
      break;
    case kTagFloat:
      if (bits != 32 && bits != 64) return E_FAIL;
      fill = 0;
      break;
    default: return E_FAIL;
  }
  // The channel's slot, nBlockAlign / nChannels bytes, in every frame.
  const uint32_t slot = SlotBytes(f);
  if (slot < bits / 8 || !Addressable(frames, f.nBlockAlign)) return E_FAIL;
  const size_t stride = size_t(slot) * f.nChannels;
  auto* p = static_cast<uint8_t*>(buffer) + size_t(channel) * slot;
  // Fills the whole slot, padding included. MuteChannel differs: for a 3-byte sample in a 4-byte
  // slot it writes three bytes, this loop four.
  for (uint32_t i = 0; i < frames; ++i, p += stride) std::memset(p, fill, slot);
  return S_OK;
}

int32_t MuteChannel(void* buffer, const WaveFormat& f, uint32_t channel, uint32_t frames) {
  if (channel >= f.nChannels) return E_FAIL;
  const Geometry g = ChannelGeometry(f);
  if (!g.moved) return E_FAIL;
  // kPcm8 is the one unsigned type that ChannelMoveBytes admits, so the others are silent at zero.
  const int silence = SampleTypeOf(f) == kPcm8 ? 0x80 : 0;
  auto* p = static_cast<uint8_t*>(buffer) + size_t(channel) * g.slot;
  for (uint32_t i = 0; i < frames; ++i, p += g.stride) std::memset(p, silence, g.moved);
  return S_OK;
}

int32_t CopyChannelToChannel(void* buffer, const WaveFormat& f, uint32_t from, uint32_t to, uint32_t frames) {
  if (from >= f.nChannels || to >= f.nChannels) return E_FAIL;
  // With one channel, from and to are both 0 and nothing has to move, so this succeeds for types
  // that ChannelGeometry rejects as well.
  if (f.nChannels == 1) return S_OK;
  const Geometry g = ChannelGeometry(f);
  if (!g.moved) return E_FAIL;
  auto* p = static_cast<uint8_t*>(buffer);
  // memmove, because from may equal to and memcpy does not allow the same range on both sides.
  for (uint32_t i = 0; i < frames; ++i, p += g.stride) std::memmove(p + to * g.slot, p + from * g.slot, g.moved);
  return S_OK;
}

int32_t CopyChannelToAll(void* dst, const void* src, const WaveFormat& srcFormat, const WaveFormat& dstFormat,
                         uint32_t srcChannel, uint32_t frames) {
  if (srcChannel >= srcFormat.nChannels) return E_FAIL;
  const Geometry gs = ChannelGeometry(srcFormat), gd = ChannelGeometry(dstFormat);
  // Equal types make gs.moved and gd.moved the same, so one size serves both sides, while slots
  // and channel counts may still differ.
  if (!gs.moved || !gd.moved || SampleTypeOf(srcFormat) != SampleTypeOf(dstFormat)) return E_FAIL;
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src) + size_t(srcChannel) * gs.slot;
  uint8_t value[4];
  // Frames run forward, so dst may equal src only if gd.stride is not larger than gs.stride. A
  // wider destination frame could overwrite source frames not yet read.
  for (uint32_t i = 0; i < frames; ++i, d += gd.stride, s += gs.stride) {
    std::memcpy(value, s, gs.moved);
    for (uint32_t c = 0; c < dstFormat.nChannels; ++c) std::memcpy(d + c * gd.slot, value, gs.moved);
  }
  return S_OK;
}

int32_t SwapStereoChannels(void* buffer, const WaveFormat& f, uint32_t frames) {
  return CopySwapStereoChannels(buffer, buffer, f, frames);
}

int32_t CopySwapStereoChannels(void* dst, const void* src, const WaveFormat& f, uint32_t frames) {
  if (f.nChannels == 1) return S_OK;
  const Geometry g = ChannelGeometry(f);
  if (!g.moved || f.nChannels == 0) return E_FAIL;
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  // Both samples are held here before either is written, which is what lets SwapStereoChannels
  // pass one buffer as source and destination. Channels beyond the first two are not written.
  uint8_t left[4], right[4];
  for (uint32_t i = 0; i < frames; ++i, d += g.stride, s += g.stride) {
    std::memcpy(left, s, g.moved);
    std::memcpy(right, s + g.slot, g.moved);
    std::memcpy(d, right, g.moved);
    std::memcpy(d + g.slot, left, g.moved);
  }
  return S_OK;
}

int32_t FillWithSample(const WaveFormat& dstFormat, void* dst, const WaveFormat& sampleFormat, const void* sampleFrame,
                       uint32_t frames) {
  if (frames == 0) return S_OK;
  const uint32_t dt = SampleTypeOf(dstFormat), st = SampleTypeOf(sampleFormat);
  auto* d = static_cast<uint8_t*>(dst);
  // Two unknown types compare equal without being the same format, so they skip the byte copy and
  // reach FillSilence, which judges the record by its tag.
  if (dt == st && dt != kUnknown) {
    // The sample frame's own bytes (never more than its nBlockAlign), then
    // silence for the channels it does not have; frame 0 is repeated.
    const size_t frame = dstFormat.nBlockAlign;
    if (frame == 0) return S_OK;
    if (!Addressable(frames, frame)) return E_FAIL;
    // A mono 16-bit frame for a stereo buffer gives 2 bytes, followed by 2 bytes of silence. A
    // six-channel frame gives its first 4 bytes, which are channels 0 and 1.
    const size_t given = sampleFormat.nBlockAlign < frame ? sampleFormat.nBlockAlign : frame;
    std::memmove(d, sampleFrame, given);
    std::memset(d + given, dt == kPcm8 ? 0x80 : 0, frame - given);
    for (uint32_t i = 1; i < frames; ++i) std::memcpy(d + i * frame, d, frame);
    return S_OK;
  }
  // A pair without a conversion is not an error in itself: the buffer is silenced and
  // FillSilence's status is returned.
  if (!FillConverts(st, dt)) return FillSilence(dstFormat, dst, frames);
  // Destination channel c takes sample c of the sample frame (silence where
  // the sample frame has fewer channels); frame 0 is converted once and
  // repeated.
  const uint32_t db = LayoutOf(dt).bytes, sb = LayoutOf(st).bytes, channels = dstFormat.nChannels;
  // Samples are addressed as packed here, by the byte size of their type and not by nBlockAlign.
  const size_t frame = size_t(db) * channels;
  if (channels == 0 || !Addressable(frames, frame)) return E_FAIL;
  FormatCopyFn convert = PlainFormatCopy(dt, st);
  const auto* s = static_cast<const uint8_t*>(sampleFrame);
  for (uint32_t c = 0; c < channels; ++c) {
    if (c < sampleFormat.nChannels) convert(d + c * db, s + c * sb, 1, 1.0f);
    else std::memset(d + c * db, 0, db);
  }
  for (uint32_t i = 1; i < frames; ++i) std::memcpy(d + i * frame, d, frame);
  return S_OK;
}

int32_t ExtractChannel(void* monoDst, uint32_t channel, const void* src, const WaveFormat& f, uint32_t frames) {
  if (channel >= f.nChannels) return E_FAIL;
  // Mono goes through the format-copy kernels, so a type without one gives E_NOTIMPL, not the
  // E_FAIL of the path below.
  if (f.nChannels == 1) return CopyFrames(f, monoDst, src, frames);
  const Geometry g = ChannelGeometry(f);
  if (!g.moved) return E_FAIL;
  auto* d = static_cast<uint8_t*>(monoDst);
  auto* s = static_cast<const uint8_t*>(src) + size_t(channel) * g.slot;
  // The output is packed, moved bytes per frame, unlike the mix-down, which keeps the slot width.
  // It advances no faster than the source, so extraction in place works.
  for (uint32_t i = 0; i < frames; ++i, d += g.moved, s += g.stride) std::memmove(d, s, g.moved);
  return S_OK;
}

int32_t MonoChannel(void* dst, const void* src, const WaveFormat& f, uint32_t frames) {
  if (f.nChannels == 1) return CopyFrames(f, dst, src, frames);
  const Geometry g = ChannelGeometry(f);
  if (!g.moved) return E_FAIL;
  const uint32_t n = f.nChannels, slot = g.slot;
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  switch (SampleTypeOf(f)) {
    case kPcm8:
      ForEachFrameMean(d, s, n, slot, 1, frames, [&](uint8_t* v, const uint8_t* p) {
        uint64_t sum = 0;
        for (uint32_t c = 0; c < n; ++c) sum += p[c * slot];
        // The raw unsigned values can be averaged because each channel carries the same 128
        // offset: 200 and 101 sum to 301 and give 150.
        v[0] = uint8_t(sum / n);
      });
      break;
    case kPcm16:
      ForEachFrameMean(d, s, n, slot, 2, frames, [&](uint8_t* v, const uint8_t* p) {
        int64_t sum = 0;
        for (uint32_t c = 0; c < n; ++c) sum += ReadInt<kPcm16>(p + c * slot);
        // Integer division drops the fraction toward zero: -3 and -4 sum to -7 and give -3.
        WriteInt<kPcm16>(v, int32_t(sum / int64_t(n)));
      });
      break;
    case kPcm32:
      ForEachFrameMean(d, s, n, slot, 4, frames, [&](uint8_t* v, const uint8_t* p) {
        // The sum is 64 bits wide because two full-scale samples already exceed 32 bits. The mean
        // lies between the smallest and largest sample, so it fits int32_t again.
        int64_t sum = 0;
        for (uint32_t c = 0; c < n; ++c) sum += ReadInt<kPcm32>(p + c * slot);
        WriteInt<kPcm32>(v, int32_t(sum / int64_t(n)));
      });
      break;
    // The braces limit fpu to this case, and without them the later case labels would jump past
    // its initialization, which does not compile.
    case kPcm24: {
      ScopedX87 fpu;
      MeanOfFloats<kPcm24>(d, s, n, slot, frames);
      break;
    }
    case kFloat32: {
      ScopedX87 fpu;
      MeanOfFloats<kFloat32>(d, s, n, slot, frames);
      break;
    }
    // Each type ChannelMoveBytes admits has a case above, so a type added there also needs one
    // here, or it fails.
    default: return E_FAIL;
  }
  return S_OK;
}

int32_t ChannelChange(void* dst, uint32_t dstChannels, const void* src, const WaveFormat& srcFormat, uint32_t frames,
                      bool average) {
  const uint32_t srcChannels = srcFormat.nChannels, type = SampleTypeOf(srcFormat);
  // Equal counts are a plain copy, and average plays no part.
  if (dstChannels == srcChannels) return CopyFrames(srcFormat, dst, src, frames);
  const uint32_t slot = SlotBytes(srcFormat);
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  if (srcChannels == 1 && dstChannels > 1) {
    // Spread: last frame first and last channel first, so that dst may
    // equal src.
    const uint32_t moved = SpreadBytes(type);
    if (!moved || slot < moved || !Addressable(frames, uint64_t(slot) * dstChannels)) return E_FAIL;
    // In place, 16-bit mono to stereo with three frames: frame 2 is read at byte 4 and written at
    // 8, frame 1 is read at 2 and written at 4, then frame 0 is rewritten. Going forward, frame 0
    // would overwrite frame 1's sample at byte 2.
    for (size_t i = frames; i-- > 0;) {
      uint8_t value[8];
      std::memcpy(value, s + i * slot, moved);
      uint8_t* frame = d + i * slot * dstChannels;
      for (size_t c = dstChannels; c-- > 0;) std::memcpy(frame + c * slot, value, moved);
    }
    return S_OK;
  }
  if (srcChannels > 1 && dstChannels == 1) {
    if (slot < LayoutOf(type).bytes || type == kUnknown) return E_FAIL;
    // Without average the channels are summed and not scaled down.
    return MixDownByType(type, d, s, srcChannels, slot, frames, average) ? S_OK : E_FAIL;
  }
  // Changes between two multichannel layouts, such as 6 to 2, are not handled, nor is a count of
  // zero on one side.
  return E_FAIL;
}

int32_t CopyChannelToMultiMono(void* dst, uint32_t dstChannels, const void* src, uint32_t srcChannels,
                               uint32_t srcChannel, uint32_t frames, uint32_t type) {
  const uint32_t size = SpreadBytes(type);
  // The index test also rejects srcChannels == 0, since no index is below zero channels.
  if (!size || srcChannel >= srcChannels || dstChannels == 0) return E_INVALIDARG;
  // The wider side needs the larger span, so checking it covers both buffers.
  if (!Addressable(frames, uint64_t(size) * (dstChannels > srcChannels ? dstChannels : srcChannels)))
    return E_INVALIDARG;
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src) + size_t(srcChannel) * size;
  const size_t dstStride = size_t(size) * dstChannels, srcStride = size_t(size) * srcChannels;
  // Works from the frame index alone, so the loops below can run in either direction. The sample
  // is saved first because the writes may cover it.
  auto one = [&](size_t i) {
    uint8_t value[8];
    std::memcpy(value, s + i * srcStride, size);
    for (uint32_t c = 0; c < dstChannels; ++c) std::memcpy(d + i * dstStride + c * size, value, size);
  };
  // Direction matters when dst equals src. From 2 to 4 channels of 16 bits, frame 1 is read from
  // byte 4 or 6 while frame 0 writes bytes 0 to 7, so frame 1 must go first. With equal or fewer
  // destination channels, forward writes stay behind the frames still to be read.
  if (srcChannels < dstChannels) {
    for (size_t i = frames; i-- > 0;) one(i);  // widening in place
  } else {
    for (size_t i = 0; i < frames; ++i) one(i);
  }
  return S_OK;
}

}  // namespace kx::audio
