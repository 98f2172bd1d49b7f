// The mixer host's parts: its options, the transport it drives, the WAV
// writer, the per-cycle statistics and the session that runs the cycles.
// Each part is small and on its own, so that a transport script, a pattern
// check or a quit step can be added as one more part of Session::Run.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "rewire_api.h"

namespace rwmixer {

struct Options {
  std::wstring device;          // empty: "Device Path", else beside this program
  int32_t rate = 44100;
  int32_t frames = 512;         // maximum frames per cycle, and frames of each cycle
  int32_t cycles = 100;
  bool realtime = false;        // pace cycles at the speed of real time
  bool launch = false;          // start the device's panel
  int32_t waitPanelSeconds = 0; // wait for the panel to connect and stream
  double tempoBpm = 120.0;
  bool play = true;
  int32_t startPosition = 0;    // 15360 units per quarter note
  std::vector<int> channels = {0, 1};
  std::wstring wav;             // empty: no file
  bool infoOnly = false;
};

// Song position, tempo and play mode of each cycle.
class Transport {
 public:
  Transport(const Options& o);
  // Fills the transport fields of the next cycle and moves on by its frames.
  void Next(CycleInputRecord* in, uint32_t frames);
  // A jump: the next playing cycle reports play mode 2.
  void Locate(int32_t position);
  void SetPlaying(bool playing) { playing_ = playing; }
  void SetTempo(double bpm) { bpm_ = bpm; }

 private:
  double position_;  // 15360 units per quarter note
  double bpm_;
  int32_t rate_;
  bool playing_;
  bool jumped_ = true;
};

// 32-bit float WAV, interleaved, one channel per requested mixer channel.
class WavWriter {
 public:
  ~WavWriter() { Close(); }
  bool Open(const std::wstring& path, int channels, int32_t rate);
  void Write(const std::vector<const float*>& channels, uint32_t frames);
  void Close();  // writes the sizes into the header

 private:
  FILE* file_ = nullptr;
  int channels_ = 0;
  uint32_t dataBytes_ = 0;
  std::vector<float> interleaved_;
};

// Hand-off time per cycle, cycles, time-outs and channels served.
class Stats {
 public:
  void Add(double milliseconds, bool timedOut, int served, int requested);
  void Print(FILE* out) const;

 private:
  std::vector<double> times_;
  int timeouts_ = 0;
  long long served_ = 0, requested_ = 0;
  int fullCycles_ = 0;  // cycles in which every requested channel was served
};

class Session {
 public:
  Session(RWXDevice& device, const Options& options);
  int Run();  // exit code

 private:
  bool WaitForPanel();
  void DriveOne();
  void Pace();

  RWXDevice& dev_;
  const Options& o_;
  Transport transport_;
  Stats stats_;
  WavWriter wav_;
  std::vector<std::vector<float>> buffers_;
  std::vector<MixerEvent> events_;
  CycleInputRecord in_{};
  CycleOutputRecord out_{};
  LARGE_INTEGER frequency_{}, start_{};
  long long cycle_ = 0;
  HANDLE timer_ = nullptr;
  int transportEvents_ = 0;
};

}  // namespace rwmixer
