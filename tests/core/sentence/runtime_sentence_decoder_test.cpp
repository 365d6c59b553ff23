// The runtime decoder over real model files: which reader a file goes to and how bad files fail,
// the result cache and when it is emptied, cancellation, and that typing on through the cache
// gives what fresh decodes give.

#include "core/sentence/runtime_sentence_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/sentence/sentence_edges.h"
#include "sentence_model_fixture.h"
#include "tests/support/error_of.h"

namespace tolvane::core {
namespace {

using testing::TempFolder;

// The model knows 甲, 乙 and 丙; 丁 and 戊 score as unknown.
const std::vector<AssembledRow> kRows = {{u"aa", {u"甲", u"丁"}}, {u"bb", {u"乙", u"戊"}},
                                         {u"cc", {u"丙"}},        {u"aab", {u"甲乙"}},
                                         {u"ab", {u"丁"}},        {u"abc", {u"甲乙丙"}}};

RuntimeSentenceSettings Settings() {
  RuntimeSentenceSettings settings;
  settings.optimalLimit = 0;
  return settings;
}

class RuntimeSentenceDecoderTest : public ::testing::Test {
 protected:
  // Writes into the test's own folder and returns the path. A name used twice gives the same path,
  // so files that must stay apart need names of their own, such as damaged-0.bin and
  // damaged-1.bin.
  std::filesystem::path Write(const std::string& name, std::span<const std::byte> bytes) {
    return testing::WriteFile(folder_.path() / name, bytes);
  }
  std::filesystem::path Fivegram() {
    return Write("fivegram.bin", testing::WriteFivegram(testing::SampleFivegram()));
  }
  // Without prepared data the decoder prepares its own; with it, many decoders build fast.
  std::unique_ptr<RuntimeSentenceDecoder> Make(
      const std::filesystem::path& model, RuntimeSentenceSettings settings = Settings(),
      std::shared_ptr<const RuntimeSentenceDecoder::PreparedLexicon> prepared = nullptr) {
    return std::make_unique<RuntimeSentenceDecoder>(schema_, model, std::move(settings), nullptr,
                                                    std::move(prepared));
  }

  TempFolder folder_;
  SchemaLexicon schema_{CompactLexicon::Build(kRows), nullptr, {}, nullptr};
};

using test_support::ErrorOf;

// A tiny image whose tables agree with one another: the contexts of the two bigrams, 2 and 甲, both
// have a context weight, and the context of the trigram, the pair (2, 甲), has a pair weight. Rows
// stand in ascending key order, so 乙 (0x4E59) comes before 甲 (0x7532).
testing::NgramImage SmallImage() {
  constexpr std::uint64_t kJia = 0x7532;
  constexpr std::uint64_t kYi = 0x4E59;
  testing::NgramImage image;
  image.unigrams = {{0, 0.01F}, {2, 0.05F}, {3, 0.04F}, {kYi, 0.1F}, {kJia, 0.2F}};
  // A key packs its tokens into 21-bit fields, the last token lowest: 甲 then 乙 is (0x7532 << 21) +
  // 0x4E59. Unicode ends at 0x10FFFF, below 2^21, so a code point never spills into its neighbour,
  // and the three fields of a trigram fit in 63 bits.
  image.bigrams = {{(2ULL << 21) + kJia, 0.3F}, {(kJia << 21) + kYi, 0.4F}};
  image.contextWeights = {{2, 0.5F}, {kJia, 0.45F}};
  image.trigrams = {{(2ULL << 42) + (kJia << 21) + kYi, 0.2F}};
  image.pairWeights = {{(2ULL << 21) + kJia, 0.35F}};
  return image;
}

TEST_F(RuntimeSentenceDecoderTest, ModelFileDecidesTheReader) {
  // Eight signature bytes and four more. The error expected for this file is the image reader's,
  // so the signature alone picks the reader and the failure comes from what follows it.
  std::vector<std::byte> badImage(12, std::byte{0});
  std::memcpy(badImage.data(), "NRSKNM01", 8);
  struct Case {
    std::filesystem::path model;
    bool boundaryScoring;
    std::string error;
  };
  const Case cases[] = {
      {Fivegram(), true, ""},
      {Write("image.bin", testing::WriteNgramImage(SmallImage())), true, ""},
      {Write("image.bin", testing::WriteNgramImage(SmallImage())), false, ""},
      {Fivegram(), false, "Fivegram search requires BOS/EOS scoring"},
      {Write("empty.bin", {}), true, "Cannot open nonempty read-only model"},
      {folder_.path() / "missing.bin", true, "Cannot open nonempty read-only model"},
      {Write("bad-image.bin", badImage), true, "Invalid sentence n-gram V2 image"},
  };
  for (const Case& c : cases) {
    RuntimeSentenceSettings settings = Settings();
    settings.boundaryScoring = c.boundaryScoring;
    EXPECT_EQ(ErrorOf([&] { Make(c.model, settings); }), c.error) << c.model;
  }
  // Only the image has a three-token transition.
  const auto decoder = Make(Fivegram());
  EXPECT_EQ(ErrorOf([&] { decoder->LegacyTransition()(u"甲", u"乙", u"丙"); }),
            "Fivegram search requires complete history");
}

// Cuts of both model files (every one in the headers, then spread over the rest) and flipped
// bytes spread over the five-gram file end in the reader's own error when the decoder is made
// or when it decodes: never in a crash.
TEST_F(RuntimeSentenceDecoderTest, DamagedModelsFailWithTheirErrors) {
  const std::vector<std::byte> fivegram = testing::WriteFivegram(testing::SampleFivegram());
  const std::vector<std::byte> ngram = testing::WriteNgramImage(SmallImage());
  std::vector<std::vector<std::byte>> damaged;
  const auto cut = [&](const std::vector<std::byte>& bytes) {
    // Lengths go up one by one to 320 and then in steps of 101 (320, 421, 522), so long files add
    // few cases. Starting at 9 keeps the eight signature bytes whole, and the full size is left
    // out because that file would be undamaged.
    for (std::size_t size = 9; size < bytes.size(); size += size < 320 ? 1 : 101)
      damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  cut(fivegram);
  cut(ngram);
  for (std::size_t at = 8; at < fivegram.size(); at += at < 320 ? 1 : 89) {
    damaged.push_back(fivegram);
    // XOR with a nonzero value changes the byte whatever it held, 0x00 to 0xA5 and 0xA5 to 0x00,
    // so no copy equals the original.
    damaged.back()[at] ^= std::byte{0xA5};
  }
  const std::set<std::string> allowed = {"", "Invalid NRSKNM03 fivegram model",
                                         "Invalid sentence n-gram V2 image",
                                         "Cannot open nonempty read-only model"};
  const auto prepared =
      std::make_shared<const RuntimeSentenceDecoder::PreparedLexicon>(schema_, Settings(), nullptr);
  std::size_t refused = 0;
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    const auto path = Write("damaged-" + std::to_string(i) + ".bin", damaged[i]);
    // Making and decoding share one ErrorOf, because some damage shows only when the data is
    // looked up. The codes split differently: aabbcc is aa, bb, cc; abc is one row; aabcc is aab,
    // cc.
    const std::string error = ErrorOf([&] {
      const auto decoder = Make(path, Settings(), prepared);
      for (const std::u16string_view raw : {u"aabbcc", u"abc", u"aabcc"})
        decoder->DecodeResult(raw, true, u"", nullptr, {});
    });
    EXPECT_TRUE(allowed.contains(error)) << i << ": " << error;
    refused += error.empty() ? 0 : 1;
  }
  // A decode without an error is allowed above, since a flipped byte may leave a file that still
  // reads. This floor keeps the test from passing when damage goes mostly unreported.
  EXPECT_GE(refused, damaged.size() / 2);
}

TEST_F(RuntimeSentenceDecoderTest, RepeatedRequestsComeFromTheCache) {
  const auto decoder = Make(Fivegram());
  const auto locked =
      std::make_shared<const SentenceLockedPrefix>(SentenceLockedPrefix{u"aa", u"甲", nullptr});
  const auto first = decoder->DecodeResult(u"aabbcc", true, u"", nullptr, {});
  ASSERT_FALSE(first->lattice->candidates.empty());
  // Spaces and capitals do not count, so this is the request aabbcc again. The comparison is
  // between shared pointers: the very same cached object has to come back, not merely equal
  // content.
  EXPECT_EQ(decoder->DecodeResult(u" AAbb Cc", true, u"", nullptr, {}), first);

  struct Case {
    const char* name;
    std::u16string_view context;
    bool evidence;
    std::shared_ptr<const SentenceLockedPrefix> locked;
  };
  // Measured against the first request, the first three cases change one part each. The last
  // differs from the one before it only in the address of its locked prefix, so the cache goes by
  // identity there and an equal copy is a miss.
  const Case cases[] = {
      {"context", u"甲", true, nullptr},
      {"evidence", u"", false, nullptr},
      {"locked prefix", u"", true, locked},
      {"equal locked prefix", u"", true, std::make_shared<const SentenceLockedPrefix>(*locked)}};
  // Holding the previous result keeps its memory from being reused; a new result at a freed
  // address would otherwise look like a cache hit.
  std::shared_ptr<const RuntimeSentenceResult> last = first;
  for (const Case& c : cases) {
    const auto again = decoder->DecodeResult(u"aabbcc", c.evidence, c.context, c.locked, {});
    EXPECT_NE(again, last) << c.name;
    last = again;
  }
  decoder->SetLearning(nullptr, u"");
  const auto fresh = decoder->DecodeResult(u"aabbcc", false, u"", nullptr, {});
  EXPECT_NE(fresh, last);
  EXPECT_GT(fresh->lattice->expansions, 0U);
  // An ended composition leaves nothing cached: the same request is searched afresh.
  decoder->Forget();
  const auto afterEnd = decoder->DecodeResult(u"aabbcc", false, u"", nullptr, {});
  EXPECT_NE(afterEnd, fresh);
  // As many steps as the search after SetLearning took, so Forget leaves no part of the old
  // lattice to build on.
  EXPECT_EQ(afterEnd->lattice->expansions, fresh->lattice->expansions);
}

TEST_F(RuntimeSentenceDecoderTest, CanceledDecodeKeepsTheCache) {
  const auto decoder = Make(Fivegram());
  const auto first = decoder->DecodeResult(u"aabb", true, u"", nullptr, {});
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(
      ErrorOf([&] { decoder->DecodeResult(u"aabbcc", true, u"", nullptr, stopped.get_token()); }),
      "Sentence decode canceled");
  // The canceled longer code has neither replaced nor dropped the entry for aabb: the same object
  // comes back.
  EXPECT_EQ(decoder->DecodeResult(u"aabb", true, u"", nullptr, {}), first);
}

TEST_F(RuntimeSentenceDecoderTest, EvidenceTravelsWithTheResult) {
  const auto decoder = Make(Fivegram());
  const auto result = decoder->DecodeResult(u"aabbcc", true, u"", nullptr, {});
  const SentenceEarlyEvidence& evidence = result->evidence;
  ASSERT_FALSE(evidence.prefixes.empty());
  EXPECT_FALSE(evidence.stableText.empty());
  EXPECT_TRUE(decoder->DecodeResult(u"aabbcc", false, u"", nullptr, {})->evidence.prefixes.empty());
}

// Copies text and score out of the candidates so that two results compare by value. Scores are
// compared with plain equality, so incremental and fresh decodes must arrive at the same doubles,
// not just near ones.
std::vector<std::pair<std::u16string, double>> Listed(const RuntimeSentenceResult& result) {
  std::vector<std::pair<std::u16string, double>> listed;
  for (const auto& state : result.lattice->candidates)
    listed.emplace_back(state.text, state.score);
  return listed;
}

// Typed one letter at a time, forward and back, with and without a learning snapshot: the
// same lists as a decoder that starts afresh for every code.
TEST_F(RuntimeSentenceDecoderTest, IncrementalAndFreshDecodesAgree) {
  auto snapshot = std::make_shared<SentenceLearningSnapshot>();
  snapshot->tables[u"zz"] = std::make_shared<SentenceLearningSnapshot::ScoreTable>();
  for (const bool learning : {false, true}) {
    const auto typing = Make(Fivegram());
    const auto fresh = Make(Fivegram());
    if (learning)
      typing->SetLearning(snapshot, u"policy");
    const std::u16string raw = u"aabbccaabbaabcc";
    // With 15 letters this becomes 1 to 15 and then 14 down to 1, so neighbouring codes differ by
    // one letter at the end, as in typing and deleting.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= raw.size(); ++n)
      lengths.push_back(n);
    for (std::size_t n = raw.size() - 1; n > 0; --n)
      lengths.push_back(n);
    for (const std::size_t n : lengths) {
      const std::u16string code = raw.substr(0, n);
      const auto typed = typing->DecodeResult(code, true, u"", nullptr, {});
      // SetLearning empties the cache, so calling it before every decode makes this decoder start
      // over. The typing decoder gets its snapshot once, before the first letter, because a later
      // call would throw away the state under test.
      fresh->SetLearning(learning ? snapshot : nullptr, u"policy");
      const auto reference = fresh->DecodeResult(code, true, u"", nullptr, {});
      EXPECT_EQ(Listed(*typed), Listed(*reference)) << n << (learning ? " learning" : "");
      EXPECT_EQ(typed->evidence.stableText, reference->evidence.stableText) << n;
      EXPECT_EQ(typed->lattice->raw, code);
    }
  }
}

// Decodes on one thread while the host thread installs snapshots: every result answers its own
// request, never another one's.
TEST_F(RuntimeSentenceDecoderTest, ResultsAlwaysAnswerTheirOwnRequest) {
  const auto decoder = Make(Fivegram());
  const std::u16string raw = u"aabbccaabb";
  std::atomic<bool> done = false;
  std::thread host([&] {
    while (!done.load())
      decoder->SetLearning(nullptr, u"");
  });
  for (int round = 0; round < 200; ++round) {
    // Lengths cycle through 1 to 10 and the evidence flag is on in one round of three; 10 and 3
    // share no factor, so every length is asked for both with and without evidence.
    const std::u16string code = raw.substr(0, 1 + round % raw.size());
    const auto result = decoder->DecodeResult(code, round % 3 == 0, u"", nullptr, {});
    // EXPECT, not ASSERT: a fatal failure would return here and destroy a thread that is still
    // joinable, which ends the process.
    EXPECT_EQ(result->lattice->raw, code);
  }
  done = true;
  host.join();
}

TEST_F(RuntimeSentenceDecoderTest, ProperCodePrefixes) {
  struct Case {
    std::u16string_view code;
    bool singleCodeSpace;
    bool expected;
  };
  // Proper means that a longer code exists: aa is a row itself but also begins aab, while abc and
  // cc begin nothing longer. Capitals are folded, and blanks alone give no prefix, just like the
  // empty code.
  const Case cases[] = {{u"", false, false},   {u"a", false, true},    {u"A", false, true},
                        {u"aa", false, true},  {u"abc", false, false}, {u"cc", false, false},
                        {u"a_", false, false}, {u"a", true, true},     {u"a_", true, false},
                        {u"  ", false, false}};
  for (const Case& c : cases) {
    RuntimeSentenceSettings settings = Settings();
    settings.lattice.singleCodeSpace = c.singleCodeSpace;
    EXPECT_EQ(Make(Fivegram(), settings)->IsProperCodePrefix(c.code), c.expected)
        << std::string(c.code.begin(), c.code.end()) << c.singleCodeSpace;
  }
}

}  // namespace
}  // namespace tolvane::core
