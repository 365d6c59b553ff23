#include "skins/prepare/prepared_skin.h"

#include <gtest/gtest.h>

#include "prepare_fixture.h"
#include "skin_fixture.h"

namespace tolvane::skin {
namespace {

using test::animatedPng;
using test::ApngFrame;
using test::rgbaFill;
using test::solidPng;
using test::zipSkin;

TEST(PrepareSkinDataTest, DecodesBackgroundsAndPageButtonsOnly) {
  const Bytes skinBytes =
      zipSkin("[general]\npreview=preview.png\n[scheme_h1]\npic=bg.png\npageup=up.png,up_off.png\n",
              {{"bg.png", solidPng(6, 4, 0x102030FF)},
               {"up.png", solidPng(2, 2, 0xFF0000FF)},
               {"up_off.png", solidPng(2, 2, 0x00FF00FF)},
               {"preview.png", solidPng(3, 3, 0x0000FFFF)}});
  const auto skin = PrepareSkinData(&skinBytes);
  ASSERT_TRUE(skin);
  std::vector<std::u16string> names;
  for (const auto& [name, frames] : skin->images)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"bg.png", u"up.png", u"up_off.png"}));
  EXPECT_EQ(skin->images.at(u"bg.png").front().pixels.front(), 0xFF102030u);
  EXPECT_TRUE(skin->delays.empty());
  EXPECT_EQ(preparedSkinCost(*skin), (6u * 4 + 2 * 2 + 2 * 2) * 4);

  // Photographic backgrounds come as JPEG.
  const Bytes photo = zipSkin("[scheme_h1]\npic=bg.jpg\n", {{"bg.jpg", test::solidJpeg(6, 4, 0)}});
  const auto photoSkin = PrepareSkinData(&photo);
  ASSERT_TRUE(photoSkin);
  EXPECT_EQ(photoSkin->images.at(u"bg.jpg").front().width, 6u);
}

// Anything that fails to read, parse or fit gives no skin at all.
TEST(PrepareSkinDataTest, RefusesBrokenAndOversizedSkins) {
  const Bytes good = zipSkin(test::kMinimalIni, {{"bg.png", solidPng(4, 4, 0xFFFFFFFF)}});
  Bytes truncated = good;
  truncated.resize(good.size() / 2);
  Bytes bomb = test::zipArchive({{"skin.ini", test::bytesOf(test::kMinimalIni)},
                                 {"bg.png", {}, 8, 0, 0, false, 0x4000001}})
                   .bytes;
  const Bytes escape =
      test::zipArchive({{"skin.ini", test::bytesOf("[scheme_h1]\npic=../bg.png\n")},
                        {"../bg.png", solidPng(4, 4, 0xFFFFFFFF)}})
          .bytes;
  // Four 4000 x 4000 pictures pass one by one but not together.
  const Bytes big = solidPng(4000, 4000, 0xFFFFFFFF);
  const Bytes overBudget = zipSkin("[scheme_h1]\npic=bg.png\npageup=up.png\n",
                                   {{"bg.png", big}, {"up.png", solidPng(1000, 1000, 0xFFFFFFFF)}});
  const Bytes tooWide = zipSkin(test::kMinimalIni, {{"bg.png", solidPng(8193, 1, 0xFFFFFFFF)}});
  std::vector<ApngFrame> manyFrames(16, {0, 0, 1000, 1000, rgbaFill(1000, 1000, 0xFFFFFFFF)});
  const Bytes longAnimation =
      zipSkin(test::kMinimalIni, {{"bg.png", animatedPng(1000, 1000, manyFrames)}});
  const Bytes brokenImage = zipSkin(test::kMinimalIni, {{"bg.png", test::bytesOf("not a png")}});
  const struct {
    const char* name;
    const Bytes* bytes;
  } cases[] = {{"truncated archive", &truncated},
               {"compression bomb", &bomb},
               {"path escape", &escape},
               {"page button over budget", &overBudget},
               {"side above 8192", &tooWide},
               {"animation over budget", &longAnimation},
               {"undecodable image", &brokenImage},
               {"no bytes", nullptr}};
  ASSERT_TRUE(PrepareSkinData(&good));
  for (const auto& c : cases)
    EXPECT_FALSE(PrepareSkinData(c.bytes)) << c.name;
  const Bytes bigAlone = zipSkin(test::kMinimalIni, {{"bg.png", big}});
  EXPECT_TRUE(PrepareSkinData(&bigAlone));
}

TEST(PrepareSkinDataTest, ComposesAnimationFramesOnTheCanvas) {
  // Frame 0 paints the canvas red; frame 1 blends a half-transparent blue square over it and is
  // disposed to the background; frame 2 copies an opaque green pixel with dispose "previous".
  const std::vector<ApngFrame> frames = {
      {0, 0, 4, 2, rgbaFill(4, 2, 0xFF0000FF), 0, 0, 1, 10},
      {1, 0, 1, 1, rgbaFill(1, 1, 0x0000FF80), 1, 1, 3, 100},
      {2, 1, 1, 1, rgbaFill(1, 1, 0x00FF00FF), 2, 0, 0, 0},
      {0, 0, 1, 1, rgbaFill(1, 1, 0x00000000), 0, 1, 5, 100},
  };
  const Bytes skinBytes = zipSkin(test::kMinimalIni, {{"bg.png", animatedPng(4, 2, frames, 3)}});
  const auto skin = PrepareSkinData(&skinBytes);
  ASSERT_TRUE(skin);
  const auto& images = skin->images.at(u"bg.png");
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(skin->delays.at(u"bg.png"), (std::vector<std::uint32_t>{100, 30, 20, 50}));
  EXPECT_EQ(skin->plays.at(u"bg.png"), 3u);
  const auto pixel = [&](std::size_t frame, std::uint32_t x, std::uint32_t y) {
    return images[frame].pixels[y * 4 + x];
  };
  EXPECT_EQ(pixel(0, 1, 0), 0xFFFF0000u);
  const std::uint32_t blended = pixel(1, 1, 0);
  EXPECT_EQ(blended >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>(blended >> 16 & 0xFF), 127, 1);
  EXPECT_NEAR(static_cast<int>(blended & 0xFF), 128, 1);
  EXPECT_EQ(pixel(2, 1, 0), 0u) << "disposed to the background";
  EXPECT_EQ(pixel(2, 2, 1), 0xFF00FF00u);
  EXPECT_EQ(pixel(3, 2, 1), 0xFFFF0000u) << "restored to the previous canvas";
  EXPECT_EQ(pixel(3, 1, 0), 0u);
}

TEST(PrepareSkinDataTest, ClearsOnlyFaintestAlpha) {
  const std::vector<std::uint8_t> rgba = {255, 255, 255, 8, 255, 255, 255, 9,
                                          255, 255, 255, 1, 0,   0,   0,   255};
  const Bytes skinBytes = zipSkin(test::kMinimalIni, {{"bg.png", test::encodePng(2, 2, rgba)}});
  const auto skin = PrepareSkinData(&skinBytes);
  ASSERT_TRUE(skin);
  const auto& pixels = skin->images.at(u"bg.png").front().pixels;
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1] >> 24, 9u);
  EXPECT_EQ(pixels[2], 0u);
  EXPECT_EQ(pixels[3], 0xFF000000u);
}

// A 40 x 40 background whose top 5 rows are transparent.
Bytes bandedBackground() {
  std::vector<std::uint8_t> rgba = rgbaFill(40, 40, 0x808080FF);
  std::fill(rgba.begin(), rgba.begin() + 40 * 5 * 4, 0);
  return test::encodePng(40, 40, rgba);
}

TEST(PrepareSkinDataTest, FallbackVariantsShareTheirLayoutsPlacement) {
  const Bytes skinBytes =
      zipSkin("[scheme_h1]\npic=bg.png\nlayout_vertical=0,20,0\npinyin_marge=10,10,10,10\n",
              {{"bg.png", bandedBackground()}});
  const auto skin = PrepareSkinData(&skinBytes);
  ASSERT_TRUE(skin);
  const auto& horizontal = skin->placement[0];
  EXPECT_EQ(horizontal.topPadding, 4);
  EXPECT_EQ(horizontal.fontSize, 17);
  // Every other variant falls back to the single horizontal panel.
  for (int variant = 1; variant < 6; ++variant)
    EXPECT_EQ(skin->placement[variant].fontSize, 17) << variant;
  EXPECT_EQ(skin->placement[1], horizontal);
}

}  // namespace
}  // namespace tolvane::skin
