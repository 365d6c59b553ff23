#pragma once

// Writers of whole test skins and animated PNGs, independent of the readers under test.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "skins/archive/file_map.h"

namespace tolvane::skin::test {

// A ZIP skin holding "skin.ini" with `ini` and the given files.
Bytes zipSkin(std::string_view ini, const std::vector<std::pair<std::string, Bytes>>& files);

// width x height RGBA bytes of one colour 0xRRGGBBAA.
std::vector<std::uint8_t> rgbaFill(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

struct ApngFrame {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4
  std::uint8_t dispose = 0;
  std::uint8_t blend = 0;
  std::uint16_t delayNumerator = 1;
  std::uint16_t delayDenominator = 10;
};

// An animated PNG of `width` x `height` whose default image is the first frame (which must
// cover the canvas).
Bytes animatedPng(std::uint32_t width, std::uint32_t height, const std::vector<ApngFrame>& frames,
                  std::uint32_t plays = 0);

}  // namespace tolvane::skin::test
