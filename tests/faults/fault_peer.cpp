// The driver's end of the link gone wrong, in its own process: connects to
// the device's port "TRN6" as a panel and sends what no driver of ours
// sends. It answers every request the device makes at once, without audio
// (kind 1), so that whatever it makes the device believe about streaming no
// cycle waits out the time-out.
//   fault_peer messages <ready>
//     sends every message code with lengths 0, 1, short, exact and long
//     (8192) and 8193 on pipe 1, then on pipe 0, waiting for room before
//     each; disconnects and ends with 0 when the library refused exactly
//     the lengths 0 and 8193, else with 20 + the index of the first surprise.
//   fault_peer flood <ready>
//     floods pipe 0 with stream stops and pipe 1 with repositions to 0, 1,
//     2 ... until a send does not fit; disconnects and ends with the number
//     of repositions queued.
//   fault_peer hold <ready>
//     sends stream start and answers requests, reading no pipe, until the
//     device closes its port; ends with 0.
#include <windows.h>
#include <string.h>

#include "interface/link_messages.h"
#include "rewire_api.h"
#include "interface/block_owner.h"

#include "fault_messages.h"

namespace {

volatile LONG g_stop = 0;

// Answers each new request number in the block with kind 1.
DWORD WINAPI Answerer(void*) {
  kx::SharedBlock block;
  if (!block.Open(kx::kBlockName, 0) || !block.OpenEvents(kx::kLinkNames)) return 1;
  while (!g_stop) {
    const uint32_t request = block.RequestNumber();
    if (request != block.AnswerNumber()) block.PublishAnswer(request, kx::ANSWER_NO_AUDIO);
    Sleep(0);
  }
  return 0;
}

int32_t SendWhenRoom(uint32_t port, uint32_t pipe, uint32_t size, const uint8_t* bytes) {
  for (int i = 0; i < 20000; ++i) {
    const int32_t r = RWPComSendImp(port, pipe, size, bytes);
    if (r != RW_ERR_DOES_NOT_FIT) return r;
    if (RWPComCheckConnectionImp(port) == RW_NOT_CONNECTED) return r;
    Sleep(1);
  }
  return RW_ERR_DOES_NOT_FIT;
}

int Messages(uint32_t port) {
  static uint8_t bytes[faults::kLongest + 1];
  int index = 0;
  for (uint32_t pipe : {kx::kCyclePipe, kx::kControlPipe}) {
    for (const faults::Message& m : faults::AllMessages()) {
      faults::Encode(m, bytes);
      const int32_t r = SendWhenRoom(port, pipe, m.size, bytes);
      const bool refused = m.size == 0 || m.size > faults::kLongest;
      if (refused ? r != RW_ERR_BAD_PARAMETER : r != RW_OK) return 20 + index;
      ++index;
    }
  }
  return 0;
}

int Flood(uint32_t port) {
  const uint8_t stop = MSG_STREAM_STOP;
  while (RWPComSendImp(port, kx::kControlPipe, 1, &stop) == RW_OK) {
  }
  int queued = 0;
  for (;;) {
    uint8_t bytes[kx::kRepositionMessageBytes];
    kx::EncodeReposition(queued, bytes);
    if (RWPComSendImp(port, kx::kCyclePipe, sizeof bytes, bytes) != RW_OK) break;
    ++queued;
  }
  return queued;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 1;
  if (RWPOpenImp(kReWireInterfaceVersion) != RW_OK) return 2;
  uint32_t port = 0;
  if (RWPComConnectImp(kx::kPortSignature, &port) != RW_OK) return 3;
  HANDLE answerer = CreateThread(nullptr, 0, Answerer, nullptr, 0, nullptr);
  if (HANDLE h = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2])) SetEvent(h), CloseHandle(h);
  int result = 1;
  if (!wcscmp(argv[1], L"messages")) {
    result = Messages(port);
  } else if (!wcscmp(argv[1], L"flood")) {
    result = Flood(port);
  } else if (!wcscmp(argv[1], L"hold")) {
    const uint8_t start = MSG_STREAM_START;
    RWPComSendImp(port, kx::kCyclePipe, 1, &start);
    while (RWPComCheckConnectionImp(port) != RW_NOT_CONNECTED) Sleep(5);
    result = 0;
  }
  InterlockedExchange(&g_stop, 1);
  WaitForSingleObject(answerer, 5000);
  RWPComDisconnectImp(port);
  RWPCloseImp();
  return result;
}
