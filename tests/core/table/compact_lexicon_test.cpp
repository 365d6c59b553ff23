/*
 * Covers a lexicon held as one binary image of codes, candidate lists and shared texts. Build lays
 * out rows as an image, the constructor and Load accept a ready image after checking its
 * structure, and Find searches a sorted index using the case-insensitive order of Compare. Rows
 * keep the index they had in the input, separate from that sorted order. ReplaceCandidates may
 * reorder or shorten a list, and copies share an image until one of them is changed. The tests
 * rely on exact byte offsets and error messages, so a change of layout has to be reflected here.
 */
#include "core/table/lexicon/compact_lexicon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

using ::testing::ElementsAre;

// Collects the candidates in rank order, so comparisons also check their order.
std::vector<std::u16string> Candidates(const CompactLexicon& lexicon, std::uint32_t code) {
  std::vector<std::u16string> out;
  for (std::uint32_t r = 0; r < lexicon.CandidateCount(code); ++r) {
    out.push_back(lexicon.Candidate(code, r));
  }
  return out;
}

// The comparison with a std::string checks the characters of the message, not the pointer. An
// out_of_range is a logic_error and is not caught here, so the two error families cannot be
// confused.
void ExpectRuntimeError(const std::function<void()>& action, const std::string& text) {
  try {
    action();
    ADD_FAILURE() << "expected \"" << text << "\"";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), text);
  }
}

// Copies the bytes because the vector gives no uint32_t object to read through a cast pointer. The
// value is taken in the byte order of the host.
std::uint32_t U32At(const std::vector<std::uint8_t>& image, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, image.data() + at, 4);
  return value;
}

// Overwrites four bytes in place without a range check; the offset plus four must lie inside the
// image.
void SetU32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
  std::memcpy(image.data() + at, &value, 4);
}

// Each row has a purpose: ab is a code and also a candidate, 甲 occurs under two codes, zz has no
// candidates, the bracket sorts directly after the folded letter Z, and é needs folding beyond
// ASCII. Tests below use these exact counts: five codes, six candidates, nine texts.
const std::vector<AssembledRow> kRows = {
    {u"ab", {u"甲", u"乙"}}, {u"a", {u"ab", u"甲"}}, {u"zz", {}}, {u"[", {u"「"}}, {u"é", {u"x"}}};

TEST(CompactLexiconBuild, LaysOutTheImageAndSharesTexts) {
  CompactLexicon empty = CompactLexicon::Build({});
  EXPECT_EQ(empty.Image().size(), CompactLexicon::kEmptyImageSize);
  EXPECT_FALSE(empty.Find(u"a"));
  EXPECT_NO_THROW(CompactLexicon(std::vector<std::uint8_t>(empty.Image())));

  CompactLexicon lexicon = CompactLexicon::Build(kRows);
  // Texts in order of first appearance: ab 甲 乙 a zz [ 「 é x; "ab" and "甲" are stored once.
  ASSERT_EQ(lexicon.TextCount(), 9u);
  EXPECT_EQ(lexicon.Text(0), u"ab");
  EXPECT_EQ(lexicon.Text(3), u"a");
  const std::size_t poolUnits = 2 + 1 + 1 + 1 + 2 + 1 + 1 + 1 + 1;
  // The 28 bytes are the 20-byte header plus the extra end entry of the posting offsets and of the
  // text offsets. Five codes take three entries each, with six candidates and nine texts besides,
  // so 28 + 4 * 30 = 148 bytes precede the text pool. Its 11 UTF-16 units add 22, giving 170.
  EXPECT_EQ(lexicon.Image().size(), 28 + 4 * (3 * 5 + 6 + 9) + 2 * poolUnits);
  EXPECT_EQ(std::memcmp(lexicon.Image().data(), "NCLX", 4), 0);

  ASSERT_EQ(lexicon.CodeCount(), 5u);
  // Codes are read back in input order; sorting affects the separate index checked below.
  for (std::uint32_t n = 0; n < 5; ++n)
    EXPECT_EQ(lexicon.Code(n), kRows[n].code);
  EXPECT_THAT(Candidates(lexicon, 1), ElementsAre(u"ab", u"甲"));
  EXPECT_EQ(lexicon.CandidateCount(2), 0u);
  // Sorted index: "a" < "ab" < "zz" (as "ZZ", 90) < "[" (91) < "é" (folded to "É").
  EXPECT_THAT(std::vector<std::uint32_t>({U32At(lexicon.Image(), 40), U32At(lexicon.Image(), 44),
                                          U32At(lexicon.Image(), 48), U32At(lexicon.Image(), 52),
                                          U32At(lexicon.Image(), 56)}),
              ElementsAre(1, 0, 2, 3, 4));
}

// Codes that differ only in case count as duplicates, since Find could not tell them apart. The é
// pair shows that this is not limited to ASCII letters.
TEST(CompactLexiconBuild, RejectsCodesEqualUnderCompare) {
  for (std::u16string_view second : {u"AB", u"aB", u"ab"}) {
    std::vector<AssembledRow> rows = {{u"ab", {u"x"}}, {std::u16string(second), {u"y"}}};
    ExpectRuntimeError([&] { CompactLexicon::Build(rows); }, "duplicate/unsorted NCLX code");
  }
  std::vector<AssembledRow> folded = {{u"é", {}}, {u"É", {}}};
  ExpectRuntimeError([&] { CompactLexicon::Build(folded); }, "duplicate/unsorted NCLX code");
}

// Build sorts by the first eight folded units and compares whole codes only on a tie; codes that
// differ past eight units, by U+0000 against their end or by a surrogate pair must still come
// out in Compare order, and equal ones must still be refused.
TEST(CompactLexiconBuild, SortsCodesBeyondTheirFirstEightUnitsAsCompareDoes) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded U+0000 in the string; a plain literal would end at it and
  // collapse several rows into duplicates. Three rows share the folded units ABCDEFGH and differ
  // just in how many U+0000 follow, so the first eight units cannot separate them.
  const std::vector<AssembledRow> rows = {
      {u"abcdefghj", {}},  {u"abcdefghi", {}}, {u"ABCDEFGH", {}},      {u"abcdefgh\0"s, {}},
      {u"a\0"s, {}},       {u"a", {}},         {u"\U00010428b", {}},   {u"\U00010400", {}},
      {u"abcdefghiz", {}}, {u"Ab", {}},        {u"abcdefgh\0\0"s, {}}, {u"é", {}},
  };
  const CompactLexicon lexicon = CompactLexicon::Build(rows);
  EXPECT_NO_THROW(CompactLexicon{lexicon.Image()});  // the constructor checks the whole order
  // Find returns the position in the input rows, whatever place the code has in the sorted index.
  for (std::uint32_t n = 0; n < rows.size(); ++n)
    EXPECT_EQ(lexicon.Find(rows[n].code), n);

  // The first pair ties on eight units and differs later only in case. The others are equal after
  // folding a letter before U+0000 and a letter stored as a surrogate pair.
  const std::pair<std::u16string, std::u16string> equal[] = {
      {u"abcdefghij", u"ABCDEFGHIJ"}, {u"a\0"s, u"A\0"s}, {u"\U00010428x", u"\U00010400X"}};
  for (const auto& [first, second] : equal) {
    std::vector<AssembledRow> pair = {{u"zz", {}}, {first, {}}, {second, {}}};
    ExpectRuntimeError([&] { CompactLexicon::Build(pair); }, "duplicate/unsorted NCLX code");
  }
}

// Letters are folded to upper case and then compared unit by unit, giving exactly -1, 0 or 1. So z
// (as Z, 90) sorts before the bracket (91), and the underscore (95) after a (as A, 65). ß is not
// expanded to SS, and 0xDF is greater than 0x53. U+10428 sorts before U+FFFF because its first
// unit is the surrogate 0xD801, although its code point is larger.
TEST(CompactLexiconCompare, OrdersCodesCaseInsensitively) {
  struct Case {
    std::u16string_view a, b;
    int order;
  } cases[] = {
      {u"Ab", u"aB", 0},
      {u"a", u"[", -1},
      {u"Z", u"z", 0},
      {u"z", u"[", -1},
      {u"a", u"ab", -1},
      {u"ab", u"a", 1},
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"é", u"É", 0},
      {u"é", u"z", 1},
      {u"ß", u"SS", 1},
      {u"_", u"a", 1},
      {u"\U00010428", u"\U00010400", 0},
      {u"\U00010428", u"\uFFFF", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompactLexicon::Compare(c.a, c.b), c.order);
    // Swapping the arguments must flip the sign; a sorted index cannot be searched with an order
    // that is not symmetric.
    EXPECT_EQ(CompactLexicon::Compare(c.b, c.a), -c.order);
  }
}

TEST(CompactLexiconFind, FindsEveryCodeOfARandomTable) {
  // A fixed seed gives the same table on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::u16string alphabet = u"abcdefxyz;[/'AÉé中";
  std::vector<AssembledRow> rows;
  std::vector<std::u16string> accepted;
  for (int i = 0; i < 3000; ++i) {
    std::u16string code;
    for (int n = 1 + int(random() % 4); n > 0; --n)
      code += alphabet[random() % alphabet.size()];
    // Build refuses codes that are equal under Compare, so random clashes are left out. The plain
    // scan does not use Find, which keeps the expected data independent of the search under test.
    bool clash = false;
    for (const auto& other : accepted)
      clash = clash || CompactLexicon::Compare(other, code) == 0;
    if (clash)
      continue;
    accepted.push_back(code);
    rows.push_back({code, {code + u"!"}});
  }
  CompactLexicon lexicon = CompactLexicon::Build(rows);
  for (std::uint32_t n = 0; n < rows.size(); ++n) {
    ASSERT_EQ(lexicon.Find(rows[n].code), n);
    // The folded spelling must lead to the same row as the original one.
    EXPECT_EQ(lexicon.Find(FoldOrdinalCode(rows[n].code)), n);
  }
  // Cannot occur in the table: q is not in the alphabet, and generated codes have at most four
  // units.
  EXPECT_FALSE(lexicon.Find(u"qqqqq"));
  EXPECT_EQ(lexicon.Code(*lexicon.Find(rows[0].code)), rows[0].code);  // stored as given
}

// Five codes and nine texts make 5 and 9 the first invalid indices. Rank 2 is one past the two
// candidates of ab, and zz has no valid rank at all. A bad code index or rank raises out_of_range,
// whereas a bad text id raises runtime_error, the same error a damaged image gives.
TEST(CompactLexiconAccessors, RejectBadIndices) {
  CompactLexicon lexicon = CompactLexicon::Build(kRows);
  EXPECT_THROW(lexicon.Code(5), std::out_of_range);
  EXPECT_THROW(lexicon.CandidateCount(5), std::out_of_range);
  EXPECT_THROW(lexicon.Candidate(0, 2), std::out_of_range);
  EXPECT_THROW(lexicon.Candidate(2, 0), std::out_of_range);
  ExpectRuntimeError([&] { lexicon.Text(9); }, "invalid NCLX text id");
  try {
    lexicon.Candidate(0, 2);
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "candidate rank");
  }
  try {
    lexicon.Code(5);
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "code index");
  }
}

TEST(CompactLexiconImage, GivesTheStatedErrorForEachDamage) {
  const std::vector<std::uint8_t> good = CompactLexicon::Build(kRows).Image();
  // Offsets: code table 20, sorted index 40, postings 60, candidates 84, text offsets 108.
  struct Case {
    const char* name;
    // Changes a copy of the valid image at a single point of interest, so that the stated check is
    // the first to fail.
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* error;
  } cases[] = {
      {"19 bytes", [](auto& image) { image.resize(19); }, "invalid NCLX image size"},
      {"header only", [](auto& image) { image.resize(20); }, "truncated NCLX sections"},
      {"magic", [](auto& image) { image[0] = 'M'; }, "unsupported NCLX header/version"},
      {"version 2", [](auto& image) { SetU32(image, 4, 2); }, "unsupported NCLX header/version"},
      {"odd size", [](auto& image) { image.push_back(0); }, "truncated NCLX sections"},
      {"code count", [](auto& image) { SetU32(image, 8, 50); }, "truncated NCLX sections"},
      {"first posting", [](auto& image) { SetU32(image, 60, 1); }, "invalid NCLX offset endpoints"},
      {"last posting", [](auto& image) { SetU32(image, 80, 5); }, "invalid NCLX offset endpoints"},
      {"posting order", [](auto& image) { SetU32(image, 64, 6); }, "invalid NCLX offset order"},
      {"text end", [](auto& image) { image.resize(image.size() - 2); },
       "invalid NCLX offset endpoints"},
      {"text order", [](auto& image) { SetU32(image, 112, 9); }, "invalid NCLX offset order"},
      {"code text id", [](auto& image) { SetU32(image, 20, 9); }, "invalid NCLX text id"},
      {"candidate text id", [](auto& image) { SetU32(image, 84, 99); }, "invalid NCLX text id"},
      {"sorted entry", [](auto& image) { SetU32(image, 40, 5); }, "invalid NCLX sorted index"},
      {"sorted order", [](auto& image) { SetU32(image, 40, 0), SetU32(image, 44, 1); },
       "duplicate/unsorted NCLX code"},
  };
  // Some values depend on kRows. The posting offsets are 0, 2, 4, 4, 5, 6, so writing 6 at 64
  // breaks the order while both ends stay correct, and 5 at 80 breaks the last end. Text offset 9
  // at 112 exceeds the 3 that follows it. Dropping two bytes leaves 10 pool units where the last
  // offset says 11. Writing 0 and 1 at 40 and 44 puts ab before a.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = good;
    c.damage(image);
    ExpectRuntimeError([&] { CompactLexicon lexicon(std::move(image)); }, c.error);
  }
  // One byte over the limit. The content is all zero, so getting the size error and not the header
  // error shows that the size is checked first.
  std::vector<std::uint8_t> huge(CompactLexicon::kMaxImageBytes + 1);
  ExpectRuntimeError([&] { CompactLexicon lexicon(std::move(huge)); }, "invalid NCLX image size");
}

TEST(CompactLexiconReplace, ReordersAndShortensOnePostingList) {
  CompactLexicon lexicon = CompactLexicon::Build(
      std::vector<AssembledRow>{{u"a", {u"1", u"2", u"3"}}, {u"b", {u"4", u"5"}}, {u"c", {u"6"}}});
  const std::size_t size = lexicon.Image().size();
  std::vector<std::u16string> reordered = {u"3", u"1", u"2"};
  // A list of unchanged length is rewritten in place, so the image keeps its size.
  lexicon.ReplaceCandidates(0, reordered);
  EXPECT_THAT(Candidates(lexicon, 0), ElementsAre(u"3", u"1", u"2"));
  EXPECT_EQ(lexicon.Image().size(), size);

  std::vector<std::u16string> subset = {u"2"};
  lexicon.ReplaceCandidates(0, subset);
  EXPECT_THAT(Candidates(lexicon, 0), ElementsAre(u"2"));
  EXPECT_THAT(Candidates(lexicon, 1), ElementsAre(u"4", u"5"));
  EXPECT_THAT(Candidates(lexicon, 2), ElementsAre(u"6"));
  // Two candidate entries of four bytes are cut. The texts 1 and 3 stay in the pool although no
  // list refers to them now.
  EXPECT_EQ(lexicon.Image().size(), size - 8);
  EXPECT_EQ(lexicon.Text(0), u"a");  // text sections moved with the cut
  // Constructing from the shortened image runs the full structure check, which would reject
  // posting or text offsets not adjusted to the cut.
  CompactLexicon reread{std::vector<std::uint8_t>(lexicon.Image())};
  EXPECT_THAT(Candidates(reread, 1), ElementsAre(u"4", u"5"));
  EXPECT_EQ(reread.Find(u"C"), 2u);

  const std::vector<std::uint8_t> before = lexicon.Image();
  // The text 4 exists in the lexicon but belongs to code b; a replacement must come from the
  // current list of the same code.
  std::vector<std::u16string> foreign = {u"4"};
  EXPECT_THROW(lexicon.ReplaceCandidates(0, foreign), std::out_of_range);
  // After the cut this list has one entry, so two are too many even though the text itself is
  // known.
  std::vector<std::u16string> more = {u"2", u"2"};
  ExpectRuntimeError([&] { lexicon.ReplaceCandidates(0, more); }, "Posting list cannot grow");
  // The length fits and 5 is a valid first entry; the failure comes at 9. The unchanged image
  // below shows that the whole list is checked before anything is written.
  std::vector<std::u16string> partlyForeign = {u"5", u"9"};
  EXPECT_THROW(lexicon.ReplaceCandidates(1, partlyForeign), std::out_of_range);
  EXPECT_EQ(lexicon.Image(), before);
  EXPECT_THROW(lexicon.ReplaceCandidates(3, {}), std::out_of_range);

  // An emptied list keeps its code, so the indices of later codes do not shift.
  lexicon.ReplaceCandidates(1, {});
  EXPECT_EQ(lexicon.CandidateCount(1), 0u);
  EXPECT_THAT(Candidates(lexicon, 2), ElementsAre(u"6"));
}

// Copies share one image until one of them replaces candidates; the others keep theirs.
TEST(CompactLexiconReplace, CopiesShareTheImageUntilOneReplaces) {
  const CompactLexicon original = CompactLexicon::Build(
      std::vector<AssembledRow>{{u"a", {u"1", u"2", u"3"}}, {u"b", {u"4", u"5"}}});
  CompactLexicon patched = original;
  CompactLexicon reordered = original;
  // Compares addresses: copying the lexicon does not copy the image.
  EXPECT_EQ(&patched.Image(), &original.Image());
  std::vector<std::u16string> subset = {u"2"};
  patched.ReplaceCandidates(0, subset);
  std::vector<std::u16string> swapped = {u"5", u"4"};
  // A swap keeps the image size, yet it must also detach from the shared image first, or the
  // original would see the new order.
  reordered.ReplaceCandidates(1, swapped);
  EXPECT_THAT(Candidates(patched, 0), ElementsAre(u"2"));
  EXPECT_THAT(Candidates(patched, 1), ElementsAre(u"4", u"5"));
  EXPECT_THAT(Candidates(reordered, 0), ElementsAre(u"1", u"2", u"3"));
  EXPECT_THAT(Candidates(reordered, 1), ElementsAre(u"5", u"4"));
  EXPECT_THAT(Candidates(original, 0), ElementsAre(u"1", u"2", u"3"));
  EXPECT_THAT(Candidates(original, 1), ElementsAre(u"4", u"5"));
  // After replacing, both copies own an image apart from the original, which is why their edits do
  // not show up in each other.
  EXPECT_NE(&patched.Image(), &original.Image());
  EXPECT_NE(&reordered.Image(), &original.Image());
}

TEST(CompactLexiconLoad, ReadsImageFilesAndRefusesOthers) {
  testing::TempFolder folder;
  const std::vector<std::uint8_t> image = CompactLexicon::Build(kRows).Image();
  // The length is passed explicitly because the image contains zero bytes, at which a view built
  // from a bare pointer would end.
  auto path = folder.write(
      "table.nclx", std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  EXPECT_EQ(CompactLexicon::Load(path).Image(), image);
  ExpectRuntimeError([&] { CompactLexicon::Load(folder.path() / "missing"); },
                     "cannot open NCLX file");
  // A folder can be opened for reading on POSIX systems, so it has to be refused by its file type
  // and not by the open call alone.
  ExpectRuntimeError([&] { CompactLexicon::Load(folder.path()); }, "cannot open NCLX file");
  auto fifo = folder.path() / "pipe.nclx";
  // A blocking open of a FIFO with no writer would wait without end, so the test finishing at all
  // shows that Load does not do that.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ExpectRuntimeError([&] { CompactLexicon::Load(fifo); }, "cannot open NCLX file");
  auto huge = folder.write("huge.nclx", "");
  // Extending the file leaves a hole, so the test needs little disk space. The size is refused
  // with the message of Load, which differs from the one for an oversized image in memory.
  std::filesystem::resize_file(huge, CompactLexicon::kMaxImageBytes + 1);  // sparse
  ExpectRuntimeError([&] { CompactLexicon::Load(huge); }, "NCLX file too large");
  // Four bytes pass the checks on the file itself, and the image check then refuses them with the
  // same message as the constructor.
  auto broken = folder.write("broken.nclx", "NCLX");
  ExpectRuntimeError([&] { CompactLexicon::Load(broken); }, "invalid NCLX image size");
}

}  // namespace
}  // namespace tolvane::core
