// SMPTE time code: a clock (hours, minutes, seconds, frames) with a rate code,
// its frame count within one day, stepping by one frame, 24-hour arithmetic
// and the drop-frame rule of 29.97 frames per second.
//
// Pure computation, no system calls: built into the module and natively.
// The exported KXSMPTE_ functions (kx_smpte.h) are thin wrappers over these.
#pragma once
#include <cstdint>

namespace kx {
namespace smpte {

// Rate codes.
enum : uint32_t {
  kClock = 0,      // plain clock time, frame rate given separately
  k30 = 1,         // 30 labels, 30 frames per second
  k2997Drop = 2,   // 30 labels, labels 0 and 1 skipped at minutes not divisible by 10
  k25 = 3,
  k24 = 4,
  k2997 = 5,       // 30 labels at 30000/1001 frames per second
  k23976 = 6,      // 24 labels at 24000/1001 frames per second
};

// Same layout as the exported record _smpteval.
struct Value {
  uint32_t rate;
  uint32_t hours;
  uint32_t minutes;
  uint32_t seconds;
  uint32_t frames;
  uint32_t reserved;
};
static_assert(sizeof(Value) == 24, "time-code record is six 32-bit fields");

// Real frames of one day: 2592000 (30 labels), 2160000 (25), 2073600 (24),
// 2589408 for drop frame (107892 an hour) and for every unknown code.
uint32_t FramesPerDay(uint32_t rate);
// Frame labels per second: 30, 25 or 24 (30 for unknown codes).
uint32_t LabelsPerSecond(uint32_t rate);
// Real frames per second: 30000/1001 for codes 2 and 5, 24000/1001 for 6,
// 25, 24, and 30 for code 1 and every other code.
double RealRate(uint32_t rate);

uint32_t ToFrameCount(const Value& tc);            // 0 for codes outside 1-6
void FromFrameCount(Value& tc, uint32_t count);    // unknown codes as drop frame
void Add(Value& a, const Value& b);
void Subtract(Value& a, const Value& b);
int Compare(const Value& a, const Value& b);
void Increment(Value& tc);
void Decrement(Value& tc);
void FromNanos(int64_t time, Value& tc);           // wrapped into one day
int64_t ToNanos(const Value& tc);
int64_t ClockToNanos(double frames_per_second, const Value& tc);
// Reads "hh:mm:ss:ff" and its shorter forms from text[0, length); keeps rate.
void FromText(const wchar_t* text, uint64_t length, Value& tc);

}  // namespace smpte
}  // namespace kx
