/*
 * Tests the font editor's model without a window or any installed font. FakeFonts answers the
 * model's questions about fonts through callbacks; a test builds a model with make, sets the
 * selected source rows and the selected sequence row, runs an action and compares the sequence,
 * selection and message. The callbacks read the fixture's world_ in place, so a test can change
 * the fonts under a live model. The axis tests open a sheet, edit its draft and end it in one of
 * three ways. The last two tests check free functions that turn settings and typed text into
 * numbers.
 */
#include "settings_window/model/font_editor_model.h"

#include <gtest/gtest.h>

#include <set>

namespace tolvane::settings_window {
namespace {

// The axis tag's four characters read as one big-endian number; stored variations use its decimal
// text as their key.
constexpr std::uint32_t kWeight = 2003265652;  // "wght"
const std::string kImported = "@font/6F9619FF-8B86-D011-B42D-00C04FC964FF/a.ttf";

// A small font world: what loads, what has axes, what the library holds.
struct FakeFonts {
  // Loading and being listed are separate: "#Loose" is in the library and "alpha serif" is a
  // system family, yet neither loads.
  std::set<std::string> loading{"#LXGWWenKaiGBScreen", "Beta", "Zeta Sans", "Var", kImported};
  std::vector<std::string> library{"#Loose", kImported};

  // The callbacks capture this object, so it must outlive the model and stay where it is. Changes
  // to `library` and `loading` are seen at the next call.
  FontEditorFonts fonts() {
    return {
        .systemFamilies =
            [] {
              // Neither sorted nor of one case, so the order of the model's list shows that
              // sorting ignores case.
              return std::vector<std::string>{"Zeta Sans", "LXGWWenKaiGBScreen", "alpha serif",
                                              "Beta", "Var"};
            },
        .libraryNames = [this] { return library; },
        .loads = [this](const std::string& name) { return loading.contains(name); },
        .variationAxes =
            [](const std::string& name) {
              // Drops any stored variations first, so "Var" still has its axis after a weight has
              // been added to its name.
              const auto base = catalog::TLFontBaseName(name);
              return base == "Var"
                         ? std::vector<fonts::FontAxis>{{kWeight, 100, 900, 400, "Weight"}}
                         : std::vector<fonts::FontAxis>{};
            },
        .displayName = [](const std::string& name) { return "[" + name + "]"; },
    };
  }
};

// Distinct names "F0", "F1" and so on, for sequences at and just over the length limit.
std::vector<std::string> Names(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i)
    names.push_back("F" + std::to_string(i));
  return names;
}

class FontEditorModelTest : public ::testing::Test {
 protected:
  // world_ is a member of the fixture, so the callbacks handed over here stay valid for the whole
  // test.
  FontEditorModel make(const Settings& sequence) { return {sequence, 18, world_.fonts()}; }
  // Selects the source row holding `name`.
  static void pick(FontEditorModel& model, const std::string& name) {
    const auto& rows = model.filtered();
    const auto found = std::find(rows.begin(), rows.end(), name);
    // ASSERT_NE returns only from pick. After a failed lookup the test goes on with its earlier
    // selection, so later failures may just follow from this one.
    ASSERT_NE(found, rows.end()) << name;
    model.selectSources({static_cast<std::size_t>(found - rows.begin())});
  }
  FakeFonts world_;
};

// A sequence is taken whole or not at all: {"Beta", 3} does not keep "Beta" but gives the default.
// Too many names, a line break in a name, an empty array and a plain string have the same result.
TEST_F(FontEditorModelTest, AnInvalidSequenceStartsFromTheDefault) {
  const std::vector<Settings> invalid = {
      Settings(Names(34)), Settings::array({"Beta", "a\nb"}), Settings::array(),
      Settings("Beta"),    Settings::array({"Beta", 3}),      Settings::array({"@variation:{}"}),
  };
  for (const Settings& sequence : invalid)
    EXPECT_EQ(make(sequence).sequence(), std::vector<std::string>{"#LXGWWenKaiGBScreen"})
        << sequence.dump();
  // The limit itself: 33 names are kept as they are, 34 are refused.
  EXPECT_EQ(make(Settings(Names(33))).sequence(), Names(33));
}

// The default comes first, then the system families regardless of case, then the library.
// "LXGWWenKaiGBScreen" is dropped because the default is the same name with "#" in front.
TEST_F(FontEditorModelTest, ListsTheDefaultFirstThenSystemFamiliesThenTheLibrary) {
  FontEditorModel model = make(Settings::array({"Beta"}));
  EXPECT_EQ(model.available(),
            (std::vector<std::string>{"#LXGWWenKaiGBScreen", "alpha serif", "Beta", "Var",
                                      "Zeta Sans", "#Loose", kImported}))
      << "the system's copy of the default font is not listed apart";
  // Matching ignores case as well: "ZETA" finds "Zeta Sans".
  model.filter("ZETA");
  EXPECT_EQ(model.filtered(), std::vector<std::string>{"Zeta Sans"});
}

TEST_F(FontEditorModelTest, ButtonsFollowTheSelectionsAndTheSequence) {
  // Sources are given by name and turned into rows later, so a case does not depend on the order
  // of the list.
  struct Case {
    std::vector<std::string> sequence;
    std::optional<std::size_t> order;
    std::vector<std::string> sources;
    std::string search;
    FontEditorControls expected;
  };
  // Expected values read add, replace, up, down, remove, axes, done. In turn: a full sequence
  // refuses add but allows replace; a single entry can be neither moved nor removed; the last row
  // of two cannot move down, and "Var" offers axes; two selected sources allow neither add nor
  // replace; without a selected row, a typed name can only be added.
  const std::vector<Case> cases = {
      {Names(33), 5, {"Beta"}, "", {false, true, true, true, true, false, true}},
      {{"Beta"}, 0, {"Var"}, "", {true, true, false, false, false, false, true}},
      {{"Beta", "Var"}, 1, {}, "", {false, false, true, false, true, true, true}},
      {{"Beta", "Var"},
       1,
       {"Beta", "Zeta Sans"},
       "",
       {false, false, true, false, true, true, true}},
      {{"Beta", "Var"},
       std::nullopt,
       {},
       "  Not Installed ",
       {true, false, false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    FontEditorModel model = make(Settings(c.sequence));
    model.filter(c.search);
    // Looked up after filtering, because row numbers count within filtered().
    std::vector<std::size_t> rows;
    for (const auto& name : c.sources)
      rows.push_back(std::find(model.filtered().begin(), model.filtered().end(), name) -
                     model.filtered().begin());
    model.selectSources(rows);
    model.selectOrder(c.order);
    const FontEditorControls got = model.controls();
    const std::string where = c.sequence.front() + " x" + std::to_string(c.sequence.size());
    EXPECT_EQ(got.add, c.expected.add) << where;
    EXPECT_EQ(got.replace, c.expected.replace) << where;
    EXPECT_EQ(got.up, c.expected.up) << where;
    EXPECT_EQ(got.down, c.expected.down) << where;
    EXPECT_EQ(got.remove, c.expected.remove) << where;
    EXPECT_EQ(got.axes, c.expected.axes) << where;
    EXPECT_EQ(got.done, c.expected.done) << where;
  }
}

// When the search matches nothing, add takes the search text itself, without the surrounding
// blanks and line break. The new row is selected, and marked missing because `loading` does not
// hold the name.
TEST_F(FontEditorModelTest, ATypedMissingFontIsAddedAndMarked) {
  FontEditorModel model = make(Settings::array({"Beta"}));
  model.filter("  Not Installed\n");
  ASSERT_TRUE(model.filtered().empty());
  model.add();
  EXPECT_EQ(model.sequence(), (std::vector<std::string>{"Beta", "Not Installed"}));
  EXPECT_EQ(model.selectedOrder(), 1u);
  EXPECT_EQ(model.orderTitle(0), "1. [Beta]");
  EXPECT_EQ(model.orderTitle(1), "2. [Not Installed]（缺失）");
}

// Adding "Var" again leaves three entries and moves the selection from row 0 to row 1, where it
// already stands.
TEST_F(FontEditorModelTest, AddingANameAlreadyChosenSelectsItsRow) {
  FontEditorModel model = make(Settings::array({"Beta", "Var", "Zeta Sans"}));
  model.selectOrder(0);
  pick(model, "Var");
  model.add();
  EXPECT_EQ(model.sequence().size(), 3u);
  EXPECT_EQ(model.selectedOrder(), 1u);
}

// Row 1 is replaced three times: by its own name, which changes nothing; by "Beta" from row 0,
// which is refused with a message; and by a new name, which is accepted and brings the hint back.
TEST_F(FontEditorModelTest, ReplacingKeepsEveryNameOnce) {
  FontEditorModel model = make(Settings::array({"Beta", "Var", "Zeta Sans"}));
  model.selectOrder(1);
  pick(model, "Var");
  model.replace();
  EXPECT_EQ(model.sequence(), (std::vector<std::string>{"Beta", "Var", "Zeta Sans"}));
  EXPECT_EQ(model.message(), kFontEditorHint) << "the same name at the same row is no duplicate";

  pick(model, "Beta");
  model.replace();
  EXPECT_EQ(model.sequence(), (std::vector<std::string>{"Beta", "Var", "Zeta Sans"}));
  EXPECT_EQ(model.message(), kDuplicateFontMessage);

  pick(model, "alpha serif");
  model.replace();
  EXPECT_EQ(model.sequence(), (std::vector<std::string>{"Beta", "alpha serif", "Zeta Sans"}));
  EXPECT_EQ(model.selectedOrder(), 1u);
  EXPECT_EQ(model.message(), kFontEditorHint);
}

// The selection follows a moved entry. From A B C, moving A down gives B A C with row 1 selected;
// moving C up then gives B C A, again with row 1.
TEST_F(FontEditorModelTest, MovesRemovalAndDefaultsKeepASelection) {
  FontEditorModel model = make(Settings::array({"A", "B", "C"}));
  model.selectOrder(0);
  model.up();  // nothing at the top
  model.down();
  EXPECT_EQ(model.sequence(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(model.selectedOrder(), 1u);
  model.selectOrder(2);
  model.down();  // nothing at the end
  model.up();
  EXPECT_EQ(model.sequence(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(model.selectedOrder(), 1u);
  model.selectOrder(2);
  // Removes A in row 2. No row 2 is left, so the selection falls back to row 1.
  model.remove();
  EXPECT_EQ(model.sequence(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(model.selectedOrder(), 1u) << "the new last row";
  model.selectOrder(0);
  model.remove();
  model.remove();  // the last entry stays
  EXPECT_EQ(model.sequence(), std::vector<std::string>{"C"});
  model.defaults();
  EXPECT_EQ(model.sequence(), std::vector<std::string>{"#LXGWWenKaiGBScreen"});
  EXPECT_EQ(model.selectedOrder(), 0u);
}

TEST_F(FontEditorModelTest, ALibraryChangeKeepsTheSequenceAndTheSelectedSources) {
  FontEditorModel model = make(Settings::array({kImported, "Beta"}));
  model.selectSources({1, 4});  // "alpha serif", "Zeta Sans"
  model.selectOrder(1);
  // The model does not notice these changes by itself; refreshLibrary makes it read the world
  // again.
  world_.library = {"#Another", "#Loose"};
  world_.loading.erase(kImported);
  model.refreshLibrary();
  EXPECT_EQ(model.available(),
            (std::vector<std::string>{"#LXGWWenKaiGBScreen", "alpha serif", "Beta", "Var",
                                      "Zeta Sans", "#Another", "#Loose"}));
  EXPECT_EQ(model.sequence(), (std::vector<std::string>{kImported, "Beta"}));
  // The imported font no longer loads, yet its row stays and is only marked.
  EXPECT_TRUE(model.orderRowMissing(0));
  // Library names are listed after the default and the system families, which fill rows 0 to 4, so
  // these two rows keep their numbers.
  EXPECT_EQ(model.selectedSources(), (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(model.selectedOrder(), 1u);
}

TEST_F(FontEditorModelTest, AxisFieldsAcceptOnlyFiniteNumbersInRange) {
  FontEditorModel model = make(Settings::array({"Beta", "Var"}));
  model.selectOrder(0);
  EXPECT_FALSE(model.openAxisSheet()) << "no axes";
  model.selectOrder(1);
  ASSERT_TRUE(model.openAxisSheet());
  EXPECT_FALSE(model.openAxisSheet()) << "one sheet at a time";
  ASSERT_EQ(model.axisFields().size(), 1u);
  EXPECT_EQ(model.axisFields()[0].text, "400");
  EXPECT_EQ(AxisLabel(model.axisFields()[0].axis), "Weight（100–900）");
  // In turn: a decimal comma, nothing, a number above the maximum of 900, letters, a value that is
  // not finite, and a second number after the first.
  for (const char* bad : {"1,5", "", "950", "abc", "inf", "7 7"}) {
    model.setAxisText(0, bad);
    EXPECT_FALSE(model.axisFields()[0].good) << bad;
    EXPECT_FALSE(model.axisValues()) << bad;
    EXPECT_EQ(model.axisMessage(), "请输入范围内的有限数值（小数点使用 .）。");
    // With a bad field the preview falls back to the sequence as it stands, not to the last good
    // value.
    EXPECT_EQ(model.axisPreviewSequence(), model.sequence()) << bad;
  }
  // Blanks around the number are ignored and fractions are allowed.
  model.setAxisText(0, " 700.5 ");
  ASSERT_TRUE(model.axisValues());
  EXPECT_EQ(model.axisMessage(), "预览不会修改当前字体草稿。");
  // The expected name is built by the catalog's own function, so the test does not fix how a
  // variation is spelled.
  const std::string weighted = *catalog::TLFontWithVariations("Var", {{"2003265652", 700.5}});
  EXPECT_EQ(model.axisPreviewSequence(), (std::vector<std::string>{"Beta", weighted}));
  EXPECT_EQ(model.sequence()[1], "Var") << "the preview leaves the edited sequence alone";
  model.endAxisSheet(FontEditorModel::AxisSheetEnd::add);
  EXPECT_EQ(model.sequence()[1], weighted);
  EXPECT_FALSE(model.axisSheetOpen());
  EXPECT_EQ(model.selectedOrder(), 1u);

  ASSERT_TRUE(model.openAxisSheet());
  EXPECT_EQ(model.axisFields()[0].text, "700.5") << "the stored value comes back";
  // 200 is within range, so only the cancel below keeps it out of the sequence.
  model.setAxisValue(0, 200);
  model.endAxisSheet(FontEditorModel::AxisSheetEnd::cancel);
  EXPECT_EQ(model.sequence()[1], weighted);
  ASSERT_TRUE(model.openAxisSheet());
  // Takes the variation off altogether instead of storing 400: the entry is plain "Var" again.
  model.endAxisSheet(FontEditorModel::AxisSheetEnd::restoreDefault);
  EXPECT_EQ(model.sequence()[1], "Var");
}

// The sheet was opened for "Var" in row 0, selected from the start. By the time it ends, row 0
// holds the default font, and adding the weight there would alter an entry the sheet never showed.
TEST_F(FontEditorModelTest, AnAxisSheetWhoseRowChangedMeanwhileChangesNothing) {
  FontEditorModel model = make(Settings::array({"Var"}));
  ASSERT_TRUE(model.openAxisSheet());
  model.setAxisText(0, "800");
  model.defaults();  // the row now holds another entry
  model.endAxisSheet(FontEditorModel::AxisSheetEnd::add);
  EXPECT_EQ(model.sequence(), std::vector<std::string>{"#LXGWWenKaiGBScreen"});
}

TEST(FontEditorPreviewSize, ClampsAndSurvivesText) {
  // Checked only against the limits of 3 and 200, so the default size can change without breaking
  // this test.
  const double fallback = FontEditorPreviewSize(Settings());
  EXPECT_GE(fallback, 3);
  EXPECT_LE(fallback, 200);
  // Numbers are clamped, 2.5 to 3 and 1000 to 200. Anything else gets the default, even "20",
  // which is text, and true.
  const std::vector<std::pair<Settings, double>> cases = {
      {18, 18},          {2.5, 3},         {1000, 200},      {-4, 3},
      {"abc", fallback}, {"20", fallback}, {true, fallback},
  };
  for (const auto& [size, expected] : cases)
    EXPECT_EQ(FontEditorPreviewSize(size), expected) << size.dump();
}

TEST(ReadAxisNumber, DecimalPointOnlyAndFinite) {
  // Leading blanks are skipped, but the rest must be a plain decimal number. strtod would accept
  // "nan" and "0x10" and would stop quietly at the comma or the "x"; here each is refused. "1e999"
  // overflows a double and is refused as not finite.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"1.5", 1.5},           {" \t-3 ", -3},          {"1,5", std::nullopt},
      {"", std::nullopt},     {"1e999", std::nullopt}, {"nan", std::nullopt},
      {"0x10", std::nullopt}, {"1.5x", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(ReadAxisNumber(text), expected) << text;
  // In double arithmetic this sum is 0.30000000000000004, so the text must be rounded for the
  // field to show 0.3.
  EXPECT_EQ(AxisValueText(0.1 + 0.2), "0.3");
  EXPECT_EQ(AxisValueText(700), "700");
}

}  // namespace
}  // namespace tolvane::settings_window
