// Measured times: their percentiles, and written out for a distribution
// plot (one time in microseconds a line, in ascending order). Used after a
// run, never per cycle.
#pragma once
#include <algorithm>
#include <cstdio>
#include <vector>

inline bool WriteTimes(const wchar_t* path, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  FILE* f = _wfopen(path, L"w");
  if (!f) return false;
  for (double t : us) std::fprintf(f, "%.2f\n", t);
  return std::fclose(f) == 0;
}

// The value at fraction `p` (0 to 1) of the sorted times, the nearest rank;
// 0 for none.
template <typename T>
double Percentile(std::vector<T> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}
