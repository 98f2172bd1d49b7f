// The test's own device end of the link, in the test process: it creates the
// shared block, the two events and the "TRN6" message port through the
// ReWire library stand-in exactly as the device role does, starts the real
// workstation (tarn60.exe) as a second process, and drives its cycles with
// the link's cycle number. So the driver is exercised across two processes
// with every cycle parameter under the test's control.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rewire_api.h"
#include "interface/block_owner.h"
#include "support/win32_handles.h"

namespace e2e {

struct CycleParams {
  uint32_t frames = 512;
  int32_t songPosition = 0;
  uint32_t playMode = 0;
  uint32_t tempo = 150000;  // 150 bpm: a quarter is 0.4 s, a whole number of frames at 44100 and 48000 Hz
  uint32_t signature1 = 4, signature2 = 4;
  int32_t loopStart = 0, loopEnd = 0;
  uint32_t loopOn = 0;
  std::vector<int> channels;  // requested channels; empty = all of the block
};

struct Answer {
  bool answered = false;  // the driver answered this request before the time-out
  int32_t kind = -1;      // kx::ANSWER_AUDIO or kx::ANSWER_NO_AUDIO
};

class DeviceDouble {
 public:
  DeviceDouble();
  ~DeviceDouble();

  // Marks a mixer as running, opens the device side, creates the block for
  // `channels` buffers of `frames` samples at `rate`, the events and the port.
  bool Open(uint32_t rate, uint32_t frames, uint32_t channels);
  // Re-creates the block for a new format (the events and port stay).
  bool Recreate(uint32_t rate, uint32_t frames);
  // The device's format change while streaming: message 14 as a request on
  // the old block, the driver's answer (it lets go of the block first), then
  // the new block. The answer to the message 14.
  Answer ChangeFormat(uint32_t rate, uint32_t frames);

  // Starts tarn60.exe -REWIREDEVICE with `options` (its TARN60_OPTIONS).
  bool Launch(const std::wstring& options);
  // Reads pipe 1 until the driver reported that it streams.
  bool WaitStreaming(DWORD timeoutMs);
  // Waits for the workstation process to end; returns its exit code or -1.
  int WaitExit(DWORD timeoutMs);
  void Kill();

  // One audio cycle: reads pipe 1, writes the cycle, sends message 11 and
  // waits for the answer (up to the hand-off time-out). Unrequested channel
  // buffers are left as they are.
  Answer Cycle(const CycleParams& p);
  // A request with nothing to render: a new request number and a wake-up of
  // the driver, but no message. It stays in flight until the driver answers
  // it some other way (stream stop, disconnect, thread end) or the hand-off
  // time-out runs out.
  Answer Pending();
  // Message 14 after Recreate, answered like a cycle.
  Answer FormatChanged();
  // Message 15 on pipe 0.
  void SendQuit();
  // A request whose number is written but whose message is not sent yet (a
  // request in flight); returns its number.
  int32_t PostRequestNumber();
  // The driver's last answer: number and kind.
  int32_t AnsweredNumber() const;
  int32_t AnsweredKind() const;
  // Whether the device event is set (consumes the signal).
  bool TakeDeviceEvent() const;
  // Re-creates the block with a header that gives no format yet (rate and
  // N 0), which no driver can map; SetFormatWords completes it.
  bool RecreateUnusable(uint32_t frames);
  void SetFormatWords(uint32_t rate, uint32_t frames);
  // Connection state as the device side sees it (111 connected, 112 gone).
  int32_t Connection() const;

  // The device end's port (for messages of the test's own) and a wake-up
  // of the driver without any request.
  uint32_t Port() const { return port_; }
  void Wake() const { block_.WakeDriver(); }

  float* Channel(uint32_t k) const;
  uint32_t Frames() const { return block_.frames(); }
  uint32_t Rate() const { return rate_; }
  uint32_t Channels() const { return block_.channelCount(); }
  // Transport requests the driver sent (messages 9, 10, 12, 13), in order.
  const std::vector<std::vector<uint8_t>>& Requests() const { return requests_; }
  bool Streaming() const { return streaming_; }
  // Reads what the driver sent on pipe 1 (stream marks, requests).
  void DrainCyclePipe();

 private:
  Answer Request(uint8_t code, bool send = true);
  bool CreateBlock(uint32_t rate, uint32_t frames);

  uint32_t port_ = 0;
  kx::SharedBlock block_;
  kx::UniqueProcessInformation process_;
  uint32_t rate_ = 0;
  uint32_t channels_ = 0;
  int32_t requestNumber_ = 0;
  bool deviceOpen_ = false;
  bool streaming_ = false;
  std::vector<std::vector<uint8_t>> requests_;
};

// Registry values of the channel layout under the ReWire key (restored by
// the destructor).
class ChannelLayoutValues {
 public:
  ChannelLayoutValues(int32_t extraChannels, int32_t extraMonoChannels);
  ~ChannelLayoutValues();

 private:
  bool hadExtra_ = false, hadMono_ = false;
  DWORD extra_ = 0, mono_ = 0;
};

// Reads a text file written by the workstation (its -log).
std::vector<std::string> ReadLines(const std::wstring& path);
std::wstring TempPath(const wchar_t* name);

}  // namespace e2e
