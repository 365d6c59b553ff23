/*
 * Parses skin.ini texts together with a small set of image files and checks the resulting
 * Definition. The helpers wrap an ini text in a FileMap and call parseDefinition, so a test
 * usually supplies just the lines it is about. Three outcomes are kept apart: broken text throws,
 * an unusable optional entry is dropped with or without a warning, and a bad number or colour
 * falls back to its default. The last test checks which parsed layout Definition::choose picks for
 * a window.
 */
#include "skins/definition/definition.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "skin_fixture.h"

namespace tolvane::skin {
namespace {

const Bytes kBackground = {1, 1, 1};

FileMap filesWith(const std::string& ini, FileMap extra = {}) {
  FileMap files = {
      {u"skin.ini", test::bytesOf(ini)}, {u"bg.png", kBackground}, {u"img/up.png", {2}},
      {u"img/up_off.png", {3}},          {u"deco.png", {4}},       {u"unused.png", {5}}};
  // merge leaves keys that are already present alone, so extra files can add to this set but not
  // replace skin.ini or bg.png.
  files.merge(extra);
  return files;
}

Definition parse(const std::string& ini) {
  return parseDefinition(filesWith(ini));
}

// A skin.ini with one usable layout and the given lines in [display].
Definition parseDisplay(const std::string& lines) {
  return parse("[display]\n" + lines + "\n[scheme_h1]\npic=bg.png\n");
}

// An empty result means the text was accepted, which AcceptsLooseText relies on for its line-count
// check.
std::string parseError(const std::string& ini) {
  try {
    parse(ini);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// Limits count UTF-16 units: 256 for the skin name, 128 for a font name. The character U+20000
// takes two units, so after 255 letters it would end at 257 and is dropped, leaving 255. After 254
// letters it just fits, and the "x" behind it is cut instead. An empty name gives the default one.
TEST(DefinitionTest, ReadsNamesAndCutsThemToTheirLimits) {
  const std::u16string pair = u"𠀀";
  const struct {
    std::string ini;
    std::u16string name;
  } cases[] = {
      {"[GENERAL]\nSkin_Name = My Skin\n", u"My Skin"},
      {"[general]\nskin_name=\n", u"默认"},
      {"[general]\nskin_name=" + std::string(300, 'n') + "\n", std::u16string(256, u'n')},
      // A cut inside a surrogate pair keeps the pair out whole.
      {"[general]\nskin_name=" + std::string(255, 'n') + "\xF0\xA0\x80\x80\n",
       std::u16string(255, u'n')},
      {"[general]\nskin_name=" + std::string(254, 'n') + "\xF0\xA0\x80\x80x\n",
       std::u16string(254, u'n') + pair},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.ini + "[scheme_h1]\npic=bg.png\n").name, c.name) << c.ini.substr(0, 40);
  }
  const Definition fonts = parseDisplay("font_ch=" + std::string(200, 'c') + "\nfont_en=Serif");
  EXPECT_EQ(fonts.chineseFont, std::u16string(128, u'c'));
  EXPECT_EQ(fonts.latinFont, u"Serif");
}

// A value outside its range is ignored, not clamped: a font size of 201 gives 17, not 200. Without
// a valid candidate spacing of its own, a skin gets half the font size, so 18 gives 9 and the
// default 17 gives 8.5. A plus sign and surrounding blanks are accepted, while a list such as
// "18,20" or a trailing letter spoils the number.
TEST(DefinitionTest, ReadsNumbersWithinTheirRanges) {
  const struct {
    std::string lines;
    float fontSize;
    float candidateSpacing;
    float lineSpacing;
  } cases[] = {
      {"", 17, 8.5f, 0},
      {"font_size=18,20", 17, 8.5f, 0},
      {"font_size=2", 17, 8.5f, 0},
      {"font_size=201", 17, 8.5f, 0},
      {"font_size=+18", 18, 9, 0},
      {"font_size= 20 ", 20, 10, 0},
      {"font_size=20\ncandidate_spacing=0\nline_spacing=200", 20, 0, 200},
      {"candidate_spacing=-1\nline_spacing=201", 17, 8.5f, 0},
      {"line_spacing=1x", 17, 8.5f, 0},
      {"line_spacing=", 17, 8.5f, 0},
  };
  for (const auto& c : cases) {
    const Definition definition = parseDisplay(c.lines);
    EXPECT_EQ(definition.fontSize, c.fontSize) << c.lines;
    EXPECT_EQ(definition.candidateSpacing, c.candidateSpacing) << c.lines;
    EXPECT_EQ(definition.lineSpacing, c.lineSpacing) << c.lines;
  }
}

// The lowest byte is red, and the result is opaque 0xAARRGGBB: 0x0000ff turns into 0xFFFF0000.
// Short values are filled with zeros on the left, so 0x123 is blue 00, green 01, red 23 and
// becomes 0xFF230100. A missing 0x, no digits, more than six digits or a non-hex digit gives the
// default colour.
TEST(DefinitionTest, ReadsColoursAsBlueGreenRed) {
  const struct {
    std::string value;
    std::uint32_t color;
  } cases[] = {
      {"0x00ff00", 0xFF00FF00},  {"0x0000ff", 0xFFFF0000}, {"0XFF", 0xFFFF0000},
      {"0xff0000", 0xFF0000FF},  {"0x123", 0xFF230100},    {"#00ff00", 0xFF333333},
      {"0x1234567", 0xFF333333}, {"0x", 0xFF333333},       {"0xgg", 0xFF333333},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseDisplay("zhongwen_color=" + c.value).candidateColor, c.color) << c.value;
  }
  const Definition defaults = parseDisplay("");
  EXPECT_EQ(defaults.hintColor, 0xFF666666u);
  EXPECT_EQ(defaults.firstCandidateColor, 0xFF2869B0u);
  EXPECT_EQ(defaults.codeColor, 0xFF333333u);
}

TEST(DefinitionTest, RefusesMalformedText) {
  // Added to most rows so that the fault under test is the sole reason for refusal; without a
  // usable background, parsing fails on that instead.
  const std::string layout = "[scheme_h1]\npic=bg.png\n";
  // Reopening a section continues it, so a second pic in a later [scheme_h1] is a duplicate key,
  // as is PIC beside pic. The two layout lines plus 19999 line breaks make 20001, one more than is
  // accepted. An unsafe path in pic or custom0 is an error, while a missing background file merely
  // leaves no layout.
  const struct {
    std::string ini;
    const char* error;
  } cases[] = {
      {"skin_name=x\n" + layout, "Malformed skin.ini field"},
      {"[display]\nno equals sign\n" + layout, "Malformed skin.ini field"},
      {"[display\n" + layout, "Malformed skin.ini section"},
      {"[\n" + layout, "Malformed skin.ini section"},
      {"[display]\n=17\n" + layout, "Duplicate/empty skin.ini key"},
      {"[scheme_h1]\npic=bg.png\nPIC=bg.png\n", "Duplicate/empty skin.ini key"},
      {layout + "[display]\n[scheme_h1]\npic=bg.png\n", "Duplicate/empty skin.ini key"},
      {layout + "[display]\nfont_ch=a" + std::string(1, '\0') + "b\n",
       "Invalid/oversized skin.ini line"},
      {layout + "[display]\nfont_ch=" + std::string(16384, 'a') + "\n",
       "Invalid/oversized skin.ini line"},
      {layout + std::string(19999, '\n'), "Invalid/oversized skin.ini line"},
      {"[scheme_h1]\npic=../bg.png\n", "Unsafe SSF path component"},
      {"[scheme_h1]\npic=missing.png\n", "SSF has no supported candidate background"},
      {"[scheme_h1]\n", "SSF has no supported candidate background"},
      {"[scheme_h1]\npic=bg.png\ncustom_cnt=1\ncustom0=a:b.png\n", "Unsafe SSF path"},
      {"[display]\nfont_size=\xC0\x80\n" + layout, "Invalid UTF-8; use UTF-8 or UTF-16 skin.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseError(c.ini), c.error) << c.ini.substr(0, 60);
  }
  EXPECT_THROW(
      {
        try {
          // Built by hand because filesWith puts a skin.ini into its map.
          parseDefinition(FileMap{{u"bg.png", kBackground}});
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "Missing skin.ini");
          // The handler checks the text, then throws again so that EXPECT_THROW can check the type
          // and notice when nothing was thrown.
          throw;
        }
      },
      std::runtime_error);
}

TEST(DefinitionTest, AcceptsLooseText) {
  // A value begins after the first equals sign, so "a=b" survives whole. The second row mixes a
  // byte order mark, CRLF line ends and a tab before the key, all of which must vanish from the
  // result. The last row reaches 20000 lines once the layout is added.
  const struct {
    std::string ini;
    std::u16string name;
  } cases[] = {
      // Unknown sections are not checked; comments and blank lines are skipped.
      {"[other]\nno equals sign\n=\n; note\n# note\n\n[general]\nskin_name=a=b\n", u"a=b"},
      {"\xEF\xBB\xBF[general]\r\n\tskin_name = x \r\n", u"x"},
      {std::string(19996, '\n') + "[general]\nskin_name=n", u"n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.ini + "\n[scheme_h1]\npic=bg.png").name, c.name);
  }
  // Exactly 20000 line breaks: the accepted side of the limit that RefusesMalformedText exceeds by
  // one.
  EXPECT_EQ(parseError("[scheme_h1]\npic=bg.png\n" + std::string(19998, '\n')), "");
}

TEST(DefinitionTest, ReadsLayoutsWithStretchMarginsAndButtons) {
  const Definition definition = parse(
      "[display]\npreview_comp=IMG/UP.png\n"
      "[scheme_h1]\npic=BG.png\nlayout_horizontal=1,10,20\nlayout_vertical=0, 3 ,4\n"
      "pinyin_marge=1,2,3,4\nzhongwen_marge=5,6,7,8\nmin_width=100\nmin_height=8192\n"
      "custom_cnt=1\ncustom0=deco.png\ncustom0_align=1,2,3,4,5,6,7,8,9,-8192\n"
      "pageup=img/up.png, img/up_off.png\npagedown=img/up.png\npagedown_align=1,2\n"
      "[scheme_h2]\npinyin_pic=bg.png\nzhongwen_pic=bg.png\npinyin_marge=9,9,9,9\n"
      "cand_pageup=img/up.png\ncand_pageup_display=0\n");
  // [scheme_h1] gives one layout; [scheme_h2] names a code and a candidate picture and so gives
  // two.
  ASSERT_EQ(definition.layouts.size(), 3u);
  const Layout& single = definition.layouts.at(Variant::horizontal);
  EXPECT_EQ(single.background, u"bg.png");
  EXPECT_TRUE(single.horizontal.tile);
  EXPECT_EQ(single.horizontal.head, 10u);
  EXPECT_EQ(single.horizontal.tail, 20u);
  EXPECT_FALSE(single.vertical.tile);
  EXPECT_EQ(single.vertical.head, 3u);
  EXPECT_EQ(single.codeMargins, (Margins{1, 2, 3, 4}));
  EXPECT_EQ(single.candidateMargins, (Margins{5, 6, 7, 8}));
  EXPECT_EQ(single.minimumWidth, 100);
  // 8192 is accepted as a size here, and -8192 as an alignment value below.
  EXPECT_EQ(single.minimumHeight, 8192);
  ASSERT_EQ(single.decorations.size(), 1u);
  EXPECT_TRUE(single.decorations[0].hasAlignment);
  EXPECT_EQ(single.decorations[0].alignment[9], -8192);
  EXPECT_TRUE(single.pageUp.valid);
  EXPECT_EQ(single.pageUp.disabledImage, u"img/up_off.png");
  EXPECT_TRUE(single.pageDown.valid);
  // With a single picture given, the enabled image also serves as the disabled one.
  EXPECT_EQ(single.pageDown.disabledImage, u"img/up.png");
  // Two numbers are too few for an alignment, as custom0_align shows with its ten. The button
  // stays usable and no warning is raised.
  EXPECT_FALSE(single.pageDown.hasAlignment);
  // Both panels of a two-panel section read the same unprefixed margins.
  EXPECT_EQ(definition.layouts.at(Variant::horizontalCode).codeMargins, (Margins{9, 9, 9, 9}));
  EXPECT_EQ(definition.layouts.at(Variant::horizontalCandidate).codeMargins, (Margins{9, 9, 9, 9}));
  // Switched off by cand_pageup_display=0, although its picture exists.
  EXPECT_FALSE(definition.layouts.at(Variant::horizontalCandidate).pageUp.valid);
  EXPECT_EQ(definition.previewImage, u"img/up.png");
  EXPECT_TRUE(definition.warnings.empty());
  // Exactly the images in use are kept.
  FileMap expected = {
      {u"bg.png", kBackground}, {u"deco.png", {4}}, {u"img/up.png", {2}}, {u"img/up_off.png", {3}}};
  EXPECT_EQ(definition.images, expected);
}

TEST(DefinitionTest, WarnsAboutSkippedEntries) {
  // An unsafe path in a page button costs just that button and a warning, unlike in pic or
  // custom0, where it throws. A missing file gets a different text from a malformed list. Some
  // entries are dropped without a word: a decoration count of 65 and margins with three numbers
  // produce no warning.
  const struct {
    std::string lines;
    std::vector<std::u16string> warnings;
  } cases[] = {
      {"layout_horizontal=1,2\nlayout_vertical=0,0,8193",
       {u"已忽略无效伸缩参数：layout_horizontal", u"已忽略无效伸缩参数：layout_vertical"}},
      {"min_width=0\nmin_height=x",
       {u"已忽略无效最小宽度：min_width", u"已忽略无效最小高度：min_height"}},
      {"custom_cnt=2\ncustom1=deco.png", {u"已跳过未定义装饰：custom0"}},
      {"custom_cnt=1\ncustom0=Gone.png", {u"缺少装饰图片：Gone.png"}},
      {"custom_cnt=65\ncustom0=deco.png", {}},
      {"pageup=img/up.png,", {u"已忽略无效翻页图片：pageup"}},
      {"pageup=img/up.png,../x.png", {u"已忽略无效翻页图片：pageup"}},
      {"pagedown=img/up.png,gone.png", {u"缺少翻页图片：pagedown"}},
      {"pageup=img/up.png\npageup_display=0", {}},
      {"pageup=img/up.png\npageup_display=1", {}},
      {"pinyin_marge=1,2,3", {}},
  };
  for (const auto& c : cases) {
    const Definition definition = parse("[scheme_h1]\npic=bg.png\n" + c.lines + "\n");
    EXPECT_EQ(definition.warnings, c.warnings) << c.lines;
  }
  const Definition missing =
      parse("[scheme_v1]\npic=Gone.png\n[scheme_h1]\npic=bg.png\ncustom_cnt=2\ncustom1=deco.png\n");
  // Warnings follow a fixed order of sections, not the text: [scheme_v1] comes first in the ini,
  // yet its missing background is reported last. The file name keeps the spelling used in the ini.
  EXPECT_EQ(missing.warnings,
            (std::vector<std::u16string>{u"已跳过未定义装饰：custom0", u"缺少背景图片：Gone.png"}));
  EXPECT_EQ(missing.layouts.size(), 1u);
  // The gap at custom0 does not end the list; custom1 is still read.
  EXPECT_EQ(missing.layouts.at(Variant::horizontal).decorations.size(), 1u);
}

// The preview is optional, so even an unsafe path, which throws for a background, just leaves it
// empty.
TEST(DefinitionTest, DropsAnUnusablePreviewSilently) {
  for (const std::string value : {"gone.png", "../bg.png", "a:b"}) {
    const Definition definition = parseDisplay("preview_comp=" + value);
    EXPECT_TRUE(definition.previewImage.empty()) << value;
    EXPECT_TRUE(definition.warnings.empty());
    // Only the background is left, so a dropped preview adds no image.
    EXPECT_EQ(definition.images.size(), 1u);
  }
}

TEST(DefinitionTest, ChoosesTheLayoutForAWindow) {
  // A section's index here equals the number of the Variant it produces, so the expected numbers
  // in the table can be read as indexes into this array.
  const std::string sections[] = {
      "[scheme_h1]\npic=bg.png\n",        "[scheme_v1]\npic=bg.png\n",
      "[scheme_h2]\npinyin_pic=bg.png\n", "[scheme_h2]\nzhongwen_pic=bg.png\n",
      "[scheme_v2]\npinyin_pic=bg.png\n", "[scheme_v2]\nzhongwen_pic=bg.png\n",
  };
  // Joins the sections into one ini. For [scheme_h2] and [scheme_v2] this opens the same section
  // twice, which is allowed because the keys differ.
  auto skinWith = [&](std::initializer_list<int> variants) {
    std::string ini;
    for (int v : variants) {
      ini += sections[v];
    }
    return parse(ini);
  };
  auto chosen = [](const Definition& d, bool vertical, bool code, bool candidates) {
    // choose returns a pointer into the definition's own layouts, so the definition must outlive
    // its use.
    const Layout* layout = d.choose(vertical, code, candidates);
    // Bound by reference so that the address of the stored layout can be compared; a copy would
    // never match.
    for (const auto& [variant, stored] : d.layouts) {
      if (&stored == layout) {
        return static_cast<int>(variant);
      }
    }
    // -1 stands for no layout, -2 for a pointer that is not in the map, which no row expects.
    return layout == nullptr ? -1 : -2;
  };
  const Definition all = skinWith({0, 1, 2, 3, 4, 5});
  const Definition h2only = skinWith({3});
  const Definition singles = skinWith({0, 1});
  const Definition verticalOnly = skinWith({1});
  const Definition codePanels = skinWith({2});
  // When code and candidates are both shown, a single-panel layout wins; otherwise the panel for
  // the shown part does, with the single one as a fallback. A candidate panel may stand in for
  // both parts, giving 3, but a code panel alone may not, giving -1. A horizontal window can
  // borrow the vertical single layout, giving 1, while a vertical window does not borrow
  // horizontal panels.
  const struct {
    const Definition* definition;
    bool vertical, code, candidates;
    int variant;
  } cases[] = {
      {&all, false, true, true, 0},          {&all, true, true, true, 1},
      {&all, false, false, true, 3},         {&all, true, false, true, 5},
      {&all, false, true, false, 2},         {&all, true, false, false, 4},
      {&h2only, false, true, true, 3},       {&h2only, false, false, false, 3},
      {&h2only, true, true, true, -1},       {&singles, false, false, true, 0},
      {&singles, true, true, false, 1},      {&verticalOnly, false, true, true, 1},
      {&codePanels, false, true, true, -1},  {&codePanels, false, false, false, 2},
      {&codePanels, true, false, false, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chosen(*c.definition, c.vertical, c.code, c.candidates), c.variant)
        << c.vertical << c.code << c.candidates;
  }
}

}  // namespace
}  // namespace tolvane::skin
