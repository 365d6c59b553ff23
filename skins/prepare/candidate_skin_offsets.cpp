/*
 * Works out from the occupied cells of a skin background how far a candidate window can be shifted
 * or trimmed into its empty edges. CandidateMask keeps running totals, so that counting a
 * rectangle takes four lookups however large it is. OffsetAnalysis first derives its shared limits
 * from the layout and font size, then searches for the largest empty margins and corners. The
 * results hold for the font size they were made with, and CandidateSkinOffsets::scaled converts
 * them to another size and dpi.
 */
#include "skins/prepare/candidate_skin_offsets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvane::tsf {

// Entry (x, y) of the table counts the occupied cells left of x and above y, so it has one more
// row and column than the mask, with zeros at the front. A 2 by 1 mask {1, 0} gives {0, 0, 0, 0,
// 1, 1}. The input must hold width * height cells.
CandidateMask CandidateMask::FromOccupancy(std::uint32_t width, std::uint32_t height,
                                           const std::vector<std::uint8_t>& occupied) {
  CandidateMask mask;
  mask.width = width;
  mask.height = height;
  const std::size_t stride = std::size_t{width} + 1;
  mask.table.assign(stride * (std::size_t{height} + 1), 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::int32_t row = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      row += occupied[std::size_t{y} * width + x] ? 1 : 0;
      mask.table[(y + 1) * stride + x + 1] = mask.table[y * stride + x + 1] + row;
    }
  }
  return mask;
}

// The right and bottom edges are exclusive. Parts outside the mask are cut off, and an empty or
// reversed rectangle counts as 0.
std::int64_t CandidateMask::Count(std::int64_t x0, std::int64_t y0, std::int64_t x1,
                                  std::int64_t y1) const {
  x0 = std::clamp<std::int64_t>(x0, 0, width);
  x1 = std::clamp<std::int64_t>(x1, 0, width);
  y0 = std::clamp<std::int64_t>(y0, 0, height);
  y1 = std::clamp<std::int64_t>(y1, 0, height);
  if (x0 >= x1 || y0 >= y1)
    return 0;
  const std::int64_t stride = std::int64_t{width} + 1;
  const auto at = [&](std::int64_t x, std::int64_t y) { return table[y * stride + x]; };
  // The top-left part is subtracted twice and so added back once. For the mask {1, 0}, Count(1, 0,
  // 2, 1) is 1 - 1 - 0 + 0 = 0, its empty second cell.
  return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
}

namespace {

// Clamps before the cast, because converting a double outside the integer's range is undefined.
// The negated comparisons also send NaN into the first branch. Fractions are cut toward zero, so
// -9.6 becomes -9.
std::int32_t scaleOffset(std::int32_t value, double factor) {
  const double scaled = value * factor;
  if (!(scaled > std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (!(scaled < std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(scaled));
}

bool positiveFinite(double value) {
  return std::isfinite(value) && value > 0;
}

// The analysis of one background for one window, with the quantities every step shares.
class OffsetAnalysis {
 public:
  OffsetAnalysis(const CandidateMask& mask, const skin::Layout& layout, double fontSize,
                 bool showsCode, bool showsCandidates)
      : mask_(mask), w_(mask.width), h_(mask.height) {
    // The order matters: the band limits below need v_ and u_ from here, and wholeHeight_ comes
    // last because bandEmpty reads both limits.
    fixedEnds(layout);
    margins(layout, showsCode, showsCandidates);
    const double s = (17 / fontSize) * 0.8 * 1.5;
    // The band stays 1 up to a font size of 20.4, where s reaches 1. At size 51, s is 0.4, the
    // band is ceil(7.5 + 1) = 9 and reach_ is 9 + ceil(5.1) = 15.
    band_ = s < 1 ? static_cast<std::int64_t>(std::ceil(3 / s + 1)) : 1;
    reach_ = band_ + static_cast<std::int64_t>(std::ceil(fontSize * 0.1));
    const std::int64_t minimum = layout.minimumHeight < 1 ? h_ : layout.minimumHeight;
    const std::int64_t fixed = std::int64_t{layout.vertical.head} + layout.vertical.tail + 1;
    // True when the smallest possible height is no less than that of the background. With height
    // 100, minimum 60 and ends of 40 and 30, the larger of 60 and 71 is below 100, so it is false.
    neverShrunk_ = std::max(minimum, fixed) >= h_;
    bandTop_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(v_)) - band_, 0, h_);
    bandBottom_ =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(h_ - u_)) + band_, 0, h_);
    wholeHeight_ = neverShrunk_ && bandEmpty(w_);
  }

  void fill(CandidateSkinOffsets& result) const {
    result.topPadding = padding(true);
    result.bottomPadding = padding(false);
    result.below = corner(true);
    result.above = corner(false);
  }

 private:
  // Ends that would meet or overlap are reduced in proportion until one pixel is left between
  // them. For width 100 with ends 80 and 60 the factor is 99 / 140, and head_ becomes about 56.6.
  void fixedEnds(const skin::Layout& layout) {
    head_ = layout.horizontal.head;
    double tail = layout.horizontal.tail;
    if (head_ + tail >= w_) {
      const double factor = (w_ - 1.0) / std::max(head_ + tail, 1.0);
      head_ *= factor;
    }
    v_ = layout.vertical.head;
    u_ = layout.vertical.tail;
    if (v_ + u_ >= h_) {
      const double factor = (h_ - 1.0) / std::max(v_ + u_, 1.0);
      v_ *= factor;
      u_ *= factor;
    }
  }

  // With both parts shown, the top margin comes from the code, the bottom one from the candidates,
  // and the left one is the smaller of the two. The left rule is the same when neither is shown.
  void margins(const skin::Layout& layout, bool showsCode, bool showsCandidates) {
    top_ = showsCode ? layout.codeMargins[0] : layout.candidateMargins[0];
    bottom_ = showsCandidates ? layout.candidateMargins[1] : layout.codeMargins[1];
    if (showsCandidates && !showsCode)
      left_ = layout.candidateMargins[2];
    else if (showsCode && !showsCandidates)
      left_ = layout.codeMargins[2];
    else
      left_ = std::min(layout.candidateMargins[2], layout.codeMargins[2]);
  }

  bool bandEmpty(std::int64_t columns) const {
    return mask_.Count(0, bandTop_, columns, bandBottom_) == 0;
  }

  bool rowsEmpty(bool top, std::int64_t n) const {
    return top ? mask_.Count(0, 0, w_, n) == 0 : mask_.Count(0, h_ - n, w_, h_) == 0;
  }

  // The largest n in [0, limit] for which `holds(n)`, given that it holds for 0 and, once it
  // fails, fails for every larger n.
  template <typename Holds>
  static std::int64_t largest(std::int64_t limit, Holds holds) {
    std::int64_t low = 0;
    std::int64_t high = limit;
    while (low < high) {
      // Rounded up on purpose: with low 0 and high 1, rounding down would test 0 again and the
      // loop would not end.
      const std::int64_t middle = low + (high - low + 1) / 2;
      if (holds(middle))
        low = middle;
      else
        high = middle - 1;
    }
    return low;
  }

  std::int32_t padding(bool top) const {
    const double fixedPart = top ? v_ : u_;
    // Rows beyond the fixed end count just when the middle band is empty and the background is not
    // shrunk; otherwise the search stops at the end itself.
    const std::int64_t limit = wholeHeight_ ? h_ : static_cast<std::int64_t>(std::floor(fixedPart));
    const std::int64_t bound =
        std::max<std::int64_t>(std::min<std::int64_t>(limit, top ? top_ : bottom_), 0);
    const std::int64_t n = largest(bound, [&](std::int64_t rows) { return rowsEmpty(top, rows); });
    // band_ rows are held back as a reserve, so 10 empty rows with a band of 1 give a padding of
    // 9.
    return static_cast<std::int32_t>(std::max<std::int64_t>(n - band_, 0));
  }

  // Tests the corner rectangle that the shift would use, enlarged by reach_ both ways. A larger dx
  // contains the smaller rectangles, so once it fails it keeps failing, as largest() requires.
  bool probe(bool top, std::int64_t dx, std::int64_t dy) const {
    const std::int64_t columns = dx + reach_;
    const std::int64_t rows = dy + reach_;
    const bool empty =
        top ? mask_.Count(0, 0, columns, rows) == 0 : mask_.Count(0, h_ - rows, columns, h_) == 0;
    if (!empty)
      return false;
    const double fixedPart = top ? v_ : u_;
    // Past the fixed end the rectangle touches the middle part, so the same columns of the band
    // must be empty too.
    if (rows > static_cast<std::int64_t>(std::floor(fixedPart)))
      return neverShrunk_ && bandEmpty(columns);
    return true;
  }

  POINT corner(bool top) const {
    const double fixedPart = top ? v_ : u_;
    // The sideways goal is the left margin, limited to what the fixed left end leaves after
    // reach_. A negative value means no room, and the corner stays where it is.
    const std::int64_t d =
        std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(head_)) - reach_, left_);
    const std::int64_t reach = neverShrunk_ ? h_ : static_cast<std::int64_t>(std::floor(fixedPart));
    if (d < 0)
      return {};
    const std::int64_t target = std::min<std::int64_t>(top ? top_ : bottom_, reach - reach_);
    if (target < 0 || !probe(top, 0, 0))
      return {};
    const std::int32_t sign = top ? -1 : 1;
    if (d == 0) {
      std::int64_t dy = 0;
      while (dy < target && probe(top, 0, dy + 1))
        ++dy;
      return {0, static_cast<std::int32_t>(sign * dy)};
    }
    std::int64_t bestDx = 0;
    std::int64_t bestDy = 0;
    std::int64_t bestScore = std::numeric_limits<std::int64_t>::max();
    // Takes the widest shift for each dy and keeps the point nearest to the goal (d, target). It
    // can stop at the first dy that fails with no sideways shift, since deeper rectangles contain
    // that one.
    for (std::int64_t dy = 0; dy <= target && probe(top, 0, dy); ++dy) {
      const std::int64_t dx = largest(d, [&](std::int64_t x) { return probe(top, x, dy); });
      const std::int64_t score = (d - dx) * (d - dx) + (target - dy) * (target - dy);
      // Equal scores go to the later row: with d and target both 4, (4, 1) and (1, 4) score 9, and
      // (1, 4) wins.
      if (score <= bestScore) {  // later rows have the larger dy
        bestScore = score;
        bestDx = dx;
        bestDy = dy;
      }
    }
    return {static_cast<std::int32_t>(-bestDx), static_cast<std::int32_t>(sign * bestDy)};
  }

  // Held by reference, so the mask must outlive the analysis.
  const CandidateMask& mask_;
  std::int64_t w_;
  std::int64_t h_;
  double head_ = 0;
  double v_ = 0;
  double u_ = 0;
  std::int64_t top_ = 0;
  std::int64_t bottom_ = 0;
  std::int64_t left_ = 0;
  std::int64_t band_ = 1;
  std::int64_t reach_ = 1;
  bool neverShrunk_ = false;
  std::int64_t bandTop_ = 0;
  std::int64_t bandBottom_ = 0;
  bool wholeHeight_ = false;
};

}  // namespace

ScaledSkinOffsets CandidateSkinOffsets::scaled(double size, std::uint32_t dpi) const {
  if (!positiveFinite(size) || !positiveFinite(fontSize))
    return {};
  // A dpi of 0 is taken as 96. At the analysed font size and 96 dpi the factor is 0.8, so an
  // offset of -12 becomes -9.
  const double factor = size / fontSize * 0.8 * (dpi == 0 ? 96.0 : double(dpi)) / 96.0;
  return {{scaleOffset(below.x, factor), scaleOffset(below.y, factor)},
          {scaleOffset(above.x, factor), scaleOffset(above.y, factor)},
          scaleOffset(topPadding, factor),
          scaleOffset(bottomPadding, factor)};
}

CandidateSkinOffsets analyzeSkinOffsets(const CandidateMask& mask, const skin::Layout& layout,
                                        double fontSize, bool showsCode, bool showsCandidates) {
  CandidateSkinOffsets result;
  result.fontSize = fontSize;
  const std::size_t cells = (std::size_t{mask.width} + 1) * (std::size_t{mask.height} + 1);
  // The last table entry is the total of occupied cells, so 0 means a fully empty mask. The size
  // test comes before it, because Count indexes the table without checks of its own. The result
  // returned early still carries the font size.
  if (mask.width == 0 || mask.height == 0 || !positiveFinite(fontSize) ||
      mask.table.size() != cells || mask.table.back() == 0)
    return result;
  OffsetAnalysis(mask, layout, fontSize, showsCode, showsCandidates).fill(result);
  return result;
}

}  // namespace tolvane::tsf
