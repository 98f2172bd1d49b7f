// Interface colours, brushes and pens: kernel start and stop, and the pure
// colour arithmetic shared with the other interface units.
#pragma once
#include <windows.h>

#include <cstdint>

namespace kx {

// Copies the built-in interface colours into the current table.
bool ColourStart(HINSTANCE module);
// Releases every cached brush and pen (also on a system-colour change).
void ColourReleaseObjects();
void ColourStop();

// Hue-luminance-saturation on the 0 ... 240 scale, packed as in KxRGBtoHSL.
uint32_t RgbToHls(uint32_t rgb);
uint32_t HlsToRgb(uint32_t hls);
// The softened form of a colour for a screen deeper than 8 bits.
uint32_t SoftenColour(uint32_t rgb);

}  // namespace kx
