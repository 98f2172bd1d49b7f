// Sample layouts and the per-sample conversion rules of the audio kernels.
//
// Pure computation: no system header, no system call, so that the copy
// kernels and buffer operations can also be built natively (and run under
// sanitizers). Integers in buffers are read and written through their bytes;
// the host is little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The kernels are handed out as __stdcall function pointers on 32-bit x86.
#if defined(__i386__)
#define KX_KERNEL_CALL __attribute__((stdcall))
#else
#define KX_KERNEL_CALL
#endif

// Entry points of SIMD code realign the stack: a thread's stack on 32-bit
// Windows is only 4-byte aligned, and vector spills need 16.
#if defined(__i386__)
#define KX_SIMD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define KX_SIMD_ENTRY
#endif

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the kernels assume a little-endian host");

namespace kx::audio {

// Sample-type codes (the exported KX_ST_* values).
enum : uint32_t {
  kUnknown = 0x00,
  kPcm8 = 0x10,
  kPcm16 = 0x11,
  kPcm24 = 0x12,
  kPcm32 = 0x13,
  kFloat32 = 0x20,
  kFloat64 = 0x21,
  kPcm24Unpacked = 0x30,
  kPcm8S = 0x31,
  kPcm16BE = 0x40,
  kPcm24BE = 0x41,
  kPcm32BE = 0x42,
  kPcm16In32 = 0x80,
  kPcm24In32 = 0x81,
};

// One memory layout of a sample.
struct Layout {
  uint32_t type;
  uint8_t bytes;      // bytes one sample occupies (slot or container size)
  uint8_t width;      // bits of the value: integer width, or 32/64 for floats
  bool isFloat;
  bool bigEndian;     // most significant byte first
  uint8_t offset;     // 128 for offset binary (silence 0x80), else 0
  bool slot;          // value held in a wider slot that may exceed the width (Clip24)
  // What the sample-type queries report.
  uint8_t reportBytes;
  uint8_t reportBits;
  uint16_t tagBack;
};

// The sample types: code, layout, and what the queries report.
constexpr Layout kLayouts[] = {
    // type          bytes width float  BE     off  slot   | bytes bits tag back
    {kUnknown,       0,    0,    false, false, 0,   false,   0,    0,   0x0000},
    {kPcm8,          1,    8,    false, false, 128, false,   1,    8,   0x0001},
    {kPcm16,         2,    16,   false, false, 0,   false,   2,    16,  0x0001},
    {kPcm24,         3,    24,   false, false, 0,   false,   3,    24,  0x0001},
    {kPcm32,         4,    32,   false, false, 0,   false,   4,    32,  0x0001},
    {kFloat32,       4,    32,   true,  false, 0,   false,   4,    32,  0x0003},
    {kFloat64,       8,    64,   true,  false, 0,   false,   8,    64,  0x0003},
    {kPcm24Unpacked, 4,    24,   false, false, 0,   true,    4,    32,  0xFE00},
    {kPcm8S,         1,    8,    false, false, 0,   false,   1,    8,   0xFE01},
    {kPcm16BE,       2,    16,   false, true,  0,   false,   2,    16,  0xFE02},
    {kPcm24BE,       3,    24,   false, true,  0,   false,   3,    24,  0xFE02},
    {kPcm32BE,       4,    32,   false, true,  0,   false,   4,    32,  0xFE02},
    {kPcm16In32,     4,    16,   false, false, 0,   false,   0,    0,   0x0000},
    {kPcm24In32,     4,    24,   false, false, 0,   false,   0,    0,   0x0000},
};

constexpr const Layout& LayoutOf(uint32_t type) {
  for (const Layout& l : kLayouts)
    if (l.type == type) return l;
  return kLayouts[0];
}

// ---------------------------------------------------------------------------
// Reading and writing one sample.
// ---------------------------------------------------------------------------

inline uint32_t Load32(const uint8_t* p) { uint32_t w; std::memcpy(&w, p, 4); return w; }
inline void Store32(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

// The value of an integer sample as a signed integer of its width; a slot
// type gives its whole 32-bit slot.
template <uint32_t T>
inline int32_t ReadInt(const uint8_t* p) {
  constexpr Layout L = LayoutOf(T);
  static_assert(!L.isFloat && L.bytes != 0, "integer sample types only");
  if constexpr (L.bytes == 1) {
    return L.offset ? int32_t(p[0]) - L.offset : int32_t(int8_t(p[0]));
  } else if constexpr (L.bytes == 2) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    if constexpr (L.bigEndian) w = uint16_t((w >> 8) | (w << 8));
    return int16_t(w);
  } else if constexpr (L.bytes == 3) {
    uint32_t w = L.bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8)
                             : (uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8);
    return int32_t(w) >> 8;
  } else {
    uint32_t w = Load32(p);
    if constexpr (L.bigEndian) w = __builtin_bswap32(w);
    if constexpr (L.width < 32 && !L.slot) return int32_t(w << (32 - L.width)) >> (32 - L.width);
    return int32_t(w);
  }
}

// Stores v, a value in the range of the type's width.
template <uint32_t T>
inline void WriteInt(uint8_t* p, int32_t v) {
  constexpr Layout L = LayoutOf(T);
  static_assert(!L.isFloat && L.bytes != 0, "integer sample types only");
  uint32_t w = uint32_t(v);
  if constexpr (L.bytes == 1) {
    p[0] = uint8_t(w + L.offset);
  } else if constexpr (L.bytes == 2) {
    uint16_t h = uint16_t(w);
    if constexpr (L.bigEndian) h = uint16_t((h >> 8) | (h << 8));
    std::memcpy(p, &h, 2);
  } else if constexpr (L.bytes == 3) {
    if constexpr (L.bigEndian) {
      p[0] = uint8_t(w >> 16); p[1] = uint8_t(w >> 8); p[2] = uint8_t(w);
    } else {
      p[0] = uint8_t(w); p[1] = uint8_t(w >> 8); p[2] = uint8_t(w >> 16);
    }
  } else {
    if constexpr (L.bigEndian) w = __builtin_bswap32(w);
    Store32(p, w);
  }
}

// Clip24: the range of a 24-bit value.
constexpr int32_t kMin24 = -8388608, kMax24 = 8388607;
inline int32_t Clip24(int32_t v) { return v < kMin24 ? kMin24 : v > kMax24 ? kMax24 : v; }

// Exact rule: an integer changes width by shifting (Widen: new low bits 0;
// Narrow: arithmetic right shift, rounding toward minus infinity). A slot
// source is first limited to its 24-bit range.
template <uint32_t D, uint32_t S>
inline void ConvertExact(uint8_t* d, const uint8_t* s) {
  constexpr Layout LD = LayoutOf(D), LS = LayoutOf(S);
  int32_t v = ReadInt<S>(s);
  if constexpr (LS.slot) v = Clip24(v);
  if constexpr (LD.width > LS.width) v = int32_t(uint32_t(v) << (LD.width - LS.width));
  else if constexpr (LD.width < LS.width) v >>= (LS.width - LD.width);
  WriteInt<D>(d, v);
}

// ToFloat: the sample on the scale where full scale is +-1.0 (an exact power
// of two for integers; a slot is taken unclipped).
template <uint32_t S>
inline double ToFloat(const uint8_t* s) {
  constexpr Layout L = LayoutOf(S);
  if constexpr (L.isFloat && L.bytes == 4) {
    float x; std::memcpy(&x, s, 4); return x;
  } else if constexpr (L.isFloat) {
    double x; std::memcpy(&x, s, 8); return x;
  } else {
    return double(ReadInt<S>(s)) * (1.0 / double(1u << (L.width - 1)));
  }
}

// FromFloat for widths 8, 16 and 24: y is scaled to the integer range and
// clipped in floating point before it is truncated toward zero, so that a
// large overload saturates instead of overflowing. NaN gives negative full
// scale. Returns the value of the given width.
template <int Width>
inline int32_t FromFloatScaled(double y) {
  constexpr double lo = -double(1 << (Width - 1)), hi = double((1 << (Width - 1)) - 1);
  y *= double(1 << (Width - 1));
  if (!(y > lo)) return int32_t(lo);
  if (y >= hi) return int32_t(hi);
  return int32_t(y);
}

// FromFloat32: scaled by 2^31; below -2^31 (and NaN) gives 0x80000000,
// above 2147483647 gives 0x7FFFFFFF, the rest is truncated toward zero.
inline int32_t FromFloat32(double y) {
  y *= 2147483648.0;
  if (!(y > -2147483648.0)) return INT32_MIN;
  if (y > 2147483647.0) return INT32_MAX;
  return int32_t(y);
}

// Stores y (on the ToFloat scale) by the destination's rule: FromFloat,
// FromFloat32, or as a float (double to float rounds to nearest).
template <uint32_t D>
inline void StoreFloat(uint8_t* d, double y) {
  constexpr Layout L = LayoutOf(D);
  if constexpr (L.isFloat && L.bytes == 4) {
    float x = float(y); std::memcpy(d, &x, 4);
  } else if constexpr (L.isFloat) {
    std::memcpy(d, &y, 8);
  } else if constexpr (L.width == 32) {
    WriteInt<D>(d, FromFloat32(y));
  } else {
    WriteInt<D>(d, FromFloatScaled<L.width>(y));
  }
}

// Float rule for one sample: ToFloat, times the gain unless unity, stored.
template <uint32_t D, uint32_t S>
inline void ConvertFloat(uint8_t* d, const uint8_t* s) {
  StoreFloat<D>(d, ToFloat<S>(s));
}
template <uint32_t D, uint32_t S>
inline void ConvertFloatGain(uint8_t* d, const uint8_t* s, double gain) {
  StoreFloat<D>(d, ToFloat<S>(s) * gain);
}

// The row of a table of type pairs (rows with fields dst and src) for
// one pair, or null when the table has none.
template <class Row, size_t N>
constexpr const Row* FindTypePair(const Row (&rows)[N], uint32_t dstType, uint32_t srcType) {
  for (const Row& r : rows)
    if (r.dst == dstType && r.src == srcType) return &r;
  return nullptr;
}

}  // namespace kx::audio
