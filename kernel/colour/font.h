// Interface fonts: releasing the cache at kernel stop.
#pragma once

namespace kx {

// Deletes every cached font the kernel made and forgets the measured sizes.
void FontStop();

}  // namespace kx
