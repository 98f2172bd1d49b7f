// Colour arithmetic on its own: HLS conversion and softened colours.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "colour/colour.h"

namespace {

// Checks kx::RgbToHls, kx::HlsToRgb and kx::SoftenColour on plain numbers, with no window or
// device context. A table pins exact values, a sweep bounds the round-trip error, and the
// softening test builds its expected colours with the two conversions, so look at their failures
// first. Packed values hold hue in the low byte, then saturation, then luminance.
uint32_t Hls(int h, int s, int l) { return uint32_t(h) | (uint32_t(s) << 8) | (uint32_t(l) << 16); }

struct HlsCase {
  COLORREF rgb;
  uint32_t hls;
};

TEST(HlsConversion, PrimariesSecondariesAndGreysConvertBothWays) {
  // Greys have no hue of their own and get 160. Both directions round to nearest: 192 * 240 / 255
  // = 180.7 gives 181, and 120 * 255 / 240 = 127.5 comes back as 128.
  const HlsCase cases[] = {
      {RGB(255, 0, 0), Hls(0, 240, 120)},     {RGB(0, 255, 0), Hls(80, 240, 120)},
      {RGB(0, 0, 255), Hls(160, 240, 120)},   {RGB(255, 255, 0), Hls(40, 240, 120)},
      {RGB(0, 255, 255), Hls(120, 240, 120)}, {RGB(255, 0, 255), Hls(200, 240, 120)},
      {RGB(255, 255, 255), Hls(160, 0, 240)}, {RGB(0, 0, 0), Hls(160, 0, 0)},
      {RGB(128, 128, 128), Hls(160, 0, 120)}, {RGB(192, 192, 192), Hls(160, 0, 181)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kx::RgbToHls(c.rgb), c.hls) << std::hex << c.rgb;
    EXPECT_EQ(kx::HlsToRgb(c.hls), c.rgb) << std::hex << c.hls;
  }
}

TEST(HlsConversion, EveryColourStaysInRangeAndComesBackWithinTheScalesStep) {
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 7) {
        const uint32_t hls = kx::RgbToHls(RGB(r, g, b));
        ASSERT_LE(hls & 0xFF, 240u);
        ASSERT_LE((hls >> 8) & 0xFF, 240u);
        ASSERT_LE((hls >> 16) & 0xFF, 240u);
        ASSERT_EQ(hls >> 24, 0u);
        const COLORREF back = kx::HlsToRgb(hls);
        ASSERT_LE(std::abs(int(GetRValue(back)) - r), 4) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(int(GetGValue(back)) - g), 4) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(int(GetBValue(back)) - b), 4) << r << "," << g << "," << b;
      }
  // One luminance step is 255 / 240 = 1.06 grey levels, so rounding costs a grey at most 1, and
  // its channels must stay equal.
  for (int v = 0; v < 256; ++v) {
    const COLORREF back = kx::HlsToRgb(kx::RgbToHls(RGB(v, v, v)));
    ASSERT_LE(std::abs(int(GetRValue(back)) - v), 1) << v;
    ASSERT_EQ(GetRValue(back), GetGValue(back));
    ASSERT_EQ(GetRValue(back), GetBValue(back));
  }
}

TEST(SoftenedColour, OnlyGreyishMidColoursMoveAndKeepTheirSaturation) {
  // A bluish grey of saturation below 20 in the middle band moves to
  // luminance 90 or 150 and keeps its own hue and saturation.
  const COLORREF cases[] = {RGB(120, 120, 128), RGB(150, 150, 160), RGB(100, 104, 100)};
  for (COLORREF c : cases) {
    const uint32_t before = kx::RgbToHls(c);
    const uint32_t lum = (before >> 16) & 0xFF;
    ASSERT_LT((before >> 8) & 0xFF, 20u);
    ASSERT_TRUE(lum > 90 && lum < 150);
    // Only the luminance byte is replaced: RGB(120, 120, 128) has 117 and goes to 90, RGB(150,
    // 150, 160) has 146 and goes to 150.
    const uint32_t want = (before & 0xFFFF) | ((lum > 120 ? 150u : 90u) << 16);
    EXPECT_EQ(kx::SoftenColour(c), kx::HlsToRgb(want)) << std::hex << c;
  }
  // Saturated, dark or light colours stay as they are.
  const COLORREF unchanged[] = {RGB(255, 0, 0), RGB(20, 20, 20), RGB(230, 230, 230), RGB(200, 100, 100)};
  // RGB(200, 100, 100) has luminance 141, inside the band, so only its saturation of 114 keeps it
  // unchanged.
  for (COLORREF c : unchanged) EXPECT_EQ(kx::SoftenColour(c), c) << std::hex << c;
}

}  // namespace
