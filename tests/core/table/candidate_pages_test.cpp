// Candidate paging: page keys, the remembered page of a composition, reading one page.

#include "core/table/composition/candidate_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/lexicon/compact_lexicon.h"

namespace tolvane::core::testing {
namespace {

constexpr std::int32_t kTab = 9;
constexpr std::int32_t kPageUp = 33;
constexpr std::int32_t kPageDown = 34;
constexpr std::int32_t kEquals = 187;
constexpr std::int32_t kMinus = 189;
constexpr std::int32_t kOpen = 219;
constexpr std::int32_t kClose = 221;

// The setting is trimmed and then matched with its exact case. Text that matches no known pair,
// such as "pageup/pagedown" or an empty string, behaves like "- =". Shift turns a page key into 0,
// except for the Tab pair, where it selects the direction.
TEST(CandidatePageKeyDelta, EachSettingHasItsPair) {
  struct Case {
    std::u16string_view setting;
    std::int32_t key;
    bool shift;
    std::int32_t delta;
  };
  const Case cases[] = {
      {u"[ ]", kOpen, false, -1},
      {u"[ ]", kClose, false, 1},
      {u"[ ]", kClose, true, 0},
      {u"[ ]", kEquals, false, 0},
      {u"PageUp/PageDown", kPageUp, false, -1},
      {u"PageUp/PageDown", kPageDown, false, 1},
      {u" PageUp/PageDown ", kPageDown, false, 1},
      {u"PageUp/PageDown", kPageDown, true, 0},
      {u"PageUp/PageDown", kClose, false, 0},
      {u"Shift Tab/Tab", kTab, false, 1},
      {u"Shift Tab/Tab", kTab, true, -1},
      {u"Shift Tab/Tab", kClose, false, 0},
      {u"- =", kMinus, false, -1},
      {u"- =", kEquals, false, 1},
      {u"- =", kEquals, true, 0},
      {u"pageup/pagedown", kMinus, false, -1},
      {u"pageup/pagedown", kPageDown, false, 0},
      {u"", kEquals, false, 1},
      {u"", kTab, false, 0},
  };
  for (const auto& c : cases) {
    // Copying the UTF-16 units into a narrow string is enough for the message because the settings
    // in the table are ASCII.
    EXPECT_EQ(CandidatePageKeyDelta(c.setting, c.key, c.shift), c.delta)
        << std::string(c.setting.begin(), c.setting.end()) << " key " << c.key << " shift "
        << c.shift;
  }
}

// 23 candidates at 5 per page make five pages, 0 to 4. The first minus stays at 0, the fifth
// equals stays at 4, and the last minus goes back to 3.
TEST(CandidatePageTracker, PagesStopAtBothEnds) {
  CandidatePageTracker tracker;
  std::vector<std::int32_t> pages;
  const std::int32_t keys[] = {kMinus, kEquals, kEquals, kEquals, kEquals, kEquals, kMinus};
  for (const std::int32_t key : keys) {
    // A page key is reported as handled even at an end where the page cannot move, so it does not
    // fall through to other key handling.
    EXPECT_TRUE(tracker.MoveKey(u"ab", kPageSourceTable, 23, 5, u"- =", key, false));
    pages.push_back(tracker.page);
  }
  EXPECT_EQ(pages, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 4, 3}));
  // The open bracket is not in the "- =" pair, so it is declined and the remembered page stays.
  EXPECT_FALSE(tracker.MoveKey(u"ab", kPageSourceTable, 23, 5, u"- =", kOpen, false));
  EXPECT_EQ(tracker.page, 3);
}

// A remembered page counts only for the same code and source; otherwise paging restarts at 0
// before the delta is applied. Page size is held within 1 to 10. With 40 candidates, size 0 gives
// 40 pages and 3 + 1 = 4, while size 50 acts as 10 and page 3 is the last. A page beyond a shrunk
// list is clamped first: 12 candidates at 5 give pages 0 to 2, so page 3 becomes 2 and a delta of
// -1 leads to 1.
TEST(CandidatePageTracker, CodeAndSourceChangesStartAgain) {
  struct Step {
    const char* name;
    std::u16string_view code;
    std::int32_t source;
    std::uint32_t count;
    std::int32_t pageSize;
    std::int32_t delta;  // 0: Resolve instead of Move
    std::int32_t page;
  };
  // Each sequence starts from a tracker on page 3 of "ab" (source 2, 40 candidates, size 5).
  const Step steps[] = {
      {"list shrank", u"ab", kPageSourceTable, 12, 5, 0, 2},
      {"other code", u"abc", kPageSourceTable, 40, 5, 0, 0},
      {"other source", u"ab", kPageSourcePinyin, 40, 5, 0, 0},
      {"other source then a move", u"ab", kPageSourcePinyin, 12, 5, 1, 1},
      {"no candidates", u"ab", kPageSourceTable, 0, 5, 0, 0},
      {"move with no candidates", u"ab", kPageSourceTable, 0, 5, 1, 0},
      {"same list", u"ab", kPageSourceTable, 40, 5, 0, 3},
      {"page size zero counts as one", u"ab", kPageSourceTable, 40, 0, 1, 4},
      {"page size fifty counts as ten", u"ab", kPageSourceTable, 40, 50, 0, 3},
      {"page size fifty caps the page", u"ab", kPageSourceTable, 25, 50, 0, 2},
      {"back two pages", u"ab", kPageSourceTable, 40, 5, -2, 1},
      {"far forward", u"ab", kPageSourceTable, 40, 5, 100, 7},
      {"move from beyond a shrunk list", u"ab", kPageSourceTable, 12, 5, -1, 1},
  };
  for (const auto& step : steps) {
    CandidatePageTracker tracker;
    // A new tracker does not yet know "ab", so it starts at page 0 and the delta of 3 lands on
    // page 3.
    tracker.Move(u"ab", kPageSourceTable, 40, 5, 3);
    ASSERT_EQ(tracker.page, 3);
    // Resolve is used for zero because Move with a zero delta ignores its other arguments and
    // could not test the clamping.
    if (step.delta == 0) {
      EXPECT_EQ(tracker.Resolve(step.code, step.source, step.count, step.pageSize),
                std::uint32_t(step.page))
          << step.name;
    } else {
      tracker.Move(step.code, step.source, step.count, step.pageSize, step.delta);
    }
    EXPECT_EQ(tracker.page, step.page) << step.name;
    // The tracker takes over the new code and source even when there are no candidates to page
    // through.
    EXPECT_EQ(tracker.code, step.code) << step.name;
    EXPECT_EQ(tracker.source, step.source) << step.name;
  }
}

TEST(CandidatePageTracker, ZeroDeltaAndResetLeaveAFreshTracker) {
  CandidatePageTracker tracker;
  tracker.Move(u"ab", kPageSourceTable, 40, 5, 2);
  // A zero delta returns before the new code and source are adopted, so a key that is not a page
  // key cannot lose the remembered page.
  tracker.Move(u"xyz", kPageSourcePinyin, 40, 5, 0);
  EXPECT_EQ(tracker.code, u"ab");
  EXPECT_EQ(tracker.source, kPageSourceTable);
  EXPECT_EQ(tracker.page, 2);
  tracker.Reset();
  EXPECT_EQ(tracker.code, u"");
  EXPECT_EQ(tracker.source, kPageSourceNone);
  EXPECT_EQ(tracker.page, 0);
  // After Reset the empty code with no source matches the stored state, and its page is 0.
  EXPECT_EQ(tracker.Resolve(u"", kPageSourceNone, 40, 5), 0u);
}

// The requested page is clamped to the list instead of refused, and the page number returned is
// the clamped one. Page 99 of 23 candidates at size 5 reads page 4, which holds candidates 20 to
// 22. Size 0 counts as 1, so page 22 is the last single candidate; size 50 counts as 10, so page 2
// again holds 20 to 22.
TEST(ReadCandidatePage, ReadsTheClampedPageOfTheNormalisedCode) {
  std::vector<std::u16string> many;
  // The suffixes A to W make the 23 candidates distinct, so a slice taken from the wrong offset
  // fails the comparison.
  for (int i = 0; i < 23; ++i) {
    many.push_back(u"候" + std::u16string(1, char16_t(u'A' + i)));
  }
  // The second code has one candidate containing U+001E. Paging must return it whole and count it
  // as one, not split it at the separator.
  const CompactLexicon lexicon = MakeLexicon({{u"ab", many}, {u"cd", {u"甲\u001E乙"}}});
  struct Case {
    const char* name;
    std::u16string_view code;
    std::int64_t page;
    std::int32_t pageSize;
    bool found;
    std::uint32_t total;
    std::int32_t readPage;
    std::vector<std::u16string> candidates;
  };
  const std::vector<std::u16string> first(many.begin(), many.begin() + 5);
  const Case cases[] = {
      {"first page", u"ab", 0, 5, true, 23, 0, first},
      {"negative page", u"ab", -3, 5, true, 23, 0, first},
      {"remainder on the last page", u"ab", 99, 5, true, 23, 4, {many.begin() + 20, many.end()}},
      {"code normalised", u" AB ", 1, 5, true, 23, 1, {many.begin() + 5, many.begin() + 10}},
      {"page size zero", u"ab", 22, 0, true, 23, 22, {many[22]}},
      {"page size fifty", u"ab", 2, 50, true, 23, 2, {many.begin() + 20, many.end()}},
      {"entry tokens kept whole", u"cd", 0, 5, true, 1, 0, {u"甲\u001E乙"}},
      {"absent code", u"zz", 0, 5, false, 0, 0, {}},
      {"blank code", u"  ", 0, 5, false, 0, 0, {}},
  };
  // A code that is absent or blank after trimming gives found = false with total 0, page 0 and no
  // candidates. " AB " is trimmed and folded, so it reads the list of "ab".
  for (const auto& c : cases) {
    const CandidatePage page = ReadCandidatePage(lexicon, c.code, c.page, c.pageSize);
    EXPECT_EQ(page.found, c.found) << c.name;
    EXPECT_EQ(page.total, c.total) << c.name;
    EXPECT_EQ(page.page, c.readPage) << c.name;
    EXPECT_EQ(page.candidates, c.candidates) << c.name;
  }
}

}  // namespace
}  // namespace tolvane::core::testing
