// Time text core: clock times, musical positions and the field parsers of
// typed times. Pure computation, no system calls; the exported functions
// (kx_timetext.h) print through the formatted-text engine and read numbers
// through the locale's number readers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "smpte.h"
#include "text_fields.h"

namespace kx {
namespace timetext {

// Same layout as the exported record _kxposfmt.
struct PosFormat {
  uint32_t format;
  uint32_t sample_rate;
  double frame_rate;
  double tempo;  // quarter notes per minute
  int64_t offset;
  uint16_t beat_unit;
  uint16_t beats_per_measure;
  uint32_t ticks_per_quarter;
};
static_assert(sizeof(PosFormat) == 40, "position format record");

// Ticks of one beat of the beat unit (ticks per quarter x 4 / beat unit; a
// beat unit of 0 counts as a quarter) and beats a measure (at least 1).
int64_t BeatTicks(const PosFormat& f);
int64_t BeatsPerMeasure(const PosFormat& f);

// Clock time at frame_rate (rate code 0 or above 6), or SMPTE (codes 1-6).
void TimeToClock(int64_t time, smpte::Value& clock, double frame_rate);
int64_t ClockToTime(const smpte::Value& clock, double frame_rate);

// 0-based measure, beat and tick of a time at the format's tempo.
void TimeToMeasures(int64_t time, const PosFormat& f, uint32_t* measures, uint32_t* beats, uint32_t* ticks);

// Time of a 0-based measure, beat and tick.
int64_t MeasuresToTime(int64_t measure, int64_t beat, int64_t tick, const PosFormat& f);

// Measure and tick within it (0 ... ticks a measure - 1) of a tick count.
void SplitTicks(int64_t ticks, const PosFormat& f, int64_t* measure, int64_t* remainder);

// Parsers over text[0, length); *end receives the offset where reading
// stopped (see the field reader).
int64_t ReadMilliseconds(const wchar_t* text, size_t length, bool short_form, size_t* end);
int64_t ReadClockFrames(const wchar_t* text, size_t length, bool short_form, double frame_rate, size_t* end);
// The feet and musical readers take group's separator (null: none) inside a field, as
// those displays show their counts grouped; their fields are 64-bit.
int64_t ReadFeetAndFrames(const wchar_t* text, size_t length, double frame_rate, bool forty_per_foot,
                          const FieldGroup* group = nullptr);
int64_t ReadMusicTime(const wchar_t* text, size_t length, const PosFormat& f, uint32_t flags,
                      const FieldGroup* group = nullptr);
int64_t ReadMeasuresBeatsTicks(const wchar_t* text, size_t length, const PosFormat& f, int base,
                               uint32_t tick_divisor, int64_t* measures, int64_t* beats, int64_t* ticks);
int64_t ReadBeatsTicks(const wchar_t* text, size_t length, const PosFormat& f, uint32_t tick_divisor,
                       int64_t* beats, int64_t* ticks);

}  // namespace timetext
}  // namespace kx
