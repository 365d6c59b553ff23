#pragma once

// Splits an animated PNG into standalone PNG files, one per frame and each holding only that
// frame's region, so that an ordinary PNG decoder can read every frame. The chunk stream is
// validated strictly; faults throw std::runtime_error.

#include <cstdint>
#include <vector>

#include "skins/archive/file_map.h"

namespace tolvane::skin {

inline constexpr std::uint32_t kMaxPngChunks = 50000;
inline constexpr std::uint32_t kMaxPngSide = 8192;
inline constexpr std::uint64_t kMaxPngPixels = 16000000;
inline constexpr std::uint32_t kMaxApngFrames = 256;
inline constexpr std::uint64_t kMaxApngDecodedBytes = 0x4000000;
inline constexpr std::uint32_t kMaxPaletteChunkBytes = 4096;
inline constexpr std::uint32_t kMinFrameDelayMs = 20;

struct PngFrame {
  Bytes png;  // a complete PNG of the frame's region
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t delay = kMinFrameDelayMs;  // milliseconds, at least 20
  std::uint8_t dispose = 0;                // 0 none, 1 background, 2 previous
  std::uint8_t blend = 0;                  // 0 source, 1 over
};

struct PngAnimation {
  std::uint32_t width = 0;  // canvas, from IHDR
  std::uint32_t height = 0;
  std::uint32_t plays = 0;       // 0 = endless
  std::vector<PngFrame> frames;  // empty for a still PNG or bytes that are not PNG
};

PngAnimation splitApng(const Bytes& bytes);

struct AnimationPosition {
  std::size_t frame = 0;
  std::uint64_t untilNextMs = 0;  // 0 when nothing will change any more
};

// The frame to show `elapsedMs` after the animation started. Delays below 20 ms count as 20; a
// finished animation (plays > 0 and all played) stays on its last frame.
AnimationPosition animationFrame(const std::vector<std::uint32_t>& delays, std::uint32_t plays,
                                 std::uint64_t elapsedMs);

}  // namespace tolvane::skin
