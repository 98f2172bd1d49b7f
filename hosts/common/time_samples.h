// Measured times written out for a distribution plot: one time in
// microseconds a line, in ascending order. Used after a run, never per cycle.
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
