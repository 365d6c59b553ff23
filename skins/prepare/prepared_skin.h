#pragma once

// A skin made ready for drawing: the parsed definition, every background and page-button image
// decoded (animations composed frame by frame) and the caret placement of every layout variant.
// Immutable once made; shared between the candidate panel, the preview and the cache.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skins/archive/file_map.h"
#include "skins/definition/definition.h"
#include "skins/image/decoded_image.h"
#include "skins/prepare/candidate_skin_offsets.h"

namespace tolvane::skin {

// Pixels of one skin, counting two extra canvases for every animation.
inline constexpr std::uint64_t kMaxPreparedPixelBytes = 0x4000000;
// Pixels of alpha 1 to this are made fully transparent: stray fringes would show as dirt.
inline constexpr std::uint32_t kStrayAlpha = 8;

struct TLPreparedSkin {
  std::shared_ptr<const Definition> definition;
  // Archive path to its frames (one for a still picture). Holds every background of a stored
  // layout and both images of every valid page button.
  std::map<std::u16string, std::vector<DecodedImage>> images;
  // Only animated images: frame delays in milliseconds, and the play count (0 = endless).
  std::map<std::u16string, std::vector<std::uint32_t>> delays;
  std::map<std::u16string, std::uint32_t> plays;
  // Indexed by Variant; variants without a layout keep the zero placement at size 17.
  std::array<tsf::CandidateSkinOffsets, 6> placement{};
};

using PreparedSkinPointer = std::shared_ptr<const TLPreparedSkin>;

// The bytes of an ".ssf" file made ready, or null for anything that fails (archive, definition,
// image, budget). Any thread; synchronous.
PreparedSkinPointer PrepareSkinData(const Bytes* data);

// width x height x 4 summed over every frame of every image.
std::uint64_t preparedSkinCost(const TLPreparedSkin& skin);

}  // namespace tolvane::skin
