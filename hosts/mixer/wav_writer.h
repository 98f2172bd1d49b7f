// A 32-bit float WAV file written as cycles arrive. The header is the one
// float readers expect: the 18-byte format record (IEEE float, no extra
// bytes), a `fact` chunk with the frame count, then the data; its sizes are
// completed when the file is closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mixer {

#pragma pack(push, 1)
struct FloatWavHeader {
  char riff[4];          // "RIFF"
  uint32_t riffBytes;    // the file's size less 8
  char wave[4];          // "WAVE"
  char fmt[4];           // "fmt "
  uint32_t fmtBytes;     // 18
  uint16_t formatTag;    // 3, IEEE float
  uint16_t channels;
  uint32_t rate;         // frames per second
  uint32_t byteRate;     // rate * blockAlign
  uint16_t blockAlign;   // 4 * channels
  uint16_t bitsPerSample;  // 32
  uint16_t extraBytes;   // 0
  char fact[4];          // "fact"
  uint32_t factBytes;    // 4
  uint32_t frames;       // frames in the data
  char data[4];          // "data"
  uint32_t dataBytes;
};
#pragma pack(pop)
static_assert(sizeof(FloatWavHeader) == 58, "RIFF, format record of 18 bytes, fact, data");
static_assert(offsetof(FloatWavHeader, fmtBytes) == 16 && offsetof(FloatWavHeader, extraBytes) == 36 &&
                  offsetof(FloatWavHeader, fact) == 38 && offsetof(FloatWavHeader, frames) == 46 &&
                  offsetof(FloatWavHeader, data) == 50 && offsetof(FloatWavHeader, dataBytes) == 54,
              "float WAV header layout");

class WavWriter {
 public:
  // The most frames one Append takes in one write (longer appends are split).
  static constexpr uint32_t kChunkFrames = 8192;

  ~WavWriter() { Close(); }
  // Creates (or replaces) the file and writes a header of no data. False
  // when it cannot be written; Close() then reports the failure as well.
  bool Open(const std::wstring& path, uint32_t rate, uint16_t channels);
  // Appends `frames` frames, one sample from each of `channels` buffers.
  // Allocates nothing: the interleaving room is taken by Open.
  void Append(const float* const* channels, uint32_t frames);
  // Completes the header with the sizes and closes the file. True only when
  // the file was opened and every write succeeded (a WAV file holds at most
  // 4 GB: data beyond that is not written and makes Close fail).
  bool Close();

 private:
  FILE* file_ = nullptr;
  bool failed_ = false;
  uint16_t channels_ = 0;
  uint32_t rate_ = 0;
  uint64_t dataBytes_ = 0;
  std::vector<float> interleaved_;
};

}  // namespace mixer
