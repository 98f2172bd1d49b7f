// The one owner of the shared block and its two events, for both roles and
// every peer: the device creates them, the driver (and a test peer) opens
// them by name. It holds the mapping, the three views laid out by
// BlockLayout, the channel table and the events, and speaks the link's
// cycle-number protocol on them:
//   device: PublishRequest (word 1128) before each message 11 or 14, then
//           WakeDriver; WaitForAnswer passes over answers to older requests;
//   driver: RequestNumber, then PublishAnswer (kind at 1136, number at 1132,
//           then the device event), after the channel buffers are written.
// All words go through the whole-block view with interlocked operations
// (full barriers); the number is read before the kind, so a matching number
// always comes with its own kind.
//
// Header-only and kernel32-only, so that peers and benchmarks outside the
// module use the very same code. All-zero is the empty state: the roles keep
// the owner inside their zero-filled objects and release it explicitly at
// the points their close order names.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <string.h>

#include "interface/shared_block.h"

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

class SharedBlock {
 public:
  SharedBlock() = default;
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;
  ~SharedBlock() {
    Release();
    CloseEvents(false);
  }

  // Device: makes the block for `channels` buffers of `frames` frames under
  // `name` (paging-file backed, PAGE_READWRITE) and maps its three views with
  // full access. False, with nothing mapped or open, when the layout is
  // refused or a step fails; a still-open older block of the name that is
  // smaller than the new size cannot be mapped at it and fails here too.
  bool Create(const wchar_t* name, uint32_t channels, int64_t frames) {
    Release();
    BlockLayout layout;
    if (!ComputeBlockLayout(Granularity(), channels, frames, &layout)) return false;
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, layout.blockSize, name);
    if (!mapping_) return false;
    whole_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, layout.blockSize));
    if (!whole_) return Fail();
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
    mapping_ = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
    if (!mapping_) return false;
    whole_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
    MEMORY_BASIC_INFORMATION mi;
    if (!whole_ || !VirtualQuery(whole_, &mi, sizeof mi)) return Fail();
    // The whole view spans the mapping: its region is the block's real size.
    const uint64_t blockBytes = mi.RegionSize;
    const auto* words = reinterpret_cast<const int32_t*>(whole_);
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
    if (audio_) UnmapViewOfFile(audio_);
    if (header_) UnmapViewOfFile(header_);
    if (whole_) UnmapViewOfFile(whole_);
    if (mapping_) CloseHandle(mapping_);
    mapping_ = nullptr;
    whole_ = nullptr;
    header_ = nullptr;
    audio_ = nullptr;
    layout_ = BlockLayout{};
    channelCount_ = 0;
    memset(channels_, 0, sizeof(channels_));
  }

  // Device: both events, auto-reset and not signalled (the driver's first).
  // Driver: opens both with full access. True when both exist.
  bool CreateEvents(const LinkNames& names) {
    driverEvent_ = CreateEventW(nullptr, FALSE, FALSE, names.driverEvent);
    deviceEvent_ = CreateEventW(nullptr, FALSE, FALSE, names.deviceEvent);
    return driverEvent_ && deviceEvent_;
  }
  bool OpenEvents(const LinkNames& names) {
    deviceEvent_ = OpenEventW(EVENT_ALL_ACCESS, FALSE, names.deviceEvent);
    driverEvent_ = OpenEventW(EVENT_ALL_ACCESS, FALSE, names.driverEvent);
    return driverEvent_ && deviceEvent_;
  }
  // Closes the device event and then the driver event; with `setFirst` each
  // is set before it is closed, so that whoever waits on it wakes.
  void CloseEvents(bool setFirst) {
    HANDLE* const events[2] = {&deviceEvent_, &driverEvent_};
    for (HANDLE* e : events) {
      if (!*e) continue;
      if (setFirst) SetEvent(*e);
      CloseHandle(*e);
      *e = nullptr;
    }
  }
  bool HasEvents() const { return driverEvent_ && deviceEvent_; }

  bool mapped() const { return whole_ != nullptr; }
  SharedBlockHeader* header() const { return header_; }
  uint8_t* cycleArea() const { return header_ ? reinterpret_cast<uint8_t*>(header_) + kCycleAreaOffset : nullptr; }
  const BlockLayout& layout() const { return layout_; }
  uint32_t frames() const { return layout_.frames; }
  uint32_t channelCount() const { return channelCount_; }
  float* channel(uint32_t k) const { return k < channelCount_ ? channels_[k] : nullptr; }
  float* const* channels() const { return channels_; }
  uint8_t* whole() const { return whole_; }

  // ---- the cycle number ----
  void PublishRequest(uint32_t number) { InterlockedExchange(Word(kRequestNumberOffset), LONG(number)); }
  // A new block that continues an old one's numbers: request `number`,
  // answered, without a signal.
  void ContinueNumbers(uint32_t number) {
    InterlockedExchange(Word(kAnswerNumberOffset), LONG(number));
    PublishRequest(number);
  }
  void WakeDriver() const {
    if (driverEvent_) SetEvent(driverEvent_);
  }
  uint32_t RequestNumber() const { return Read(kRequestNumberOffset); }
  uint32_t AnswerNumber() const { return Read(kAnswerNumberOffset); }
  uint32_t AnswerKindWord() const { return Read(kAnswerKindOffset); }
  // The answer to request `number`: the kind first, then the number, then
  // the device event.
  void PublishAnswer(uint32_t number, AnswerKind kind) {
    InterlockedExchange(Word(kAnswerKindOffset), kind);
    InterlockedExchange(Word(kAnswerNumberOffset), LONG(number));
    if (deviceEvent_) SetEvent(deviceEvent_);
  }
  // True with the answer's kind when request `number` is answered.
  bool ReadAnswer(uint32_t number, AnswerKind* kind) const {
    if (AnswerNumber() != number) return false;
    *kind = AnswerKind(AnswerKindWord());
    return true;
  }
  // Waits on the device event until request `number` is answered, passing
  // over signals of older requests, or until `timeoutMs` ran out.
  AnswerWait WaitForAnswer(uint32_t number, uint32_t timeoutMs) const {
    const DWORD start = GetTickCount();
    DWORD remaining = timeoutMs;
    for (;;) {
      if (WaitForSingleObject(deviceEvent_, remaining) != WAIT_OBJECT_0) return AnswerWait::TimedOut;
      AnswerKind kind;
      if (ReadAnswer(number, &kind)) return kind == ANSWER_AUDIO ? AnswerWait::Audio : AnswerWait::NoAudio;
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed >= timeoutMs) return AnswerWait::TimedOut;
      remaining = timeoutMs - elapsed;
    }
  }

  HANDLE driverEvent() const { return driverEvent_; }
  HANDLE deviceEvent() const { return deviceEvent_; }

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
  // After the whole view: the header view and the audio view from H, with
  // full access, and the channel table of `count` buffers.
  bool MapViews(const BlockLayout& layout, uint32_t count) {
    header_ = static_cast<SharedBlockHeader*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kHeaderBytes));
    if (header_) audio_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, layout.headerArea, 0));
    if (!audio_) return Fail();
    layout_ = layout;
    channelCount_ = count;
    for (uint32_t k = 0; k < count; ++k)
      channels_[k] = reinterpret_cast<float*>(audio_ + (layout.ChannelOffset(k) - layout.headerArea));
    return true;
  }
  volatile long* Word(uint32_t offset) const { return BlockWord(whole_, offset); }
  uint32_t Read(uint32_t offset) const { return uint32_t(InterlockedCompareExchange(Word(offset), 0, 0)); }

  HANDLE mapping_ = nullptr;
  uint8_t* whole_ = nullptr;
  SharedBlockHeader* header_ = nullptr;
  uint8_t* audio_ = nullptr;
  BlockLayout layout_{};
  uint32_t channelCount_ = 0;
  float* channels_[kMaxChannels] = {};
  HANDLE driverEvent_ = nullptr;
  HANDLE deviceEvent_ = nullptr;
};

}  // namespace kx
