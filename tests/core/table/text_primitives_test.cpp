/*
 * Pins the text helpers for white space, trimming, comments, case mapping, letters, grapheme
 * clusters and candidate entries, together with the Unicode tables behind some of them.
 * Hand-picked cases show the edges, and sweeps over all 65536 single units compare white space
 * with a written-out set and case mapping with its tables. The sweeps look entries up by binary
 * search, so they rely on the sort order that the table test checks.
 */
#include "core/table/text/text_primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/table/text/unicode_tables.h"

namespace tolvane::core {
namespace {

TEST(WhiteSpace, IsExactlyTheSingleUnitWhiteSpaceSet) {
  const std::u16string members =
      u"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
      u"\u2009\u200A\u2028\u2029\u202F\u205F\u3000";
  // The counter is wider than 16 bits; a char16_t would wrap from 0xFFFF to 0 and the loop would
  // never end.
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    bool expected = members.find(static_cast<char16_t>(unit)) != std::u16string::npos;
    EXPECT_EQ(IsDotNetWhiteSpace(static_cast<char16_t>(unit)), expected)
        << std::hex << static_cast<std::uint32_t>(unit);
  }
}

TEST(TrimText, DropsWhiteSpaceAtBothEndsOnly) {
  struct Case {
    // U+3000 and U+00A0 are trimmed, but the zero-width U+200B and U+FEFF are not white space and
    // stay.
    std::u16string_view in, out;
  } cases[] = {
      {u"\u3000abc\u00A0", u"abc"},
      {u"\u200Babc", u"\u200Babc"},
      {u" a b ", u"a b"},
      {u"\t\r\n ", u""},
      {u"", u""},
      {u"\uFEFFx ", u"\uFEFFx"},
  };
  for (const Case& c : cases) {
    std::u16string_view trimmed = TrimText(c.in);
    EXPECT_EQ(trimmed, c.out);
    // The position is checked only for text that remains; an empty result may point elsewhere.
    if (!trimmed.empty()) {
      EXPECT_GE(trimmed.data(), c.in.data());  // a view into the argument
      EXPECT_LE(trimmed.data() + trimmed.size(), c.in.data() + c.in.size());
    }
  }
}

TEST(StripInlineComment, CutsAtTheFirstUnescapedHash) {
  struct Case {
    std::u16string_view in, out;
  } cases[] = {
      {u"ab # c", u"ab"},           {u"a\\#b # c", u"a#b"},
      {u"a\\\\#b", u"a\\\\"},       {u"# only comment", u""},
      {u"a\\tb", u"a\\tb"},         {u"\\#", u"#"},
      {u"  x\\\\\\#y", u"x\\\\#y"}, {u"no comment ", u"no comment"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StripInlineComment(c.in), c.out) << c.out.size();
}

TEST(CaseMapping, FollowsTheTablesWithTheirExceptions) {
  struct Case {
    std::u16string_view in, lower, folded;
  } cases[] = {
      {u"ABCİ", u"abcİ", u"ABCİ"},
      {u"abcıſ", u"abcıſ", u"ABCıſ"},
      {u"ß", u"ß", u"ß"},
      {u"\U00010400", u"\U00010428", u"\U00010400"},
      {u"\U0001E922", u"\U0001E922", u"\U0001E900"},
      {u"ΣΑΣ", u"σασ", u"ΣΑΣ"},
      {u"\xD801x\xDC00", u"\xD801x\xDC00", u"\xD801X\xDC00"},  // unpaired surrogates stay
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LowerInvariant(c.in), c.lower);
    EXPECT_EQ(FoldOrdinalCode(c.in), c.folded);
  }
  EXPECT_EQ(NormalizeCode(u"\u3000 AbC\t"), u"abc");
}

// Every single unit, ASCII (which takes a shortcut) or not, maps exactly as its table says.
TEST(CaseMapping, AgreesWithTheTablesForEveryUnit) {
  auto expected = [](const auto& table, char16_t unit) {
    // Finds the first entry not below the unit; if that entry is for another unit, or there is
    // none, the unit maps to itself.
    auto it = std::partition_point(table.begin(), table.end(),
                                   [unit](const CaseMapping& m) { return m.from < unit; });
    return it != table.end() && it->from == unit ? static_cast<char16_t>(it->to) : unit;
  };
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::u16string text(1, static_cast<char16_t>(unit));
    // Assertions stop at the first mismatch instead of reporting thousands.
    ASSERT_EQ(LowerInvariant(text)[0], expected(LowerCaseTable, text[0])) << std::hex << unit;
    ASSERT_EQ(FoldOrdinalCode(text)[0], expected(OrdinalCaseTable, text[0])) << std::hex << unit;
    ASSERT_EQ(FoldOrdinalCodePoint(unit), expected(OrdinalCaseTable, text[0])) << std::hex << unit;
  }
}

TEST(UnicodeTables, AreSortedAndBoundedAsDeclared) {
  auto checkCase = [](const auto& table, CaseMapping first, CaseMapping last) {
    EXPECT_EQ(table.front().from, first.from);
    EXPECT_EQ(table.front().to, first.to);
    EXPECT_EQ(table.back().from, last.from);
    EXPECT_EQ(table.back().to, last.to);
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (i > 0) {
        // Strictly rising keys are what a binary search needs, and they also rule out two mappings
        // for one character.
        EXPECT_LT(table[i - 1].from, table[i].from);
      }
      EXPECT_NE(table[i].from, table[i].to);
      for (std::uint32_t cp : {table[i].from, table[i].to}) {
        EXPECT_FALSE(cp >= 0xD800 && cp <= 0xDFFF);
      }
      // Staying on one side of 0x10000 keeps the number of UTF-16 units unchanged by a mapping.
      EXPECT_EQ(table[i].from < 0x10000, table[i].to < 0x10000);  // never crosses planes
    }
  };
  checkCase(LowerCaseTable, {0x41, 0x61}, {0x1E921, 0x1E943});
  checkCase(OrdinalCaseTable, {0x61, 0x41}, {0x1E943, 0x1E921});
  EXPECT_EQ(std::count_if(OrdinalCaseTable.begin(), OrdinalCaseTable.end(),
                          [](const CaseMapping& m) { return m.from < 0x10000; }),
            1188);

  const GraphemeRange firstRanges[] = {
      {0x0, 0x9, 3},   {0xA, 0xA, 2},    {0xB, 0xC, 3},   {0xD, 0xD, 1},    {0xE, 0x1F, 3},
      {0x7F, 0x9F, 3}, {0xA9, 0xA9, 14}, {0xAD, 0xAD, 3}, {0xAE, 0xAE, 14}, {0x300, 0x36F, 4}};
  for (std::size_t i = 0; i < std::size(firstRanges); ++i) {
    EXPECT_EQ(GraphemeRanges[i].first, firstRanges[i].first);
    EXPECT_EQ(GraphemeRanges[i].last, firstRanges[i].last);
    EXPECT_EQ(GraphemeRanges[i].cls, firstRanges[i].cls);
  }
  EXPECT_EQ(GraphemeRanges.back().first, 0xE01F0u);
  EXPECT_EQ(GraphemeRanges.back().last, 0xE0FFFu);
  for (std::size_t i = 1; i < GraphemeRanges.size(); ++i) {
    // Ranges must be sorted and must not overlap, but gaps are allowed, as between 0x1F and 0x7F.
    EXPECT_LT(GraphemeRanges[i - 1].last, GraphemeRanges[i].first);
    EXPECT_LE(GraphemeRanges[i].first, GraphemeRanges[i].last);
  }
  // A lone surrogate gets the default class, so broken text can still be classified.
  EXPECT_EQ(GraphemeClassOf(0xD800), kGraphemeOther);
  EXPECT_EQ(GraphemeClassOf(0x1F600), kGraphemeExtendedPictographic);

  EXPECT_EQ(LetterRanges.front().first, 0x41);
  EXPECT_EQ(LetterRanges.back().first, 0xFFDA);
  EXPECT_EQ(LetterRanges.back().last, 0xFFDC);
  for (std::size_t i = 1; i < LetterRanges.size(); ++i) {
    EXPECT_LT(LetterRanges[i - 1].last, LetterRanges[i].first);
  }
}

TEST(IsLetterUnit, FindsLettersByRange) {
  struct Case {
    char16_t unit;
    bool letter;
  } cases[] = {{u'A', true},  {u'Z', true},      {u'[', false},      {u'a', true},
               {u'0', false}, {u'\u00AA', true}, {u'\u00AB', false}, {u'\u4E2D', true},
               {u'_', false}, {u'\uFFDC', true}, {u'\uFFDD', false}, {u'\u3000', false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsLetterUnit(c.unit), c.letter) << int(c.unit);
}

TEST(TextElementStarts, SplitsExtendedGraphemeClusters) {
  struct Case {
    std::u16string_view text;
    std::vector<std::uint64_t> starts;
  } cases[] = {
      {u"", {}},
      {u"e\u0301x", {0, 2}},
      {u"\r\n", {0}},
      {u"\n\r", {0, 1}},
      {u"\U0001F1E8\U0001F1F3\U0001F1FA\U0001F1F8", {0, 4}},
      {u"\U0001F1E8\U0001F1F3\U0001F1FA", {0, 4}},
      {u"\U0001F468\u200D\U0001F469", {0}},
      {u"a\u200D\U0001F469", {0, 2}},  // no pictograph before the joiner
      {u"\U0001F468\U0001F3FB\u200D\U0001F469", {0}},
      {u"\u1100\u1161\u11A8", {0}},
      {u"\u1100\uAC00", {0}},
      {u"\uAC00\u1100", {0, 1}},
      {u"\xD800"
       u"a",
       {0, 1}},
      {u"\u0600a", {0}},                // Prepend
      {u"\u0915\u094D\u0915", {0, 2}},  // no Indic conjunct rule
      {u"a\r\u0301", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextElementStarts(c.text), c.starts) << c.text.size();
    // Counting must agree with the list of starts, including zero for empty text.
    EXPECT_EQ(TextElementCount(c.text), c.starts.size());
  }
}

TEST(CandidateEntry, SplitsAtTheFirstSeparator) {
  struct Case {
    std::u16string_view entry, display, commit;
  } cases[] = {
      {u"ab\u001Ecd", u"ab", u"cd"},
      {u"\u001Ecd", u"cd", u"cd"},
      {u"ab\u001E", u"ab", u"ab"},
      {u"plain", u"plain", u"plain"},
      {u"a\u001Eb\u001Ec", u"a", u"b\u001Ec"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CandidateDisplayText(c.entry), c.display);
    EXPECT_EQ(CandidateCommitText(c.entry), c.commit);
  }
}

}  // namespace
}  // namespace tolvane::core
