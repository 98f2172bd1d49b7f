// Time code: the text reader over text that is not zero-terminated, and the
// arithmetic over arbitrary records; a frame count of the day survives the
// trip through the clock for every known rate.
#include <cstdio>

#include "fuzz_input.h"
#include "time/pure/smpte.h"

namespace sm = kx::smpte;

namespace {

sm::Value TakeValue(FuzzedDataProvider& in) {
  sm::Value v;
  v.rate = in.ConsumeIntegralInRange<uint32_t>(0, 8);
  v.hours = in.ConsumeIntegral<uint32_t>();
  v.minutes = in.ConsumeIntegral<uint32_t>();
  v.seconds = in.ConsumeIntegral<uint32_t>();
  v.frames = in.ConsumeIntegral<uint32_t>();
  v.reserved = 0;
  return v;
}

bool Known(uint32_t rate) { return rate >= sm::k30 && rate <= sm::k23976; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  sm::Value a = TakeValue(in), b = TakeValue(in);
  const uint32_t count = in.ConsumeIntegral<uint32_t>();
  const int64_t nanos = in.ConsumeIntegral<int64_t>();
  const double fps = in.ConsumeFloatingPoint<double>();
  kxfuzz::Text text = kxfuzz::TakeRest(in, false);

  sm::Value read{a.rate, 0, 0, 0, 0, 0};
  sm::FromText(text.get(), text.length, read);
  KX_FUZZ_CHECK(read.rate == a.rate && read.hours < 24 && read.minutes < 60 && read.seconds < 60);
  if (Known(read.rate)) KX_FUZZ_CHECK(read.frames < sm::LabelsPerSecond(read.rate));

  // Frame counts within a day map to one clock and back.
  if (Known(a.rate)) {
    const uint32_t day = sm::FramesPerDay(a.rate);
    sm::Value c{a.rate, 0, 0, 0, 0, 0};
    sm::FromFrameCount(c, count % day);
    KX_FUZZ_CHECK(sm::ToFrameCount(c) == count % day);
    sm::Value next = c;
    sm::Increment(next);
    KX_FUZZ_CHECK(sm::ToFrameCount(next) == (count % day + 1) % day);
    sm::Decrement(next);
    KX_FUZZ_CHECK(sm::Compare(next, c) == 0);
  }

  sm::ToFrameCount(a);
  sm::Compare(a, b);
  sm::Value sum = a;
  sm::Add(sum, b);
  sm::Value difference = a;
  sm::Subtract(difference, b);
  sm::Value step = a;
  sm::Increment(step);
  sm::Decrement(step);
  sm::Value from{a.rate, 0, 0, 0, 0, 0};
  sm::FromNanos(nanos, from);
  sm::ToNanos(a);
  sm::ClockToNanos(fps, a);
  sm::FromFrameCount(b, count);
  return 0;
}
