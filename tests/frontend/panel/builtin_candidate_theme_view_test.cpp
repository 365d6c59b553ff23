/*
 * Tests the built-in candidate themes without a window: the theme table and contrast arithmetic,
 * the geometry of a layout, and pixels drawn into memory. Fields such as `vertical`, `themeName`
 * and `codeOnly` are set first, then layoutCode returns the size and replaces the rectangles and
 * line texts that the checks read; drawing and snapshots come after it. Widths are compared with
 * each other, not with fixed numbers, since text size depends on the installed fonts.
 */
#include "frontend/panel/builtin_candidate_theme_view.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "catalog/settings/builtin_theme_names.h"
#include "frontend/panel/candidate_snapshot.h"
#include "frontend/panel/candidate_theme.h"

namespace tolvane::frontend {
namespace {

TEST(CandidateTheme, NamesMatchExactlyAndFallBackToTheDefault) {
  // Addresses are compared, so an unknown name has to give the very entry of 默认, not an equal one.
  // Names are not trimmed: a space on either side makes them unknown.
  const CandidateTheme* fallback = &candidateTheme("默认");
  for (const char* name : {"", "unknown", " 默认", "默认 ", "星夜 "}) {
    EXPECT_EQ(&candidateTheme(name), fallback) << name;
  }
  // Every name the settings offer has its own entry.
  std::set<const CandidateTheme*> seen;
  for (const std::string& name : catalog::TLBuiltinCandidateThemeNames()) {
    seen.insert(&candidateTheme(name));
  }
  // The set holds distinct addresses, so two names sharing one entry would leave fewer than nine.
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_EQ(candidateTheme("赛博朋克").topRightRadius, 0);
  EXPECT_EQ(TLBuiltinCandidateForeground("星夜"), (RgbaColour{1, 0xDC / 255.0, 0x6A / 255.0, 1}));
}

TEST(CandidateTheme, FaintTextIsRaisedToAReadableContrast) {
  const double half = 128 / 255.0;
  const RgbaColour black{0, 0, 0, 1}, white{1, 1, 1, 1}, grey{half, half, half, 1};
  // Black and white give (1 + 0.05) / (0 + 0.05) = 21 in either order, and a colour against itself
  // gives 1: the two ends of the scale.
  EXPECT_NEAR(TLContrastRatio(black, white), 21, 1e-9);
  EXPECT_NEAR(TLContrastRatio(white, black), 21, 1e-9);
  EXPECT_NEAR(TLContrastRatio(grey, grey), 1, 1e-9);
  EXPECT_NEAR(TLContrastRatio(grey, white), 3.95, 0.01);  // #808080 on white, as WCAG gives it
  // 清晨's text at half alpha gives 2.9:1 on its panel; the alpha rises until 4.5:1 on the panel
  // and on the highlight, and no further than needed.
  const RgbaColour ink = TLBuiltinCandidateForeground("清晨");
  const RgbaColour panel = TLThemeColour(candidateTheme("清晨").background);
  // The selection colour is laid over the panel first, because the text is read against the
  // blended result.
  const RgbaColour highlight = TLOver(panel, TLBuiltinCandidateSelection("清晨"));
  const double alpha = TLReadableAlpha(ink, 0.5, {panel, highlight});
  for (const RgbaColour& ground : {panel, highlight}) {
    RgbaColour at = ink;
    at.alpha = alpha;
    // The ink is blended into the ground at the found alpha before its contrast is taken.
    EXPECT_GE(TLContrastRatio(TLOver(ground, at), ground), 4.5);
    at.alpha = alpha - 0.05;
    // The highlight is the ground that sets the limit here: 0.05 less alpha fails on it, while the
    // panel may still pass and is not tested.
    if (ground == highlight) {
      EXPECT_LT(TLContrastRatio(TLOver(ground, at), ground), 4.5);
    }
  }
  // An alpha that is already enough comes back unchanged; one that can never be enough ends at 1.
  EXPECT_EQ(TLReadableAlpha(ink, 0.9, {panel}), 0.9);
  EXPECT_EQ(TLReadableAlpha(white, 0.2, {white}), 1) << "no alpha reads white on white";
}

std::vector<std::u16string> Candidates(int count) {
  std::vector<std::u16string> result;
  for (int i = 0; i < count; ++i) {
    // Takes the code point `i` places after 甲, so the texts have equal length and differ in the
    // last character.
    result.push_back(u"候选" + std::u16string(1, static_cast<char16_t>(u'甲' + i)));
  }
  return result;
}

TEST(ThemeLayout, RowStopsAtTheMaximumWidth) {
  TLBuiltinCandidateThemeView view;
  const auto candidates = Candidates(9);
  // 5000 is far more than the row needs, so this gives its natural width, from which the tight
  // limit below is taken.
  const PointSize wide =
      view.layoutCode(u"abc", u"", candidates, {}, nullptr, true, {}, 20, 5000, 0);
  ASSERT_EQ(view.candidateRects().size(), 9u);
  for (const std::string& line : view.lineTexts()) {
    EXPECT_EQ(line.find("…"), std::string::npos) << line;
  }
  // A share of the natural width cuts the row somewhere in the middle whatever the font: a row of
  // 1000 would get 550.
  const double limit = wide.width * 0.55;
  const PointSize narrow =
      view.layoutCode(u"abc", u"", candidates, {}, nullptr, true, {}, 20, limit, 0);
  // Leaves room for a size that is rounded up.
  EXPECT_LE(narrow.width, limit + 1);
  const auto& rects = view.candidateRects();
  EXPECT_GT(rects.size(), 2u);
  EXPECT_LT(rects.size(), 9u);
  for (const PointRect& rect : rects) {
    EXPECT_LE(rect.x + rect.width, narrow.width);
  }
  // The cut is visible to the user: the last text carries the ellipsis.
  EXPECT_NE(view.lineTexts().back().find("…"), std::string::npos);
}

TEST(ThemeLayout, RowWithoutCodeUsesItsWholeWidth) {
  TLBuiltinCandidateThemeView view;
  view.layoutCode(u"", u"", Candidates(5), {}, nullptr, true, {}, 20, 5000, 0);
  ASSERT_EQ(view.candidateRects().size(), 5u);
  // The limit is far away, so an ellipsis here would mean that the row was made too narrow for its
  // own texts.
  for (const std::string& line : view.lineTexts()) {
    EXPECT_EQ(line.find("…"), std::string::npos) << line;
  }
}

TEST(ThemeLayout, VerticalListPutsTheCodeLineOnTheCaretSide) {
  for (const bool above : {false, true}) {
    SCOPED_TRACE(above);
    TLBuiltinCandidateThemeView view;
    view.vertical = true;
    view.above = above;
    const PointSize size =
        view.layoutCode(u"abc", u"", Candidates(3), {}, nullptr, true, {}, 20, 5000, 0);
    const auto& rects = view.candidateRects();
    ASSERT_EQ(rects.size(), 3u);
    for (std::size_t i = 1; i < rects.size(); ++i) {
      // Rows may touch but not overlap; 0.01 absorbs floating-point rounding.
      EXPECT_GE(rects[i].y, rects[i - 1].y + rects[i - 1].height - 0.01);
    }
    // The gaps before the first and after the last candidate show where the code line is: more
    // than 14 points holds a line of text, less is only margin.
    const double firstTop = rects.front().y;
    const double lastBottom = rects.back().y + rects.back().height;
    // The code line takes the room at the top (above) or at the bottom (below).
    if (above) {
      EXPECT_GT(firstTop, 14);
      EXPECT_LT(size.height - lastBottom, 14);
    } else {
      EXPECT_LT(firstTop, 10);
      EXPECT_GT(size.height - lastBottom, 14);
    }
  }
}

TEST(ThemeLayout, SelectionPlaceholderAndScale) {
  TLBuiltinCandidateThemeView view;
  view.vertical = true;
  view.layoutBackingScale = 2;
  const PointSize size = view.layoutCode(u"", u"abc", Candidates(3), {u"注", u"", u""}, nullptr,
                                         true, {}, 17.3, 5000, 1);
  EXPECT_EQ(view.candidateRects().size(), 3u);  // the placeholder row is no candidate
  EXPECT_EQ(view.selectionRect(), view.candidateRects()[1]);
  // At backing scale 2 the size has to fall on whole device pixels, even for a font size of 17.3.
  // Half points are therefore allowed: 101.5 × 2 = 203.
  EXPECT_EQ(std::fmod(size.width * 2, 1.0), 0);
  EXPECT_EQ(std::fmod(size.height * 2, 1.0), 0);
  EXPECT_EQ(view.lineTexts().back(), "abc");

  // The same view is laid out again, now with 0 as the last argument; the selection rectangle of
  // the layout before must not survive.
  view.layoutCode(u"", u"", Candidates(3), {}, nullptr, true, {}, 20, 5000, 0);
  EXPECT_EQ(view.selectionRect(), PointRect{});
}

// The wheel changes the size notch by notch; each layout adds up to four fonts to the view's
// cache, and one that fills it mid-layout must not free the fonts the layout already holds.
TEST(ThemeLayout, WheelSizesLayOutAsAFreshView) {
  struct Notch {
    double size;
    bool codeOnly;
  };
  // `view` keeps its cache through the whole sequence while `fresh` starts empty for each notch,
  // so anything left over from earlier sizes shows as a difference. Size 50 returns after 21, to
  // ask again for fonts used before.
  TLBuiltinCandidateThemeView view;
  for (const Notch notch : {Notch{20, false}, Notch{30, true}, Notch{44, true}, Notch{50, false},
                            Notch{21, false}, Notch{50, false}}) {
    SCOPED_TRACE(notch.size);
    TLBuiltinCandidateThemeView fresh;
    for (TLBuiltinCandidateThemeView* each : {&view, &fresh}) {
      each->codeOnly = notch.codeOnly;
    }
    const PointSize size =
        view.layoutCode(u"abc", u"", Candidates(3), {}, nullptr, true, {}, notch.size, 5000, 0);
    EXPECT_EQ(size, fresh.layoutCode(u"abc", u"", Candidates(3), {}, nullptr, true, {}, notch.size,
                                     5000, 0));
    EXPECT_EQ(view.lineTexts(), fresh.lineTexts());
  }
}

// Alpha of the pixel at (x, y) after drawing the theme into a w × h surface.
struct Picture {
  Picture(const TLBuiltinCandidateThemeView& view, int width, int height, bool translucent)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    cairo_t* cr = cairo_create(surface);
    view.draw(cr, width, height, translucent);
    cairo_destroy(cr);
    // Cairo wants a flush before the pixels are read directly.
    cairo_surface_flush(surface);
  }
  ~Picture() { cairo_surface_destroy(surface); }
  unsigned alpha(int x, int y) const {
    // The stride counts bytes, so the row is found before the cast to pixels. ARGB32 keeps alpha
    // in the top byte of a native 32-bit value, hence the shift by 24 on any byte order.
    const auto* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x] >> 24;
  }
  // Owned by this object and destroyed once, so a Picture is not to be copied.
  cairo_surface_t* surface;
};

TEST(ThemeDrawing, ShadowCornersAndOpaqueFill) {
  struct Case {
    const char* theme;
    bool shadow;       // something is drawn outside the outline, in the shadow band
    bool sharpCorner;  // the top-right corner pixel inside the outline is painted
  } cases[] = {
      {"默认", true, false},
      {"通透", false, false},
      {"赛博朋克", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    TLBuiltinCandidateThemeView view;
    view.themeName = c.theme;
    view.layoutCode(u"", u"", Candidates(2), {}, nullptr, true, {}, 20, 5000, 0);
    // The surface is 200 × 60 whatever the layout returned, which keeps the probed points fixed:
    // (100, 59) in the bottom row, (100, 30) in the middle, (195, 4) near the top-right corner.
    const Picture translucent(view, 200, 60, true);
    EXPECT_EQ(translucent.alpha(100, 59) > 0, c.shadow);  // below the outline
    // Without compositing the fill is solid whatever the theme's alpha, and has no shadow.
    const Picture opaque(view, 200, 60, false);
    // The corner is probed without compositing, where no shadow can be taken for paint. A rounded
    // corner leaves the pixel clear; 赛博朋克, with radius 0 there, fills it.
    EXPECT_EQ(opaque.alpha(195, 4) > 0, c.sharpCorner);
    EXPECT_EQ(opaque.alpha(100, 30), 255u);
    // The band for the shadow is still left free at the edge, but nothing is drawn in it.
    EXPECT_EQ(opaque.alpha(100, 59), 0u);
  }
}

TEST(CandidateSnapshot, IsAPictureAtTheScreensScale) {
  TLBuiltinCandidateThemeView view;
  const PointSize size =
      view.layoutCode(u"ab", u"", Candidates(3), {}, nullptr, true, {}, 20, 5000, 0);
  for (const double scale : {1.0, 2.0}) {
    const std::vector<std::uint8_t> png = TLCandidateSnapshot(view, size, scale);
    // The checks below read up to byte 23.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // PNG stores numbers with the highest byte first: 0, 0, 1, 44 reads as 256 + 44 = 300.
    auto word = [&](std::size_t at) {
      return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    };
    // The width follows 8 bytes of signature, 4 of chunk length and 4 of chunk type. Part pixels
    // are rounded up, after scaling: 100.5 points give 101 pixels at scale 1 and 201 at scale 2.
    EXPECT_EQ(word(16), static_cast<int>(std::ceil(size.width * scale)));  // IHDR width
    EXPECT_EQ(word(20), static_cast<int>(std::ceil(size.height * scale)));
  }
  // A size without width gives no bytes at all, not a PNG of an empty picture.
  EXPECT_TRUE(TLCandidateSnapshot(view, {0, 10}, 1).empty());
}

}  // namespace
}  // namespace tolvane::frontend
