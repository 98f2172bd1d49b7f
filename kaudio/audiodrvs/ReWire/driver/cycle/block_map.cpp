// The mapping of the device role's current shared block.
#include "driver/cycle/block_map.h"

#include "interface/link_constants.h"
#include "interface/link_names.h"

namespace rwdrv {

bool Block_Open(ReWireOutputDevice* d) {
  // Channel buffers of the driver's ports, but none past the block's end:
  // the block's channel count comes from the device role's settings.
  uint32_t wanted = 2 * d->stereoPairs;
  if (wanted > uint32_t(kMaxLinkChannels)) wanted = uint32_t(kMaxLinkChannels);
  if (!d->block.Open(kx::ModuleLinkNames().block, wanted)) return false;
  const SharedBlockHeader* h = d->block.header();
  d->bufferFrames = d->block.frames();
  d->sampleRate = static_cast<uint32_t>(h->sampleRate);
  d->stereoFormat = FloatFormat(d->sampleRate, 2);
  d->monoFormat = FloatFormat(d->sampleRate, 1);
  d->lastAnswered = d->block.AnswerNumber();
  return true;
}

}  // namespace rwdrv
