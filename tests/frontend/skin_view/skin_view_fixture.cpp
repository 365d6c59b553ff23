#include "skin_view_fixture.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "fonts/resolution/font_resolution.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::frontend::testing {
namespace {

// Keeps the tests away from the real home folder: the data root is a temporary folder.
class SkinViewEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<test_support::TemporaryFolder>();
    const std::filesystem::path& root = folder_->path();
    ::setenv("TOLVANE_TEST_CONFIG", (root / "config.txt").c_str(), 1);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", root.c_str(), 1);
    fonts::TLConfigureBundledFonts(std::filesystem::path(TOLVANE_BUNDLE_RESOURCES) / "Fonts");
    fonts::ClearFontCaches();
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<test_support::TemporaryFolder> folder_;
};

// Registered during static initialization, so it is in place before the tests run; googletest owns
// the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SkinViewEnvironment);

}  // namespace

skin::Bytes BuiltinSkinBytes(const std::string& name) {
  const std::filesystem::path file =
      std::filesystem::path(TOLVANE_BUNDLE_RESOURCES) / "Skins" / std::filesystem::u8path(name);
  // A file that can't be opened yields empty bytes, not an error.
  std::ifstream in(file, std::ios::binary);
  return skin::Bytes(std::istreambuf_iterator<char>(in), {});
}

skin::PreparedSkinPointer BuiltinSkin(const std::string& name) {
  const skin::Bytes bytes = BuiltinSkinBytes(name);
  return skin::PrepareSkinData(&bytes);
}

// The callbacks capture this, so the window must outlive the host and stay at its address; changes
// to its fields show at the next call.
SkinViewHost FakeSkinWindow::host() {
  SkinViewHost host;
  host.visible = [this] { return visible; };
  host.setNeedsDisplay = [this] { ++displays; };
  host.backingScale = [] { return 1.0; };
  host.contentOrigin = [this] { return origin; };
  host.scrollRectToVisible = [this](const PointRect& rect) { scrolled.push_back(rect); };
  return host;
}

Picture Render(const TolvaneSkinView& view, double scale) {
  const PointSize size = view.contentSize();
  Picture picture;
  // Rounded up to keep a fractional edge: 100.5 points give 101 pixels at scale 1 and 201 at scale
  // 2.
  picture.width = static_cast<int>(std::ceil(size.width * scale));
  picture.height = static_cast<int>(std::ceil(size.height * scale));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  // Lets the view draw in points while cairo maps them to device pixels.
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  view.draw(cr, size.width, size.height, true);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Copied row by row because the stride may include padding beyond the width.
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
  }
  cairo_surface_destroy(surface);
  return picture;
}

}  // namespace tolvane::frontend::testing
