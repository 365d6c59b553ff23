#pragma once

// The built-in skins as the bundle holds them, a window stand-in for the skin view, and
// rendering into image surfaces.

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/skin_view/skin_view.h"
#include "skins/archive/file_map.h"
#include "skins/prepare/prepared_skin.h"

namespace tolvane::frontend::testing {

inline constexpr char kDefaultSkin[] = "简约/简约-白绒缝边.ssf";
inline constexpr char kDarkSkin[] = "夜色/夜色-墨蓝.ssf";
inline constexpr char kAnimatedSkin[] = "流光/流光-晨曦.ssf";

// The bytes of a built-in skin file, by its stored name.
skin::Bytes BuiltinSkinBytes(const std::string& name);
skin::PreparedSkinPointer BuiltinSkin(const std::string& name);

// A window that the test shows and hides, at a fixed place on the screen.
struct FakeSkinWindow {
  bool visible = true;
  int displays = 0;
  PointLocation origin{300, 200};
  std::vector<PointRect> scrolled;
  SkinViewHost host();
};

// The view drawn at `scale` device pixels per point over a cleared surface of its own size:
// premultiplied 0xAARRGGBB pixels and the surface's width.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Picture&) const = default;
};
Picture Render(const TolvaneSkinView& view, double scale);

}  // namespace tolvane::frontend::testing
