// The link's records and messages as the device and the driver decode them:
// an arbitrary byte string is read as a run of cycle-pipe messages and mixer
// cycles. Messages go through the transport-request decoder into event
// lists of every capacity; cycles are copied into a shared-block header the
// way the device copies them (size word clamped), and the driver's side
// turns the header into transport information and renders one port into
// channel buffers of exactly the block's frames. Block layouts come from
// arbitrary granularities, channel counts and frame counts.
#include <cstdio>
#include <vector>

#include "fuzz_input.h"
#include "device/cycle/cycle_bounds.h"
#include "interface/link_messages.h"
#include "driver/cycle/pure/render_path.h"
#include "interface/shared_block.h"
#include "driver/cycle/pure/transport_info.h"

namespace {

// A workstation's render callback that claims arbitrary frame counts but
// writes only the room it is given (more would be its own fault).
struct Workstation {
  FuzzedDataProvider* in;
  int32_t calls = 0;
};

int32_t Render(void* context, uint32_t, float* buffer, int32_t, int32_t room, rwdrv::TransportInfo* info) {
  auto* w = static_cast<Workstation*>(context);
  KX_FUZZ_CHECK(room > 0 && info != nullptr);
  for (int32_t i = 0; i < 2 * room; ++i) buffer[i] = float(i);
  ++w->calls;
  return w->in->ConsumeIntegralInRange<int32_t>(-2, room + 4);
}

void Message(FuzzedDataProvider& in, CycleOutputRecord* out) {
  const uint32_t size = in.ConsumeIntegralInRange<uint32_t>(0, 24);
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(size);
  std::unique_ptr<uint8_t[]> message(new uint8_t[bytes.size() + 1]);  // exactly the message
  if (!bytes.empty()) std::memcpy(message.get(), bytes.data(), bytes.size());
  MixerEvent e;
  if (!kx::TransportRequestToEvent(message.get(), uint32_t(bytes.size()), &e)) return;
  KX_FUZZ_CHECK(!bytes.empty());
  switch (message[0]) {
    case MSG_REQUEST_STOP: KX_FUZZ_CHECK(e.type == EVENT_REQUEST_STOP); break;
    case MSG_REQUEST_PLAY: KX_FUZZ_CHECK(e.type == EVENT_REQUEST_PLAY); break;
    case MSG_REQUEST_REPOSITION:
      KX_FUZZ_CHECK(bytes.size() >= kx::kRepositionMessageBytes && e.type == EVENT_REQUEST_REPOSITION);
      KX_FUZZ_CHECK(e.first == kx::ReadInt32(message.get() + 4));
      break;
    case MSG_REQUEST_LOOP:
      KX_FUZZ_CHECK(bytes.size() >= kx::kLoopMessageBytes && e.type == EVENT_REQUEST_LOOP);
      KX_FUZZ_CHECK(e.second == kx::ReadInt32(message.get() + 8) &&
                    e.loopOn == (kx::ReadInt32(message.get() + 12) != 0 ? 1 : 0));
      break;
    default: KX_FUZZ_CHECK(!"only transport requests become events");
  }
  const int32_t before = out->events.count;
  if (!kx::HasRoom(out)) return;
  kx::AppendToList(out, e);
  KX_FUZZ_CHECK(before >= 0 && before < out->events.capacity && out->events.count == before + 1);
}

struct Driver {
  rwdrv::TransportInfo current{}, previous{};
  uint32_t linkFlags = 0;
};

void Cycle(FuzzedDataProvider& in, const kx::BlockLayout& layout, Driver* driver) {
  // The mixer's record: arbitrary bytes behind an arbitrary size word.
  CycleInputRecord record;
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, sizeof record));
  std::memset(&record, 0, sizeof record);
  if (!bytes.empty()) std::memcpy(&record, bytes.data(), bytes.size());
  record.size = in.ConsumeIntegral<int32_t>();

  // The device: header words, then the clamped copy into the cycle area.
  SharedBlockHeader header;
  std::memset(&header, 0, sizeof header);
  header.sampleRate = in.ConsumeIntegral<int32_t>();
  header.maxFrames = int32_t(layout.frames);
  const uint32_t copy = kx::CycleRecordBytes(record.size);
  KX_FUZZ_CHECK(copy <= sizeof record && copy <= kx::kCycleAreaBytes);
  std::memcpy(reinterpret_cast<uint8_t*>(&header) + kx::kCycleAreaOffset, &record, copy);
  header.cycle.framesToRender = kx::FramesToServe(record.framesToRender, int32_t(layout.frames));
  KX_FUZZ_CHECK(header.cycle.framesToRender <= layout.frames);

  // The driver: the cycle's values, the transport update, one port.
  const SharedBlockHeader& h = header;
  const int32_t frames = int32_t(h.cycle.framesToRender < layout.frames ? h.cycle.framesToRender : layout.frames);
  rwdrv::CycleValues c;
  c.songPosition = h.cycle.songPosition;
  c.frames = uint32_t(frames);
  c.playMode = h.cycle.playMode;
  c.tempo = h.cycle.tempo;
  c.signatureFirst = h.cycle.signature1;
  c.signatureSecond = h.cycle.signature2;
  c.loopStart = h.cycle.loopStart;
  c.loopEnd = h.cycle.loopEnd;
  c.loopOn = h.cycle.loopOn;
  c.lostRequests = in.ConsumeIntegral<uint32_t>();
  const uint32_t rate = uint32_t(h.sampleRate);
  const rwdrv::WaveFormat format = rwdrv::FloatFormat(rate, 2);
  int64_t lostFrames = -1;
  rwdrv::UpdateTransportInfo(c, rate, format, in.ConsumeBool(), &driver->current, &driver->previous,
                             &driver->linkFlags, &lostFrames);
  KX_FUZZ_CHECK(lostFrames >= 0 && uint64_t(lostFrames) <= uint64_t(c.lostRequests) * c.frames);

  const uint32_t port = in.ConsumeIntegralInRange<uint32_t>(0, 127);
  std::unique_ptr<float[]> left, right;
  if (2 * port < layout.channels && TestBit(h.cycle.requestedBits, int(2 * port))) left.reset(new float[layout.frames]);
  if (2 * port + 1 < layout.channels && TestBit(h.cycle.requestedBits, int(2 * port + 1)))
    right.reset(new float[layout.frames]);
  const int32_t renderFrames = in.ConsumeIntegralInRange<int32_t>(-1, 600);
  std::unique_ptr<float[]> renderBuffer(new float[renderFrames > 0 ? 2 * size_t(renderFrames) : 1]);
  Workstation w{&in};
  const int32_t done =
      rwdrv::RenderPortCycle(rwdrv::RenderCall{&w, Render}, left.get(), right.get(), frames, renderBuffer.get(),
                             renderFrames, in.ConsumeBool(), (driver->linkFlags & rwdrv::LINK_PLAYING) != 0,
                             driver->current);
  KX_FUZZ_CHECK(done >= 0 && done <= (frames > 0 ? frames : 0));
  for (int32_t i = done; i < frames; ++i) KX_FUZZ_CHECK((!left || left[i] == 0) && (!right || right[i] == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);

  // A block of arbitrary dimensions; kept small enough to allocate its
  // channel buffers when it is valid.
  const uint32_t granularity = in.ConsumeIntegralInRange<uint32_t>(0, 1u << 17);
  const uint32_t channels = in.ConsumeIntegralInRange<uint32_t>(0, 300);
  const int64_t frames = in.ConsumeIntegralInRange<int64_t>(-4, 1 << 20);
  kx::BlockLayout layout{};
  if (kx::ComputeBlockLayout(granularity, channels, frames, &layout)) {
    KX_FUZZ_CHECK(layout.channels == channels && layout.frames == uint32_t(frames));
    KX_FUZZ_CHECK(layout.headerArea >= kx::kCycleWordsEnd && layout.headerArea % granularity == 0);
    KX_FUZZ_CHECK(layout.blockSize % granularity == 0 && layout.blockSize <= kx::kMaxBlockBytes);
    KX_FUZZ_CHECK(uint64_t(layout.ChannelOffset(channels - 1)) + layout.ChannelBytes() <= layout.blockSize);
    KX_FUZZ_CHECK(kx::ChannelInsideBlock(channels - 1, layout.frames, layout.AudioAreaBytes()));
  } else {
    KX_FUZZ_CHECK(granularity == 0 || channels == 0 || channels > 256 || frames <= 0 ||
                  kx::RoundUp(kx::kHeaderBytes, granularity) < kx::kCycleWordsEnd ||
                  kx::RoundUp(kx::RoundUp(kx::kHeaderBytes, granularity) + uint64_t(channels) * uint64_t(frames) * 4,
                              granularity) > kx::kMaxBlockBytes);
  }
  if (layout.frames == 0 || layout.frames > 4096) {
    layout.frames = 1 + uint32_t(frames > 0 ? frames % 4096 : 0);
    layout.channels = channels > 256 ? 256 : channels;
  }

  // An event list of the mixer's: any capacity (the array holds exactly
  // that many events), any count already in it, or no array at all.
  const int32_t capacity = in.ConsumeIntegralInRange<int32_t>(-1, 8);
  std::unique_ptr<MixerEvent[]> list(new MixerEvent[capacity > 0 ? capacity : 1]);
  CycleOutputRecord out;
  std::memset(&out, 0, sizeof out);
  out.size = sizeof out;
  out.events.size = sizeof(EventListHeader);
  out.events.eventSize = sizeof(MixerEvent);
  out.events.capacity = capacity;
  out.events.count = in.ConsumeIntegralInRange<int32_t>(-1, 9);
  out.events.events = in.ConsumeBool() ? list.get() : nullptr;

  Driver driver;
  rwdrv::ResetPreviousInfo(&driver.previous);
  while (in.remaining_bytes() > 0) {
    if (in.ConsumeBool())
      Message(in, &out);
    else
      Cycle(in, layout, &driver);
  }
  return 0;
}
