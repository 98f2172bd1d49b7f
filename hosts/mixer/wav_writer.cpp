// 32-bit float WAV output of the mixer.
#include "wav_writer.h"

#include <cstddef>
#include <cstring>

namespace mixer {

namespace {

// The RIFF sizes are 32-bit: the data may grow to this many bytes.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (sizeof(FloatWavHeader) - 8);

FloatWavHeader Header(uint32_t rate, uint16_t channels, uint32_t dataBytes) {
  FloatWavHeader h;
  std::memcpy(h.riff, "RIFF", 4);
  h.riffBytes = static_cast<uint32_t>(sizeof h - 8) + dataBytes;
  std::memcpy(h.wave, "WAVE", 4);
  std::memcpy(h.fmt, "fmt ", 4);
  h.fmtBytes = 18;
  h.formatTag = 3;
  h.channels = channels;
  h.rate = rate;
  h.blockAlign = static_cast<uint16_t>(4u * channels);
  h.byteRate = rate * h.blockAlign;
  h.bitsPerSample = 32;
  h.extraBytes = 0;
  std::memcpy(h.fact, "fact", 4);
  h.factBytes = 4;
  h.frames = channels ? dataBytes / h.blockAlign : 0;
  std::memcpy(h.data, "data", 4);
  h.dataBytes = dataBytes;
  return h;
}

}  // namespace

bool WavWriter::Open(const std::wstring& path, uint32_t rate, uint16_t channels) {
  failed_ = true;  // until the header is written
  file_ = _wfopen(path.c_str(), L"wb");
  if (!file_) return false;
  rate_ = rate;
  channels_ = channels;
  dataBytes_ = 0;
  interleaved_.assign(static_cast<size_t>(kChunkFrames) * channels, 0.0f);
  const FloatWavHeader h = Header(rate, channels, 0);
  failed_ = fwrite(&h, 1, sizeof h, file_) != sizeof h;
  return !failed_;
}

void WavWriter::Append(const float* const* channels, uint32_t frames) {
  if (!file_ || channels_ == 0) return;
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = frames - done < kChunkFrames ? frames - done : kChunkFrames;
    const uint64_t bytes = static_cast<uint64_t>(n) * channels_ * 4u;
    if (dataBytes_ + bytes > kMaxDataBytes) {
      failed_ = true;
      return;
    }
    float* out = interleaved_.data();
    for (uint32_t i = done; i < done + n; ++i)
      for (uint16_t c = 0; c < channels_; ++c) *out++ = channels[c][i];
    const size_t samples = static_cast<size_t>(n) * channels_;
    if (fwrite(interleaved_.data(), sizeof(float), samples, file_) != samples) failed_ = true;
    dataBytes_ += bytes;
    done += n;
  }
}

bool WavWriter::Close() {
  if (!file_) return !failed_;  // no file asked for, or one that never opened
  const FloatWavHeader h = Header(rate_, channels_, static_cast<uint32_t>(dataBytes_));
  if (fseek(file_, 0, SEEK_SET) != 0 || fwrite(&h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  if (fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace mixer
