// Prints skin_paint_p99_ms (layout and paint of one key's candidate window, the worse of the
// default skin and a skin of 256 animation frames) and hidden_wakeups_per_s (animation timer
// firings per second of a hidden window). With "--shots DIR" it also writes PNG pictures of
// every built-in skin, horizontal and vertical, at scale 1 and 2.

#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/table/bench_measures.h"
#include "fonts/resolution/font_resolution.h"
#include "frontend/skin_view/skin_view.h"
#include "platform/main_loop.h"
#include "tests/support/temporary_folder.h"
#include "tools/skin_maker/skin_art.h"

namespace {

using namespace tolvane;
using frontend::TolvaneSkinView;
namespace fs = std::filesystem;

// UTF-8 paths below the Skins folder. The first entry is the default skin that is timed; the
// pictures cover all three.
const char* const kSkins[] = {"简约/简约-白绒缝边.ssf", "夜色/夜色-墨蓝.ssf", "流光/流光-晨曦.ssf"};

// A file that cannot be opened gives empty bytes, not an error.
skin::Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return skin::Bytes(std::istreambuf_iterator<char>(in), {});
}

skin::PreparedSkinPointer Builtin(const std::string& name) {
  const skin::Bytes bytes =
      ReadFile(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Skins" / fs::u8path(name));
  return skin::PrepareSkinData(&bytes);
}

// The animated skin's own definition over a background of 256 frames.
skin::PreparedSkinPointer LongAnimation() {
  skin_maker::SkinFiles files = skin_maker::DrawSkinImages("dawn", 256);
  // Sets the definition after the images are drawn, so this one holds whatever entry of that name
  // the drawing gave.
  files["skin.ini"] =
      ReadFile(fs::path(TOLVANE_SOURCE_DIR) / "resources/skins" / fs::u8path("流光/流光-晨曦.ini"));
  const skin::Bytes bytes = skin_maker::ZipSkin(files);
  return skin::PrepareSkinData(&bytes);
}

// Draws the view once into a fresh image, written to a file only when a name is given. Allocating
// and freeing the surface is part of each timed paint.
void Paint(const TolvaneSkinView& view, double scale, const char* png = nullptr) {
  const PointSize size = view.contentSize();
  // Rounded up so that a fractional size loses no edge: a width of 120.5 takes 121 pixels at scale
  // 1 and 241 at scale 2.
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width * scale)),
      static_cast<int>(std::ceil(size.height * scale)));
  // With the device scale set, the view draws in its own unscaled units at either scale.
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  view.draw(cr, size.width, size.height, true);
  cairo_destroy(cr);
  if (png != nullptr) {
    cairo_surface_write_to_png(surface, png);
  }
  cairo_surface_destroy(surface);
}

// Each page has five candidates, so the highlight index key % 5 used below is in range on all of
// them.
const std::vector<std::u16string> kPages[] = {
    {u"栖桐", u"输入法", u"皮肤预览", u"轻松打字", u"好心情"},
    {u"工", u"式", u"戈", u"恭喜发财", u"功夫"},
    {u"中文", u"中国人", u"种", u"重要", u"终于"},
};

// Clears ok when the skin does not install and never sets it back to true, so one flag can collect
// the result of several calls.
double PaintP99(const skin::PreparedSkinPointer& skin, bool& ok) {
  TolvaneSkinView view;
  ok = ok && view.installPreparedSkin(skin);
  std::vector<double> samples;
  const std::u16string codes[] = {u"q", u"qi", u"qit", u"qito", u"qiton", u"qitong"};
  // The first keys load the fonts, once per process; they are not counted.
  constexpr int kWarmUp = 20;
  // The remainders mix the cases: four keys in a row give horizontal and vertical at scale 1, then
  // both at scale 2, while code, page and highlight change as well.
  for (int key = 0; key < kWarmUp + 600; ++key) {
    bench::Stopwatch watch;
    view.setHighlightedCandidateIndex(key % 5);
    view.setCandidateAnnotations({u"", u"shu", u"", u"qing"});
    view.layoutRaw(codes[key % 6], kPages[key % 3], key, key % 2 == 1, 17);
    Paint(view, key % 4 < 2 ? 1 : 2);
    if (key >= kWarmUp) {
      samples.push_back(watch.Seconds() * 1000);
    }
  }
  view.stopAnimation();
  // Of the 600 counted samples this is the 594th in ascending order, so the six slowest keys do
  // not set the figure.
  return bench::Percentile(samples, 0.99);
}

// A hidden window's animation: once its pending frame has fired, nothing wakes it.
double HiddenWakeups(const skin::PreparedSkinPointer& skin) {
  // The host's callback reads this by reference. It is declared before the view and so outlives
  // it.
  bool visible = true;
  TolvaneSkinView view;
  frontend::SkinViewHost host;
  host.visible = [&] { return visible; };
  view.setHost(host);
  view.installPreparedSkin(skin);
  view.layoutRaw(u"qitong", kPages[0], 1, false, 17);
  // Lets the animation run first, for three wakeups or two seconds, so that hiding is tested on a
  // moving window.
  platform::RunMainLoopUntil([&] { return view.frameWakeups() >= 3; }, std::chrono::seconds(2));
  visible = false;
  // The last pending frame may still fire after hiding. The count is taken only after this wait,
  // so that frame is left out of the rate.
  platform::RunMainLoopUntil([&] { return !view.animating(); }, std::chrono::seconds(1));
  const std::uint64_t before = view.frameWakeups();
  bench::Stopwatch watch;
  // The condition is never true, so the loop runs for its full second; the rate divides by the
  // time really measured.
  platform::RunMainLoopUntil([] { return false; }, std::chrono::seconds(1));
  return (view.frameWakeups() - before) / watch.Seconds();
}

void Shots(const fs::path& folder) {
  fs::create_directories(folder);
  for (const char* name : kSkins) {
    TolvaneSkinView view;
    view.installPreparedSkin(Builtin(name));
    std::string base = fs::u8path(name).stem().string();
    for (bool vertical : {false, true}) {
      view.setHighlightedCandidateIndex(1);
      view.setCandidateAnnotations({u"", u"shū", u"", u""});
      view.layoutRaw(u"qitong", kPages[0], 1, vertical, 17);
      for (double scale : {1.0, 2.0}) {
        const std::string file = (folder / (base + (vertical ? "-v" : "-h") + "@" +
                                            std::to_string(static_cast<int>(scale)) + "x.png"))
                                     .string();
        Paint(view, scale, file.c_str());
      }
    }
    view.layoutRaw(u"qitong", {}, 2, false, 17);
    Paint(view, 2, (folder / (base + "-code@2x.png")).string().c_str());
    // The setting stays with the view, so this picture comes last; the next skin starts with a new
    // view.
    view.setIncludesCodePane(false);
    view.layoutRaw(u"qitong", kPages[1], 3, false, 17);
    Paint(view, 2, (folder / (base + "-candidates@2x.png")).string().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  test_support::TemporaryFolder root;
  ::setenv("TOLVANE_TEST_CONFIG", (root.path() / "config.txt").c_str(), 1);
  fonts::TLConfigureBundledFonts(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Fonts");
  if (argc == 3 && std::string(argv[1]) == "--shots") {
    Shots(argv[2]);
  }
  bool ok = true;
  const skin::PreparedSkinPointer longAnimation = LongAnimation();
  // The null test comes before the look into the images. The frame count is checked so that the
  // figures really belong to a skin of 256 frames.
  ok = ok && longAnimation && longAnimation->images.begin()->second.size() == 256;
  // The order in which the two calls run is open, which does no harm as either can only clear ok.
  // It is read once both are done.
  const double p99 = std::max(PaintP99(Builtin(kSkins[0]), ok), PaintP99(longAnimation, ok));
  if (!ok) {
    std::fprintf(stderr, "bench_skins: the skins did not load\n");
    return 1;
  }
  std::printf("skin_paint_p99_ms %.3f\n", p99);
  std::printf("hidden_wakeups_per_s %.3f\n", HiddenWakeups(longAnimation));
  return 0;
}
