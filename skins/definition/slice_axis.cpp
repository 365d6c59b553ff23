/*
 * Divides one image axis into head, middle and tail pieces, each pairing a source range with a
 * target range. Sizes are fitted first, to the source and then to the target, and the pieces are
 * worked out in double and narrowed to float at the end.
 */
#include "skins/definition/slice_axis.h"

#include <algorithm>
#include <cmath>

namespace tolvane::skin {
namespace {

AxisSlice slice(double sourceStart, double sourceLength, double targetStart, double targetLength) {
  return {static_cast<float>(sourceStart), static_cast<float>(sourceLength),
          static_cast<float>(targetStart), static_cast<float>(targetLength)};
}

}  // namespace

std::vector<AxisSlice> sliceAxis(std::uint32_t length, float target, const Stretch& stretch) {
  std::vector<AxisSlice> slices;
  if (length == 0 || !std::isfinite(target) || target <= 0) {
    return slices;
  }
  double head = stretch.head;
  double tail = stretch.tail;
  // With length 10, head 8 and tail 10 the factor is 9 / 18, giving 4, 5 and a middle of 1.
  if (head + tail >= length) {
    // Keep at least one source pixel for the middle.
    const double factor = (length - 1.0) / std::max(head + tail, 1.0);
    head *= factor;
    tail *= factor;
  }
  // A head of 10 and tail of 20 on a target of 15 are halved to 5 and 10, leaving no room for the
  // middle.
  const double k = target < head + tail ? target / (head + tail) : 1.0;
  const double headTarget = head * k;
  const double tailTarget = tail * k;
  if (head > 0 && headTarget > 0) {
    slices.push_back(slice(0, head, 0, headTarget));
  }
  const double middle = length - head - tail;
  const double rest = std::max(target - headTarget - tailTarget, 0.0);
  if (middle > 0 && stretch.tile && rest / middle <= kMaxTileRatio) {
    for (double done = 0; done < rest;) {
      // The last tile is cut, not squeezed: a rest of 25 with a middle of 10 gives 10, 10 and 5.
      const double tile = std::min(rest - done, middle);
      slices.push_back(slice(head, tile, headTarget + done, tile));
      done += tile;
    }
  } else if (middle > 0 && rest > 0) {
    slices.push_back(slice(head, middle, headTarget, rest));
  }
  if (tail > 0 && tailTarget > 0) {
    slices.push_back(slice(length - tail, tail, target - tailTarget, tailTarget));
  }
  return slices;
}

}  // namespace tolvane::skin
