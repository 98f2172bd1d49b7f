// The table of channel-copy kernels: one kernel per pair of destination and
// source sample type, generated from its rule. No kernel mixes: every
// destination sample comes from one source sample.
#include "channel_copy_kernels.h"

#include "float_state.h"
#include "rule_table.h"

namespace kx::audio {
namespace {

template <uint32_t D, uint32_t S, char Rule>
__attribute__((noinline)) void ChannelRun(uint8_t* d, ptrdiff_t dstep, const uint8_t* s, ptrdiff_t sstep,
                                          uint32_t frames) {
  constexpr ptrdiff_t db = LayoutOf(D).bytes;
  for (uint32_t i = 0; i < frames; ++i, d += dstep, s += sstep) {
    if constexpr (Rule == '=' && D == S) std::memcpy(d, s, db);
    else if constexpr (Rule == 'F') ConvertFloat<D, S>(d, s);
    else ConvertExact<D, S>(d, s);
  }
}

template <uint32_t D, uint32_t S, char Rule>
void KX_KERNEL_CALL ChannelKernel(void* dst, int32_t dstChannels, int32_t dstChannel, const void* src,
                                  int32_t srcChannels, int32_t srcChannel, uint32_t frames) {
  constexpr ptrdiff_t db = LayoutOf(D).bytes, sb = LayoutOf(S).bytes;
  auto* d = static_cast<uint8_t*>(dst) + dstChannel * db;
  auto* s = static_cast<const uint8_t*>(src) + srcChannel * sb;
  const ptrdiff_t dstep = dstChannels * db, sstep = srcChannels * sb;
  if constexpr (Rule == '=') {
    // In-place guard: a channel copied onto itself into a wider frame.
    if (d == s && dstChannels > srcChannels) return;
  }
  if constexpr (Rule == 'F') {
    // Floating-point work under the state of the rules.
    ScopedX87 fpu;
    ChannelRun<D, S, Rule>(d, dstep, s, sstep, frames);
  } else {
    ChannelRun<D, S, Rule>(d, dstep, s, sstep, frames);
  }
}

// The family: its types, its rules and its kernel.
struct ChannelCopyFamily {
  using Fn = ChannelCopyFn;

  static constexpr uint32_t kTypes[] = {kPcm8,          kPcm16, kPcm24,   kPcm32,     kFloat32,  kFloat64,
                                        kPcm24Unpacked, kPcm8S, kPcm24BE, kPcm16In32, kPcm24In32};
  static constexpr size_t kN = sizeof(kTypes) / sizeof(kTypes[0]);

  // Rows are destinations, columns sources, both in the order of kTypes.
  // "E" integer shift (Narrow, Widen, Clip24 of a slot source), "F" through
  // the ToFloat scale, "=" the value's form unchanged (the bytes, or the bytes
  // reversed) under the in-place guard, "" no kernel.
  static constexpr const char* kRules[kN][kN] = {
      //                 8    16   24   32   F32  F64  U24  8S   24BE 16i32 24i32
      /* PCM8        */ {"=", "E", "E", "E", "F", "F", "E", "E", "F", "",   ""},
      /* PCM16       */ {"E", "=", "E", "E", "F", "F", "E", "E", "E", "E",  "E"},
      /* PCM24       */ {"E", "E", "=", "E", "F", "F", "E", "E", "=", "E",  "E"},
      /* PCM32       */ {"E", "E", "E", "=", "F", "F", "E", "E", "E", "E",  ""},
      /* FLOAT32     */ {"F", "F", "F", "F", "=", "F", "F", "F", "F", "F",  "F"},
      /* FLOAT64     */ {"F", "F", "F", "F", "F", "=", "F", "F", "",  "F",  "F"},
      /* PCM24UNPACK */ {"E", "E", "E", "E", "F", "F", "=", "E", "",  "E",  ""},
      /* PCM8S       */ {"E", "E", "E", "E", "F", "F", "E", "=", "",  "",   ""},
      /* PCM24BE     */ {"E", "E", "=", "E", "F", "",  "",  "",  "",  "",   ""},
      /* PCM16IN32   */ {"",  "E", "E", "",  "F", "",  "",  "",  "",  "",   ""},
      /* PCM24IN32   */ {"",  "E", "E", "",  "F", "",  "",  "",  "",  "",   ""},
  };

  template <uint32_t D, uint32_t S, char Rule>
  static constexpr Fn kKernel = &ChannelKernel<D, S, Rule>;
};

using ChannelCopyTable = RuleTable<ChannelCopyFamily>;
static_assert(ChannelCopyTable::CountKernels() == 90, "one kernel per supported pair");

}  // namespace

ChannelCopyFn PlainChannelCopy(uint32_t dstType, uint32_t srcType) { return ChannelCopyTable::Kernel(dstType, srcType); }

}  // namespace kx::audio
