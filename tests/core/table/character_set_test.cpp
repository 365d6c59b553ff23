/*
 * Checks the set of permitted characters that filters table candidates. Text is decoded into code
 * points through CharacterSet::Next, Allows judges an entry against the resulting set, and
 * FilterCharacters applies that judgement to a whole lexicon and returns a new one. Malformed
 * UTF-16 raises a runtime_error with a fixed message in construction as well as in Allows. The
 * last test covers the shared bundled set, which concurrent callers must receive as the same
 * object.
 */
#include "core/table/lexicon/character_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/table/lexicon/common_characters.h"

namespace tolvane::core {
namespace {

// An exception of a different type is not caught here and fails the test through the framework, so
// type and message are both checked.
void ExpectInvalidSurrogate(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Invalid surrogate");
  }
}

// The repeated 是 is stored once, and the ASCII blanks, U+3000 and U+FEFF are separators, which
// leaves four characters. The last one lies outside the BMP and takes two UTF-16 units.
TEST(CharacterSetTest, ReadsCodePointsSkippingBlanks) {
  const CharacterSet set(u"的 一\r\n是\u3000\uFEFF是𠀀\t");
  EXPECT_EQ(set.Size(), 4u);
  for (std::uint32_t codePoint : {0x7684u, 0x4E00u, 0x662Fu, 0x20000u}) {
    EXPECT_TRUE(set.Contains(codePoint)) << codePoint;
  }
  EXPECT_FALSE(set.Contains(u' '));
  EXPECT_FALSE(set.Contains(0xFEFF));

  // Three broken forms: a low surrogate with no high one before it, a high surrogate at the end of
  // the text, and a high surrogate followed by an ordinary unit.
  for (std::u16string_view bad : {std::u16string_view(u"a\xDC00"), std::u16string_view(u"\xD800"),
                                  std::u16string_view(u"\xD800x")}) {
    ExpectInvalidSurrogate([bad] { CharacterSet{bad}; });
  }
}

TEST(CharacterSetTest, NextStepsOverSurrogatePairs) {
  const std::u16string text = u"a𠀀b";
  std::uint64_t index = 0;
  EXPECT_EQ(CharacterSet::Next(text, index), u'a');
  EXPECT_EQ(CharacterSet::Next(text, index), 0x20000u);
  // The index counts UTF-16 units, not characters: 1 after the a, then 3 after the surrogate pair.
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(CharacterSet::Next(text, index), u'b');
}

// An entry may hold display text, U+001E and commit text; the commit text is judged, or the
// display text when the commit part is empty. Characters that are not Han-like pass without being
// in the set. With wordsPass set, text of several characters passes unchecked, but a single
// character is still looked up.
TEST(CharacterSetTest, TestsOnlyHanLikeCharactersOfTheCommitText) {
  const CharacterSet set(u"的是の\uE000𠀀");
  struct Case {
    std::u16string entry;
    bool wordsPass;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {u"", false, true},
      {u"显\u001E", false, false},   // commit text falls back to the display text
      {u"罕\u001E的", false, true},  // tested on the commit text
      {u"的", false, true},
      {u"罕", false, false},
      {u"罕", true, false},  // a single character is always tested
      {u"的罕", false, false},
      {u"的罕", true, true},        // words pass
      {u"A。，〇々", false, true},  // letters and Chinese punctuation are not Han-like
      {u"の", false, true},
      {u"か", false, false},  // kana are Han-like
      {u"\uE000", false, true},
      {u"\uE001", false, false},  // private use is Han-like
      {u"⺀", false, false},      // radicals
      {u"𠀀", false, true},
      {u"𠀁", false, false},
      {u"𪜀", false, false},          // Extension C
      {u"\U00030000", false, false},  // Extension G
      {u"\U0002A6E0", false, true},   // the gap after Extension B
      {u"ｶ", false, true},            // half-width forms pass
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(set.Allows(cases[i].entry, cases[i].wordsPass), cases[i].allowed) << "case " << i;
  }
  // Broken text is refused even when words pass, so the shortcut for words does not skip the
  // decoding.
  ExpectInvalidSurrogate([&set] { set.Allows(u"的\xDC00", true); });
}

// Code b loses its sole candidate and disappears with it. Code d holds just a word outside the
// set, so it survives when words pass and is dropped otherwise. Code c stays in both cases because
// punctuation is not tested.
TEST(FilterCharactersTest, KeepsPassingCandidatesAndDropsEmptyCodes) {
  const std::vector<AssembledRow> rows = {
      {u"a", {u"罕", u"的", u"罕见"}}, {u"b", {u"罕"}}, {u"c", {u"，"}}, {u"d", {u"罕罕"}}};
  const CompactLexicon lexicon = CompactLexicon::Build(rows);
  const CharacterSet set(u"的");
  struct Case {
    bool wordsPass;
    std::vector<AssembledRow> expected;
  };
  const std::vector<Case> cases = {
      {true, {{u"a", {u"的", u"罕见"}}, {u"c", {u"，"}}, {u"d", {u"罕罕"}}}},
      {false, {{u"a", {u"的"}}, {u"c", {u"，"}}}},
  };
  for (const Case& c : cases) {
    const CompactLexicon filtered = FilterCharacters(lexicon, set, c.wordsPass);
    ASSERT_EQ(filtered.CodeCount(), c.expected.size()) << c.wordsPass;
    // The comparison is by index, so the remaining codes and their candidates must also keep their
    // source order.
    for (std::uint32_t code = 0; code < filtered.CodeCount(); ++code) {
      EXPECT_EQ(filtered.Code(code), c.expected[code].code);
      std::vector<std::u16string> candidates;
      for (std::uint32_t rank = 0; rank < filtered.CandidateCount(code); ++rank) {
        candidates.push_back(filtered.Candidate(code, rank));
      }
      EXPECT_EQ(candidates, c.expected[code].candidates);
    }
  }
  EXPECT_EQ(lexicon.CodeCount(), 4u);  // the source is unchanged
  EXPECT_EQ(FilterCharacters(CompactLexicon::Build({}), set, true).CodeCount(), 0u);
}

TEST(CharacterSetTest, BundledSetIsBuiltOnceFromTheCommonCharacters) {
  // Sized up front, because the threads keep references to the slots and growing the vector would
  // invalidate them.
  std::vector<std::shared_ptr<const CharacterSet>> seen(4);
  {
    // The jthread destructors join at the end of this block, so the slots are filled before they
    // are read below.
    std::vector<std::jthread> threads;
    for (auto& slot : seen) {
      threads.emplace_back([&slot] { slot = CharacterSet::Bundled(); });
    }
  }
  for (const auto& set : seen) {
    // Compares pointers, not contents: a second construction would give a different address.
    EXPECT_EQ(set, CharacterSet::Bundled());
  }
  const std::u16string_view list = BundledCommonCharacters();
  std::uint64_t codePoints = 0;
  // Next advances the index and the loop header counts the characters. Size counts distinct
  // non-blank characters, so a duplicate or a separator in the list would make the two numbers
  // differ.
  for (std::uint64_t index = 0; index < list.size(); ++codePoints) {
    CharacterSet::Next(list, index);
  }
  EXPECT_EQ(seen[0]->Size(), codePoints);  // every character once, no separators
  EXPECT_TRUE(seen[0]->Allows(u"的", false));
  EXPECT_FALSE(seen[0]->Allows(u"か", false));
}

}  // namespace
}  // namespace tolvane::core
