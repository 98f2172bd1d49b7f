// The one owner of the shared block and its two events, for both roles and
// every peer: the device creates them, the driver (and a test peer) opens
// them by name. It holds the mapping, the three views laid out by
// BlockLayout, the channel table and the events, and speaks the link's
// cycle-number protocol on them, whose words, orders and barriers the word
// table of shared_block.h gives:
//   device: PublishRequest before each message 11 or 14, then WakeDriver;
//           WaitForAnswer (spin for the bound AnswerSpin gives, then the
//           event wait, passing over answers to older requests);
//   driver: RequestNumber, then PublishAnswer after the channel buffers are
//           written. The driver never spins.
//
// Header-only and kernel32-only, so that peers and benchmarks outside the
// module use the very same code. The mapping, the views and the events are
// held by the owners of support/win32_handles.h: each role releases them at
// the points its close order names (Release, CloseEvents), and whatever is
// still held goes when the owner is destroyed, views before the mapping and
// the device event before the driver event.
#pragma once
#include <windows.h>
#include <intrin.h>

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <initializer_list>

#include "interface/shared_block.h"
#include "support/win32_handles.h"

namespace kx {

// Names of the block and the two events. The roles read them from the
// module's string table; peers use kLinkNames (the same texts).
struct LinkNames {
  const wchar_t* block;
  const wchar_t* deviceEvent;
  const wchar_t* driverEvent;
};
constexpr LinkNames kLinkNames = {kBlockName, kDeviceEventName, kDriverEventName};

enum class AnswerWait { Audio, NoAudio, TimedOut };

// The environment variable that chooses how the device waits for answers:
// "event" waits on the device event only; "spin" (also when unset or not
// understood) spins first for an adaptive bound; "spin:<us>" spins for a
// fixed bound of 1 to kMaxFixedSpinUs microseconds (for tests).
constexpr const wchar_t* kHandoffModeVariable = L"TARN_REWIRE_HANDOFF";

// The device's spin before its event wait. Configure runs once at open (it
// sleeps a few milliseconds to calibrate the time stamp counter against the
// performance counter); per cycle the bound is read and the answer time
// recorded with the time stamp counter only: no system call, nothing
// allocated. The adaptive bound is kSpinFactor times the median of the last
// kSpinHistory answer times, at most kSpinCapUs; none while that median is
// above half the cap (answers that slow are not caught by a spin worth its
// processor time). No spin at all when the process may run on one processor
// only, or when the counter cannot be calibrated.
class AnswerSpin {
 public:
  static constexpr uint32_t kSpinFactor = 4;
  static constexpr uint32_t kSpinCapUs = 250;
  static constexpr uint32_t kMaxFixedSpinUs = 1000;
  static constexpr int kSpinHistory = 16;
  enum class Mode { EventOnly, Adaptive, Fixed };

  void Configure() {
    wchar_t text[32] = {};
    const DWORD n = GetEnvironmentVariableW(kHandoffModeVariable, text, 32);
    Configure(n > 0 && n < 32 ? text : nullptr);
  }
  // `setting` as the variable gives it (null: unset).
  void Configure(const wchar_t* setting) {
    *this = AnswerSpin();
    ParseMode(setting, &mode_, &fixedUs_);
    if (mode_ == Mode::EventOnly || !SeveralProcessors() || !Calibrate()) {
      mode_ = Mode::EventOnly;
      return;
    }
    capTicks_ = Ticks(kSpinCapUs);
    bound_ = mode_ == Mode::Fixed ? Ticks(fixedUs_) : capTicks_;
  }
  Mode mode() const { return mode_; }
  // The bound of the next spin, in time stamp ticks; 0: no spin.
  uint64_t bound() const { return bound_; }
  double ticksPerUs() const { return ticksPerUs_; }

  static uint64_t Now() { return __rdtsc(); }
  // One answer came `ticks` after its request was published.
  void Record(uint64_t ticks) {
    if (mode_ != Mode::Adaptive) return;
    history_[next_] = ticks > 0xffffffffu ? 0xffffffffu : uint32_t(ticks);
    next_ = (next_ + 1) % kSpinHistory;
    if (count_ < kSpinHistory && ++count_ < kSpinHistory) return;
    uint32_t sorted[kSpinHistory];
    memcpy(sorted, history_, sizeof sorted);
    for (int i = 1; i < kSpinHistory; ++i)
      for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) {
        const uint32_t t = sorted[j];
        sorted[j] = sorted[j - 1];
        sorted[j - 1] = t;
      }
    const uint64_t median = sorted[kSpinHistory / 2];
    bound_ = 2 * median > capTicks_ ? 0 : (kSpinFactor * median < capTicks_ ? kSpinFactor * median : capTicks_);
  }

  // The mode `setting` names (null: unset, the adaptive spin); false, with
  // the adaptive spin, for a text it does not understand.
  static bool ParseMode(const wchar_t* setting, Mode* mode, uint32_t* fixedUs) {
    *mode = Mode::Adaptive;
    if (!setting || !wcscmp(setting, L"spin")) return true;
    if (!wcscmp(setting, L"event")) return *mode = Mode::EventOnly, true;
    if (wcsncmp(setting, L"spin:", 5)) return false;
    uint32_t us = 0;
    const wchar_t* p = setting + 5;
    for (; *p >= L'0' && *p <= L'9' && us <= kMaxFixedSpinUs; ++p) us = us * 10 + uint32_t(*p - L'0');
    if (*p || us < 1 || us > kMaxFixedSpinUs) return false;
    *fixedUs = us;
    *mode = Mode::Fixed;
    return true;
  }

 private:
  static bool SeveralProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
    return (process & (process - 1)) != 0;  // more than one bit
  }
  bool Calibrate() {
    LARGE_INTEGER f, q0, q1;
    if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) return false;
    QueryPerformanceCounter(&q0);
    const uint64_t t0 = Now();
    Sleep(4);
    QueryPerformanceCounter(&q1);
    const uint64_t t1 = Now();
    if (q1.QuadPart <= q0.QuadPart || t1 <= t0) return false;
    ticksPerUs_ = double(t1 - t0) * double(f.QuadPart) / (double(q1.QuadPart - q0.QuadPart) * 1e6);
    return ticksPerUs_ >= 10 && ticksPerUs_ <= 100000;  // 10 MHz to 100 GHz: a counter that moves
  }
  uint64_t Ticks(uint32_t us) const { return uint64_t(us * ticksPerUs_); }

  Mode mode_ = Mode::EventOnly;
  uint32_t fixedUs_ = 0;
  double ticksPerUs_ = 0;
  uint64_t capTicks_ = 0;
  uint64_t bound_ = 0;
  uint32_t history_[kSpinHistory] = {};
  int next_ = 0, count_ = 0;
};

class SharedBlock {
 public:

  // Device: makes the block for `channels` buffers of `frames` frames under
  // `name` (paging-file backed, PAGE_READWRITE) and maps its three views with
  // full access. False, with nothing mapped or open, when the layout is
  // refused or a step fails; a still-open older block of the name that is
  // smaller than the new size cannot be mapped at it and fails here too.
  bool Create(const wchar_t* name, uint32_t channels, int64_t frames) {
    Release();
    BlockLayout layout;
    if (!ComputeBlockLayout(Granularity(), channels, frames, &layout)) return false;
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, layout.blockSize, name));
    if (!mapping_) return false;
    whole_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, layout.blockSize));
    if (!whole_) return Fail();
    InterlockedExchange(Word(kDeviceWaitsOffset), 1);  // a device that never spins is woken after every answer
    return MapViews(layout, layout.channels);
  }

  // Driver and peers: opens the block by name for reading and writing, takes
  // the sample rate and N from header words 1 and 2 and maps the views at the
  // layout's offsets. The channel table holds at most `channels` buffers and
  // none that reaches past the block's end (the header gives no channel
  // count). False, with nothing mapped or open, on any failure or when the
  // header's format is one the link refuses.
  bool Open(const wchar_t* name, uint32_t channels) {
    Release();
    mapping_.reset(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name));
    if (!mapping_) return false;
    whole_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0));
    MEMORY_BASIC_INFORMATION mi;
    if (!whole_ || !VirtualQuery(whole_.get(), &mi, sizeof mi)) return Fail();
    // The whole view spans the mapping: its region is the block's real size.
    const uint64_t blockBytes = mi.RegionSize;
    const auto* words = static_cast<const int32_t*>(whole_.get());
    const int32_t rate = words[1], frames = words[2];
    BlockLayout layout;
    if (!FormatAccepted(rate, frames) || !ComputeBlockLayout(Granularity(), channels ? channels : 1, frames, &layout) ||
        blockBytes <= layout.headerArea)
      return Fail();
    uint32_t inside = 0;
    while (inside < channels && ChannelInsideBlock(inside, layout.frames, blockBytes - layout.headerArea)) ++inside;
    layout.blockSize = uint32_t(blockBytes);
    return MapViews(layout, inside);
  }

  // Unmaps the audio, header and whole views and closes the mapping.
  void Release() {
    audio_.reset();
    header_.reset();
    whole_.reset();
    mapping_.reset();
    layout_ = BlockLayout{};
    channelCount_ = 0;
    memset(channels_, 0, sizeof(channels_));
  }

  // Device: both events, auto-reset and not signalled (the driver's first).
  // Driver: opens both with full access. True when both exist.
  bool CreateEvents(const LinkNames& names) {
    driverEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, names.driverEvent));
    deviceEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, names.deviceEvent));
    return HasEvents();
  }
  bool OpenEvents(const LinkNames& names) {
    deviceEvent_.reset(OpenEventW(EVENT_ALL_ACCESS, FALSE, names.deviceEvent));
    driverEvent_.reset(OpenEventW(EVENT_ALL_ACCESS, FALSE, names.driverEvent));
    return HasEvents();
  }
  // Closes the device event and then the driver event; with `setFirst` each
  // is set before it is closed, so that whoever waits on it wakes.
  void CloseEvents(bool setFirst) {
    for (UniqueKernelHandle* e : {&deviceEvent_, &driverEvent_}) {
      if (setFirst && *e) SetEvent(e->get());
      e->reset();
    }
  }
  bool HasEvents() const { return driverEvent_ && deviceEvent_; }

  bool mapped() const { return whole_.valid(); }
  SharedBlockHeader* header() const { return static_cast<SharedBlockHeader*>(header_.get()); }
  uint8_t* cycleArea() const { return header_ ? static_cast<uint8_t*>(header_.get()) + kCycleAreaOffset : nullptr; }
  const BlockLayout& layout() const { return layout_; }
  uint32_t frames() const { return layout_.frames; }
  uint32_t channelCount() const { return channelCount_; }
  float* channel(uint32_t k) const { return k < channelCount_ ? channels_[k] : nullptr; }
  float* const* channels() const { return channels_; }
  uint8_t* whole() const { return static_cast<uint8_t*>(whole_.get()); }

  // ---- the cycle number ----
  // Device: request `number`. With `spin`, a cycle whose spin bound is not
  // zero says at 1140 that the device spins (else that it sleeps), before
  // the number: the driver that answers this request reads 1140 after it.
  void PublishRequest(uint32_t number, AnswerSpin* spin = nullptr) {
    spinBound_ = spin ? spin->bound() : 0;
    published_ = spin && spin->mode() != AnswerSpin::Mode::EventOnly ? AnswerSpin::Now() : 0;
    InterlockedExchange(Word(kDeviceWaitsOffset), spinBound_ ? 0 : 1);
    InterlockedExchange(Word(kRequestNumberOffset), LONG(number));
  }
  // A new block that continues an old one's numbers: request `number`,
  // answered, without a signal.
  void ContinueNumbers(uint32_t number) {
    InterlockedExchange(Word(kAnswerNumberOffset), LONG(number));
    PublishRequest(number);
  }
  void WakeDriver() const {
    if (driverEvent_) SetEvent(driverEvent_.get());
  }
  uint32_t RequestNumber() const { return Read(kRequestNumberOffset); }
  uint32_t AnswerNumber() const { return Read(kAnswerNumberOffset); }
  uint32_t AnswerKindWord() const { return Read(kAnswerKindOffset); }
  bool DeviceSleeps() const { return Read(kDeviceWaitsOffset) != 0; }
  // The answer to request `number`: the kind first, then the number, then
  // the device event when the device sleeps.
  void PublishAnswer(uint32_t number, AnswerKind kind) {
    InterlockedExchange(Word(kAnswerKindOffset), kind);
    InterlockedExchange(Word(kAnswerNumberOffset), LONG(number));
    if (deviceEvent_ && DeviceSleeps()) SetEvent(deviceEvent_.get());
  }
  // True with the answer's kind when request `number` is answered.
  bool ReadAnswer(uint32_t number, AnswerKind* kind) const {
    if (AnswerNumber() != number) return false;
    *kind = AnswerKind(AnswerKindWord());
    return true;
  }
  // Waits until request `number` (the last one published) is answered, or
  // until `timeoutMs` ran out, spin included. With `spin` (the one given to
  // PublishRequest), it first watches word 1132 for the cycle's bound with
  // the processor's pause hint, then writes 1 at 1140 and looks once more;
  // then it waits on the device event, passing over signals of older
  // requests. The answer's time goes into `spin`'s history.
  AnswerWait WaitForAnswer(uint32_t number, uint32_t timeoutMs, AnswerSpin* spin = nullptr) const {
    const DWORD start = GetTickCount();
    AnswerKind kind;
    if (spinBound_) {
      for (;;) {
        if (ReadAnswer(number, &kind)) return Answered(kind, spin);
        if (AnswerSpin::Now() - published_ >= spinBound_) break;
        YieldProcessor();
      }
      InterlockedExchange(Word(kDeviceWaitsOffset), 1);
      if (ReadAnswer(number, &kind)) return Answered(kind, spin);
    }
    for (;;) {
      const DWORD elapsed = GetTickCount() - start;
      const DWORD remaining = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
      if (WaitForSingleObject(deviceEvent_.get(), remaining) != WAIT_OBJECT_0) return AnswerWait::TimedOut;
      if (ReadAnswer(number, &kind)) return Answered(kind, spin);
      if (remaining == 0) return AnswerWait::TimedOut;
    }
  }

  HANDLE driverEvent() const { return driverEvent_.get(); }
  HANDLE deviceEvent() const { return deviceEvent_.get(); }

 private:
  static uint32_t Granularity() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
  }
  bool Fail() {
    Release();
    return false;
  }
  AnswerWait Answered(AnswerKind kind, AnswerSpin* spin) const {
    if (spin && published_) spin->Record(AnswerSpin::Now() - published_);
    return kind == ANSWER_AUDIO ? AnswerWait::Audio : AnswerWait::NoAudio;
  }
  // After the whole view: the header view and the audio view from H, with
  // full access, and the channel table of `count` buffers.
  bool MapViews(const BlockLayout& layout, uint32_t count) {
    header_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, kHeaderBytes));
    if (header_) audio_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, layout.headerArea, 0));
    if (!audio_) return Fail();
    layout_ = layout;
    channelCount_ = count;
    uint8_t* const audio = static_cast<uint8_t*>(audio_.get());
    for (uint32_t k = 0; k < count; ++k)
      channels_[k] = reinterpret_cast<float*>(audio + (layout.ChannelOffset(k) - layout.headerArea));
    return true;
  }
  volatile long* Word(uint32_t offset) const { return BlockWord(whole_.get(), offset); }
  uint32_t Read(uint32_t offset) const { return uint32_t(InterlockedCompareExchange(Word(offset), 0, 0)); }

  // Declared so that destruction releases in the close order: the views
  // (audio, header, whole), the mapping, then the device and driver events.
  UniqueKernelHandle driverEvent_;
  UniqueKernelHandle deviceEvent_;
  UniqueKernelHandle mapping_;
  UniqueView whole_;
  UniqueView header_;
  UniqueView audio_;
  BlockLayout layout_{};
  uint32_t channelCount_ = 0;
  float* channels_[kMaxChannels] = {};
  // The device's last request: its spin bound and when it was published
  // (time stamp ticks; 0 when it does not spin).
  uint64_t spinBound_ = 0;
  uint64_t published_ = 0;
};

}  // namespace kx
