// Render path of one port in one cycle: the split of a cycle that crosses
// the mixer's loop end into two render calls, and the bounded loop that asks
// the workstation's render callback for frames and spreads them into the
// port's two channel buffers of the shared block.
//
// Pure code over plain buffers: the caller supplies the callback as a
// function object, so the bounds can be exercised without a workstation.
#pragma once
#include <cstdint>

#include "driver/cycle/pure/transport_info.h"
#include "interface/port_render_codes.h"

namespace rwdrv {

// Splits `info` (a cycle of `frames` frames) at the loop end when the
// transport plays and the loop is on and the cycle is inside it. `a` gets the
// information of the frames before the wrap, `b` that of the frames after it
// (both copies of `info`, adjusted). Returns the frames of `a` (f1, from 0 to
// `frames`); without a split `a` is `info`, `b` is all zero and the result is
// `frames`.
int32_t SplitAtLoopEnd(const TransportInfo& info, int32_t frames, bool playing,
                       TransportInfo* a, TransportInfo* b);

// One call of the render callback: render buffer (interleaved stereo float),
// the frames field of `info`, the room in frames the call may fill, and the
// info. Returns the frames written (0 or less ends the port's cycle).
struct RenderCall {
  void* context;
  int32_t (*call)(void* context, uint32_t code, float* renderBuffer, int32_t infoFrames,
                  int32_t roomFrames, TransportInfo* info);
};

// Renders one port for one cycle:
//  - left/right: channel buffer targets (null = not requested); each holds
//    at least `frames` samples;
//  - frames: the cycle's frames, already bounded by the block's N;
//  - renderBuffer/renderFrames: the port's interleaved stereo buffer and its
//    capacity in frames;
//  - first: the first render call of the first rendering port in the cycle.
// Each call may fill at most min(frames still missing of its side of the
// wrap, renderFrames) frames, and no more than that is copied whatever the
// callback returns. Targets keep silence for every frame the callback did not
// deliver. Returns the frames delivered.
int32_t RenderPortCycle(const RenderCall& render, float* left, float* right, int32_t frames,
                        float* renderBuffer, int32_t renderFrames, bool first, bool playing,
                        const TransportInfo& info);

// Spreads `frames` interleaved stereo frames into `left` and `right` (either
// may be null), bit for bit, with SSE2 where the processor has it.
void SplitStereo(float* left, float* right, const float* stereo, int32_t frames);

}  // namespace rwdrv
