// The chaos run's random numbers: splitmix64, so that one seed gives the same
// sequence of steps on every machine and with every compiler.
#pragma once
#include <cstdint>

namespace chaos {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [lo, hi] (inclusive); lo when hi < lo.
  int64_t Range(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  // One element of a table.
  template <typename T, size_t N>
  const T& Pick(const T (&table)[N]) {
    return table[Next() % N];
  }

 private:
  uint64_t state_;
};

}  // namespace chaos
