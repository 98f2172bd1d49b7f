// A reference model of sample layouts and conversion rules for the audio
// tests, written independently of the kernels: values are decoded from bytes
// to exact numbers, converted with long double arithmetic, and encoded back.
#pragma once
#include <windows.h>
#include <mmreg.h>
#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kx.h"

namespace audiotest {

struct TypeDesc {
  DWORD type;
  const char* name;
  int bytes;    // bytes per sample in a buffer
  int width;    // bits of the value (float: 32/64)
  bool isFloat;
  bool be;      // most significant byte first
  int offset;   // offset binary
  bool slot;    // 24-bit value in a 32-bit slot that may hold more
  WORD tag;     // a format tag that gives this type
  WORD bits;    // wBitsPerSample of that format
};

inline const std::vector<TypeDesc>& Types() {
  static const std::vector<TypeDesc> t = {
      {KX_ST_PCM8, "PCM8", 1, 8, false, false, 128, false, 1, 8},
      {KX_ST_PCM16, "PCM16", 2, 16, false, false, 0, false, 1, 16},
      {KX_ST_PCM24, "PCM24", 3, 24, false, false, 0, false, 1, 24},
      {KX_ST_PCM32, "PCM32", 4, 32, false, false, 0, false, 1, 32},
      {KX_ST_FLOAT32, "FLOAT32", 4, 32, true, false, 0, false, 3, 32},
      {KX_ST_FLOAT64, "FLOAT64", 8, 64, true, false, 0, false, 3, 64},
      {KX_ST_PCM24UNPACKED, "PCM24UNPACKED", 4, 24, false, false, 0, true, 0xFE00, 32},
      {KX_ST_PCM8S, "PCM8S", 1, 8, false, false, 0, false, 0xFE01, 8},
      {KX_ST_PCM16BE, "PCM16BE", 2, 16, false, true, 0, false, 0xFE02, 16},
      {KX_ST_PCM24BE, "PCM24BE", 3, 24, false, true, 0, false, 0xFE02, 24},
      {KX_ST_PCM32BE, "PCM32BE", 4, 32, false, true, 0, false, 0xFE02, 32},
      {KX_ST_PCM16IN32, "PCM16IN32", 4, 16, false, false, 0, false, 0xFE03, 16},
      {KX_ST_PCM24IN32, "PCM24IN32", 4, 24, false, false, 0, false, 0xFE03, 24},
  };
  return t;
}

inline const TypeDesc& Desc(DWORD type) {
  for (auto& d : Types())
    if (d.type == type) return d;
  static const TypeDesc none{};
  return none;
}

inline WAVEFORMATEX Format(DWORD type, WORD channels) {
  const TypeDesc& d = Desc(type);
  WAVEFORMATEX f{};
  f.wFormatTag = d.tag;
  f.nChannels = channels;
  f.nSamplesPerSec = 48000;
  f.wBitsPerSample = d.bits;
  f.nBlockAlign = WORD(channels * d.bytes);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

// The stored value of an integer sample (a slot: all of its 32 bits).
inline int64_t DecodeInt(const TypeDesc& d, const uint8_t* p) {
  uint64_t w = 0;
  int n = d.bytes;
  for (int i = 0; i < n; ++i) w |= uint64_t(p[d.be ? n - 1 - i : i]) << (8 * i);
  int bits = (d.slot || d.bytes * 8 == d.width) ? n * 8 : d.width;
  w &= (bits == 64 ? ~0ull : ((1ull << bits) - 1));
  int64_t v = int64_t(w);
  if (!d.offset && (w >> (bits - 1)) & 1) v -= int64_t(1) << bits;
  return v - d.offset;
}

inline void EncodeInt(const TypeDesc& d, uint8_t* p, int64_t v) {
  uint64_t w = uint64_t(v + d.offset);
  for (int i = 0; i < d.bytes; ++i) p[d.be ? d.bytes - 1 - i : i] = uint8_t(w >> (8 * i));
}

inline long double DecodeFloat(const TypeDesc& d, const uint8_t* p) {
  if (d.bytes == 4) { float f; memcpy(&f, p, 4); return f; }
  double x; memcpy(&x, p, 8); return x;
}

inline void EncodeFloat(const TypeDesc& d, uint8_t* p, long double y) {
  if (d.bytes == 4) { float f = float(y); memcpy(p, &f, 4); }
  else { double x = double(y); memcpy(p, &x, 8); }
}

// A sample on the ToFloat scale (full scale +-1.0), slots unclipped.
inline long double ToScale(const TypeDesc& d, const uint8_t* p) {
  if (d.isFloat) return DecodeFloat(d, p);
  return ldexpl((long double)DecodeInt(d, p), -(d.width - 1));
}

// Stores y by the destination's rule: saturate after truncation toward
// zero (NaN: negative full scale), or as a float.
inline void StoreScale(const TypeDesc& d, uint8_t* p, long double y) {
  if (d.isFloat) { EncodeFloat(d, p, y); return; }
  const long double lo = -ldexpl(1, d.width - 1), hi = ldexpl(1, d.width - 1) - 1;
  long double v = std::isnan(y) ? lo : truncl(y * ldexpl(1, d.width - 1));
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  EncodeInt(d, p, int64_t(v));
}

// Integer width change: shift, rounding toward minus infinity; a slot is
// first limited to 24 bits.
inline void StoreExact(const TypeDesc& dd, uint8_t* p, const TypeDesc& sd, const uint8_t* s) {
  int64_t v = DecodeInt(sd, s);
  if (sd.slot) v = v < -8388608 ? -8388608 : v > 8388607 ? 8388607 : v;
  long double x = floorl(ldexpl((long double)v, dd.width - sd.width));
  EncodeInt(dd, p, int64_t(x));
}

// Bytes of one sample compared; NaN matches any NaN of the same float type.
inline bool SameSample(const TypeDesc& d, const uint8_t* a, const uint8_t* b) {
  if (d.isFloat) {
    long double x = DecodeFloat(d, a), y = DecodeFloat(d, b);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  }
  return memcmp(a, b, d.bytes) == 0;
}

inline std::string Hex(const uint8_t* p, int n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < n; ++i) { s += digits[p[i] >> 4]; s += digits[p[i] & 15]; s += ' '; }
  return s;
}

// Source samples at the extremes of each type, as bytes.
inline std::vector<uint8_t> ExtremeSamples(const TypeDesc& d) {
  std::vector<uint8_t> out;
  auto addInt = [&](int64_t v) { size_t n = out.size(); out.resize(n + d.bytes); EncodeInt(d, &out[n], v); };
  auto addFloat = [&](long double v) { size_t n = out.size(); out.resize(n + d.bytes); EncodeFloat(d, &out[n], v); };
  if (d.isFloat) {
    for (long double v : {0.0L, -0.0L, 1.0L, -1.0L, 0.5L, -0.5L, 0.99999L, -0.00001L, 1.5L, -1.5L, 300.0L,
                          -300.0L, 1e30L, -1e30L, 1e-40L, 0.999969482421875L /* 32767/32768 */,
                          -0.0039215L, 0.00390625L, 4.656612873077393e-10L})
      addFloat(v);
    addFloat(std::numeric_limits<long double>::quiet_NaN());
    addFloat(-std::numeric_limits<long double>::quiet_NaN());
    addFloat(std::numeric_limits<long double>::infinity());
    addFloat(-std::numeric_limits<long double>::infinity());
    return out;
  }
  const int64_t lo = -(int64_t(1) << (d.width - 1)), hi = (int64_t(1) << (d.width - 1)) - 1;
  for (int64_t v : {lo, lo + 1, int64_t(-1), int64_t(0), int64_t(1), hi - 1, hi, lo / 2, hi / 3,
                    int64_t(0x5A5A5A5A) >> (32 - d.width), int64_t(-0x123456) >> (24 - (d.width < 24 ? d.width : 24))})
    addInt(v);
  if (d.slot)
    for (int64_t v : {int64_t(0x00900000), int64_t(-0x00900000), int64_t(INT32_MAX), int64_t(INT32_MIN)}) addInt(v);
  return out;
}

// A buffer with guard bytes on both sides that must stay untouched.
class Guarded {
 public:
  static constexpr size_t kGuard = 32;
  static constexpr uint8_t kFill = 0xA5;
  explicit Guarded(size_t size, size_t align = 0, uint8_t fill = 0xCC)
      : store_(size + 2 * kGuard + 16 + align, kFill), size_(size) {
    uintptr_t base = reinterpret_cast<uintptr_t>(store_.data()) + kGuard;
    base = (base + 15) & ~uintptr_t(15);
    data_ = reinterpret_cast<uint8_t*>(base + align);
    std::memset(data_, fill, size);
  }
  uint8_t* data() { return data_; }
  size_t size() const { return size_; }
  bool GuardsIntact() const {
    for (const uint8_t* p = store_.data(); p < data_; ++p)
      if (*p != kFill) return false;
    for (const uint8_t* p = data_ + size_; p < store_.data() + store_.size(); ++p)
      if (*p != kFill) return false;
    return true;
  }

 private:
  std::vector<uint8_t> store_;
  uint8_t* data_;
  size_t size_;
};

// The calling thread's x87 control word.
inline unsigned short X87ControlWord() {
  unsigned short cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
inline void SetX87ControlWord(unsigned short cw) { asm volatile("fldcw %0" : : "m"(cw)); }

// Control words a caller may have set, which no result may depend on:
// precision 64, 53 and 24 bits, rounding down and toward zero.
constexpr unsigned short kCallerX87[] = {0x037F, 0x027F, 0x007F, 0x077F, 0x0F7F};
// The state the rules are computed in.
constexpr unsigned short kDefaultX87 = 0x037F;

// Runs f with the x87 control word cw; true when f left cw as it was.
template <class F>
bool UnderX87(unsigned short cw, F f) {
  const unsigned short saved = X87ControlWord();
  SetX87ControlWord(cw);
  f();
  const unsigned short after = X87ControlWord();
  SetX87ControlWord(saved);
  return after == cw;
}

// Bytes that end where a no-access page begins: reading one byte past them
// faults.
class PageEnd {
 public:
  explicit PageEnd(size_t size) {
#if defined(_WIN32)
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_ = si.dwPageSize;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (base_ && !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old)) Release();
#else
    page_ = size_t(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    if (base_ && mprotect(base_ + page_, page_, PROT_NONE) != 0) Release();
#endif
    if (base_ && size <= page_) data_ = base_ + page_ - size;
  }
  ~PageEnd() { Release(); }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  uint8_t* data() const { return data_; }  // null when the pages could not be made

 private:
  void Release() {
    if (!base_) return;
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, 2 * page_);
#endif
    base_ = data_ = nullptr;
  }
  size_t page_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

}  // namespace audiotest
