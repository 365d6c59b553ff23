/*
 * Loads pinyin tables from a folder, shares the loaded lexicon between callers, and turns typed
 * pinyin into candidates. LoadSharedPinyinLexicon hands out the same pointer for a root until its
 * tables change, a reload is forced or the last holder lets go. The composition tests use a
 * lexicon built in memory and touch no files. Start opens a composition, keys extend its code, and
 * a key that commits or cancels leaves the code empty; a key pressed with none open throws.
 */
#include "core/table/composition/pinyin_reverse_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "composition_fixture.h"
#include "core/table/composition/pinyin_composition.h"

namespace tolvane::core::testing {
namespace {

namespace fs = std::filesystem;

// An unknown code gives an empty list, just like a code without candidates. CodeCount is what
// tells the two apart.
std::vector<std::u16string> CandidatesOf(const CompactLexicon& lexicon, std::u16string_view code) {
  std::vector<std::u16string> candidates;
  if (auto found = lexicon.Find(code)) {
    for (std::uint32_t rank = 0; rank < lexicon.CandidateCount(*found); ++rank) {
      candidates.push_back(lexicon.Candidate(*found, rank));
    }
  }
  return candidates;
}

TEST(PinyinReverseLookup, ReadsOnlyRegularTextTablesOfTheFolder) {
  TempFolder root;
  // Code and text may come in either order, separated by a tab or a space, with an optional weight
  // at the end. The extension is matched without regard to case.
  root.write(u8"拼音反查码表/a.TXT", "你\tni\t5\nhao 好\n");
  root.write(u8"拼音反查码表/b.txt", "ni 尼 10\n你好\n");
  root.write(u8"拼音反查码表/c.dict.yaml", "---\n...\nni\t泥\n");
  // A folder named like a table is no table, and the search does not go into subfolders.
  root.write(u8"拼音反查码表/x.txt/inner.txt", "ni 逆\n");
  root.write(u8"拼音反查码表/deeper/d.txt", "ni 腻\n");
  // A FIFO named like a table must be skipped, not opened (opening it would block).
  ASSERT_EQ(::mkfifo((root.path() / fs::path(u"拼音反查码表/fifo.txt")).c_str(), 0600), 0);
  fs::create_symlink(root.path() / fs::path(u"拼音反查码表/b.txt"),
                     root.path() / fs::path(u"拼音反查码表/link.txt"));

  const CompactLexicon lexicon = LoadPinyinLexicon(root.path());
  EXPECT_EQ(lexicon.CodeCount(), 2U);
  // Weight first, then file order; the linked table repeats b.txt's rows, kept once.
  const std::vector<std::u16string> ni = CandidatesOf(lexicon, u"ni");
  // 尼 has weight 10 and 你 has 5, so 尼 leads although its file comes second.
  EXPECT_EQ(ni, (std::vector<std::u16string>{u"尼", u"你"}));
  EXPECT_EQ(CandidatesOf(lexicon, u"hao"), std::vector<std::u16string>{u"好"});
}

TEST(PinyinReverseLookup, MissingFolderGivesAnEmptyLexicon) {
  TempFolder root;
  EXPECT_EQ(LoadPinyinLexicon(root.path()).CodeCount(), 0U);
  EXPECT_EQ(LoadPinyinLexicon(root.path() / "absent").CodeCount(), 0U);
}

TEST(PinyinReverseLookup, SharedCacheReloadsOnChangeOnly) {
  TempFolder root;
  const fs::path table = root.write(u8"拼音反查码表/a.txt", "ni 你\n");

  // The earlier pointers stay held while later ones are compared. A freed lexicon's address could
  // be used again, and two separate loads would then look equal.
  auto first = LoadSharedPinyinLexicon(root.path(), false);
  // The root is compared in normalised form, so another spelling of the same path finds the same
  // entry.
  EXPECT_EQ(LoadSharedPinyinLexicon(root.path() / "." / "", false), first) << "same root";
  EXPECT_NE(LoadSharedPinyinLexicon(root.path(), true), first) << "forced";

  auto current = LoadSharedPinyinLexicon(root.path(), false);
  root.write(u8"拼音反查码表/a.txt", "ni 你 尼\n");
  auto grown = LoadSharedPinyinLexicon(root.path(), false);
  EXPECT_NE(grown, current) << "size changed";
  EXPECT_EQ(CandidatesOf(*grown, u"ni").size(), 2U);

  // The content stays the same and the time moves backwards: a different time is enough for a
  // reload, it need not be newer.
  fs::last_write_time(table, fs::last_write_time(table) - std::chrono::hours(1));
  auto touched = LoadSharedPinyinLexicon(root.path(), false);
  EXPECT_NE(touched, grown) << "time changed";

  root.write(u8"拼音反查码表/b.txt", "hao 好\n");
  auto added = LoadSharedPinyinLexicon(root.path(), false);
  EXPECT_NE(added, touched) << "file added";
  EXPECT_EQ(added->CodeCount(), 2U);

  // The cache holds weak pointers only: once dropped, the lexicon is loaded again.
  std::weak_ptr<const CompactLexicon> weak = added;
  first.reset();
  current.reset();
  grown.reset();
  touched.reset();
  added.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(LoadSharedPinyinLexicon(root.path(), false)->CodeCount(), 2U);
}

TEST(PinyinReverseLookup, ConcurrentCallersShareOneLoad) {
  TempFolder root;
  root.write(u8"拼音反查码表/a.txt", "ni 你\nhao 好\n");
  // Sized before the threads start, so each one writes its own element and no reallocation moves
  // it. That is why the writes need no lock, and why the elements are read after the joins.
  std::vector<std::shared_ptr<const CompactLexicon>> results(8);
  std::vector<std::thread> callers;
  for (auto& result : results) {
    callers.emplace_back(
        [&root, &result] { result = LoadSharedPinyinLexicon(root.path(), false); });
  }
  for (std::thread& caller : callers) {
    caller.join();
  }
  for (const auto& result : results) {
    // Compares pointers, not contents: two loads of the same table would have equal rows but
    // different addresses.
    EXPECT_EQ(result, results.front());
  }
  EXPECT_EQ(results.front()->CodeCount(), 2U);
}

class PinyinCompositionTest : public ::testing::Test {
 protected:
  // Returns the result of the last key alone; what earlier keys returned is dropped. With an empty
  // string it presses nothing and returns a default result.
  PostProcessResult Press(std::u16string_view typed) {
    PostProcessResult result;
    for (const KeyStroke& stroke : Keys(typed)) {
      result = composition.KeyDown(stroke.key, stroke.shift, true, lexicon, settings, keys, state,
                                   history, handler, context);
    }
    return result;
  }

  CompactLexicon lexicon = MakeLexicon({{u"ni", {u"你", u"尼"}}, {u"hao", {u"好"}}});
  OrdinarySettings settings = DefaultSettings();
  SelectionKeys keys{DefaultSelectionBindings()};
  OutputState state;
  SendHistory history;
  OutputContext context = TestContext();
  std::u16string handedOver;
  // Stands in for the normal punctuation handling. It records the candidate it is given, and its
  // return value becomes the result of the key.
  PinyinSymbolHandler handler = [this](std::int32_t, bool, std::u16string candidate) {
    handedOver = candidate;
    return PostProcessResult{true, candidate + u"，", u"", false, 0, false};
  };
  PinyinComposition composition;
};

TEST_F(PinyinCompositionTest, KeysWhileActive) {
  // The code keeps a leading "·", which Enter commits with the letters. Deleting the last letter
  // ends the composition and leaves no bare "·". A digit beyond the candidates commits the first
  // one and then itself, so "hao7" gives "好7". Space on an unknown code is swallowed and clears
  // it, while a keypad digit is passed on and keeps the code.
  const struct {
    std::u16string_view typed;
    bool handled;
    std::u16string_view commit;
    std::u16string_view code;  // left afterwards
  } cases[] = {
      {u"`", true, u"·", u""},           {u" ", true, u"·", u""},
      {u"ni", true, u"", u"·ni"},        {u"ni ", true, u"你", u""},
      {u"ni2", true, u"尼", u""},        {u"ni;", true, u"尼", u""},
      {u"ni{BS}", true, u"", u"·n"},     {u"ni{BS}{BS}", true, u"", u""},
      {u"ni{ENTER}", true, u"·ni", u""}, {u"ni{ESC}", true, u"", u""},
      {u"ni!", true, u"你！", u""},      {u"hao7", true, u"好7", u""},
      {u"xx ", true, u"", u""},          {u"ni{KP1}", false, u"", u"·ni"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    // Rows such as "ni" leave a code behind, so Start has to discard it before the next row.
    composition.Start();
    const PostProcessResult result = Press(c.typed);
    EXPECT_EQ(result.handled, c.handled);
    EXPECT_EQ(result.commit, c.commit);
    EXPECT_EQ(composition.Code(), c.code);
  }
}

TEST_F(PinyinCompositionTest, PunctuationGoesThroughTheHandler) {
  composition.Start();
  const PostProcessResult result = Press(u"ni,");
  EXPECT_EQ(handedOver, u"你");
  EXPECT_EQ(result.commit, u"你，");
  EXPECT_TRUE(composition.Code().empty());

  composition.Start();
  // Without a handler, punctuation throws; it does not commit the candidate on its own.
  handler = nullptr;
  EXPECT_THROW(Press(u"ni,"), std::logic_error);
  // Closes what the failed key may have left open, so the next key is pressed with no composition.
  composition.Clear();
  EXPECT_THROW(Press(u"a"), std::logic_error);
}

}  // namespace
}  // namespace tolvane::core::testing
