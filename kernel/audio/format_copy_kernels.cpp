// The table of format-copy kernels: one kernel per pair of destination and
// source sample type, generated from its rule.
#include "format_copy_kernels.h"

#include "rule_table.h"

namespace kx::audio {
namespace {

// The family: its types, its rules and its kernel.
struct FormatCopyFamily {
  using Fn = FormatCopyFn;

  static constexpr uint32_t kTypes[] = {kPcm8,   kPcm16,         kPcm24, kPcm32,   kFloat32, kFloat64,
                                        kPcm24Unpacked, kPcm8S, kPcm16BE, kPcm24BE, kPcm32BE};
  static constexpr size_t kN = sizeof(kTypes) / sizeof(kTypes[0]);

  // Rows are destinations, columns sources, both in the order of kTypes.
  // "E" exact at unity gain, "F" Float rule, "=" copy, "" no kernel;
  // "*" marks the pairs with processor-specific variants.
  static constexpr const char* kRules[kN][kN] = {
      //                 8     16    24    32    F32   F64   U24   8S    16BE  24BE  32BE
      /* PCM8        */ {"=",  "E",  "E",  "E",  "F*", "F*", "E",  "E",  "F",  "F",  "F"},
      /* PCM16       */ {"E",  "=*", "E",  "E",  "F*", "F*", "E",  "E",  "E",  "E",  "F"},
      /* PCM24       */ {"E",  "E",  "=*", "E",  "F*", "F*", "E",  "E",  "F",  "E",  "F"},
      /* PCM32       */ {"E",  "E",  "E",  "=",  "F*", "F",  "E",  "E",  "F",  "E",  "E"},
      /* FLOAT32     */ {"F",  "F*", "F*", "F*", "=",  "F",  "F*", "F",  "F",  "F",  "F"},
      /* FLOAT64     */ {"F",  "F*", "F",  "F",  "F",  "=",  "F",  "F",  "F",  "F",  "F"},
      /* PCM24UNPACK */ {"E",  "E",  "E",  "E",  "F*", "F",  "=",  "E",  "F",  "E",  "F"},
      /* PCM8S       */ {"E",  "E",  "E",  "E",  "F",  "F",  "E",  "=",  "F",  "F",  "F"},
      /* PCM16BE     */ {"F",  "E",  "F",  "E",  "F",  "F",  "",   "F",  "=",  "F",  ""},
      /* PCM24BE     */ {"F",  "E",  "E",  "E",  "F",  "F",  "",   "F",  "F",  "=",  ""},
      /* PCM32BE     */ {"F",  "F",  "F",  "E",  "F",  "F",  "F",  "F",  "F",  "F",  "="},
  };

  template <uint32_t D, uint32_t S, char Rule>
  static constexpr Fn kKernel = &FormatKernel<D, S, Rule>;
};

using FormatCopyTable = RuleTable<FormatCopyFamily>;
static_assert(FormatCopyTable::CountKernels() == 117, "one kernel per supported pair");

}  // namespace

bool IsMarkedFormatPair(uint32_t dstType, uint32_t srcType) {
  const char* rule = FormatCopyTable::Rule(dstType, srcType);
  return rule && rule[0] != 0 && rule[1] == '*';
}

FormatCopyFn PlainFormatCopy(uint32_t dstType, uint32_t srcType) { return FormatCopyTable::Kernel(dstType, srcType); }

}  // namespace kx::audio
