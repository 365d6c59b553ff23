// Every result of typing real sentences key by key, with and without learned corrections, with
// deletions and a mistyped letter, and through the input driver with automatic commits: each
// candidate, finished sentence, score, flag and early evidence, folded into one digest per run
// and compared with the digests recorded in data/sentence_typing_digests.txt. The decoder may
// reuse its lattice across keys in any way it likes, but never so that a result differs from
// the recorded one.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/input/runtime_sentence_input.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "sentence_typed_runs_fixture.h"

namespace tolvane::core {
namespace {

using testing::TypedRun;
using testing::Widen;

// Learned events are stored under this policy and the decoder is given the same one, so the two
// must stay equal.
constexpr char16_t kPolicy[] = u"typing";
constexpr std::size_t kHeldOutRuns = 120;  // spread evenly over the held-out text
// Used twice: this many runs from the start of the text, and as many again taken at the stride.
constexpr std::size_t kLearnedRuns = 64;
constexpr std::size_t kDriverRuns = 40;
constexpr std::size_t kLongKeys = 128;
constexpr int kBackspaceKey = 8;
constexpr int kSpaceKey = 32;

// Sentences of the other sentence tests.
constexpr const char16_t* kTestTexts[] = {
    u"我们是中国人今天天气很好中华人民共和国",
    u"社会主义人民",
    u"我们中国人民",
    u"中华人民共和国",
    u"他说的话",
    u"我们的国家",
    u"今天天气很好",
    u"一二三四五六七八九十一二三四五六七",
};

// FNV-1a over the bytes of every value, doubles by their bits.
class Digest {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
      hash_ = (hash_ ^ bytes[i]) * 0x100000001B3ull;
  }
  // Hashes the bytes in the machine's own order, so the recorded digests hold for little-endian
  // machines.
  void Number(std::uint64_t value) { Bytes(&value, sizeof(value)); }
  // Going by the bits means that a change in the last place of a score, or 0.0 turning into -0.0,
  // gives another digest.
  void Real(double value) { Number(std::bit_cast<std::uint64_t>(value)); }
  // The length goes in first, so that "ab" followed by "c" differs from "a" followed by "bc".
  void Text(std::u16string_view text) {
    Number(text.size());
    Bytes(text.data(), text.size() * sizeof(char16_t));
  }
  std::string Hex() const {
    // Sixteen hexadecimal digits and the terminating zero.
    char buffer[17];
    std::snprintf(buffer, sizeof(buffer), "%016llx", static_cast<unsigned long long>(hash_));
    return buffer;
  }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Follows the chain from the last boundary back to the first. A null boundary adds just the end
// mark.
void AddBoundaries(Digest& d, const SentenceBoundary* boundary) {
  for (; boundary != nullptr; boundary = boundary->previous.get()) {
    d.Number(boundary->textEnd);
    d.Number(boundary->codeEnd);
    d.Real(boundary->learnedScore);
    d.Real(boundary->lengthBonus);
    d.Number(boundary->isolationRelief ? 1 : 0);
    d.Number(boundary->codeLength);
  }
  // The end mark separates this chain from the values after it, so chains of different lengths do
  // not run together.
  d.Number(~std::uint64_t{0});
}

// The order of the fields is part of what was recorded: moving, adding or dropping one changes
// every digest, even when the decoder gives the same results.
void AddState(Digest& d, const SentenceBeamState& s) {
  d.Text(s.text);
  for (const double value :
       {s.score, s.modelScore, s.supplementScore, s.learnedScore, s.prefixLearnedScore,
        s.confidenceBonus, s.lengthBonus, s.priorScore, s.evidenceScore, s.neuralScore}) {
    d.Real(value);
  }
  d.Text(s.olderToken);
  d.Text(s.lastToken);
  d.Number(static_cast<std::uint64_t>(s.supplementState));
  d.Number(s.maxRank);
  // Goes over all of `ids`, not just the first `count`, so leftover values there would show as
  // well.
  for (const std::uint32_t id : s.lmHistory.ids)
    d.Number(id);
  d.Number(static_cast<std::uint64_t>(s.lmHistory.count));
  d.Number(static_cast<std::uint64_t>(s.kind));
  d.Number(static_cast<std::uint64_t>(s.directRank));
  AddBoundaries(d, s.boundary.get());
}

void AddStates(Digest& d, const std::vector<SentenceBeamState>& states) {
  d.Number(states.size());
  for (const SentenceBeamState& state : states)
    AddState(d, state);
}

void AddEvidence(Digest& d, const SentenceEarlyEvidence& e) {
  d.Number(e.prefixes.size());
  for (const SentencePrefixEvidence& p : e.prefixes) {
    d.Text(p.text);
    d.Number(p.codeEnd);
    d.Real(p.evidenceShare);
    d.Real(p.boundaryShare);
    d.Number(p.stable ? 1 : 0);
    d.Real(p.modelShare);
    AddBoundaries(d, p.boundary.get());
  }
  // Each flag has a bit of its own, so every combination gives a different number: pendingOnly
  // with ambiguous is 1 + 4 = 5.
  d.Number((e.pendingOnly ? 1 : 0) | (e.pending ? 2 : 0) | (e.ambiguous ? 4 : 0) |
           (e.truncated ? 8 : 0));
  d.Text(e.stableText);
  d.Real(e.stableShare);
  for (const auto& [text, end] : e.stableEnds) {
    d.Text(text);
    d.Number(end);
  }
}

// The lattice must not be null. Its three state lists each start with their size, so a state that
// moves from one list to the next changes the digest.
void AddResult(Digest& d, const RuntimeSentenceResult& result) {
  const SentenceLatticeResult& lattice = *result.lattice;
  d.Text(lattice.raw);
  AddStates(d, lattice.candidates);
  AddStates(d, lattice.finals);
  AddStates(d, lattice.top);
  d.Number((lattice.truncated ? 1 : 0) | (lattice.learned ? 2 : 0));
  AddEvidence(d, result.evidence);
}

// The raw codes a typist sends for `keys`: one more key at a time; after every sixth key two
// deletions and the two keys again; once a wrong letter, deleted; at the end back to half the
// code one key at a time, and then to a quarter at once.
std::vector<std::string> KeyByKey(const std::string& keys) {
  // For eight keys the lengths are 1 to 6, then 5, 4, 5, 6, then 7 and 8, then back 7, 6, 5, 4,
  // and at last 2.
  std::vector<std::string> raws;
  for (std::size_t n = 1; n <= keys.size(); ++n) {
    raws.push_back(keys.substr(0, n));
    if (n % 6 == 0 && n >= 2) {
      raws.push_back(keys.substr(0, n - 1));
      raws.push_back(keys.substr(0, n - 2));
      raws.push_back(keys.substr(0, n - 1));
      raws.push_back(keys.substr(0, n));
    }
    // Runs of fewer than nine keys never get the wrong letter. It is z, or y when the ninth key is
    // itself z.
    if (n == 9) {
      raws.push_back(keys.substr(0, n) + (keys[n - 1] == 'z' ? "y" : "z"));
      raws.push_back(keys.substr(0, n));
    }
  }
  // The comparison sees `n` before the decrement and the body sees it after. The check for zero
  // keeps a single key from adding an empty code.
  for (std::size_t n = keys.size(); n-- > keys.size() / 2 && n > 0;)
    raws.push_back(keys.substr(0, n));
  if (keys.size() >= 4)
    raws.push_back(keys.substr(0, keys.size() / 4));
  return raws;
}

class SentenceTypingDigest : public ::testing::Test {
 protected:
  // Loads the model path, the tables and the runs once for the suite. The steps depend on each
  // other: the codes come from the prepared lexicon, the runs from the codes, and the learned
  // snapshot from the runs.
  static void SetUpTestSuite() {
    const std::filesystem::path resources(TOLVANE_BUNDLE_RESOURCES);
    model_ = new std::filesystem::path(resources / "Models" / "sentence-fivegram-mobile.bin");
    auto schema = std::make_shared<const SchemaLexicon>(
        LoadSchemaLexicon(resources / "Tables" / std::filesystem::path(u"五笔86整句")));
    schema_ = new std::shared_ptr<const SchemaLexicon>(schema);
    prepared_ = new std::shared_ptr<const RuntimeSentenceDecoder::PreparedLexicon>(
        RuntimeSentenceDecoder::Prepare(schema, nullptr, RuntimeSentenceSettings{}, *model_));
    const auto codes = testing::OptimalCodes((*prepared_)->lexicon);
    std::size_t untypable = 0;
    const std::vector<TypedRun> all =
        testing::TypedRuns(testing::ReadUtf8Text(TOLVANE_SENTENCE_HELDOUT), codes, untypable);
    runs_ = new std::map<std::string, TypedRun>;
    // With 1000 runs the stride is 8, which picks 125 of them. The minimum of 1 keeps the loop
    // moving when there are fewer than kHeldOutRuns.
    const std::size_t stride = std::max<std::size_t>(1, all.size() / kHeldOutRuns);
    for (std::size_t i = 0; i < all.size(); i += stride)
      runs_->emplace("heldout-" + std::to_string(i), all[i]);
    std::size_t index = 0;
    for (const char16_t* text : kTestTexts) {
      std::size_t none = 0;
      const std::vector<TypedRun> own = testing::TypedRuns(text, codes, none);
      // A text is used only if it forms exactly one typable run. `index` advances either way, so a
      // name stays tied to the text's place in the array.
      if (own.size() == 1)
        runs_->emplace("test-" + std::to_string(index), own.front());
      ++index;
    }
    TypedRun longRun;
    for (std::size_t i = 0; i < all.size() && longRun.keys.size() < kLongKeys; ++i) {
      longRun.text += all[i].text;
      longRun.keys += all[i].keys;
    }
    // Cuts the keys to exactly 128, possibly in the middle of a character's code. The text is not
    // cut with them, and only the keys are typed.
    longRun.keys.resize(kLongKeys);
    long_ = new TypedRun(longRun);
    // Whole runs learned, and the first half of each: fragments that score in mid-sentence.
    std::vector<TypedRun> learned(all.begin(),
                                  all.begin() + static_cast<std::ptrdiff_t>(kLearnedRuns));
    // Needs at least kLearnedRuns runs in the held-out text, as does the copy above.
    for (std::size_t i = 0; i < kLearnedRuns; ++i) {
      const TypedRun& run = all[i * stride];
      // A run of 8 characters gives a half of 4, which is still long enough for TypedRuns. A run
      // of 7 gives 3, so `part` is empty and the whole run is learned instead.
      const std::size_t half = run.text.size() / 2;
      std::size_t none = 0;
      const std::vector<TypedRun> part = testing::TypedRuns(run.text.substr(0, half), codes, none);
      learned.push_back(part.empty() ? run : part.front());
    }
    snapshot_ = new std::shared_ptr<const SentenceLearningSnapshot>(
        testing::LearnedRuns(learned, learned.size(), kPolicy));
    // Stops the suite if the held-out text yields too few runs for the digests to mean much.
    ASSERT_GE(runs_->size(), kHeldOutRuns);
  }

  // Deletes the objects at the end of the suite, not during static destruction.
  static void TearDownTestSuite() {
    delete snapshot_;
    delete long_;
    delete runs_;
    delete prepared_;
    delete schema_;
    delete model_;
  }

  // The prepared lexicon was made from the same schema, settings and model path that are passed
  // here, and these have to stay in step. Without learning, SetLearning is not called at all.
  static std::unique_ptr<RuntimeSentenceDecoder> MakeDecoder(bool learning) {
    auto decoder = std::make_unique<RuntimeSentenceDecoder>(
        **schema_, *model_, RuntimeSentenceSettings{}, nullptr, *prepared_);
    if (learning)
      decoder->SetLearning(*snapshot_, kPolicy);
    return decoder;
  }

  // Every result of typing `keys` key by key on one decoder.
  static std::string TypeRun(RuntimeSentenceDecoder& decoder, const std::string& keys) {
    Digest digest;
    // One decoder sees all the codes in order, so whatever it keeps from one key is in play at the
    // next, through deletions as well. A single wrong result changes the digest of the whole run.
    for (const std::string& raw : KeyByKey(keys))
      AddResult(digest, *decoder.DecodeResult(Widen(raw), true, u"", nullptr, {}));
    return digest.Hex();
  }

  // Every commit of typing `keys` into the input driver with automatic commits, then Space.
  static std::string TypeIntoDriver(RuntimeSentenceDecoder& decoder, const std::string& keys) {
    RuntimeSentenceInputSettings settings;
    settings.autoCommit = true;
    RuntimeSentenceInput input(decoder, settings, nullptr);
    Digest digest;
    // Sends one key and adds whether it was handled and what it committed. The "-" for no commit
    // keeps that apart from an empty commit.
    const auto key = [&](int code) {
      const SentenceControlResult typed = input.KeyDown(code, false);
      digest.Number(typed.handled ? 1 : 0);
      digest.Text(typed.commit.value_or(u"-"));
      input.EnsureCurrent();
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The driver takes key codes, which for letters are the capital ASCII values: 'c' becomes
      // 67. The keys must be lower-case letters.
      key('A' + (keys[i] - 'a'));
      // After the 7th, 14th, 21st and so on, the key is deleted and typed again, so deletions are
      // mixed with automatic commits.
      if (i % 7 == 6) {
        key(kBackspaceKey);
        key('A' + (keys[i] - 'a'));
      }
    }
    // Space comes last, so what it commits of the text still being composed is in the digest too.
    key(kSpaceKey);
    return digest.Hex();
  }

  static inline std::filesystem::path* model_ = nullptr;
  static inline std::shared_ptr<const SchemaLexicon>* schema_ = nullptr;
  static inline std::shared_ptr<const RuntimeSentenceDecoder::PreparedLexicon>* prepared_ = nullptr;
  static inline std::map<std::string, TypedRun>* runs_ = nullptr;
  static inline TypedRun* long_ = nullptr;
  static inline std::shared_ptr<const SentenceLearningSnapshot>* snapshot_ = nullptr;
};

// Reads lines of three fields: run name, mode and digest. A line with fewer fields is skipped. If
// the file cannot be opened the map is empty, and the test then reports every run with "none"
// recorded.
std::map<std::string, std::string> RecordedDigests() {
  std::map<std::string, std::string> recorded;
  std::ifstream in(std::filesystem::path(TOLVANE_SOURCE_DIR) / "tests" / "core" / "sentence" /
                   "data" / "sentence_typing_digests.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string learning;
    std::string digest;
    if (fields >> name >> learning >> digest)
      recorded[name + " " + learning] = digest;
  }
  return recorded;
}

TEST_F(SentenceTypingDigest, EveryResultIsTheRecordedOne) {
  const std::map<std::string, std::string> recorded = RecordedDigests();
  std::map<std::string, std::string> typed;
  // Both modes type the same runs, and the mode at the end of each name keeps their digests apart.
  for (const bool learning : {false, true}) {
    const std::string mode = learning ? "learned" : "plain";
    for (const auto& [name, run] : *runs_) {
      // A decoder of its own for every run, so that a difference names the run it began in.
      typed["keys-" + name + " " + mode] = TypeRun(*MakeDecoder(learning), run.keys);
    }
    // The temporary decoder lives until the end of the whole statement, so it is still there while
    // TypeRun uses it.
    typed["keys-long " + mode] = TypeRun(*MakeDecoder(learning), long_->keys);
    std::size_t driven = 0;
    // The map is sorted by name as text, so the driver gets the first kDriverRuns names in that
    // order, with "heldout-104" before "heldout-16".
    for (const auto& [name, run] : *runs_) {
      if (driven++ == kDriverRuns)
        break;
      typed["driver-" + name + " " + mode] = TypeIntoDriver(*MakeDecoder(learning), run.keys);
    }
  }
  std::size_t differ = 0;
  // Goes on after a difference, so one run of the test lists every digest that changed together
  // with its new value.
  for (const auto& [name, digest] : typed) {
    const auto found = recorded.find(name);
    if (found == recorded.end() || found->second != digest) {
      ++differ;
      ADD_FAILURE() << "typed: " << name << " " << digest
                    << " recorded: " << (found == recorded.end() ? "none" : found->second);
    }
  }
  EXPECT_EQ(differ, 0u) << "of " << typed.size() << " runs";
  // The loop above starts from the typed runs only; this finds recorded entries that are no longer
  // typed.
  EXPECT_EQ(recorded.size(), typed.size());
}

}  // namespace
}  // namespace tolvane::core
