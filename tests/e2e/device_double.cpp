// The test's device end of the link.
#include "device_double.h"

#include <cstdio>
#include <cstring>

#include "interface/link_messages.h"
#include "test_paths.h"

namespace e2e {

namespace {
// Plays the device's side of the link in the test process, while a launched program acts as the
// driver at the other end. Open has to come first, as it creates the shared block, the events and
// the port that the other calls use; Launch then starts the program and WaitStreaming waits for
// its start message. Cycle, FormatChanged and Pending all go through Request, which publishes a
// number and waits for its answer. That number keeps counting when the block is replaced.
// ChannelLayoutValues swaps registry values for its lifetime.
constexpr const wchar_t* kLayoutKey = L"SOFTWARE\\Propellerhead Software\\ReWire\\Tarn Pro 6.0";
}

DeviceDouble::DeviceDouble() = default;

// The child goes first, so nothing at the other end still uses the link while it is taken down.
// The port and the device are checked because Open may have stopped half way.
DeviceDouble::~DeviceDouble() {
  Kill();
  if (port_) RWDComDestroyImp(port_);
  block_.Release();
  block_.CloseEvents(false);
  if (deviceOpen_) RWDCloseImp();
  RWXMixerStopImp();
}

// Uses channels_, so Open sets that before calling here. The rate is remembered for
// RecreateUnusable.
bool DeviceDouble::CreateBlock(uint32_t rate, uint32_t frames) {
  if (!block_.Create(kx::kBlockName, channels_, frames)) return false;
  SharedBlockHeader* h = block_.header();
  h->formatSize = 12;
  h->sampleRate = static_cast<int32_t>(rate);
  h->maxFrames = static_cast<int32_t>(frames);
  rate_ = rate;
  // A new block starts its request numbers where the old one left off.
  block_.ContinueNumbers(uint32_t(requestNumber_));
  return true;
}

bool DeviceDouble::Open(uint32_t rate, uint32_t frames, uint32_t channels) {
  RWXMixerStartImp();
  if (RWDOpenImp(kReWireInterfaceVersion) != RW_OK) return false;
  // Set at once, so the destructor closes the device even if a later step of Open fails.
  deviceOpen_ = true;
  channels_ = channels;
  if (!CreateBlock(rate, frames)) return false;
  const bool events = block_.CreateEvents(kx::kLinkNames);
  const PipeRecord pipes[2] = {{12, kx::kPipeCapacity, kx::kPipeCapacity}, {12, kx::kPipeCapacity, kx::kPipeCapacity}};
  // The port is not created if the events failed, because the && stops there.
  return events && RWDComCreateImp(kx::kPortSignature, 2, pipes, &port_) == RW_OK && port_;
}

// Replaces the block under the same name. Events, port and request number stay as they are.
bool DeviceDouble::Recreate(uint32_t rate, uint32_t frames) {
  block_.Release();
  return CreateBlock(rate, frames);
}

Answer DeviceDouble::ChangeFormat(uint32_t rate, uint32_t frames) {
  // The change is announced and answered through the old block, which is released afterwards. If
  // the new block cannot be made, the result reads as unanswered.
  const Answer a = FormatChanged();
  if (!Recreate(rate, frames)) return Answer{};
  return a;
}

bool DeviceDouble::Launch(const std::wstring& options) {
  std::wstring exe = kxtest::OutDir() + L"\\tarn60.exe";
  std::wstring cmd = L"\"" + exe + L"\" -REWIREDEVICE";
  // The child receives a copy of this process's environment when it is created, so the variable is
  // needed just for that moment and is removed before another launch could inherit it.
  SetEnvironmentVariableW(L"TARN60_OPTIONS", options.c_str());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  const BOOL ok =
      CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, process_.put());
  SetEnvironmentVariableW(L"TARN60_OPTIONS", nullptr);
  if (!ok) return false;
  streaming_ = false;
  return true;
}

// Empties the pipe without waiting. Start and stop messages switch streaming_, the last one
// winning, and other messages are stored whole, code byte included, in requests_.
void DeviceDouble::DrainCyclePipe() {
  uint8_t buffer[kx::kDeviceReceiveBytes];
  for (;;) {
    uint16_t size = 0;
    if (RWDComReadImp(port_, kx::kCyclePipe, &size, buffer) != RW_OK || size == 0) return;
    switch (buffer[0]) {
      case MSG_STREAM_START:
        streaming_ = true;
        break;
      case MSG_STREAM_STOP:
        streaming_ = false;
        break;
      default:
        requests_.emplace_back(buffer, buffer + size);
        break;
    }
  }
}

bool DeviceDouble::WaitStreaming(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!streaming_) {
    DrainCyclePipe();
    if (streaming_) break;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return false;
    const HANDLE process = process_.get().hProcess;
    // A child that has already ended cannot start streaming, so the wait stops early.
    if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return false;
    Sleep(5);
  }
  return true;
}

// Returns -1 without a child or on a time-out. After a time-out the process is kept, so a caller
// can wait again or call Kill.
int DeviceDouble::WaitExit(DWORD timeoutMs) {
  const HANDLE process = process_.get().hProcess;
  if (!process) return -1;
  if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  process_.reset();
  return static_cast<int>(code);
}

void DeviceDouble::Kill() {
  const HANDLE process = process_.get().hProcess;
  if (!process) return;
  TerminateProcess(process, 99);
  // TerminateProcess returns before the process is gone, hence the wait.
  WaitForSingleObject(process, INFINITE);
  process_.reset();
}

// The number is published before the message and the wake-up, so the driver finds it when it
// wakes. With send false the number alone is the request. A full pipe returns unanswered, though
// the number is already used up.
Answer DeviceDouble::Request(uint8_t code, bool send) {
  Answer a;
  const uint32_t number = uint32_t(++requestNumber_);
  block_.PublishRequest(number);
  if (send) {
    if (RWDComDoesMessageFitImp(port_, kx::kCyclePipe, 1) != RW_OK) return a;
    RWDComSendImp(port_, kx::kCyclePipe, 1, &code);
  }
  block_.WakeDriver();
  switch (block_.WaitForAnswer(number, kx::kHandoffTimeoutMs)) {
    case kx::AnswerWait::Audio:
      a.answered = true;
      a.kind = kx::ANSWER_AUDIO;
      break;
    case kx::AnswerWait::NoAudio:
      a.answered = true;
      a.kind = kx::ANSWER_NO_AUDIO;
      break;
    case kx::AnswerWait::TimedOut:
      block_.WakeDriver();  // as the device does after a time-out
      break;
  }
  return a;
}

Answer DeviceDouble::Cycle(const CycleParams& p) {
  DrainCyclePipe();
  CycleInputRecord& c = block_.header()->cycle;
  // The record must be complete before Request publishes the number. Clearing it drops the channel
  // bits of the previous cycle.
  std::memset(&c, 0, sizeof c);
  c.size = sizeof c;
  // An empty list requests every channel of the block.
  if (p.channels.empty()) {
    for (uint32_t k = 0; k < block_.channelCount(); ++k) SetBit(c.requestedBits, static_cast<int>(k));
  } else {
    for (int k : p.channels) SetBit(c.requestedBits, k);
  }
  c.songPosition = p.songPosition;
  c.framesToRender = p.frames;
  c.playMode = p.playMode;
  c.tempo = p.tempo;
  c.signature1 = p.signature1;
  c.signature2 = p.signature2;
  c.loopStart = p.loopStart;
  c.loopEnd = p.loopEnd;
  c.loopOn = p.loopOn;
  const Answer a = Request(MSG_RENDER_CYCLE);
  // Collects what the driver sent while it handled the cycle.
  DrainCyclePipe();
  return a;
}

Answer DeviceDouble::FormatChanged() { return Request(MSG_FORMAT_CHANGED); }

Answer DeviceDouble::Pending() { return Request(0, false); }

// Goes through the control pipe with no request number and no wait for an answer.
void DeviceDouble::SendQuit() {
  const uint8_t code = MSG_QUIT_PANEL;
  RWDComSendImp(port_, kx::kControlPipe, 1, &code);
}

// Publishes a number without message, wake-up or wait; AnsweredNumber and AnsweredKind show later
// what came of it.
int32_t DeviceDouble::PostRequestNumber() {
  const int32_t number = ++requestNumber_;
  block_.PublishRequest(uint32_t(number));
  return number;
}

int32_t DeviceDouble::AnsweredNumber() const { return int32_t(block_.AnswerNumber()); }

int32_t DeviceDouble::AnsweredKind() const { return int32_t(block_.AnswerKindWord()); }

bool DeviceDouble::TakeDeviceEvent() const { return WaitForSingleObject(block_.deviceEvent(), 0) == WAIT_OBJECT_0; }

bool DeviceDouble::RecreateUnusable(uint32_t frames) {
  if (!Recreate(rate_, frames)) return false;
  // The block is created with a valid format first, then both words are set to zero.
  SetFormatWords(0, 0);
  return true;
}

void DeviceDouble::SetFormatWords(uint32_t rate, uint32_t frames) {
  SharedBlockHeader* h = block_.header();
  h->sampleRate = static_cast<int32_t>(rate);
  h->maxFrames = static_cast<int32_t>(frames);
  // Zero is not remembered, so a later RecreateUnusable still has a real rate to create the block
  // with.
  if (rate) rate_ = rate;
}

int32_t DeviceDouble::Connection() const { return RWDComCheckConnectionImp(port_); }

float* DeviceDouble::Channel(uint32_t k) const { return block_.channel(k); }

// Saves both values and whether they existed, then writes the new ones. If the key cannot be
// opened, nothing is changed.
ChannelLayoutValues::ChannelLayoutValues(int32_t extraChannels, int32_t extraMonoChannels) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLayoutKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (!key) return;
  DWORD size = 4;
  hadExtra_ = RegQueryValueExW(key, L"ExtraChannels", nullptr, nullptr, reinterpret_cast<BYTE*>(&extra_), &size) == 0;
  // The query writes the size it found back into this variable, so it is set again.
  size = 4;
  hadMono_ = RegQueryValueExW(key, L"ExtraMonoChannels", nullptr, nullptr, reinterpret_cast<BYTE*>(&mono_), &size) == 0;
  const DWORD e = static_cast<DWORD>(extraChannels), m = static_cast<DWORD>(extraMonoChannels);
  RegSetValueExW(key, L"ExtraChannels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&e), 4);
  RegSetValueExW(key, L"ExtraMonoChannels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m), 4);
  RegCloseKey(key);
}

ChannelLayoutValues::~ChannelLayoutValues() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLayoutKey, 0, KEY_WRITE, &key) != 0) return;
  // A value that did not exist before is deleted rather than written as a number, so its absence
  // is restored too.
  if (hadExtra_) RegSetValueExW(key, L"ExtraChannels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&extra_), 4);
  else RegDeleteValueW(key, L"ExtraChannels");
  if (hadMono_) RegSetValueExW(key, L"ExtraMonoChannels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mono_), 4);
  else RegDeleteValueW(key, L"ExtraMonoChannels");
  RegCloseKey(key);
}

// A missing file gives an empty list, just like an empty one. Lines longer than 511 characters
// arrive as several entries.
std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  FILE* f = _wfopen(path.c_str(), L"r");
  if (!f) return lines;
  char buf[512];
  while (fgets(buf, sizeof buf, f)) {
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    lines.push_back(s);
  }
  fclose(f);
  return lines;
}

std::wstring TempPath(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  // GetTempPathW ends its result with a backslash, so the name follows directly.
  return std::wstring(dir) + name;
}

}  // namespace e2e
