// The table of format-copy kernels: one kernel per pair of destination and
// source sample type, generated from its rule.
#include "format_copy_kernels.h"

#include <array>
#include <utility>

namespace kx::audio {
namespace {

constexpr uint32_t kTypes[] = {kPcm8,   kPcm16,         kPcm24, kPcm32,   kFloat32, kFloat64,
                               kPcm24Unpacked, kPcm8S, kPcm16BE, kPcm24BE, kPcm32BE};
constexpr size_t kN = sizeof(kTypes) / sizeof(kTypes[0]);

// Rows are destinations, columns sources, both in the order of kTypes.
// "E" exact at unity gain, "F" Float rule, "=" copy, "" no kernel;
// "*" marks the pairs with processor-specific variants.
constexpr const char* kRules[kN][kN] = {
    //                 8     16    24    32    F32   F64   U24   8S    16BE  24BE  32BE
    /* PCM8        */ {"=",  "E",  "E",  "E",  "F*", "F*", "E",  "E",  "F",  "F",  "F"},
    /* PCM16       */ {"E",  "=",  "E",  "E",  "F*", "F*", "E",  "E",  "E",  "E",  "F"},
    /* PCM24       */ {"E",  "E",  "=",  "E",  "F*", "F*", "E",  "E",  "F",  "E",  "F"},
    /* PCM32       */ {"E",  "E",  "E",  "=",  "F",  "F",  "E",  "E",  "F",  "E",  "E"},
    /* FLOAT32     */ {"F",  "F*", "F",  "F",  "=",  "F",  "F",  "F",  "F",  "F",  "F"},
    /* FLOAT64     */ {"F",  "F*", "F",  "F",  "F",  "=",  "F",  "F",  "F",  "F",  "F"},
    /* PCM24UNPACK */ {"E",  "E",  "E",  "E",  "F",  "F",  "=",  "E",  "F",  "E",  "F"},
    /* PCM8S       */ {"E",  "E",  "E",  "E",  "F",  "F",  "E",  "=",  "F",  "F",  "F"},
    /* PCM16BE     */ {"F",  "E",  "F",  "E",  "F",  "F",  "",   "F",  "=",  "F",  ""},
    /* PCM24BE     */ {"F",  "E",  "E",  "E",  "F",  "F",  "",   "F",  "F",  "=",  ""},
    /* PCM32BE     */ {"F",  "F",  "F",  "E",  "F",  "F",  "F",  "F",  "F",  "F",  "="},
};

template <size_t Row, size_t Col>
constexpr FormatCopyFn Cell() {
  constexpr char rule = kRules[Row][Col][0];
  constexpr uint32_t D = kTypes[Row], S = kTypes[Col];
  if constexpr (rule == '=') return &FormatKernel<D, S, '='>;
  else if constexpr (rule == 'E') return &FormatKernel<D, S, 'E'>;
  else if constexpr (rule == 'F') return &FormatKernel<D, S, 'F'>;
  else return nullptr;
}

template <size_t... I>
constexpr std::array<FormatCopyFn, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
  return {Cell<I / kN, I % kN>()...};
}

const std::array<FormatCopyFn, kN * kN> kKernels = MakeTable(std::make_index_sequence<kN * kN>());

constexpr int IndexOf(uint32_t type) {
  for (size_t i = 0; i < kN; ++i)
    if (kTypes[i] == type) return int(i);
  return -1;
}

constexpr int CountKernels() {
  int n = 0;
  for (auto& row : kRules)
    for (const char* cell : row) n += cell[0] != 0;
  return n;
}
static_assert(CountKernels() == 117, "one kernel per supported pair");

}  // namespace

bool IsMarkedFormatPair(uint32_t dstType, uint32_t srcType) {
  int r = IndexOf(dstType), c = IndexOf(srcType);
  return r >= 0 && c >= 0 && kRules[r][c][0] != 0 && kRules[r][c][1] == '*';
}

FormatCopyFn PlainFormatCopy(uint32_t dstType, uint32_t srcType) {
  int r = IndexOf(dstType), c = IndexOf(srcType);
  if (r < 0 || c < 0) return nullptr;
  return kKernels[size_t(r) * kN + size_t(c)];
}

}  // namespace kx::audio
