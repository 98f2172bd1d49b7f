// A single-producer single-consumer ring of messages in shared memory.
//
// Messages are framed by their 16-bit length (little-endian, then the bytes,
// wrapping at the end of the storage). The two indices count bytes ever
// written and ever read (free-running 32-bit counters); the storage is a
// power of two, so index % storage is the position. Only the producer writes
// `write` and only the consumer writes `read`; each publishes with an
// interlocked exchange (a full barrier) after its copy, and reads the other's
// index with an interlocked read. No lock, no kernel object.
//
// The geometry (storage, limit, capacity, where the bytes are) is taken from
// the shared control once, checked, and kept by each side in a RingView: a
// peer that scribbles over the shared control can make messages wrong but
// never makes either side write outside its storage or the caller's buffer.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string.h>

namespace rwlib {

constexpr uint32_t kFrameBytes = 2;           // the 16-bit length before each message
constexpr uint32_t kMaxRingCapacity = 65535;  // largest message a 16-bit length frames

struct alignas(64) RingControl {
  volatile LONG write;
  uint8_t pad0[60];
  volatile LONG read;
  uint8_t pad1[60];
};
static_assert(sizeof(RingControl) == 128, "RingControl");

// Bytes of storage for a ring of `capacity`: room for one largest message
// with its frame, rounded up to a power of two.
inline uint32_t RingStorageBytes(uint32_t capacity) {
  uint32_t need = capacity + kFrameBytes, storage = 16;
  while (storage < need) storage <<= 1;
  return storage;
}

inline LONG AtomicRead(volatile LONG* p) { return InterlockedCompareExchange(p, 0, 0); }

class RingView {
 public:
  RingView() = default;
  RingView(RingControl* control, uint8_t* storage, uint32_t storageBytes, uint32_t capacity)
      : control_(control), data_(storage), storage_(storageBytes), capacity_(capacity),
        limit_(capacity + kFrameBytes) {}

  uint32_t capacity() const { return capacity_; }

  bool Fits(uint32_t size) const {
    if (size == 0 || size > capacity_) return false;
    uint32_t used = uint32_t(control_->write) - uint32_t(AtomicRead(&control_->read));
    return used <= limit_ && size + kFrameBytes <= limit_ - used;
  }

  // Producer: queues one message; false when it does not fit now.
  bool Send(const void* bytes, uint32_t size) {
    if (!Fits(size)) return false;
    uint32_t w = uint32_t(control_->write);
    uint8_t frame[kFrameBytes] = {uint8_t(size & 0xFF), uint8_t(size >> 8)};
    CopyIn(w, frame, kFrameBytes);
    CopyIn(w + kFrameBytes, bytes, size);
    InterlockedExchange(&control_->write, LONG(w + kFrameBytes + size));
    return true;
  }

  // Consumer: size of the next message, 0 when none (or when the frame is
  // not one this ring could hold: then the ring is emptied).
  uint32_t Peek() {
    uint32_t r = uint32_t(control_->read);
    uint32_t available = uint32_t(AtomicRead(&control_->write)) - r;
    if (available == 0) return 0;
    uint32_t size = 0;
    if (available >= kFrameBytes) {
      uint8_t frame[kFrameBytes];
      CopyOut(r, frame, kFrameBytes);
      size = frame[0] | (uint32_t(frame[1]) << 8);
    }
    if (available > limit_ || size == 0 || size > capacity_ || size + kFrameBytes > available) {
      Discard();
      return 0;
    }
    return size;
  }

  // Consumer: copies the next message into buffer (room for capacity()
  // bytes) and returns its size, 0 when none.
  uint32_t Read(void* buffer) {
    uint32_t size = Peek();
    if (size == 0) return 0;
    uint32_t r = uint32_t(control_->read);
    CopyOut(r + kFrameBytes, buffer, size);
    InterlockedExchange(&control_->read, LONG(r + kFrameBytes + size));
    return size;
  }

  // Consumer: drops everything queued so far.
  void Discard() { InterlockedExchange(&control_->read, AtomicRead(&control_->write)); }

 private:
  void CopyIn(uint32_t at, const void* src, uint32_t n) {
    uint32_t pos = at & (storage_ - 1), first = n < storage_ - pos ? n : storage_ - pos;
    memcpy(data_ + pos, src, first);
    memcpy(data_, static_cast<const uint8_t*>(src) + first, n - first);
  }
  void CopyOut(uint32_t at, void* dst, uint32_t n) const {
    uint32_t pos = at & (storage_ - 1), first = n < storage_ - pos ? n : storage_ - pos;
    memcpy(dst, data_ + pos, first);
    memcpy(static_cast<uint8_t*>(dst) + first, data_, n - first);
  }

  RingControl* control_ = nullptr;
  uint8_t* data_ = nullptr;
  uint32_t storage_ = 0;
  uint32_t capacity_ = 0;
  uint32_t limit_ = 0;
};

}  // namespace rwlib
