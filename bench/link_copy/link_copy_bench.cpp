// The two copies of the link's audio path against memcpy of the same bytes,
// measured side by side in one run:
//  - the driver's channel split: every port's interleaved stereo render
//    buffer into its two channel buffers of the shared block
//    (RenderPortCycle, with a render callback that hands back a buffer
//    already rendered), against memcpy of the port's bytes into the same two
//    channel buffers;
//  - the device's copy-out: every requested channel buffer of the block into
//    the mixer's buffers (ServeChannels), against memcpy of the same bytes
//    from the same buffers;
//  - the device's copy-out in the cache state of a real cycle: a second
//    process (this program again, with --writer), pinned to another CPU,
//    writes the block's channel area, then this process, pinned to its own
//    CPU, copies it out; ServeChannels and memcpy of the same bytes
//    alternate, each after a fresh write, at the run's size and at the
//    default settings' 10 channels x 512 frames.
//   bench_link_copy [--channels C] [--frames N]     (90 channels, 2048 frames)
// Best time of many repetitions in one process (the cross-process rows: the
// median and the best); prints a table and "ROW|" lines for scripts/bench;
// never fails on time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "device/cycle/channel_serve.h"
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

// The block's audio area starts at H, the header rounded up to the
// allocation granularity, as in the link.
uint32_t AudioOffset() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uint32_t g = si.dwAllocationGranularity;
  return (1128 + g - 1) / g * g;
}

// The cross-process rounds: the header words of the benchmark's own block
// (not the link's header), and the events named after the block.
struct WriterWords {
  volatile LONG round;      // the round to write; 0 ends the writer
  volatile LONG writerCpu;  // the processor the writer last wrote on
  uint32_t channels, frames;
};
std::wstring EventName(const std::wstring& block, const wchar_t* what) { return block + L"_" + what; }

// Sample i of channel k as written for a round: exact in a float.
float Written(uint32_t round, uint32_t k, uint32_t frames, uint32_t i) {
  return float((round * 7919u + k * frames + i) & 0xFFFFFu);
}

// The workstation's part: writes the whole channel area for every round it
// is asked for, then answers.
int RunWriter(const std::wstring& name) {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  auto* view = mapping ? static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
  HANDLE write = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, EventName(name, L"write").c_str());
  HANDLE done = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, EventName(name, L"done").c_str());
  if (!view || !write || !done) return 2;
  auto* words = reinterpret_cast<WriterWords*>(view);
  float* audio = reinterpret_cast<float*>(view + AudioOffset());
  for (;;) {
    if (WaitForSingleObject(write, 10000) != WAIT_OBJECT_0) return 3;
    const uint32_t round = uint32_t(InterlockedCompareExchange(&words->round, 0, 0));
    if (!round) break;
    for (uint32_t k = 0; k < words->channels; ++k)
      for (uint32_t i = 0; i < words->frames; ++i)
        audio[size_t(k) * words->frames + i] = Written(round, k, words->frames, i);
    InterlockedExchange(&words->writerCpu, LONG(GetCurrentProcessorNumber()));
    SetEvent(done);
  }
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(write);
  CloseHandle(done);
  return 0;
}

struct Spread {
  std::vector<double> s;
  double Median() {
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
  }
  double Best() { return *std::min_element(s.begin(), s.end()); }
};

// The device's copy-out of a block written by the writer on CPU `other`
// while this process runs on its own CPU; false when a round failed.
bool CrossCopyOut(const wchar_t* self, uint32_t channels, uint32_t frames, DWORD_PTR other) {
  const uint32_t h = AudioOffset();
  const uint32_t bytes = channels * frames * 4;
  const std::wstring name = L"Local\\kx_link_copy_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                            std::to_wstring(channels) + L"x" + std::to_wstring(frames);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, h + bytes, name.c_str());
  auto* view = mapping ? static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
  HANDLE write = CreateEventW(nullptr, FALSE, FALSE, EventName(name, L"write").c_str());
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, EventName(name, L"done").c_str());
  if (!view || !write || !done) return false;
  auto* words = reinterpret_cast<WriterWords*>(view);
  words->channels = channels;
  words->frames = frames;
  const float* audio = reinterpret_cast<const float*>(view + h);

  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --writer " + name;
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
    return false;
  const bool pinned = SetProcessAffinityMask(pi.hProcess, other) != 0;
  ResumeThread(pi.hThread);

  std::vector<const float*> channelBuffers(channels);
  for (uint32_t k = 0; k < channels; ++k) channelBuffers[k] = &audio[size_t(k) * frames];
  std::vector<std::vector<float>> mixer(channels, std::vector<float>(frames));
  std::unique_ptr<CycleInputRecord> in(new CycleInputRecord());
  std::unique_ptr<CycleOutputRecord> out(new CycleOutputRecord());
  in->size = sizeof(CycleInputRecord);
  for (uint32_t k = 0; k < channels; ++k) {
    SetBit(in->requestedBits, int(k));
    in->buffers[k] = mixer[k].data();
  }

  // Rounds per variant: about 64 MB copied, at least 200, at most 4000.
  const uint32_t rounds = std::max(200u, std::min(4000u, (64u << 20) / bytes));
  Spread serve, floor;
  bool ok = pinned, exact = true, apart = true;
  const LONG self_cpu = LONG(GetCurrentProcessorNumber());
  LONG writer_cpu = -1;
  for (uint32_t r = 1; r <= 2 * rounds + 2 && ok; ++r) {
    InterlockedExchange(&words->round, LONG(r));
    SetEvent(write);
    if (WaitForSingleObject(done, 10000) != WAIT_OBJECT_0) {
      ok = false;
      break;
    }
    const double t0 = Now();
    if (r % 2) kx::ServeChannels(channelBuffers.data(), int(channels), in.get(), frames, out.get());
    else for (uint32_t k = 0; k < channels; ++k) std::memcpy(mixer[k].data(), channelBuffers[k], size_t(frames) * 4);
    const double t = Now() - t0;
    if (r > 2) (r % 2 ? serve : floor).s.push_back(t);  // the first two warm the mixer's buffers
    for (uint32_t k = 0; k < channels && exact; ++k)
      for (uint32_t i = 0; i < frames && exact; ++i) exact = mixer[k][i] == Written(r, k, frames, i);
    writer_cpu = InterlockedCompareExchange(&words->writerCpu, 0, 0);
    apart = apart && writer_cpu != LONG(GetCurrentProcessorNumber());
  }
  InterlockedExchange(&words->round, 0);
  SetEvent(write);
  DWORD code = 1;
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(write);
  CloseHandle(done);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  ok = ok && code == 0 && exact && apart;

  if (serve.s.empty() || floor.s.empty()) {
    std::printf("device copy-out, written on another CPU: %u ch x %u frames FAILED (%s)\n", channels, frames,
                pinned ? "the writer stopped" : "the writer could not be pinned");
    std::printf("ROW|device copy-out, written on another CPU|%u ch, %u frames|FAILED||\n", channels, frames);
    return false;
  }
  const double ms = serve.Median(), mf = floor.Median();
  const double mb = double(bytes) / 1e6;
  std::printf("%-34s %9.1f us %8.0f MB/s   memcpy %9.1f us %8.0f MB/s   %5.2f x memcpy   (best %.1f / %.1f us)\n",
              "device copy-out, written elsewhere", ms * 1e6, mb / ms, mf * 1e6, mb / mf, ms / mf, serve.Best() * 1e6,
              floor.Best() * 1e6);
  std::printf("  %u ch x %u frames, %u rounds each; writer on CPU %ld, device on CPU %ld%s%s\n", channels, frames,
              rounds, long(writer_cpu), long(self_cpu), exact ? ", every sample exact" : ", samples WRONG",
              ok ? "" : "; FAILED");
  std::printf("ROW|device copy-out, written on another CPU%s|%u ch, %u frames|median %.1f us (best %.1f)|median %.1f us "
              "memcpy, same state (best %.1f)|%.2f\n",
              ok ? "" : " FAILED", channels, frames, ms * 1e6, serve.Best() * 1e6, mf * 1e6, floor.Best() * 1e6,
              ms / mf);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  uint32_t channels = 90, frames = 2048;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!wcscmp(argv[i], L"--channels")) channels = wcstoul(argv[++i], nullptr, 10);
    else if (!wcscmp(argv[i], L"--frames")) frames = wcstoul(argv[++i], nullptr, 10);
    else if (!wcscmp(argv[i], L"--writer")) return RunWriter(argv[++i]);
  }
  if (channels < 2 || channels > kMaxChannels || channels % 2 || frames < 1 || frames > 8192) return 1;
  const uint32_t ports = channels / 2;

  // Laid out as in the link: the block is a mapped view with the audio area
  // at H (channel k at H + k * frames * 4), the ports' render buffers come
  // from GlobalAlloc as the driver's ports take them (twice the cycle), the
  // mixer's buffers are the mixer's own allocations.
  const uint32_t h = AudioOffset();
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

  // Across processes: this process on the lowest CPU it may use, the writer
  // on the highest.
  DWORD_PTR mask = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &mask, &system);
  const DWORD_PTR low = mask & (~mask + 1);
  DWORD_PTR high = mask;
  while (high & (high - 1)) high &= high - 1;
  bool crossed = true;
  if (low == high || !SetProcessAffinityMask(GetCurrentProcess(), low)) {
    std::printf("device copy-out, written on another CPU: skipped, one CPU only\n");
  } else {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    crossed = CrossCopyOut(self, channels, frames, high);
    if (channels != 10 || frames != 512) crossed = CrossCopyOut(self, 10, 512, high) && crossed;
  }
  return !exact ? 3 : crossed ? 0 : 4;
}
