/*
 * Turns archive bytes into a finished skin or null. prepare parses the definition, has
 * ImageDecoder fill the skin's images under one shared pixel budget, and then lets place measure
 * the backgrounds, which needs the decoded frames to be there already. Failures travel as
 * exceptions up to PrepareSkinData, which drops the half-filled skin, so callers never see a
 * partial one.
 */
#include "skins/prepare/prepared_skin.h"

#include <set>
#include <stdexcept>

#include "skins/archive/ssf_archive.h"
#include "skins/frames/png_animation.h"
#include "skins/prepare/frame_composer.h"

namespace tolvane::skin {
namespace {

// Every background of a stored layout and both images of every valid page button.
std::set<std::u16string> imagesToDecode(const Definition& definition) {
  // A set, so an image shared by several layouts or buttons is decoded and charged once.
  std::set<std::u16string> names;
  for (const auto& [variant, layout] : definition.layouts) {
    names.insert(layout.background);
    for (const PageButton* button : {&layout.pageUp, &layout.pageDown}) {
      if (!button->valid)
        continue;
      names.insert(button->enabledImage);
      names.insert(button->disabledImage);
    }
  }
  return names;
}

std::uint64_t pixelBytes(std::uint64_t width, std::uint64_t height) {
  return width * height * 4;
}

// Decodes images into one skin, which must outlive it, and charges them all to the same budget.
// From 67108864 bytes, a still picture of 1000 x 1000 takes 4000000 and a 10-frame animation of
// that size (10 + 2) * 4000000 = 48000000, leaving 15108864.
class ImageDecoder {
 public:
  explicit ImageDecoder(TLPreparedSkin& skin) : skin_(skin) {}

  void decode(const std::u16string& name, const Bytes& bytes) {
    const PngAnimation animation = splitApng(bytes);
    std::vector<DecodedImage> frames;
    std::uint64_t cost = 0;
    // No animation frames means a still picture, which gets no entry in delays or plays.
    if (animation.frames.empty()) {
      const ImageSize size = imageSize(bytes);
      cost = pixelBytes(size.width, size.height);
      // Compared before Decode runs, so a picture over the budget is refused before its pixels are
      // produced.
      if (cost > budget_)
        throw std::runtime_error("SSF memory budget");
      frames.push_back(Decode(bytes));
    } else {
      // Besides the frames it returns, composeAnimation keeps a working canvas and, for dispose 2,
      // a saved copy of it.
      cost = (animation.frames.size() + 2) * pixelBytes(animation.width, animation.height);
      if (cost > budget_)
        throw std::runtime_error("SSF animation budget");
      frames = composeAnimation(animation);
      // Delays are appended, so a name must be decoded only once per skin; entry i then belongs to
      // frame i of the image.
      auto& delays = skin_.delays[name];
      for (const PngFrame& frame : animation.frames)
        delays.push_back(frame.delay);
      skin_.plays[name] = animation.plays;
    }
    // Filtering waits until the frames are composed, so faint pixels still take part in blending,
    // and it comes before occupancy, so they do not count as visible there.
    for (DecodedImage& frame : frames)
      filterStrayAlpha(frame);
    skin_.images[name] = std::move(frames);
    // Cannot wrap, as the cost was checked against the budget above.
    budget_ -= cost;
  }

 private:
  TLPreparedSkin& skin_;
  std::uint64_t budget_ = kMaxPreparedPixelBytes;
};

// Marks a pixel occupied if any frame shows it, so one placement serves the whole animation. The
// first frame sets the size, so the list must not be empty; ImageDecoder stores at least one frame
// for a still picture and one per animation frame.
tsf::CandidateMask occupancy(const std::vector<DecodedImage>& frames) {
  const std::uint32_t width = frames.front().width;
  const std::uint32_t height = frames.front().height;
  if (std::uint64_t{width} * height > kMaxImagePixels)
    throw std::runtime_error("Candidate occupancy exceeds limit");
  std::vector<std::uint8_t> occupied(std::size_t{width} * height, 0);
  for (const DecodedImage& frame : frames) {
    for (std::uint32_t y = 0; y < height && y < frame.height; ++y)
      for (std::uint32_t x = 0; x < width && x < frame.width; ++x)
        if (frame.pixels[std::size_t{y} * frame.width + x] >> 24)
          occupied[std::size_t{y} * width + x] = 1;
  }
  return tsf::CandidateMask::FromOccupancy(width, height, occupied);
}

// The three flags are the arguments for Definition::choose; the variant is the slot in placement
// that receives the result.
struct VariantFlags {
  Variant variant;
  bool vertical, showsCode, showsCandidates;
};
// The single panels first, then the code panels before the candidate panels.
constexpr VariantFlags kPlacementOrder[] = {
    {Variant::horizontal, false, true, true},
    {Variant::vertical, true, true, true},
    {Variant::horizontalCode, false, true, false},
    {Variant::verticalCode, true, true, false},
    {Variant::horizontalCandidate, false, false, true},
    {Variant::verticalCandidate, true, false, true},
};

void place(TLPreparedSkin& skin) {
  const Definition& definition = *skin.definition;
  std::set<std::u16string> backgrounds;
  for (const auto& [variant, layout] : definition.layouts)
    backgrounds.insert(layout.background);
  // Going by background rather than by variant builds each mask once, however many layouts share
  // the picture.
  for (const std::u16string& background : backgrounds) {
    const auto& frames = skin.images.at(background);
    const tsf::CandidateMask mask = occupancy(frames);
    for (const VariantFlags& flags : kPlacementOrder) {
      const Layout* layout =
          definition.choose(flags.vertical, flags.showsCode, flags.showsCandidates);
      // A variant is written only in the pass whose mask was made from its own layout's
      // background.
      if (layout && layout->background == background)
        skin.placement[static_cast<int>(flags.variant)] = tsf::analyzeSkinOffsets(
            mask, *layout, definition.fontSize, flags.showsCode, flags.showsCandidates);
    }
  }
}

PreparedSkinPointer prepare(const Bytes& data) {
  auto skin = std::make_shared<TLPreparedSkin>();
  skin->definition = std::make_shared<const Definition>(parseDefinition(decodeArchive(data)));
  const Definition& definition = *skin->definition;
  ImageDecoder decoder(*skin);
  for (const std::u16string& name : imagesToDecode(definition)) {
    const auto bytes = definition.images.find(name);
    // One image named by the definition but absent from the archive fails the whole skin.
    if (bytes == definition.images.end())
      throw std::runtime_error("Invalid SSF image");
    decoder.decode(name, bytes->second);
  }
  place(*skin);
  return skin;
}

}  // namespace

PreparedSkinPointer PrepareSkinData(const Bytes* data) {
  if (!data || data->size() > kMaxArchiveBytes)
    return nullptr;
  try {
    return prepare(*data);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Counts only the frames kept, without the two extra canvases charged during decoding: the
// 10-frame animation of 1000 x 1000 costs 40000000 here.
std::uint64_t preparedSkinCost(const TLPreparedSkin& skin) {
  std::uint64_t cost = 0;
  for (const auto& [name, frames] : skin.images)
    for (const DecodedImage& frame : frames)
      cost += pixelBytes(frame.width, frame.height);
  return cost;
}

}  // namespace tolvane::skin
