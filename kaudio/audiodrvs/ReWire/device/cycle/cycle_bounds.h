// The bounds the device applies to a mixer's cycle records: how much of a
// record it copies into the shared block, how many frames a cycle serves,
// and the room of the mixer's event list. The size words and counts are the
// mixer's and never validated, only held within what the records hold.
#pragma once
#include <stdint.h>

#include "interface/rewire_records.h"
#include "interface/shared_block.h"

namespace kx {

// Bytes of a cycle record copied into the block's cycle area: its size
// word, held within 0 ... kCycleAreaBytes.
inline uint32_t CycleRecordBytes(int32_t size) {
  return size <= 0 ? 0 : size > int32_t(kCycleAreaBytes) ? kCycleAreaBytes : uint32_t(size);
}

// Frames a cycle serves: those requested, at most maxFrames (none for a
// maximum of 0 or less).
inline uint32_t FramesToServe(uint32_t requested, int32_t maxFrames) {
  uint32_t limit = maxFrames > 0 ? uint32_t(maxFrames) : 0;
  return requested < limit ? requested : limit;
}

// Whether the mixer's event list takes one more event.
inline bool HasRoom(const CycleOutputRecord* out) {
  const EventListHeader& list = out->events;
  return list.events && list.count >= 0 && list.count < list.capacity;
}

// Appends one event; only after HasRoom.
inline void AppendToList(CycleOutputRecord* out, const MixerEvent& e) {
  out->events.events[out->events.count] = e;
  out->events.count++;
}

}  // namespace kx
