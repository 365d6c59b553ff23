/*
 * Describes small fivegram models in memory, damages some of them, writes them to a temporary
 * folder and opens them again. Expected scores are computed from the same description that was
 * written, which makes the helpers a second, independent reading of the quantised numbers. Other
 * tests follow the history from one Step to the next, the memo that remembers scores, the sharing
 * of one data object between spellings of a path, and the rule that a damaged file ends in a known
 * exception. The last two tests take the read-only file mapping by itself.
 */
#include "core/sentence/sentence_fivegram_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::FivegramFile;
using testing::PutLittleEndian;
using testing::SampleFivegram;
using testing::TempFolder;
using testing::WriteFile;
using testing::WriteFivegram;

// Natural logarithm of 10: the files hold base-10 logarithms while Step returns natural ones, so
// expected values are multiplied by it.
constexpr double kLn10 = 2.302585092994046;

// Divisor for the stored steps. Version 1 files carry steps 1000 times larger over a divisor 1000
// times larger, so both versions of the sample stand for the same scores.
double Scale(const FivegramFile& f) {
  return f.version == 2 ? 1e9 : 1e12;
}
// Base-10 log-probability of a code of an order, straight from the stored integers.
double P(const FivegramFile& f, int order, std::uint64_t code) {
  const auto& q = f.quantisation[static_cast<std::size_t>(order - 1)];
  // Minimum and step are fixed-point integers, and code 0 is the minimum itself. In version 2, a
  // minimum of -70000000 and a step of 1000000 would give code 200 the value -7 + 200 × 0.001 =
  // -6.8.
  return q.probabilityMinimum / 1e7 + static_cast<double>(code) * q.probabilityStep / Scale(f);
}
// Base-10 log back-off weight of a code of an order.
double B(const FivegramFile& f, int order, std::uint64_t code) {
  // Code 0 is reserved for "no weight". Real weights are therefore shifted by one, and code 1 is
  // the minimum.
  if (code == 0) {
    return 0;
  }
  const auto& q = f.quantisation[static_cast<std::size_t>(order - 1)];
  return q.backoffMinimum / 1e7 + static_cast<double>(code - 1) * q.backoffStep / Scale(f);
}

// The sample stored with two-byte codes and steps scaled to match.
FivegramFile Version1(FivegramFile file) {
  file.version = 1;
  for (auto& q : file.quantisation) {
    q.probabilityStep *= 1000;
    q.backoffStep *= 1000;
  }
  return file;
}

struct StepCase {
  const char* name;
  std::vector<std::u16string> tokens;  // from the sentence start; the last one is checked
  // A function of the file and not a number, so one table serves both versions.
  std::function<double(const FivegramFile&)> expected;
};

// An expected value adds one back-off weight for each context that lacks the token. In "backs off
// twice", 丙 follows the start and 甲: the pair of them does not know it and adds B(2, 4), 甲 alone
// does not either and adds B(1, 3), and the unigram P(1, 20) ends the search.
const std::vector<StepCase>& StepCases() {
  static const std::vector<StepCase> cases = {
      {"bigram", {u"甲"}, [](auto& f) { return P(f, 2, 200); }},
      {"trigram", {u"甲", u"乙"}, [](auto& f) { return P(f, 3, 230); }},
      {"fourgram", {u"甲", u"乙", u"丙"}, [](auto& f) { return P(f, 4, 240); }},
      {"fivegram end", {u"甲", u"乙", u"丙", u"\u0003"}, [](auto& f) { return P(f, 5, 250); }},
      {"backs off twice",
       {u"甲", u"丙"},
       [](auto& f) { return B(f, 2, 4) + B(f, 1, 3) + P(f, 1, 20); }},
      {"unknown token", {u"戊"}, [](auto& f) { return B(f, 1, 2) + P(f, 1, 0); }},
      {"back-off code 0 adds nothing", {u"乙", u"甲"}, [](auto& f) { return P(f, 1, 80); }},
      {"back-off code 1 is the minimum",
       {u"丙", u"乙"},
       [](auto& f) { return B(f, 1, 1) + P(f, 1, 60); }},
      {"start marker", {u"\u0002"}, [](auto& f) { return B(f, 1, 2) + P(f, 1, 10); }},
      {"start text", {u"<s>"}, [](auto& f) { return B(f, 1, 2) + P(f, 1, 10); }},
      {"end after back-off", {u"甲", u"\u0003"}, [](auto& f) { return B(f, 2, 4) + P(f, 2, 150); }},
      {"oldest id dropped",
       {u"甲", u"乙", u"丙", u"\u0003", u"甲"},
       [](auto& f) { return P(f, 1, 80); }},
  };
  return cases;
}

// The parameter is the format version. File() keeps the scores equal in both, so a difference
// between the two runs points to how codes of that width are read.
class FivegramVersions : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  FivegramFile File() const {
    return GetParam() == 2 ? SampleFivegram() : Version1(SampleFivegram());
  }
  TempFolder folder;
};

TEST_P(FivegramVersions, StepsScoreAsTheStoredCodesSay) {
  FivegramFile file = File();
  std::vector<std::byte> bytes = WriteFivegram(file);
  SentenceFivegramModel model(WriteFile(folder.path() / "model.bin", bytes));
  EXPECT_EQ(model.Version(), GetParam());
  for (const StepCase& c : StepCases()) {
    // A new query for each case starts without remembered scores, so the first pass cannot be
    // answered from the memo entries of an earlier case.
    SentenceFivegramModel::Query query = model.CreateQuery();
    SentenceLmHistory history = query.BeginHistory();
    double last = 0;
    for (const std::u16string& token : c.tokens) {
      // Step also advances the history, so the earlier tokens build the context and only the last
      // score is kept.
      last = query.Step(history, token);
    }
    EXPECT_NEAR(last, c.expected(file) * kLn10, 1e-9) << c.name;
    // Asked again, the memo gives the same value.
    SentenceLmHistory again = query.BeginHistory();
    for (const std::u16string& token : c.tokens) {
      last = query.Step(again, token);
    }
    EXPECT_NEAR(last, c.expected(file) * kLn10, 1e-9) << c.name << " (memo)";
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, FivegramVersions, ::testing::Values(2U, 1U));

TEST(SentenceFivegramModel, HistoryAdvancesAndKeepsFourIds) {
  TempFolder folder;
  SentenceFivegramModel model(WriteFile(folder.path() / "m.bin", WriteFivegram(SampleFivegram())));
  SentenceFivegramModel::Query query = model.CreateQuery();
  SentenceLmHistory history = query.BeginHistory();
  // A new history holds just the start id; the second member counts the slots in use.
  EXPECT_EQ(history, (SentenceLmHistory{{1, 0, 0, 0}, 1}));
  for (const char16_t* token : {u"甲", u"乙", u"丙", u"\u0003", u"戊"}) {
    query.Step(history, token);
  }
  // The newest id comes first: 戊 is not in the vocabulary and becomes 0, followed by 2 for the end
  // marker, 5 for 丙 and 4 for 乙. The start id 1 and 甲, which is 3, have been pushed out.
  EXPECT_EQ(history, (SentenceLmHistory{{0, 2, 5, 4}, 4}));

  // A valid count runs from 1 to 4, so these lie just outside it at both ends, plus a negative
  // one.
  for (std::int32_t count : {0, 5, -1}) {
    SentenceLmHistory bad{{1, 0, 0, 0}, count};
    EXPECT_THROW(query.Step(bad, u"甲"), std::invalid_argument) << count;
  }
}

TEST(SentenceFivegramModel, ObservedBigrams) {
  TempFolder folder;
  SentenceFivegramModel model(WriteFile(folder.path() / "m.bin", WriteFivegram(SampleFivegram())));
  SentenceFivegramModel::Query query = model.CreateQuery();
  struct Case {
    const char16_t* first;
    const char16_t* second;
    bool observed;
  } cases[] = {
      {u"甲", u"乙", true},  {u"乙", u"甲", false},    {u"\u0002", u"甲", true},
      {u"<s>", u"乙", true}, {u"甲", u"\u0003", true}, {u"甲", u"戊", false},
      {u"戊", u"甲", false}, {u"丙", u"甲", true},     {u"</s>", u"甲", false},
  };
  for (const Case& c : cases) {
    // Order matters, as 甲 before 乙 is observed but not the reverse. The unknown 戊 forms no
    // observed pair on either side, although it has an id to score with.
    EXPECT_EQ(query.HasObservedBigram(c.first, c.second), c.observed)
        << static_cast<int>(&c - cases);
  }
}

// Many contexts in one block, read through index runs of two groups.
TEST(SentenceFivegramModel, FindsContextsSharingABlock) {
  FivegramFile file = SampleFivegram();
  file.texts.clear();
  file.texts = {"<unk>", "<s>", "</s>"};
  for (int i = 3; i < 1100; ++i) {
    // "t7" gets id 7 and so on, which lets the groups below name their tokens by plain number.
    file.texts.push_back("t" + std::to_string(i));
  }
  file.unigramCodes.assign(file.texts.size(), 5);
  file.groups = {};
  for (std::uint16_t context = 7; context < 1100; context += 256) {  // low byte 7: one block
    // Contexts 7, 263, 519, 775 and 1031 get back-off codes 8, 64, 120, 176 and 32, and
    // probability codes 7, 13, 19, 25 and 31. As all differ, reading a neighbour's group gives a
    // wrong number, not a lucky match. Adding 1 keeps clear of back-off code 0, which would mean
    // no weight.
    const std::uint64_t backoffCode = 1 + context % 200U;
    const std::uint64_t code = context % 250U;
    file.groups[0].push_back({{context}, backoffCode, {{3, code}, {context, 9}}});
  }
  // Five groups in runs of two leave a last run with a single group, so a search must also stop
  // correctly in a short run.
  file.indexStride = 2;
  TempFolder folder;
  auto data = std::make_shared<const SentenceFivegramModel::Data>(
      WriteFile(folder.path() / "m.bin", WriteFivegram(file)));
  for (std::uint16_t context = 7; context < 1100; context += 128) {  // odd steps are absent
    SentenceLmHistory history{{context, 0, 0, 0}, 1};
    auto block = data->FindBlock(history, 1);
    // Stored contexts leave remainder 7 and have two successors. Those halfway between leave 135
    // and must give an empty block, in which FindProbability then finds nothing.
    bool isPresent = context % 256 == 7;
    ASSERT_EQ(block.count, isPresent ? 2 : 0) << context;
    double p = 0;
    EXPECT_EQ(data->FindProbability(block, 3, 2, p), isPresent);
    if (isPresent) {
      EXPECT_NEAR(p, P(file, 2, context % 250), 1e-12);
      EXPECT_NEAR(block.backoff, B(file, 1, 1 + context % 200), 1e-12);
      // Token 4 lies between the stored successors 3 and `context`, so a search that settles for
      // the nearest entry would be caught.
      EXPECT_FALSE(data->FindProbability(block, 4, 2, p));
    }
  }
}

TEST(SentenceFivegramModel, MemoEmptiesWholeWhenFullAndResultsStay) {
  TempFolder folder;
  SentenceFivegramModel model(WriteFile(folder.path() / "m.bin", WriteFivegram(SampleFivegram())));
  SentenceFivegramModel::Query query = model.CreateQuery();
  SentenceFivegramModel::Query fresh = model.CreateQuery();
  constexpr std::uint32_t kLimit = SentenceFivegramModel::Query::Cache::kMemoLimit;
  // Distinct keys through an id beyond the count, which the score does not read.
  for (std::uint32_t i = 0; i < kLimit; ++i) {
    SentenceLmHistory history{{3, 0, 0, i}, 1};
    query.Step(history, u"乙");
  }
  // Exactly full, with nothing dropped yet. The next new key empties the memo first, which leaves
  // that key as its only entry.
  EXPECT_EQ(query.Memo().ProbabilityCount(), kLimit);
  SentenceLmHistory next{{3, 0, 0, kLimit}, 1};
  double value = query.Step(next, u"乙");
  EXPECT_EQ(query.Memo().ProbabilityCount(), 1U);
  // The other query has remembered nothing so far, so its score is computed anew and shows that
  // emptying the memo did not disturb the value returned.
  SentenceLmHistory reference{{3, 0, 0, 0}, 1};
  EXPECT_DOUBLE_EQ(value, fresh.Step(reference, u"乙"));
}

TEST(SentenceFivegramModel, PathSpellingsShareOneData) {
  TempFolder folder;
  // The folder must exist, because on many systems "sub/.." resolves only through a real "sub".
  std::filesystem::create_directories(folder.path() / "sub");
  WriteFile(folder.path() / "m.bin", WriteFivegram(SampleFivegram()));
  // All three models stay alive until the comparison, so equality cannot come from memory reused
  // after a release.
  SentenceFivegramModel plain(folder.path() / "m.bin");
  SentenceFivegramModel dotted(folder.path() / "." / "m.bin");
  SentenceFivegramModel parent(folder.path() / "sub" / ".." / "m.bin");
  EXPECT_EQ(plain.Shared(), dotted.Shared());
  EXPECT_EQ(plain.Shared(), parent.Shared());
}

struct Corruption {
  const char* name;
  // Changes the description and leaves the byte layout to WriteFivegram, whereas `patch`
  // overwrites bytes of the finished file.
  std::function<void(FivegramFile&)> edit;                  // before writing
  // An empty function tests false, which is how the loop skips it for cases that only edit.
  std::function<void(std::vector<std::byte>&)> patch = {};  // after writing
};

TEST(SentenceFivegramModel, RejectsMalformedFiles) {
  auto none = [](FivegramFile&) {};
  // Most rows spoil one thing and leave the rest valid, so the refusal can be traced to it. Among
  // the texts, C0 80 is a two-byte form of U+0000, ED A0 80 would be the surrogate U+D800, F4 90
  // 80 80 would be U+110000, and E4 B8 lacks its third byte.
  const Corruption cases[] = {
      {"255 bytes", none, [](auto& b) { b.resize(255); }},
      {"magic", none, [](auto& b) { b[7] = std::byte{'4'}; }},
      {"version 3", none, [](auto& b) { PutLittleEndian(b, 8, 3, 4); }},
      {"header size", none, [](auto& b) { PutLittleEndian(b, 12, 255, 4); }},
      {"file size field", none, [](auto& b) { PutLittleEndian(b, 16, b.size() + 1, 8); }},
      {"order 4", none, [](auto& b) { PutLittleEndian(b, 24, 4, 4); }},
      {"V = 0", none, [](auto& b) { PutLittleEndian(b, 28, 0, 4); }},
      {"V = 65537", none, [](auto& b) { PutLittleEndian(b, 28, 65537, 4); }},
      {"blocks per order", none, [](auto& b) { PutLittleEndian(b, 32, 128, 4); }},
      {"stride 0", none, [](auto& b) { PutLittleEndian(b, 36, 0, 4); }},
      {"special id = V", [](auto& f) { f.endId = 6; }},
      {"special id mismatch", [](auto& f) { f.unknownId = 3; }},
      {"empty text", [](auto& f) { f.texts[4] = ""; }},
      {"overlong form", [](auto& f) { f.texts[4] = "\xC0\x80"; }},
      {"encoded surrogate", [](auto& f) { f.texts[4] = "\xED\xA0\x80"; }},
      {"above U+10FFFF", [](auto& f) { f.texts[4] = "\xF4\x90\x80\x80"; }},
      {"cut sequence", [](auto& f) { f.texts[4] = "\xE4\xB8"; }},
      {"duplicate text", [](auto& f) { f.texts[4] = f.texts[3]; }},
      {"spare vocabulary byte", [](auto& f) { f.spareVocabularyBytes = 1; }},
      {"missing <unk>", [](auto& f) { f.texts[0] = "<unknown>"; }},
      {"index context beyond V",
       [](auto& f) {
         // The sample has six tokens with ids 0 to 5, so 262 names none of them.
         f.groups[0].push_back({{262}, 0, {{3, 1}}});
       }},
      {"stride too small for the groups",
       [](auto& f) {
         // The file is laid out for a stride of 1, and the patch then changes only the header
         // field to 2, so the index no longer agrees with the header.
         f.indexStride = 1;
         f.groups[0].push_back({{3, 0}, 0, {}});
       },
       [](auto& b) { PutLittleEndian(b, 36, 2, 4); }},
  };
  TempFolder folder;
  for (const Corruption& c : cases) {
    FivegramFile file = SampleFivegram();
    c.edit(file);
    std::vector<std::byte> bytes = WriteFivegram(file);
    if (c.patch) {
      c.patch(bytes);
    }
    auto path = WriteFile(folder.path() / "bad.bin", bytes);
    try {
      // Constructed directly, because each case reuses the same path: a new Data must read the
      // bytes just written.
      SentenceFivegramModel::Data data(path);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Invalid NRSKNM03 fivegram model") << c.name;
    }
  }
}

// Every single-byte change and every truncation either fails to open with the format error or
// opens and answers every query (or fails it with the same error): never a crash.
TEST(SentenceFivegramModel, CorruptOrTruncatedFilesFailCleanly) {
  const std::vector<std::byte> good = WriteFivegram(SampleFivegram());
  TempFolder folder;
  const auto path = folder.path() / "m.bin";
  auto exercise = [&](const std::vector<std::byte>& bytes) {
    WriteFile(path, bytes);
    try {
      SentenceFivegramModel::Query query(std::make_shared<const SentenceFivegramModel::Data>(path));
      for (const StepCase& c : StepCases()) {
        SentenceLmHistory history = query.BeginHistory();
        for (const std::u16string& token : c.tokens) {
          (void)query.Step(history, token);
          (void)query.HasObservedBigram(u"甲", token);
        }
      }
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Invalid NRSKNM03 fivegram model");
    } catch (const std::runtime_error& error) {
      // An empty file fails in the mapping, before its format is looked at, and only there is this
      // type expected. invalid_argument is a logic_error, so the two handlers never compete.
      EXPECT_TRUE(bytes.empty()) << error.what();
    }
  };
  // Each length below 300 is tried, then every 97th, which limits how many files are written.
  for (std::size_t size = 0; size < good.size(); size += size < 300 ? 1 : 97) {
    exercise(std::vector<std::byte>(good.begin(), good.begin() + static_cast<long>(size)));
  }
  int changed = 0;
  for (std::size_t at = 0; at < good.size(); ++at) {
    // The directories are mostly zeros of empty blocks; sample them, test every other byte.
    if (at > 600 && good[at] == std::byte{0} && at % 97 != 0) {
      continue;
    }
    // One near miss and one distant value for each byte: 0x05 becomes 0x04 and then 0xFA.
    for (std::uint8_t flip : {0x01, 0xFF}) {
      std::vector<std::byte> bytes = good;
      bytes[at] ^= std::byte{flip};
      exercise(bytes);
      ++changed;
    }
  }
  // Guards the loop itself: if the sample shrank or the sampling skipped too much, the test could
  // pass having tried very little.
  EXPECT_GT(changed, 1000);
}

TEST(ReadOnlyMapping, RefusesWhatIsNotANonemptyRegularFile) {
  TempFolder folder;
  WriteFile(folder.path() / "empty", {});
  // The folder itself is the third case: it exists but is not a regular file. All three must give
  // the same message.
  for (const auto& path : {folder.path() / "missing", folder.path() / "empty", folder.path()}) {
    try {
      ReadOnlyMapping mapping(path, kModelSizeLimit);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Cannot open nonempty read-only model");
    }
  }
}

TEST(ReadOnlyMapping, SizeLimitIsInclusive) {
  TempFolder folder;
  const auto path = folder.path() / "sparse";
  WriteFile(path, std::vector<std::byte>{std::byte{1}});
  // Growing the file adds a hole that reads as zeros, so where sparse files are supported the
  // limit is reached without writing that much data.
  std::filesystem::resize_file(path, kModelSizeLimit);
  {
    // Both mapping objects end with this scope, so the file is no longer mapped when it is resized
    // below.
    ReadOnlyMapping mapping(path, kModelSizeLimit);
    EXPECT_EQ(mapping.Bytes().size(), kModelSizeLimit);
    EXPECT_EQ(mapping.Bytes()[0], std::byte{1});
    ReadOnlyMapping moved(std::move(mapping));
    EXPECT_EQ(moved.Bytes().size(), kModelSizeLimit);
  }
  // A single byte over the limit must fail, and with a message of its own, not the one for files
  // that cannot be opened.
  std::filesystem::resize_file(path, kModelSizeLimit + 1);
  try {
    ReadOnlyMapping mapping(path, kModelSizeLimit);
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Read-only model exceeds size limit");
  }
}

}  // namespace
}  // namespace tolvane::core
