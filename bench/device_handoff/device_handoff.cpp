// The device's per-cycle hand-off as the mixer sees it: RWDEFDriveAudio
// with a driver in a second process (this program again, with --peer) that
// answers every cycle through the shared block and the two events. Printed
// beside its floors: one event round trip is bench/event_roundtrip; the copy
// of the cycle's audio is measured here as memcpy of the same bytes.
//
//   device_handoff [--frames N] [--channels C] [--count N] [--warmup N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "interface/link_messages.h"
#include "rewire_api.h"
#include "interface/block_owner.h"

namespace {

// The driver's side: renders a constant into every requested channel.
int RunPeer(uint32_t channels) {
  if (RWPOpenImp(kReWireInterfaceVersion) != RW_OK) return 2;
  uint32_t port = 0;
  if (RWPComConnectImp(kx::kPortSignature, &port) != RW_OK) return 3;
  kx::SharedBlock block;
  if (!block.Open(kx::kBlockName, channels) || !block.OpenEvents(kx::kLinkNames)) return 4;
  if (block.channelCount() != channels) return 5;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  // Sent only after the block and both events are open, so this side can answer by the time it
  // announces itself.
  const uint8_t start = MSG_STREAM_START;
  RWPComSendImp(port, kx::kCyclePipe, 1, &start);
  static uint8_t message[kx::kDriverReceiveBytes];
  for (;;) {
    // The 100 ms limit bounds the sleep: even with no event, the loop reaches the connection check
    // below, its only way out.
    WaitForSingleObject(block.driverEvent(), 100);
    if (RWPComCheckConnectionImp(port) == RW_NOT_CONNECTED) break;
    uint16_t size = 0;
    // One wake can stand for several queued messages, so the pipe is read until a read fails or
    // comes back empty.
    while (RWPComReadImp(port, kx::kCyclePipe, &size, message) == RW_OK && size) {
      if (message[0] != MSG_RENDER_CYCLE) continue;
      // Taken before rendering and handed back with the answer, which ties the audio to the
      // request it was rendered for.
      const uint32_t number = block.RequestNumber();
      const CycleInputRecord& cycle = block.header()->cycle;
      const uint32_t frames = std::min(cycle.framesToRender, block.frames());
      for (uint32_t k = 0; k < channels; ++k) {
        if (!TestBit(cycle.requestedBits, int(k))) continue;
        float* out = block.channel(k);
        std::fill(out, out + frames, 0.25f);
      }
      // Published after the last channel is filled, so the audio is in place when the answer
      // appears.
      block.PublishAnswer(number, kx::ANSWER_AUDIO);
    }
  }
  RWPComDisconnectImp(port);
  RWPCloseImp();
  return 0;
}

struct Figures {
  std::vector<double> us;
  void Print(const char* what) {
    std::sort(us.begin(), us.end());
    // Nearest rank in the sorted times: of 5000, p = 0.99 gives 0.99 * 4999 + 0.5 = 4949.51, so
    // index 4949. With no times size() - 1 would wrap; the check that count is at least 1 rules
    // that out.
    auto at = [&](double p) { return us[std::min(us.size() - 1, size_t(p * (us.size() - 1) + 0.5))]; };
    std::printf("  %-28s median %8.1f us   p99 %8.1f us   max %8.1f us\n", what, at(0.5), at(0.99), us.back());
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  long count = 5000, warmup = 500;
  int32_t frames = 512;
  uint32_t channels = 10;
  bool peer = false;
  for (int i = 1; i < argc; ++i) {
    if (!wcscmp(argv[i], L"--count") && i + 1 < argc) count = wcstol(argv[++i], nullptr, 10);
    else if (!wcscmp(argv[i], L"--warmup") && i + 1 < argc) warmup = wcstol(argv[++i], nullptr, 10);
    else if (!wcscmp(argv[i], L"--frames") && i + 1 < argc) frames = int32_t(wcstol(argv[++i], nullptr, 10));
    else if (!wcscmp(argv[i], L"--channels") && i + 1 < argc) channels = uint32_t(wcstoul(argv[++i], nullptr, 10));
    else if (!wcscmp(argv[i], L"--peer")) peer = true;
  }
  // Text that is not a number reads as 0, which is refused here for every figure but the warm-up.
  if (count < 1 || warmup < 0 || frames < 1 || channels < 1 || channels > 10) return 1;  // default settings: 10
  // The peer gets no other options, so it opens all 10 channels whatever the parent's --channels;
  // the request bits tell it which to fill.
  if (peer) return RunPeer(10);

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder.erase(folder.find_last_of(L'\\'));
  folder.erase(folder.find_last_of(L'\\') + 1);  // out\ (this program is in out\bench)
  RWXMixerStartImp();
  RWXDevice dev;
  if (RWXLoadDeviceImp((folder + L"Audio Hardware Drivers\\TarnReWire.dll").c_str(), &dev) != RW_OK) return 2;
  DeviceOpenRecord open = {16, {12, 48000, frames}};
  if (dev.openDevice(&open) != RW_OK) return 3;

  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --peer";
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 4;

  std::vector<std::vector<float>> buffers(channels, std::vector<float>(size_t(frames)));
  std::vector<MixerEvent> events(16);
  CycleInputRecord in = {};
  in.size = sizeof(in);
  in.framesToRender = uint32_t(frames);
  in.playMode = PLAY_PLAYING;
  for (uint32_t k = 0; k < channels; ++k) {
    SetBit(in.requestedBits, int(k));
    in.buffers[k] = buffers[k].data();
  }
  CycleOutputRecord out = {};
  auto drive = [&] {
    // Rebuilt for each cycle so that served bits left by the last one cannot count for this one. A
    // single bit in the first word makes the cycle served, not all requested channels.
    out = CycleOutputRecord{56, {20, 24, 0, 16, events.data()}, {}};
    dev.driveAudio(&in, &out);
    return out.servedBits[0] != 0;
  };
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  bool streaming = false;
  // The peer needs time to start and connect: up to 2000 tries with 5 ms sleeps, about 10 s,
  // before giving up.
  for (int i = 0; i < 2000 && !streaming; ++i) {
    streaming = drive();
    if (!streaming) Sleep(5);
  }
  if (!streaming) return 5;
  for (long i = 0; i < warmup; ++i) drive();

  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  Figures handoff, copy;
  long missed = 0;
  for (long i = 0; i < count; ++i) {
    QueryPerformanceCounter(&t0);
    bool served = drive();
    QueryPerformanceCounter(&t1);
    // A cycle that was not served stays in the figures and is also counted as missed.
    handoff.us.push_back(double(t1.QuadPart - t0.QuadPart) * 1e6 / double(freq.QuadPart));
    if (!served) ++missed;
  }
  std::vector<float> source(size_t(frames) * channels, 0.5f);
  for (long i = 0; i < count; ++i) {
    QueryPerformanceCounter(&t0);
    for (uint32_t k = 0; k < channels; ++k) std::memcpy(buffers[k].data(), &source[size_t(k) * frames], size_t(frames) * 4);
    QueryPerformanceCounter(&t1);
    copy.us.push_back(double(t1.QuadPart - t0.QuadPart) * 1e6 / double(freq.QuadPart));
  }
  // Closed before the wait, because the peer gets no stop message and ends only when its port
  // reads as not connected.
  dev.closeDevice();
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  RWXUnloadDeviceImp(&dev);
  RWXMixerStopImp();

  std::printf("device_handoff: %ld cycles of %d frames x %u channels after %ld warm-up, %ld not served\n", count,
              frames, channels, warmup, missed);
  handoff.Print("RWDEFDriveAudio hand-off");
  copy.Print("memcpy of the cycle's audio");
  std::printf("  (floor: one event round trip, bench/event_roundtrip)\n");
  return 0;
}
