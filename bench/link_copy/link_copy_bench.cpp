// The two copies of the link's audio path against memcpy of the same bytes,
// measured side by side in one run:
//  - the driver's channel split: every port's interleaved stereo render
//    buffer into its two channel buffers of the shared block
//    (RenderPortCycle, with a render callback that hands back a buffer
//    already rendered), against memcpy of the port's bytes into the same two
//    channel buffers;
//  - the device's copy-out: every requested channel buffer of the block into
//    the mixer's buffers (ServeChannels), against memcpy of the same bytes
//    from the same buffers.
//   bench_link_copy [--channels C] [--frames N]     (90 channels, 2048 frames)
// Best time of many repetitions; prints a table and "ROW|" lines for
// scripts/bench; never fails on time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "bench_clock.h"
#include "device/channel_serve.h"
#include "driver/cycle/pure/render_path.h"

namespace {

// Best seconds per call over rounds of repetitions.
template <class Fn>
double Best(Fn fn) {
  double best = 1e30;
  for (int round = 0; round < 15; ++round) {
    const double t0 = Now();
    for (int i = 0; i < 20; ++i) fn();
    best = std::min(best, (Now() - t0) / 20);
  }
  return best;
}

// The workstation's render: the port's buffer is already rendered; the call
// only says how many frames it holds.
int32_t Rendered(void*, uint32_t, float*, int32_t, int32_t room, rwdrv::TransportInfo*) { return room; }

void Row(const char* what, uint32_t channels, uint32_t frames, double t, double floor) {
  const double mb = double(channels) * frames * 4 / 1e6;
  std::printf("%-34s %9.1f us %8.0f MB/s   memcpy %9.1f us %8.0f MB/s   %5.2f x memcpy\n", what, t * 1e6, mb / t,
              floor * 1e6, mb / floor, t / floor);
  std::printf("ROW|%s|%u ch, %u frames|%.1f us|%.1f us memcpy|%.2f\n", what, channels, frames, t * 1e6, floor * 1e6,
              t / floor);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  uint32_t channels = 90, frames = 2048;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!wcscmp(argv[i], L"--channels")) channels = wcstoul(argv[++i], nullptr, 10);
    else if (!wcscmp(argv[i], L"--frames")) frames = wcstoul(argv[++i], nullptr, 10);
  }
  if (channels < 2 || channels > kMaxChannels || channels % 2 || frames < 1 || frames > 8192) return 1;
  const uint32_t ports = channels / 2;

  // Laid out as in the link: the block is a mapped view with the audio area
  // at H (channel k at H + k * frames * 4), the ports' render buffers come
  // from GlobalAlloc as the driver's ports take them (twice the cycle), the
  // mixer's buffers are the mixer's own allocations.
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uint32_t g = si.dwAllocationGranularity;
  const uint32_t h = (1128 + g - 1) / g * g;
  const uint32_t blockBytes = h + channels * frames * 4;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, blockBytes, nullptr);
  auto* view = mapping ? static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
  if (!view) return 2;
  float* block = reinterpret_cast<float*>(view + h);
  std::vector<float*> render(ports);
  for (uint32_t p = 0; p < ports; ++p) {
    render[p] = static_cast<float*>(GlobalLock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_t(frames) * 8 * 2)));
    if (!render[p]) return 2;
    for (uint32_t i = 0; i < 2 * frames; ++i) render[p][i] = float(p * 2 * frames + i) * (1.0f / 65536.0f);
  }
  std::vector<std::vector<float>> mixer(channels, std::vector<float>(frames));

  rwdrv::TransportInfo info = {};
  const rwdrv::RenderCall call{nullptr, Rendered};
  auto split = [&] {
    for (uint32_t p = 0; p < ports; ++p)
      rwdrv::RenderPortCycle(call, &block[size_t(2 * p) * frames], &block[size_t(2 * p + 1) * frames],
                             int32_t(frames), render[p], int32_t(frames), p == 0, false, info);
  };
  auto splitOnly = [&] {
    for (uint32_t p = 0; p < ports; ++p)
      rwdrv::SplitStereo(&block[size_t(2 * p) * frames], &block[size_t(2 * p + 1) * frames], render[p],
                         int32_t(frames));
  };
  auto splitFloor = [&] {
    for (uint32_t p = 0; p < ports; ++p)
      std::memcpy(&block[size_t(2 * p) * frames], render[p], size_t(frames) * 8);
  };

  std::vector<const float*> channelBuffers(kMaxChannels, nullptr);
  for (uint32_t k = 0; k < channels; ++k) channelBuffers[k] = &block[size_t(k) * frames];
  static CycleInputRecord in;
  static CycleOutputRecord out;
  in.size = sizeof in;
  for (uint32_t k = 0; k < channels; ++k) {
    SetBit(in.requestedBits, int(k));
    in.buffers[k] = mixer[k].data();
  }
  auto copyOut = [&] { kx::ServeChannels(channelBuffers.data(), int(channels), &in, frames, &out); };
  auto copyOutFloor = [&] {
    for (uint32_t k = 0; k < channels; ++k) std::memcpy(mixer[k].data(), channelBuffers[k], size_t(frames) * 4);
  };

  // Each pair measured twice, alternating, best of both.
  double s = 1e30, sf = 1e30, c = 1e30, cf = 1e30, so = 1e30;
  for (int pass = 0; pass < 2; ++pass) {
    sf = std::min(sf, Best(splitFloor));
    s = std::min(s, Best(split));
    so = std::min(so, Best(splitOnly));
    cf = std::min(cf, Best(copyOutFloor));
    c = std::min(c, Best(copyOut));
  }
  split();
  bool exact = true;
  for (uint32_t p = 0; p < ports && exact; ++p)
    for (uint32_t i = 0; i < frames && exact; ++i)
      exact = !std::memcmp(&block[size_t(2 * p) * frames + i], &render[p][2 * i], 4) &&
              !std::memcmp(&block[size_t(2 * p + 1) * frames + i], &render[p][2 * i + 1], 4);

  std::printf("bench_link_copy: %u channels (%u stereo ports) x %u frames, %.0f KB per copy\n", channels, ports, frames,
              channels * frames * 4 / 1024.0);
  Row("driver channel split", channels, frames, s, sf);
  Row("  of which the split loop", channels, frames, so, sf);
  Row("device copy-out", channels, frames, c, cf);
  std::printf("  split result %s\n", exact ? "exact" : "WRONG");
  return exact ? 0 : 3;
}
