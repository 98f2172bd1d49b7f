// 32-bit float WAV output of the mixer.
#include "wav_writer.h"

#include <cstring>
#include <vector>

namespace mixer {

namespace {
// memcpy writes the machine's own byte order, little-endian on Windows as WAV requires, and puts
// no alignment demand on p.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

void Header(uint8_t* h, uint32_t rate, uint16_t channels, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out the file's first 8 bytes: the 44 header bytes less 8 give the 36.
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 3);  // IEEE float
  Put16(h + 22, channels);
  Put32(h + 24, rate);
  Put32(h + 28, rate * 4u * channels);
  Put16(h + 32, static_cast<uint16_t>(4u * channels));
  Put16(h + 34, 32);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}
}  // namespace

bool WavWriter::Open(const std::wstring& path, uint32_t rate, uint16_t channels) {
  file_ = _wfopen(path.c_str(), L"wb");
  if (!file_) return false;
  rate_ = rate;
  channels_ = channels;
  // Sizes of 0 hold the place until Close rewrites the header; samples follow from byte 44.
  uint8_t h[44];
  Header(h, rate, channels, 0);
  failed_ = fwrite(h, 1, sizeof h, file_) != sizeof h;
  return !failed_;
}

void WavWriter::Append(const float* const* channels, uint32_t frames) {
  if (!file_) return;
  std::vector<float> frame(channels_);
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint16_t c = 0; c < channels_; ++c) frame[c] = channels[c][i];
    // A short write is only remembered here; Close reports it.
    if (fwrite(frame.data(), sizeof(float), channels_, file_) != channels_) failed_ = true;
  }
  dataBytes_ += static_cast<uint64_t>(frames) * channels_ * 4u;
}

bool WavWriter::Close() {
  // The destructor calls Close again after an explicit one; that call finds no file and repeats
  // the stored result.
  if (!file_) return !failed_;
  uint8_t h[44];
  Header(h, rate_, channels_, static_cast<uint32_t>(dataBytes_));
  if (fseek(file_, 0, SEEK_SET) != 0 || fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  // fclose flushes what is still buffered, so a write error may show only here.
  if (fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace mixer
