// A 32-bit float WAV file written as cycles arrive: the header is completed
// with the final sizes when the file is closed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace mixer {

class WavWriter {
 public:
  ~WavWriter() { Close(); }
  bool Open(const std::wstring& path, uint32_t rate, uint16_t channels);
  // Appends `frames` frames, one sample from each of `channels` buffers.
  void Append(const float* const* channels, uint32_t frames);
  bool Close();

 private:
  FILE* file_ = nullptr;
  uint16_t channels_ = 0;
  uint32_t rate_ = 0;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace mixer
