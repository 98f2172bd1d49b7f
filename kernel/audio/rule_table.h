// A kernel table generated from a rule table: one kernel per pair of
// destination and source sample type, instantiated at compile time from the
// pair's rule. Pure computation (see sample_layout.h).
//
// A family of kernels describes itself with a traits type:
//   using Fn = ...;                        the kernel pointer type
//   static constexpr uint32_t kTypes[];    the sample types, in table order
//   static constexpr const char* kRules[kN][kN];
//                                          rows destinations, columns
//                                          sources; each cell's first
//                                          character is its rule ('=', 'E'
//                                          or 'F'), "" for no kernel; the
//                                          rest of a cell is the family's own
//   template <uint32_t D, uint32_t S, char Rule>
//   static constexpr Fn kKernel;           the kernel of one rule
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kx::audio {

template <class Family>
class RuleTable {
 public:
  using Fn = typename Family::Fn;
  static constexpr size_t kN = sizeof(Family::kTypes) / sizeof(Family::kTypes[0]);
  static_assert(sizeof(Family::kRules) == kN * kN * sizeof(const char*), "a rule for every pair of types");

  // The position of a type in the table, or -1 when it has none.
  static constexpr int IndexOf(uint32_t type) {
    for (size_t i = 0; i < kN; ++i)
      if (Family::kTypes[i] == type) return int(i);
    return -1;
  }

  // The cell of a pair, or null when either type is not in the table.
  static constexpr const char* Rule(uint32_t dstType, uint32_t srcType) {
    const int r = IndexOf(dstType), c = IndexOf(srcType);
    if (r < 0 || c < 0) return nullptr;
    return Family::kRules[r][c];
  }

  // The number of pairs that have a kernel.
  static constexpr int CountKernels() {
    int n = 0;
    for (auto& row : Family::kRules)
      for (const char* cell : row) n += cell[0] != 0;
    return n;
  }

  // The kernel of a pair, or null when the pair has none.
  static Fn Kernel(uint32_t dstType, uint32_t srcType) {
    const int r = IndexOf(dstType), c = IndexOf(srcType);
    if (r < 0 || c < 0) return nullptr;
    return kKernels[size_t(r) * kN + size_t(c)];
  }

 private:
  template <size_t Row, size_t Col>
  static constexpr Fn Cell() {
    constexpr char rule = Family::kRules[Row][Col][0];
    static_assert(rule == 0 || rule == '=' || rule == 'E' || rule == 'F', "a known rule");
    if constexpr (rule == 0) return nullptr;
    else return Family::template kKernel<Family::kTypes[Row], Family::kTypes[Col], rule>;
  }

  template <size_t... I>
  static constexpr std::array<Fn, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
    return {Cell<I / kN, I % kN>()...};
  }

  static const std::array<Fn, kN * kN> kKernels;
};

// Constant-initialised: the table is complete before any code runs.
template <class Family>
const std::array<typename RuleTable<Family>::Fn, RuleTable<Family>::kN * RuleTable<Family>::kN>
    RuleTable<Family>::kKernels = RuleTable<Family>::MakeTable(std::make_index_sequence<kN * kN>());

}  // namespace kx::audio
