// Plays the driver's side of the device-driver link in its own process:
// connects to the device's port "TRN6", opens the shared block and both
// events, sends stream start (6) and answers each message 11 by writing
// the test pattern into the requested channel buffers and setting the
// device event, with the cycle number of the link. Options (key=value)
// make it misbehave at the cycle whose song position is the value:
//   late=P         answer that cycle 2500 ms late
//   extra=P        set the device event once more after answering
//   silent-after=P stop answering after that cycle
//   nodata=P       answer without audio (kind 1)
//   requests=P:N   before answering, send N transport requests
//   stop=P         before answering, send stream stop (8)
//   exit=P         after answering, end the process without disconnecting
//   start=0        do not send stream start on connect
//   channels=C     channel count of the block (default 10)
// It reads pipe 0 at each wake-up: a quit request (15) makes it send 8,
// disconnect and end with exit code 15. When the device closes its port it
// ends with 100 + the number of format changes (14) it handled.
// Started as "tarn60.exe ... -REWIREDEVICE" it serves with no options.
#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "interface/link_messages.h"
#include "link_pattern.h"
#include "rewire_api.h"
#include "interface/block_owner.h"

namespace {

struct Options {
  int32_t late = -1, extra = -1, silentAfter = -1, noData = -1, requestsAt = -1, requestCount = 0, stopAt = -1,
          exitAt = -1;
  bool start = true;
  uint32_t channels = 10;
};

// The block with exactly `channels` buffers inside it.
bool OpenBlock(kx::SharedBlock& block, uint32_t channels) {
  return block.Open(kx::kBlockName, channels) && block.channelCount() == channels;
}

int32_t Value(const wchar_t* arg, const wchar_t* key) {
  size_t n = wcslen(key);
  return wcsncmp(arg, key, n) == 0 ? int32_t(_wtoi(arg + n)) : -1;
}

void SendRequests(uint32_t port, int32_t count) {
  for (int32_t i = 1; i <= count; ++i) {
    uint8_t bytes[16];
    uint16_t size = 0;
    switch (i % 4) {
      case 0: size = kx::EncodeLoop(i * 10, i * 10 + 5, 1, bytes); break;
      case 1: size = kx::EncodeReposition(i * 100, bytes); break;
      case 2: size = kx::EncodeCode(MSG_REQUEST_PLAY, bytes); break;
      default: size = kx::EncodeCode(MSG_REQUEST_STOP, bytes); break;
    }
    RWPComSendImp(port, kx::kCyclePipe, size, bytes);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  const wchar_t* ready = nullptr;
  for (int i = 1; i < argc; ++i) {
    const wchar_t* a = argv[i];
    if (!wcsncmp(a, L"late=", 5)) o.late = Value(a, L"late=");
    else if (!wcsncmp(a, L"extra=", 6)) o.extra = Value(a, L"extra=");
    else if (!wcsncmp(a, L"silent-after=", 13)) o.silentAfter = Value(a, L"silent-after=");
    else if (!wcsncmp(a, L"nodata=", 7)) o.noData = Value(a, L"nodata=");
    else if (!wcsncmp(a, L"stop=", 5)) o.stopAt = Value(a, L"stop=");
    else if (!wcsncmp(a, L"exit=", 5)) o.exitAt = Value(a, L"exit=");
    else if (!wcsncmp(a, L"start=", 6)) o.start = Value(a, L"start=") != 0;
    else if (!wcsncmp(a, L"channels=", 9)) o.channels = uint32_t(Value(a, L"channels="));
    else if (!wcsncmp(a, L"requests=", 9)) {
      o.requestsAt = _wtoi(a + 9);
      const wchar_t* colon = wcschr(a, L':');
      o.requestCount = colon ? _wtoi(colon + 1) : 0;
    } else if (!wcsncmp(a, L"ready=", 6)) ready = a + 6;
  }

  if (RWPOpenImp(kReWireInterfaceVersion) != RW_OK) return 2;
  uint32_t port = 0;
  if (RWPComConnectImp(kx::kPortSignature, &port) != RW_OK) return 3;
  kx::SharedBlock block;
  if (!OpenBlock(block, o.channels)) return 4;
  if (!block.OpenEvents(kx::kLinkNames)) return 5;
  if (o.start) {
    const uint8_t start = MSG_STREAM_START;
    RWPComSendImp(port, kx::kCyclePipe, 1, &start);
  }
  if (ready) {
    HANDLE h = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready);
    if (h) SetEvent(h), CloseHandle(h);
  }

  static uint8_t message[kx::kDriverReceiveBytes];
  int formatChanges = 0;
  for (;;) {
    // A bounded wait: the device's close sets the event before it destroys
    // the port, so the end of the port is looked at again now and then.
    WaitForSingleObject(block.driverEvent(), 100);
    if (RWPComCheckConnectionImp(port) == RW_NOT_CONNECTED) break;
    uint16_t size = 0;
    while (RWPComReadImp(port, kx::kCyclePipe, &size, message) == RW_OK && size) {
      if (message[0] == MSG_FORMAT_CHANGED) {
        // The device waits with the old block until the driver let go of
        // it: answered there (a format change renders nothing), then
        // unmapped; the next message 11 maps the new one.
        ++formatChanges;
        if (block.mapped()) block.PublishAnswer(block.RequestNumber(), kx::ANSWER_NO_AUDIO);
        block.Release();
        continue;
      }
      if (message[0] != MSG_RENDER_CYCLE) continue;
      if (!block.mapped() && !OpenBlock(block, o.channels)) {
        block.Release();  // no block of this layout: nothing is answered
        continue;
      }
      const uint32_t number = block.RequestNumber();
      const CycleInputRecord& cycle = block.header()->cycle;
      const int32_t pos = cycle.songPosition;
      if (o.silentAfter >= 0 && pos > o.silentAfter) continue;
      uint32_t frames = cycle.framesToRender;
      if (frames > block.frames()) return 8;  // the device promised never more than N
      for (uint32_t k = 0; k < o.channels; ++k) {
        if (!TestBit(cycle.requestedBits, int(k))) continue;
        float* out = block.channel(k);
        for (uint32_t f = 0; f < frames; ++f) out[f] = kxtest::PatternSample(pos, int(k), f);
      }
      // Requests and stream stop go out before the answer, so that the
      // device's next cycle finds them in its drain.
      if (pos == o.requestsAt) SendRequests(port, o.requestCount);
      if (pos == o.stopAt) {
        const uint8_t stop = MSG_STREAM_STOP;
        RWPComSendImp(port, kx::kCyclePipe, 1, &stop);
      }
      if (pos == o.late) Sleep(2500);
      block.PublishAnswer(number, pos == o.noData ? kx::ANSWER_NO_AUDIO : kx::ANSWER_AUDIO);
      if (pos == o.extra) SetEvent(block.deviceEvent());
      if (pos == o.exitAt) ExitProcess(7);
    }
    while (RWPComReadImp(port, kx::kControlPipe, &size, message) == RW_OK && size) {
      if (message[0] == MSG_QUIT_PANEL) {
        const uint8_t stop = MSG_STREAM_STOP;
        RWPComSendImp(port, kx::kCyclePipe, 1, &stop);
        RWPComDisconnectImp(port);
        RWPCloseImp();
        return 15;
      }
    }
  }
  RWPComDisconnectImp(port);
  RWPCloseImp();
  return 100 + formatChanges;
}
