#pragma once

// Where the visible part of a skin background starts, so that it rather than the image corner
// lines up with the caret. Measured once per background from its transparency and scaled for
// the font size and screen resolution when the window is placed.

#include <cstdint>
#include <vector>

#include "platform/device_pixels.h"
#include "skins/definition/definition.h"

namespace tolvane::tsf {

// Occupied (not fully transparent) pixels as a summed-area table of (width + 1) x (height + 1)
// counts, row stride width + 1: the entry at (x, y) counts columns [0, x) and rows [0, y).
struct CandidateMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::int32_t> table;

  // `occupied` holds width x height flags, row by row from the top.
  static CandidateMask FromOccupancy(std::uint32_t width, std::uint32_t height,
                                     const std::vector<std::uint8_t>& occupied);
  // Occupied pixels in columns [x0, x1) and rows [y0, y1), clamped to the mask.
  std::int64_t Count(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) const;
};

struct ScaledSkinOffsets {
  POINT below;
  POINT above;
  std::int32_t topPadding = 0;
  std::int32_t bottomPadding = 0;
  bool operator==(const ScaledSkinOffsets&) const = default;
};

// Values in source-image pixels at the design size `fontSize`.
struct CandidateSkinOffsets {
  POINT below;  // top-left set-in, for a window placed below the caret
  POINT above;  // bottom-left set-in, for a window placed above the caret
  double fontSize = 17;
  std::uint64_t analysis = 0;  // reserved; always 0
  std::int32_t topPadding = 0;
  std::int32_t bottomPadding = 0;

  // The offsets for `fontSize` points on a screen of `dpi` (0 means 96); all zero when either
  // font size is not a positive finite number.
  ScaledSkinOffsets scaled(double fontSize, std::uint32_t dpi) const;
  bool operator==(const CandidateSkinOffsets&) const = default;
};

// Set-ins of `layout`'s background (described by `mask`) for a window at `fontSize` that shows
// the code line and/or the candidates.
CandidateSkinOffsets analyzeSkinOffsets(const CandidateMask& mask, const skin::Layout& layout,
                                        double fontSize, bool showsCode, bool showsCandidates);

}  // namespace tolvane::tsf
