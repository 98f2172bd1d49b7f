// The one owner of the shared block and its two events, for both roles and
// every peer: the device creates them, the driver (and a test peer) opens
// them by name. It holds the mapping, the three views laid out by
// BlockLayout, the channel table and the events, and speaks the link's
// cycle-number protocol on them, whose words, orders and barriers the word
// table of shared_block.h gives:
//   device: PublishRequest before each message 11 or 14, then
//           WakeSleepingDriver; WaitForAnswer (spin for the bound AnswerSpin
//           gives, then the event wait, passing over answers to older
//           requests);
//   driver: RequestNumber, then PublishAnswer after the channel buffers are
//           written; between cycles it may watch word 1128 for the window
//           RequestWatch plans (SayDriverAwake, then SayDriverSleeps and a
//           last look before its event wait).
// Both directions follow the one rule of the sleep words (1140 and 1144,
// SaySleeps and WakeIfSleeping below).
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

// The environment variable that chooses how the two sides wait: "spin"
// (also when unset or not understood): the device spins first for an
// adaptive bound and the driver watches for the next request; "event": both
// wait on their events only; "spin:<us>": the device spins for a fixed bound
// of 1 to kMaxFixedSpinUs microseconds (for tests), the driver watches;
// "device-spin" and "device-spin:<us>": the device as with "spin" and
// "spin:<us>", the driver waits on its event only. The device reads it in
// the mixer's process when it opens, the driver in the workstation's (which
// inherits the mixer's environment) when its transport thread starts.
constexpr const wchar_t* kHandoffModeVariable = L"TARN_REWIRE_HANDOFF";

// The variable's text in `text` (null when unset or too long for any mode).
inline const wchar_t* HandoffSetting(wchar_t (&text)[32]) {
  const DWORD n = GetEnvironmentVariableW(kHandoffModeVariable, text, 32);
  return n > 0 && n < 32 ? text : nullptr;
}

// The processor's time stamp counter against the performance counter, for
// per-cycle timing without a system call. Calibrate sleeps a few
// milliseconds; false when the counter does not move as a clock would.
struct TickClock {
  double ticksPerUs = 0;

  static uint64_t Now() { return __rdtsc(); }
  bool Calibrate() {
    LARGE_INTEGER f, q0, q1;
    if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) return false;
    QueryPerformanceCounter(&q0);
    const uint64_t t0 = Now();
    Sleep(4);
    QueryPerformanceCounter(&q1);
    const uint64_t t1 = Now();
    if (q1.QuadPart <= q0.QuadPart || t1 <= t0) return false;
    ticksPerUs = double(t1 - t0) * double(f.QuadPart) / (double(q1.QuadPart - q0.QuadPart) * 1e6);
    return ticksPerUs >= 10 && ticksPerUs <= 100000;  // 10 MHz to 100 GHz: a counter that moves
  }
  uint64_t Ticks(double us) const { return uint64_t(us * ticksPerUs); }
  double Us(uint64_t ticks) const { return ticksPerUs > 0 ? double(ticks) / ticksPerUs : 0; }
  // Whether this process may run on more than one processor (a watch on
  // one processor only keeps the other side from running).
  static bool SeveralProcessors() { return Processors() > 1; }
  // The processors this process may run on (0 when the system does not say).
  static int Processors() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
    int n = 0;
    for (; process; process &= process - 1) ++n;
    return n;
  }
};

// The median and the spread of the last kHistory values of a series
// (answer times, request intervals), in ticks.
class TickHistory {
 public:
  static constexpr int kHistory = 16;
  void Add(uint64_t ticks) {
    values_[next_] = ticks > 0xffffffffu ? 0xffffffffu : uint32_t(ticks);
    next_ = (next_ + 1) % kHistory;
    if (count_ < kHistory) ++count_;
  }
  bool full() const { return count_ == kHistory; }
  void Clear() { count_ = next_ = 0; }
  // Adds `ticks` to every value held (a series whose origin moved earlier).
  void Shift(uint64_t ticks) {
    for (int i = 0; i < count_; ++i) {
      const uint64_t v = values_[i] + ticks;
      values_[i] = v > 0xffffffffu ? 0xffffffffu : uint32_t(v);
    }
  }
  // The sorted history: [kHistory / 2] the median, [1] and [kHistory - 2]
  // the second smallest and largest (one outlier on either side passed over).
  void Sorted(uint32_t sorted[kHistory]) const {
    memcpy(sorted, values_, sizeof values_);
    for (int i = 1; i < kHistory; ++i)
      for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) {
        const uint32_t t = sorted[j];
        sorted[j] = sorted[j - 1];
        sorted[j - 1] = t;
      }
  }

 private:
  uint32_t values_[kHistory] = {};
  int next_ = 0, count_ = 0;
};

// The device's spin before its event wait. Configure runs once at open (it
// calibrates the time stamp counter); per cycle the bound is read and the
// answer time recorded with the time stamp counter only: no system call,
// nothing allocated. The adaptive bound is kSpinFactor times the median of
// the last kSpinHistory answer times plus kSpinTailUs, at most kSpinCapUs;
// none while that median is above half the cap (answers that slow are not
// caught by a spin worth its processor time). The tail is for the answers
// of a driver that woke a little after the request: a spin that ends just
// before them costs an event wait on both sides, more processor time than
// the spin would have, and the cycle's latency; there is none on two
// processors, where the longer spin would hold one of the two that the
// driver's wake-up through the server needs. No spin at all when the
// process may run on one processor only, or when the counter cannot be
// calibrated.
class AnswerSpin {
 public:
  static constexpr uint32_t kSpinFactor = 4;
  static constexpr uint32_t kSpinTailUs = 100;
  static constexpr uint32_t kSpinCapUs = 250;
  static constexpr uint32_t kMaxFixedSpinUs = 1000;
  static constexpr int kSpinHistory = TickHistory::kHistory;
  enum class Mode { EventOnly, Adaptive, Fixed };

  void Configure() {
    wchar_t text[32] = {};
    Configure(HandoffSetting(text));
  }
  // `setting` as the variable gives it (null: unset).
  void Configure(const wchar_t* setting) {
    *this = AnswerSpin();
    ParseMode(setting, &mode_, &fixedUs_);
    if (mode_ == Mode::EventOnly || !TickClock::SeveralProcessors() || !clock_.Calibrate()) {
      mode_ = Mode::EventOnly;
      return;
    }
    capTicks_ = clock_.Ticks(kSpinCapUs);
    tailTicks_ = TickClock::Processors() > 2 ? clock_.Ticks(kSpinTailUs) : 0;
    bound_ = mode_ == Mode::Fixed ? clock_.Ticks(fixedUs_) : capTicks_;
  }
  Mode mode() const { return mode_; }
  uint32_t fixedUs() const { return fixedUs_; }
  // The bound of the next spin, in time stamp ticks; 0: no spin.
  uint64_t bound() const { return bound_; }
  // The tail added to the adaptive bound, in ticks (0 on two processors).
  uint64_t tail() const { return tailTicks_; }
  double ticksPerUs() const { return clock_.ticksPerUs; }

  static uint64_t Now() { return TickClock::Now(); }
  // One answer came `ticks` after its request was published.
  void Record(uint64_t ticks) {
    if (mode_ != Mode::Adaptive) return;
    history_.Add(ticks);
    if (!history_.full()) return;
    uint32_t sorted[kSpinHistory];
    history_.Sorted(sorted);
    const uint64_t median = sorted[kSpinHistory / 2];
    const uint64_t bound = kSpinFactor * median + tailTicks_;
    bound_ = 2 * median > capTicks_ ? 0 : (bound < capTicks_ ? bound : capTicks_);
  }

  // The device's mode `setting` names (null: unset, the adaptive spin);
  // false, with the adaptive spin, for a text it does not understand. A
  // "device-" before "spin" or "spin:<us>" changes only the driver's side.
  static bool ParseMode(const wchar_t* setting, Mode* mode, uint32_t* fixedUs) {
    *mode = Mode::Adaptive;
    if (setting && !wcsncmp(setting, L"device-", 7)) {
      setting += 7;
      if (wcsncmp(setting, L"spin", 4)) return false;
    }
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
  // Whether `setting` lets the driver watch for requests: all but "event"
  // and the "device-" forms (a text not understood: the default, yes).
  static bool DriverWatches(const wchar_t* setting) {
    Mode mode;
    uint32_t us = 0;
    if (!ParseMode(setting, &mode, &us)) return true;
    return mode != Mode::EventOnly && wcsncmp(setting ? setting : L"", L"device-", 7) != 0;
  }

 private:
  Mode mode_ = Mode::EventOnly;
  uint32_t fixedUs_ = 0;
  TickClock clock_;
  uint64_t capTicks_ = 0;
  uint64_t tailTicks_ = 0;
  uint64_t bound_ = 0;
  TickHistory history_;
};

// The driver's wait between cycles. It learns when requests come, in two
// series: how late each came after its moment on the grid of periods
// (frames / rate apart, the pace of a mixer at real time), and the gaps from
// each answer to the next request (a mixer that runs free asks again right
// after the answer, however long the render took); and how late its own
// precise sleeps wake. The grid is the lower envelope of the requests: a
// request a whole number of periods after the last moment is on the grid
// when it comes no later than that moment plus those periods (plus
// 1/kGridDriftDivisor of them, for the two clocks' drift); one that comes
// earlier moves the grid to itself, and the requests before it count as
// that much later; one less than half a period after it starts the grid
// anew. So a request that came late (a mixer that woke late) does not move
// the next one's moment, as it would if the plan started from the last
// request, and a mixer whose requests are not a period apart has a wide
// grid window (the gaps' is chosen). After each answer the watch plans the next wait from the
// steadier series (the narrower window): sleep until shortly before the
// next request is due (the margin: the second largest of the recent wake-up
// errors plus how much earlier than the median requests have come, plus
// kSlackUs), then watch word 1128 until the second latest seen plus
// kLateSlackUs (a watch that ends with no request costs only that cycle's
// spin: the end is generous). A request before the watch is taken when the
// sleep ends; one after it wakes the driver through its event. The adaptive
// rule has the watch off while that window would be more than half the
// period or kMaxWatchUs (a mixer that jitters so much is cheaper to meet on
// the event), and until kHistory requests are known. No watch when the
// process may run on one processor only, the counter cannot be calibrated,
// or the setting says so. Per cycle nothing but the time stamp counter: no
// system call, nothing allocated.
class RequestWatch {
 public:
  static constexpr uint32_t kSlackUs = 20;
  static constexpr uint32_t kLateSlackUs = 100;
  static constexpr uint32_t kMaxWatchUs = 1000;
  static constexpr uint32_t kGridDriftDivisor = 512;
  // Longest precise sleep between two looks at word 1128. Each sleep is a
  // wake-up of its own (tens of microseconds of processor time under Wine),
  // so the sleep before a watch is one sleep as a rule; a request that
  // comes earlier than its window (a mixer that changed its pace) waits at
  // most this plus the wake-up error.
  static constexpr uint32_t kSliceUs = 2000;
  // The wake-up error assumed until kHistory sleeps were measured (small
  // enough that the adaptive rule lets the first watches of a short period
  // run, which measure it).
  static constexpr uint32_t kFirstWakeErrorUs = 100;
  static constexpr int kHistory = TickHistory::kHistory;

  struct Plan {
    uint64_t watchFrom;   // time stamp from which to watch word 1128
    uint64_t watchUntil;  // and until which
  };

  void Configure() {
    wchar_t text[32] = {};
    Configure(HandoffSetting(text));
  }
  void Configure(const wchar_t* setting) {
    *this = RequestWatch();
    // The precise sleep: ntdll's relative delay in 100 ns units (a timed
    // wait on an event is rounded to the millisecond by some systems).
    delay_ = reinterpret_cast<DelayFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution")));
    enabled_ = delay_ && AnswerSpin::DriverWatches(setting) && TickClock::SeveralProcessors() && clock_.Calibrate();
    wakeError_ = clock_.Ticks(kFirstWakeErrorUs);  // until sleeps have been measured
  }
  // Sleeps `ticks` (at most kSliceUs) without the event, and learns how
  // late it woke.
  void SleepSlice(uint64_t ticks) {
    const uint64_t most = clock_.Ticks(kSliceUs);
    if (ticks > most) ticks = most;
    LARGE_INTEGER relative;
    relative.QuadPart = -LONGLONG(clock_.Us(ticks) * 10);
    const uint64_t planned = TickClock::Now() + ticks;
    if (relative.QuadPart < 0) delay_(FALSE, &relative);
    WokeAt(planned, TickClock::Now());
  }
  bool enabled() const { return enabled_; }
  const TickClock& clock() const { return clock_; }

  // A request was seen at `now`, of a cycle of `frames` at `rate` Hz.
  void RequestSeen(uint64_t now, uint32_t frames, uint32_t rate) {
    if (!enabled_) return;
    const uint64_t period = rate ? clock_.Ticks(double(frames) * 1e6 / double(rate)) : 0;
    if (period != periodTicks_) lateness_.Clear(), gridMoment_ = 0;  // another pace: another grid
    periodTicks_ = period;
    if (lastAnswer_) gaps_.Add(now > lastAnswer_ ? now - lastAnswer_ : 0);
    OnGrid(now);
  }
  // The request seen last was answered at `now`.
  void Answered(uint64_t now) {
    if (enabled_) lastAnswer_ = now;
  }
  // A precise sleep planned to end at `planned` ended at `now`: the wake-up
  // error is the second largest of the last kHistory.
  void WokeAt(uint64_t planned, uint64_t now) {
    wakeErrors_.Add(now > planned ? now - planned : 0);
    if (!wakeErrors_.full()) return;
    uint32_t sorted[kHistory];
    wakeErrors_.Sorted(sorted);
    wakeError_ = sorted[kHistory - 2];
  }
  enum class Next {
    Event,  // no watch: disabled, or not enough known yet
    Off,    // the adaptive rule has the watch off
    Watch,  // watch as planned
  };
  // The wait after the last answer: planned from the grid's next moment and
  // the lateness, or from the last answer and the gaps, whichever window is
  // narrower (of the series that are known: a mixer that asks sooner than
  // half a period after the last request has no grid).
  Next PlanNext(Plan* plan) const {
    const bool paced = lateness_.full(), free = gaps_.full();
    if (!enabled_ || !lastAnswer_ || !periodTicks_ || (!paced && !free)) return Next::Event;
    const Plan onGrid = paced ? PlanFrom(gridMoment_ + periodTicks_, lateness_) : Plan{};
    const Plan afterAnswer = free ? PlanFrom(lastAnswer_, gaps_) : Plan{};
    *plan = !paced || (free && afterAnswer.watchUntil - afterAnswer.watchFrom < onGrid.watchUntil - onGrid.watchFrom)
                ? afterAnswer
                : onGrid;
    const uint64_t window = plan->watchUntil - plan->watchFrom;
    return window <= clock_.Ticks(kMaxWatchUs) && 2 * window <= periodTicks_ ? Next::Watch : Next::Off;
  }
  // After a wait that ended with no request seen (the mixer stopped): the
  // next request starts a new series.
  void Forget() {
    gridMoment_ = lastAnswer_ = 0;
    lateness_.Clear();
    gaps_.Clear();
  }

 private:
  typedef LONG(WINAPI* DelayFunction)(BOOLEAN alertable, LARGE_INTEGER* interval);
  bool enabled_ = false;
  DelayFunction delay_ = nullptr;
  TickClock clock_;
  // The request seen at `now` against the grid (the period known): its
  // moment, and how late it came after it.
  void OnGrid(uint64_t now) {
    const uint64_t p = periodTicks_;
    const uint64_t since = gridMoment_ && p && now > gridMoment_ ? now - gridMoment_ : 0;
    if (2 * since < p) {  // the first request, or one too soon for the grid
      gridMoment_ = now;
      lateness_.Clear();
      lateness_.Add(0);
      return;
    }
    const uint64_t periods = (since + p / 2) / p;
    const uint64_t expected = gridMoment_ + periods * p, latest = expected + periods * (p / kGridDriftDivisor);
    if (now < expected) lateness_.Shift(expected - now);
    gridMoment_ = now < latest ? now : latest;
    lateness_.Add(now - gridMoment_);
  }
  // The window for a request due a median of `series` after `origin`; it
  // starts no sooner than the last answer.
  Plan PlanFrom(uint64_t origin, const TickHistory& series) const {
    uint32_t sorted[kHistory];
    series.Sorted(sorted);
    const uint64_t median = sorted[kHistory / 2], early = median - sorted[1],
                   late = sorted[kHistory - 2] - median;
    const uint64_t margin = wakeError_ + early + clock_.Ticks(kSlackUs);
    const uint64_t due = origin + median;
    Plan plan;
    plan.watchFrom = due > margin + lastAnswer_ ? due - margin : lastAnswer_;
    plan.watchUntil = due + late + clock_.Ticks(kLateSlackUs);
    return plan;
  }

  uint64_t gridMoment_ = 0;  // the last request's moment on the grid (0: no grid yet)
  uint64_t lastAnswer_ = 0;
  uint64_t periodTicks_ = 0;
  uint64_t wakeError_ = 0;
  TickHistory lateness_;  // each request after its moment on the grid
  TickHistory gaps_;      // answer to the next request
  TickHistory wakeErrors_;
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
    // A device that never spins is woken by every answer, a driver that
    // never watches by every request.
    InterlockedExchange(Word(kDeviceWaitsOffset), 1);
    InterlockedExchange(Word(kDriverSleepsOffset), 1);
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

  // ---- the sleep words ----
  // One rule for both directions (1140: the device waits for an answer at
  // 1132; 1144: the driver waits for a request at 1128). The waiting side
  // writes 0 (SayAwake) while it watches the other's word and, before it
  // waits on its event, writes 1 (SaySleeps, a full barrier) and reads the
  // watched word once more. The other side writes the watched word (a full
  // barrier), then reads the sleep word and sets the waiter's event only
  // when it is 1 (WakeIfSleeping). So either the waiter sees the word or
  // the writer sees that it sleeps: no wake-up is lost. Create writes 1 to
  // both words.
  void SayAwake(uint32_t sleepWord) { InterlockedExchange(Word(sleepWord), 0); }
  void SaySleeps(uint32_t sleepWord) { InterlockedExchange(Word(sleepWord), 1); }
  bool Sleeps(uint32_t sleepWord) const { return Read(sleepWord) != 0; }
  void WakeIfSleeping(HANDLE event, uint32_t sleepWord) const {
    if (event && Sleeps(sleepWord)) SetEvent(event);
  }

  // ---- the cycle number ----
  // Device: request `number`. With `spin`, a cycle whose spin bound is not
  // zero says at 1140 that the device spins (else that it sleeps), before
  // the number: the driver that answers this request reads 1140 after it.
  void PublishRequest(uint32_t number, AnswerSpin* spin = nullptr) {
    spinBound_ = spin ? spin->bound() : 0;
    published_ = spin && spin->mode() != AnswerSpin::Mode::EventOnly ? AnswerSpin::Now() : 0;
    if (spinBound_) SayAwake(kDeviceWaitsOffset);
    else SaySleeps(kDeviceWaitsOffset);
    if (spin && spin->mode() == AnswerSpin::Mode::Adaptive && !spinBound_) CountFigure(&HandoffFigures::deviceSpinOff);
    InterlockedExchange(Word(kRequestNumberOffset), LONG(number));
  }
  // A new block that continues an old one's numbers: request `number`,
  // answered, without a signal.
  void ContinueNumbers(uint32_t number) {
    InterlockedExchange(Word(kAnswerNumberOffset), LONG(number));
    PublishRequest(number);
  }
  // Sets the driver event whatever the driver does (its own threads' wake-ups
  // and the device's after a time-out).
  void WakeDriver() const {
    if (driverEvent_) SetEvent(driverEvent_.get());
  }
  // Device, after the request's number and its message: the driver event
  // only for a driver that sleeps.
  void WakeSleepingDriver() const { WakeIfSleeping(driverEvent_.get(), kDriverSleepsOffset); }
  uint32_t RequestNumber() const { return Read(kRequestNumberOffset); }
  uint32_t AnswerNumber() const { return Read(kAnswerNumberOffset); }
  uint32_t AnswerKindWord() const { return Read(kAnswerKindOffset); }
  bool DeviceSleeps() const { return Sleeps(kDeviceWaitsOffset); }
  bool DriverSleeps() const { return Sleeps(kDriverSleepsOffset); }
  void SayDriverAwake() { SayAwake(kDriverSleepsOffset); }
  void SayDriverSleeps() { SaySleeps(kDriverSleepsOffset); }
  // The answer to request `number`: the kind first, then the number, then
  // the device event when the device sleeps.
  void PublishAnswer(uint32_t number, AnswerKind kind) {
    InterlockedExchange(Word(kAnswerKindOffset), kind);
    InterlockedExchange(Word(kAnswerNumberOffset), LONG(number));
    WakeIfSleeping(deviceEvent_.get(), kDeviceWaitsOffset);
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
  AnswerWait WaitForAnswer(uint32_t number, uint32_t timeoutMs, AnswerSpin* spin = nullptr) {
    const DWORD start = GetTickCount();
    AnswerKind kind;
    if (spinBound_) {
      for (;;) {
        if (ReadAnswer(number, &kind)) return Answered(kind, spin, true);
        if (AnswerSpin::Now() - published_ >= spinBound_) break;
        YieldProcessor();
      }
      SaySleeps(kDeviceWaitsOffset);
      if (ReadAnswer(number, &kind)) return Answered(kind, spin, true);
    }
    for (;;) {
      const DWORD elapsed = GetTickCount() - start;
      const DWORD remaining = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
      if (WaitForSingleObject(deviceEvent_.get(), remaining) != WAIT_OBJECT_0) return AnswerWait::TimedOut;
      if (ReadAnswer(number, &kind)) return Answered(kind, spin, false);
      if (remaining == 0) return AnswerWait::TimedOut;
    }
  }

  HANDLE driverEvent() const { return driverEvent_.get(); }
  HANDLE deviceEvent() const { return deviceEvent_.get(); }

  // ---- the hand-off's figures (words 1148 on) ----
  // Each side writes its own; a summary reads them, never the cycle path.
  void SetFigure(int32_t HandoffFigures::*field, int32_t value) {
    if (whole_) InterlockedExchange(FigureWord(field), value);
  }
  void CountFigure(int32_t HandoffFigures::*field) {
    if (whole_) InterlockedIncrement(FigureWord(field));
  }
  // The figures of a mapped block; all 0 when none is mapped.
  HandoffFigures Figures() const {
    HandoffFigures f = {};
    if (whole_) memcpy(&f, whole() + kFiguresOffset, sizeof f);
    return f;
  }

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
  AnswerWait Answered(AnswerKind kind, AnswerSpin* spin, bool caughtSpinning) {
    if (spin && published_) spin->Record(AnswerSpin::Now() - published_);
    if (spin) CountFigure(&HandoffFigures::deviceAnswers);
    if (spin && caughtSpinning) CountFigure(&HandoffFigures::deviceCaught);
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
  volatile long* FigureWord(int32_t HandoffFigures::*field) const {
    static const HandoffFigures layout = {};
    const uint32_t at = uint32_t(reinterpret_cast<const uint8_t*>(&(layout.*field)) - reinterpret_cast<const uint8_t*>(&layout));
    return Word(kFiguresOffset + at);
  }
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
