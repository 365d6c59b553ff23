// Extended grapheme clusters (UAX #29, rules GB1 to GB13 without GB9c).

#include <algorithm>

#include "core/table/text/text_primitives.h"
#include "core/table/text/unicode_tables.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {
namespace {

// What the rules need to remember of the code points before the current one.
class ClusterBreaker {
 public:
  // True when a cluster starts at the next code point, of class `c`.
  bool StartsCluster(std::uint32_t c) {
    bool starts = first_ || IsBoundary(c);
    Advance(c);
    return starts;
  }

 private:
  static bool IsControlLike(std::uint32_t cls) {
    return cls == kGraphemeCr || cls == kGraphemeLf || cls == kGraphemeControl;
  }

  bool IsBoundary(std::uint32_t c) const {
    std::uint32_t p = previous_;
    if (p == kGraphemeCr && c == kGraphemeLf)
      return false;
    if (IsControlLike(p) || IsControlLike(c))
      return true;
    if (p == kGraphemeL) {
      return !(c == kGraphemeL || c == kGraphemeV || c == kGraphemeLv || c == kGraphemeLvt ||
               c == kGraphemeExtend || c == kGraphemeZwj || c == kGraphemeSpacingMark);
    }
    if ((p == kGraphemeV || p == kGraphemeLv) && (c == kGraphemeV || c == kGraphemeT)) {
      return false;
    }
    if ((p == kGraphemeLvt || p == kGraphemeT) && c == kGraphemeT)
      return false;
    if (c == kGraphemeExtend || c == kGraphemeZwj || c == kGraphemeSpacingMark)
      return false;
    if (p == kGraphemePrepend)
      return false;
    if (p == kGraphemeZwj && c == kGraphemeExtendedPictographic && zwjAfterPictographic_) {
      return false;
    }
    if (p == kGraphemeRegionalIndicator && c == kGraphemeRegionalIndicator &&
        regionalRun_ % 2 == 1) {
      return false;
    }
    return true;
  }

  void Advance(std::uint32_t c) {
    if (c == kGraphemeZwj)
      zwjAfterPictographic_ = pictographicRun_;
    pictographicRun_ =
        c == kGraphemeExtendedPictographic || (c == kGraphemeExtend && pictographicRun_);
    regionalRun_ = c == kGraphemeRegionalIndicator ? regionalRun_ + 1 : 0;
    previous_ = c;
    first_ = false;
  }

  bool first_ = true;
  std::uint32_t previous_ = kGraphemeOther;
  bool pictographicRun_ = false;       // the text so far ends in ExtPict Extend*
  bool zwjAfterPictographic_ = false;  // the last ZWJ followed such a run
  std::uint64_t regionalRun_ = 0;      // consecutive Regional_Indicator ending here
};

template <typename OnStart>
void ForEachClusterStart(std::u16string_view text, OnStart onStart) {
  ClusterBreaker breaker;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    std::uint32_t codePoint = platform::CodePointAt(text, i, length);
    if (breaker.StartsCluster(GraphemeClassOf(codePoint)))
      onStart(i);
    i += length;
  }
}

}  // namespace

std::uint32_t GraphemeClassOf(std::uint32_t codePoint) {
  auto it = std::lower_bound(
      GraphemeRanges.begin(), GraphemeRanges.end(), codePoint,
      [](const GraphemeRange& range, std::uint32_t value) { return range.last < value; });
  return it != GraphemeRanges.end() && it->first <= codePoint ? it->cls : kGraphemeOther;
}

std::vector<std::uint64_t> TextElementStarts(std::u16string_view text) {
  std::vector<std::uint64_t> starts;
  ForEachClusterStart(text, [&](std::size_t offset) { starts.push_back(offset); });
  return starts;
}

std::uint64_t TextElementCount(std::u16string_view text) {
  std::uint64_t count = 0;
  ForEachClusterStart(text, [&](std::size_t) { ++count; });
  return count;
}

}  // namespace tolvane::core
