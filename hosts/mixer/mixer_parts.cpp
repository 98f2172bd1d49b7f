// The mixer host's parts.
#include "mixer_parts.h"

#include <string.h>

#include <algorithm>

#include "link_messages.h"

namespace rwmixer {

namespace {
constexpr double kTimeoutMs = 1900.0;  // a cycle this slow that served nothing ran into the device's time-out
constexpr int kEventCapacity = 64;
constexpr int kIdleEvery = 8;  // cycles between idle calls
}  // namespace

// ---- Transport ----

Transport::Transport(const Options& o)
    : position_(o.startPosition), bpm_(o.tempoBpm), rate_(o.rate), playing_(o.play) {}

// Reports the position at the start of the cycle, then advances it by the cycle's length. At 120
// bpm, 512 frames at 44100 Hz are about 356.66 ticks, so successive cycles from 0 report 0, 356
// and 713. The running position stays a double, so the fractions cut off in the record do not add
// up to drift.
void Transport::Next(CycleInputRecord* in, uint32_t frames) {
  in->songPosition = int32_t(position_);
  // Thousandths of a bpm, rounded to nearest: 120.0 becomes 120000.
  in->tempo = uint32_t(bpm_ * 1000.0 + 0.5);
  in->signature1 = 4;
  in->signature2 = 4;
  in->loopStart = 0;
  in->loopEnd = 4 * 4 * kMixerTicksPerQuarter;
  in->loopOn = 0;
  // A jump made while stopped stays pending, since the flag is cleared only by a playing cycle.
  // The flag starts as true, so the first playing cycle is also reported as a jump.
  in->playMode = !playing_ ? PLAY_STOPPED : jumped_ ? PLAY_JUMPED : PLAY_PLAYING;
  if (playing_) {
    jumped_ = false;
    position_ += double(frames) / rate_ * bpm_ / 60.0 * kMixerTicksPerQuarter;
  }
}

void Transport::Locate(int32_t position) {
  position_ = position;
  jumped_ = true;
}

// ---- WavWriter ----

bool WavWriter::Open(const std::wstring& path, int channels, int32_t rate) {
  file_ = _wfopen(path.c_str(), L"wb");
  if (!file_) return false;
  channels_ = channels;
  // For two channels at 44100 Hz the block is 8 bytes and the byte rate 352800.
  const uint32_t blockAlign = uint32_t(channels) * 4, byteRate = uint32_t(rate) * blockAlign;
  const uint16_t format = 3, chans = uint16_t(channels), align = uint16_t(blockAlign), bits = 32;
  const uint32_t fmtSize = 16, zero = 0;
  fwrite("RIFF", 1, 4, file_);
  // The sizes at offsets 4 and 40 are unknown until the end, so zeros hold their places and Close
  // seeks back to fill them. Changing the header's layout means changing those offsets too.
  fwrite(&zero, 4, 1, file_);
  fwrite("WAVEfmt ", 1, 8, file_);
  fwrite(&fmtSize, 4, 1, file_);
  fwrite(&format, 2, 1, file_);
  fwrite(&chans, 2, 1, file_);
  fwrite(&rate, 4, 1, file_);
  fwrite(&byteRate, 4, 1, file_);
  fwrite(&align, 2, 1, file_);
  fwrite(&bits, 2, 1, file_);
  fwrite("data", 1, 4, file_);
  fwrite(&zero, 4, 1, file_);
  return true;
}

void WavWriter::Write(const std::vector<const float*>& channels, uint32_t frames) {
  // With no file open this does nothing, so Run can call it every cycle whether or not a WAV was
  // asked for.
  if (!file_) return;
  interleaved_.resize(size_t(frames) * channels_);
  for (uint32_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels_; ++c) interleaved_[size_t(f) * channels_ + c] = channels[c][f];
  fwrite(interleaved_.data(), 4, interleaved_.size(), file_);
  dataBytes_ += uint32_t(interleaved_.size() * 4);
}

void WavWriter::Close() {
  if (!file_) return;
  // The 36 bytes are "WAVE" (4), the format chunk (24) and the data chunk's header (8). 100 stereo
  // cycles of 512 frames give 409600 data bytes and a RIFF size of 409636.
  const uint32_t riff = 36 + dataBytes_;
  fseek(file_, 4, SEEK_SET);
  fwrite(&riff, 4, 1, file_);
  fseek(file_, 40, SEEK_SET);
  fwrite(&dataBytes_, 4, 1, file_);
  fclose(file_);
  // Makes a second call harmless: the destructor calls Close again after Run has done so.
  file_ = nullptr;
}

// ---- Stats ----

void Stats::Add(double milliseconds, bool timedOut, int served, int requested) {
  times_.push_back(milliseconds);
  if (timedOut) ++timeouts_;
  served_ += served;
  requested_ += requested;
  // Without the first test, a cycle that requested no channels would count as full.
  if (requested > 0 && served == requested) ++fullCycles_;
}

void Stats::Print(FILE* out) const {
  std::vector<double> t = times_;
  std::sort(t.begin(), t.end());
  // Picks the nearest rank in the sorted times: with 100 cycles, p99 is index 98 and the median
  // index 50. The empty case is tested first because size() - 1 would wrap around.
  auto at = [&](double q) { return t.empty() ? 0.0 : t[std::min(t.size() - 1, size_t(q * (t.size() - 1) + 0.5))]; };
  fprintf(out, "cycles: %zu\ntime-outs: %d\nchannels served: %lld of %lld requested (%d full cycles)\n", t.size(),
          timeouts_, served_, requested_, fullCycles_);
  fprintf(out, "hand-off ms per cycle: median %.3f, p99 %.3f, max %.3f\n", at(0.5), at(0.99),
          t.empty() ? 0.0 : t.back());
}

// ---- Session ----

Session::Session(RWXDevice& device, const Options& options)
    : dev_(device), o_(options), transport_(options),
      buffers_(options.channels.size(), std::vector<float>(size_t(options.frames))), events_(kEventCapacity) {
  QueryPerformanceFrequency(&frequency_);
}

bool Session::WaitForPanel() {
  // Cycles run while waiting: the panel's stream start arrives in a cycle.
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps. Cycles driven here enter the
  // statistics and move a playing transport, but they are not written to the WAV and do not
  // advance cycle_.
  while (GetTickCount() - start < DWORD(o_.waitPanelSeconds) * 1000u) {
    dev_.idle();
    DriveOne();
    if (std::any_of(std::begin(out_.servedBits), std::end(out_.servedBits), [](uint32_t w) { return w != 0; }))
      return true;
    Sleep(10);
  }
  return false;
}

void Session::DriveOne() {
  // The request bits are set one by one with SetBit, so the record has to start from zero each
  // cycle.
  memset(&in_, 0, sizeof(in_));
  in_.size = sizeof(in_);
  for (size_t i = 0; i < o_.channels.size(); ++i) {
    SetBit(in_.requestedBits, o_.channels[i]);
    in_.buffers[o_.channels[i]] = buffers_[i].data();
  }
  in_.framesToRender = uint32_t(o_.frames);
  transport_.Next(&in_, uint32_t(o_.frames));
  // Rebuilt before every call so that no served bits or events of the previous cycle are read as
  // new.
  out_ = CycleOutputRecord{56, {20, 24, 0, kEventCapacity, events_.data()}, {}};

  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  dev_.driveAudio(&in_, &out_);
  QueryPerformanceCounter(&b);
  const double ms = double(b.QuadPart - a.QuadPart) * 1000.0 / double(frequency_.QuadPart);

  int served = 0;
  for (int k : o_.channels) served += TestBit(out_.servedBits, k) ? 1 : 0;
  // Slowness alone is not a time-out: a 2000 ms cycle that served one channel is not counted as
  // one.
  stats_.Add(ms, ms >= kTimeoutMs && served == 0, served, int(o_.channels.size()));
  // The second bound keeps the loop inside events_ if the reported count exceeds the capacity.
  // Requests handled here take effect from the next cycle, as this one's transport fields were
  // filled before the call.
  for (int e = 0; e < out_.events.count && e < kEventCapacity; ++e) {
    const MixerEvent& ev = events_[e];
    ++transportEvents_;
    printf("cycle %lld: transport request %u (%d, %d, %u)\n", cycle_, ev.type, ev.first, ev.second, ev.loopOn);
    // The mixer follows the device's requests: play, stop, reposition.
    if (ev.type == EVENT_REQUEST_PLAY) transport_.SetPlaying(true);
    if (ev.type == EVENT_REQUEST_STOP) transport_.SetPlaying(false);
    if (ev.type == EVENT_REQUEST_REPOSITION) transport_.Locate(ev.first);
  }
}

void Session::Pace() {
  if (!o_.realtime) return;
  // The clock starts at the first paced cycle, so time spent waiting for the panel does not make
  // the run late.
  if (!timer_) {
    timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    QueryPerformanceCounter(&start_);
  }
  // Cycle n is due at start + n * frames / rate.
  const double due = double(cycle_) * o_.frames / o_.rate;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const double elapsed = double(now.QuadPart - start_.QuadPart) / double(frequency_.QuadPart);
  // Due times are measured from the start and not from the last cycle, so errors do not build up.
  // Cycle 100 of 512 frames at 44100 Hz is due at about 1.161 s; a late cycle runs at once, and
  // the following ones catch up.
  if (due > elapsed && timer_) {
    LARGE_INTEGER wait;
    // A negative due time is relative, in units of 100 ns: 5 ms is -50000.
    wait.QuadPart = -(long long)((due - elapsed) * 1e7);
    if (SetWaitableTimer(timer_, &wait, 0, nullptr, nullptr, FALSE)) WaitForSingleObject(timer_, INFINITE);
  }
}

int Session::Run() {
  // Opened before the panel is launched, so an unwritable path ends the run with nothing started.
  if (!o_.wav.empty() && !wav_.Open(o_.wav, int(o_.channels.size()), o_.rate)) {
    fwprintf(stderr, L"rwmixer: cannot write %ls\n", o_.wav.c_str());
    return 1;
  }
  if (o_.launch) {
    dev_.launchPanelApp();
    printf("panel launched\n");
  }
  if (o_.waitPanelSeconds > 0) printf("panel %s\n", WaitForPanel() ? "streaming" : "not streaming");
  fflush(stdout);
  std::vector<const float*> channels;
  // The same buffers are handed to the device in DriveOne. They are never resized after
  // construction, so these pointers hold for the whole run.
  for (auto& b : buffers_) channels.push_back(b.data());
  for (cycle_ = 0; cycle_ < o_.cycles; ++cycle_) {
    Pace();
    DriveOne();
    wav_.Write(channels, uint32_t(o_.frames));
    // Calls idle after cycles 7, 15, 23 and so on.
    if (cycle_ % kIdleEvery == kIdleEvery - 1) dev_.idle();
  }
  wav_.Close();
  if (timer_) CloseHandle(timer_);
  stats_.Print(stdout);
  printf("transport requests: %d\n", transportEvents_);
  return 0;
}

}  // namespace rwmixer
