// Conversions of floating-point results to integers that stay defined for
// every input: NaN gives 0, values beyond the range give its nearest end.
#pragma once
#include <cmath>
#include <cstdint>

namespace kx {

inline int64_t TruncToInt64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(v);
}

inline int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

inline uint32_t TruncToUInt32(double v) {
  if (!(v == v) || v <= 0) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return uint32_t(v);
}

}  // namespace kx
