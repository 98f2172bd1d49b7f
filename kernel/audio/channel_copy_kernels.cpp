// The table of channel-copy kernels: one kernel per pair of destination and
// source sample type, generated from its rule. No kernel mixes: every
// destination sample comes from one source sample.
#include "channel_copy_kernels.h"

#include <array>
#include <utility>

namespace kx::audio {
namespace {

constexpr uint32_t kTypes[] = {kPcm8,          kPcm16, kPcm24,   kPcm32,     kFloat32,  kFloat64,
                               kPcm24Unpacked, kPcm8S, kPcm24BE, kPcm16In32, kPcm24In32};
constexpr size_t kN = sizeof(kTypes) / sizeof(kTypes[0]);

// Rows are destinations, columns sources, both in the order of kTypes.
// "E" integer shift (Narrow, Widen, Clip24 of a slot source), "F" through
// the ToFloat scale, "=" the value's form unchanged (the bytes, or the bytes
// reversed) under the in-place guard, "" no kernel.
constexpr const char* kRules[kN][kN] = {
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
  for (uint32_t i = 0; i < frames; ++i, d += dstep, s += sstep) {
    if constexpr (Rule == '=' && D == S) std::memcpy(d, s, db);
    else if constexpr (Rule == 'F') ConvertFloat<D, S>(d, s);
    else ConvertExact<D, S>(d, s);
  }
}

template <size_t Row, size_t Col>
constexpr ChannelCopyFn Cell() {
  constexpr char rule = kRules[Row][Col][0];
  constexpr uint32_t D = kTypes[Row], S = kTypes[Col];
  if constexpr (rule == '=') return &ChannelKernel<D, S, '='>;
  else if constexpr (rule == 'E') return &ChannelKernel<D, S, 'E'>;
  else if constexpr (rule == 'F') return &ChannelKernel<D, S, 'F'>;
  else return nullptr;
}

template <size_t... I>
constexpr std::array<ChannelCopyFn, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
  return {Cell<I / kN, I % kN>()...};
}

const std::array<ChannelCopyFn, kN * kN> kKernels = MakeTable(std::make_index_sequence<kN * kN>());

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
static_assert(CountKernels() == 90, "one kernel per supported pair");

}  // namespace

ChannelCopyFn ChannelCopy(uint32_t dstType, uint32_t srcType) {
  int r = IndexOf(dstType), c = IndexOf(srcType);
  if (r < 0 || c < 0) return nullptr;
  return kKernels[size_t(r) * kN + size_t(c)];
}

}  // namespace kx::audio
