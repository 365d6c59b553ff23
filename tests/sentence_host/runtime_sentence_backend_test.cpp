// The runtime sentence back end over the bundle's sentence data and five-gram model, driven
// through a real sentence host: typed sentences commit once and in order, a Tab correction is
// learned and read back, table codes work inside sentence input, the decode wait is bounded and
// a failing table key loses no typed text.

#include "sentence_host/backend/runtime_sentence_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/learning/learning_text.h"
#include "core/sentence/runtime_sentence_settings.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/settings/config_defaults.h"
#include "platform/sha256.h"
#include "platform/text/utf8.h"
#include "sentence_host/backend/sentence_backend_factory.h"
#include "sentence_host/sentence_host.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::sentence_host {
namespace {

namespace fs = std::filesystem;
using PreparedLexicon = core::RuntimeSentenceDecoder::PreparedLexicon;

const fs::path kResources = TOLVANE_BUNDLE_RESOURCES;
const fs::path kModel = kResources / "Models" / "sentence-fivegram-mobile.bin";

// Word codes of 桐整句: 我们 中国 人民. The first two alone also read 我们中车.
constexpr std::u16string_view kSentenceCode = u"trwukhlgwwna";
// The first eight of the twelve letters above, four to a word.
constexpr std::u16string_view kAmbiguousCode = u"trwukhlg";

// Loads the table from `folder` and prepares it with the bundle's five-gram model and default
// settings. Tests with a small table of their own differ from the bundled data only in the folder.
std::shared_ptr<const PreparedLexicon> Prepare(const fs::path& folder) {
  auto schema = std::make_shared<const core::SchemaLexicon>(core::LoadSchemaLexicon(folder));
  return core::RuntimeSentenceDecoder::Prepare(schema, nullptr, core::RuntimeSentenceSettings{},
                                               kModel);
}

std::shared_ptr<const PreparedLexicon> BundledData() {
  // Prepared on first use and then shared by the tests, which is possible because the data is
  // const.
  static const auto data = Prepare(kResources / "Tables" / "桐整句");
  return data;
}

// Wraps finished data in the future the factory expects, so a back end never waits for
// preparation. The future keeps the shared state alive after the local promise is gone.
PreparedSentenceFuture Ready(std::shared_ptr<const PreparedLexicon> data) {
  std::promise<std::shared_ptr<const PreparedLexicon>> promise;
  promise.set_value(std::move(data));
  return promise.get_future().share();
}

// A fixed time, so that output built from the clock does not depend on the day of the run.
core::OutputClock Friday() {
  return {2026, 1, 2, 3, 4, 5, 5, u"星期五"};
}

// Builds a factory without neural scoring: the scorer is null and the policy empty. Each call
// makes its own index cache, so two typists share no cached index, and without `journal` no
// learning file is named.
SentenceHost::BackendFactory Factory(std::shared_ptr<const PreparedLexicon> data,
                                     std::optional<std::string> journal = std::nullopt,
                                     core::OrdinarySettings ordinary = {},
                                     std::function<core::OutputClock()> clock = Friday) {
  SentenceBackendOptions options;
  options.ordinary = ordinary;
  options.clock = std::move(clock);
  return MakeSentenceBackendFactory(Ready(std::move(data)), std::make_shared<SentenceIndexCache>(),
                                    core::RuntimeSentenceInputSettings{},
                                    core::DefaultSelectionBindings(), std::move(journal), nullptr,
                                    NeuralPolicy{}, std::move(options));
}

SentenceKey Key(int virtualKey, bool punctuation = false) {
  SentenceKey key;
  key.virtualKey = virtualKey;
  key.punctuation = punctuation;
  return key;
}
// Takes lowercase a to z only; 'c' gives the key code of A plus 2.
SentenceKey Letter(char16_t letter) {
  return Key(core::kVirtualKeyA + (letter - u'a'));
}
// The index counts from zero, so `Selection(1)` picks the second candidate.
SentenceKey Selection(int index) {
  SentenceKey key;
  key.selection = index;
  return key;
}
const SentenceKey kSpace = Key(core::kVirtualKeySpace);
const SentenceKey kTab = Key(core::kVirtualKeyTab);
const SentenceKey kSemicolon = Key(core::kVirtualKeySemicolon, true);

// The session's side of a host: pushes keys and writes every update into its document.
class Typist {
 public:
  explicit Typist(SentenceHost::BackendFactory factory)
      : host_(MakeSentenceHost(std::move(factory), [] { return SentenceHost::Clock::now(); })) {}

  // Sends one key and handles every update it causes before returning. A single deadline of 30 s
  // covers them all, and the loop ends when a wait succeeds but `Take` has nothing left.
  void Press(const SentenceKey& key) {
    ASSERT_TRUE(host_->Push(key));
    const auto deadline = SentenceHost::Clock::now() + std::chrono::seconds(30);
    while (true) {
      ASSERT_TRUE(host_->WaitForDelivery(deadline)) << "no update in time";
      auto update = host_->Take();
      if (!update)
        break;
      // `lastSequence_` starts at 0 and lives across keys, so a repeated or reordered update fails
      // here even if it belongs to a later key.
      ASSERT_GT(update->sequence, lastSequence_) << "updates arrive once, in order";
      lastSequence_ = update->sequence;
      if (update->commitText)
        document += *update->commitText;
      // Collected but not called, so that each test decides when a correction is passed on.
      if (update->learningHandOff)
        handOffs.push_back(update->learningHandOff);
      last = *update;
      // Acknowledged only after the text is in `document`, as a session would do once the text is
      // written.
      ASSERT_TRUE(host_->Acknowledge(update->sequence, true));
    }
    bool lost = false;
    ASSERT_FALSE(host_->ConsumeTermination(&lost)) << "the host ended";
  }
  void Type(std::u16string_view letters) {
    for (char16_t letter : letters)
      Press(Letter(letter));
  }

  std::u16string document;
  // The final update of the latest key, which is what the user would be looking at.
  SentenceUpdate last;
  std::vector<std::function<bool()>> handOffs;

 private:
  std::shared_ptr<SentenceHost> host_;
  std::uint64_t lastSequence_ = 0;
};

// Waits until the worker has run every task queued before this call, at most ten seconds.
bool Drained(core::SentenceLearningWorker& worker) {
  // Shared with the queued task, because after a timeout the task may still run when this function
  // has returned.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // A refused task would never fulfil the promise, so this answers at once instead of waiting ten
  // seconds.
  if (!worker.Queue([done] { done->set_value(); }))
    return false;
  return finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// Counts notifications rung from other threads; outlives whoever holds its ringer.
class Bell {
 public:
  std::function<void()> Ringer() const {
    // Captures the state, not the bell, so a late ring after the bell's end still finds its mutex.
    return [state = state_] {
      {
        const std::lock_guard lock(state->mutex);
        ++state->rings;
      }
      state->rung.notify_all();
    };
  }
  std::uint64_t Rings() const {
    const std::lock_guard lock(state_->mutex);
    return state_->rings;
  }
  // Waits until it has rung more than `seen` times, at most ten seconds.
  bool RingsPast(std::uint64_t seen) const {
    std::unique_lock lock(state_->mutex);
    return state_->rung.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return state_->rings > seen; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable rung;
    std::uint64_t rings = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(RuntimeSentenceBackend, TypedSentencesCommitOnceAndInOrder) {
  Typist typist(Factory(BundledData()));
  std::u16string first;
  // The second round uses the same host, so anything left over from the first commit would change
  // its text.
  for (int round = 0; round < 2; ++round) {
    typist.Type(kSentenceCode);
    ASSERT_FALSE(typist.last.candidates.empty());
    const std::u16string before = typist.document;
    // Read before Space is pressed, since the commit replaces `last`.
    const std::u16string shown = typist.last.candidates[typist.last.highlightedIndex];
    typist.Press(kSpace);
    EXPECT_EQ(typist.document, before + shown) << "Space commits exactly what was shown";
    EXPECT_TRUE(typist.last.raw.empty());
    if (round == 0)
      first = typist.document;
  }
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(typist.document, first + first);
}

TEST(RuntimeSentenceBackend, TabCorrectionIsLearnedAndReadBackWithTheProfile) {
  test_support::TemporaryFolder folder;
  const std::string journal = (folder.path() / "自学习-栖桐输入法.txt").string();
  // Taken by the same path the factories receive, so the test can wait for the worker that stores
  // the correction.
  auto worker = core::SentenceLearningWorker::Shared(journal);
  std::u16string chosen;
  {
    Typist typist(Factory(BundledData(), journal));
    typist.Type(kAmbiguousCode);
    ASSERT_GE(typist.last.candidates.size(), 2u);
    typist.Press(kTab);
    // Tab moves the highlight from the first candidate to the second; committing that one makes it
    // a correction.
    ASSERT_EQ(typist.last.highlightedIndex, 1u);
    chosen = typist.last.candidates[1];
    typist.Press(kSpace);
    ASSERT_EQ(typist.document, chosen);
    ASSERT_EQ(typist.handOffs.size(), 1u);
    // The commit only delivers the hand-off; this call passes the correction on to be learned.
    EXPECT_TRUE(typist.handOffs[0]());
  }
  const auto profile = MakeSentenceLearningProfile(false, BundledData()->settings, std::nullopt);
  // Storing runs on the worker, so snapshot and file are read only after its queue has been worked
  // through.
  ASSERT_TRUE(Drained(*worker));
  const auto snapshot = worker->Snapshot();
  ASSERT_TRUE(snapshot && !snapshot->empty());
  std::ifstream in(journal, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_NE(text.find(platform::Utf8String(profile.current)), std::string::npos)
      << "the correction is stored under the current profile";

  // A new host with its own index cache: the changed order has to come from what was learned, not
  // from state the first host held.
  Typist again(Factory(BundledData(), journal));
  again.Type(kAmbiguousCode);
  ASSERT_FALSE(again.last.candidates.empty());
  EXPECT_EQ(again.last.candidates[0], chosen) << "the correction now ranks first";
}

// A correction the journal cannot take is reported through every later display, so that the
// learning status can tell the user the text went in but the learning was lost.
TEST(RuntimeSentenceBackend, DisplaysReportTheJournalsWriteFailure) {
  test_support::TemporaryFolder folder;
  const fs::path journal = folder.path() / "自学习-栖桐输入法.txt";
  // The malformed line already in the file is what makes the later write fail.
  std::ofstream(journal) << "学习\tbroken\n";
  auto worker = core::SentenceLearningWorker::Shared(journal.string());
  Typist typist(Factory(BundledData(), journal.string()));
  typist.Type(kAmbiguousCode);
  ASSERT_TRUE(typist.last.learningError) << "a display carries the probe";
  // The probe is a function, asked at the moment of the call, so the same kind of check can turn
  // true later.
  EXPECT_FALSE(typist.last.learningError()) << "nothing failed yet";
  ASSERT_GE(typist.last.candidates.size(), 2u);
  typist.Press(kTab);
  typist.Press(kSpace);
  ASSERT_EQ(typist.handOffs.size(), 1u);
  // The hand-off succeeds even though the write will not: the failure arises later on the worker,
  // which is why the queue is drained before the next display is checked.
  EXPECT_TRUE(typist.handOffs[0]());
  ASSERT_TRUE(Drained(*worker));
  typist.Type(kAmbiguousCode);
  ASSERT_TRUE(typist.last.learningError);
  EXPECT_TRUE(typist.last.learningError());
}

TEST(RuntimeSentenceBackend, TableCodesInsideSentenceInput) {
  test_support::TemporaryFolder folder;
  const fs::path schema = folder.path() / "测试整句";
  fs::create_directories(schema);
  // `;a` has two entries and so waits for a selection, while `;b` has one. The plain codes `q` and
  // `j` give the sentence decoder something to read.
  std::ofstream(schema / "测试整句.txt") << "q 我\nj 是\n;a 甲\n;a 乙\n;b 丙\n";
  // Used without a host, so each `Apply` returns its update directly.
  auto backend = Factory(Prepare(schema))();

  auto update = backend->Apply(kSemicolon);
  EXPECT_EQ(update.raw, u";") << "a table code starts";
  update = backend->Apply(Letter(u'a'));
  EXPECT_EQ(update.raw, u";a");
  EXPECT_EQ(update.candidates, (std::vector<std::u16string>{u"甲", u"乙"}));
  EXPECT_FALSE(backend->PollRefresh().has_value()) << "no refresh while a table code is typed";
  // Only indexes 0 and 1 exist for `;a`. The code must survive the stray key so that the next
  // selection still works.
  update = backend->Apply(Selection(2));
  EXPECT_FALSE(update.commitText.has_value()) << "a selection beyond the page does nothing";
  EXPECT_EQ(update.raw, u";a");
  update = backend->Apply(Selection(1));
  EXPECT_EQ(update.commitText, u"乙");
  EXPECT_TRUE(backend->Raw().empty());

  // The single candidate of `;b` is shown and the code stays open; restoring does not commit it.
  update = backend->Restore(u";b");
  EXPECT_EQ(update.raw, u";b") << "a restored table code resumes as one";
  EXPECT_EQ(update.candidates, std::vector<std::u16string>{u"丙"});

  auto bundled = Factory(BundledData())();
  update = bundled->Apply(kSemicolon);
  EXPECT_EQ(update.commitText, u"；") << "without ';' codes the key is punctuation";
  EXPECT_TRUE(bundled->Raw().empty());
}

TEST(RuntimeSentenceBackend, AKeyWaitsAtMostFiveSecondsForItsDecode) {
  auto backend = Factory(BundledData())();
  // Decodes normally first, so that the failure below can only come from the held lock.
  auto update = backend->Apply(Letter(u'q'));
  ASSERT_FALSE(update.failed);
  {
    // Holding the decoder's mutex keeps any decode from finishing until the end of this block. The
    // cast to a reference throws if the factory made another type of back end.
    std::lock_guard stalled(
        dynamic_cast<RuntimeSentenceBackend&>(*backend).Input().decoder.Mutex());
    update = backend->Apply(Letter(u'j'));
    EXPECT_TRUE(update.failed);
    EXPECT_EQ(update.runtimeStatus, u"整句计算超时，编码已保留");
    EXPECT_EQ(update.raw, u"qj") << "the code stays";
    // The candidates on hand do not belong to "qj", so Space must not commit them.
    update = backend->Apply(kSpace);
    EXPECT_TRUE(update.failed) << "a commit without a current result is refused";
    EXPECT_FALSE(update.commitText.has_value());
    EXPECT_EQ(update.raw, u"qj");
  }
  // With the lock free again, typing on decodes the kept letters together with the new ones, and
  // no restart is needed.
  backend->Apply(Letter(u'k'));
  update = backend->Apply(Letter(u'h'));
  EXPECT_FALSE(update.failed);
  EXPECT_FALSE(update.candidates.empty());
}

TEST(RuntimeSentenceBackend, AFailingTableKeyLosesNoTypedText) {
  test_support::TemporaryFolder folder;
  const fs::path schema = folder.path() / "测试整句";
  fs::create_directories(schema);
  // `;d` expands the date and so depends on the clock, while `;a` does not. One key can therefore
  // fail and the next succeed on the same open code.
  std::ofstream(schema / "测试整句.txt") << "q 我\n;a 甲\n;d {日期}\n";
  // Atomic and shared because the test changes it while the host, which owns a copy of the clock,
  // may read it from another thread.
  auto broken = std::make_shared<std::atomic<bool>>(false);
  const auto clock = [broken] {
    core::OutputClock time = Friday();
    if (*broken)
      time.month = 13;  // the date macro cannot be expanded
    return time;
  };
  core::OrdinarySettings ordinary;
  // The rule must hold with mixed input off and on; each pass gets a new typist with an empty
  // document.
  for (bool mixedInput : {false, true}) {
    ordinary.mixedInput = mixedInput;
    Typist typist(Factory(Prepare(schema), std::nullopt, ordinary, clock));
    typist.Press(kSemicolon);
    ASSERT_EQ(typist.last.raw, u";");
    *broken = true;
    typist.Press(Letter(u'd'));
    EXPECT_TRUE(typist.last.failed);
    // The failing key is dropped whole: the code is ";" and not ";d", so the following 'a'
    // completes ";a".
    EXPECT_EQ(typist.last.raw, u";") << "the code typed before the key stays";
    *broken = false;
    typist.Press(Letter(u'a'));  // the only candidate of ";a" commits at once
    EXPECT_EQ(typist.document, u"甲") << mixedInput;
    EXPECT_TRUE(typist.last.raw.empty());
  }
}

TEST(RuntimeSentenceBackend, ARandomTableCandidateCommitsAsItWasShown) {
  test_support::TemporaryFolder folder;
  const fs::path schema = folder.path() / "测试整句";
  fs::create_directories(schema);
  // Two entries keep `;r` from committing by itself, and each draws one of four characters for
  // every display.
  std::ofstream(schema / "测试整句.txt") << "q 我\n;r {甲|乙|丙|丁}\n;r {戊|己|庚|辛}\n";
  Typist typist(Factory(Prepare(schema)));
  std::u16string expected;
  // Displays draw from a copy of the generator; the commit draws the same choice from it.
  for (int round = 0; round < 8; ++round) {
    typist.Press(kSemicolon);
    typist.Press(Letter(u'r'));
    ASSERT_EQ(typist.last.candidates.size(), 2u);
    // If the commit drew afresh with equal chances, it would match the display in one round out of
    // four, and in all eight rounds only once in 65,536.
    expected += typist.last.candidates[0];
    typist.Press(Selection(0));
    ASSERT_EQ(typist.document, expected) << "round " << round;
  }
}

// Makes a back end over the bundled data with the given scorer and policy and without a journal.
// The final parentheses call the factory, so the caller owns the result.
std::unique_ptr<SentenceBackend> NeuralBackend(NeuralScorerFunction scorer, NeuralPolicy policy) {
  SentenceBackendOptions options;
  options.clock = Friday;
  return MakeSentenceBackendFactory(Ready(BundledData()), std::make_shared<SentenceIndexCache>(),
                                    core::RuntimeSentenceInputSettings{},
                                    core::DefaultSelectionBindings(), std::nullopt,
                                    std::move(scorer), std::move(policy), std::move(options))();
}

TEST(RuntimeSentenceBackend, ALoadingModelHoldsACommitForOneSecondOnly) {
  NeuralPolicy policy;
  // The policy says that the model is not ready but still loading, the case in which a commit is
  // held back in the hope of neural scores.
  policy.generation = [] { return std::pair<uint64_t, bool>{1, false}; };
  policy.loading = [] { return true; };
  auto backend = NeuralBackend(nullptr, policy);
  SentenceUpdate update;
  for (char16_t letter : kAmbiguousCode)
    update = backend->Apply(Letter(letter));
  ASSERT_FALSE(update.candidates.empty());
  const std::u16string shown = update.candidates[0];
  const auto start = std::chrono::steady_clock::now();
  // Blocks until the wait runs out, as the loading never ends here, and then commits without
  // scores.
  update = backend->Apply(kSpace);
  // The second counts from the moment the wait was armed, a little before this clock was read.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(update.commitText, shown) << "the five-gram order is committed";
  EXPECT_EQ(update.runtimeStatus, u"神经重排等待超时，本次使用五阶候选");
}

TEST(RuntimeSentenceBackend, NeuralScoresReorderTheCandidatesOnRefresh) {
  NeuralPolicy policy;
  // `loading` and `subscribe` stay empty, so the back end has to manage with a policy that offers
  // only a generation.
  policy.generation = [] { return std::pair<uint64_t, bool>{7, true}; };
  // The second sentence is the model's favourite.
  const NeuralScorerFunction scorer = [](const core::SentenceNeuralRequest& request,
                                         std::stop_token) {
    std::vector<double> scores(request.texts.size(), 0.0);
    // A request may hold a single text, for which there is no second score to raise.
    if (scores.size() > 1)
      scores[1] = 1000;
    return scores;
  };
  auto backend = NeuralBackend(scorer, policy);
  const Bell bell;
  // Set before the first key, so that no refresh can become ready unannounced.
  backend->SetRefreshNotification(bell.Ringer());
  SentenceUpdate update;
  for (char16_t letter : kAmbiguousCode)
    update = backend->Apply(Letter(letter));
  ASSERT_GE(update.candidates.size(), 2u);
  const std::u16string second = update.candidates[1];
  std::optional<SentenceUpdate> refreshed;
  while (true) {
    // Counted before polling: if the refresh arrives between the poll and the wait, the count
    // already exceeds `seen` and `RingsPast` returns at once. Counting after the poll could miss
    // that ring and wait in vain.
    const std::uint64_t seen = bell.Rings();
    if ((refreshed = backend->PollRefresh()))
      break;
    ASSERT_TRUE(bell.RingsPast(seen)) << "no refresh was announced";
  }
  EXPECT_EQ(refreshed->candidates[0], second);
  ASSERT_TRUE(refreshed->stillCurrent);
  EXPECT_TRUE(refreshed->stillCurrent());
  // Accepts the refreshed order as shown; Space then commits its first candidate, which was second
  // before.
  backend->FinishRefresh(true);
  EXPECT_EQ(backend->Apply(kSpace).commitText, second);
}

TEST(SentenceLearningProfile, NamesTheDecoderConfiguration) {
  struct Case {
    const char* name;
    // The whitelist as configured, or nothing when unset. `entries` is the text the decoder's set
    // is parsed from, and `suffix` tells whether that set differs from the default.
    std::optional<std::u16string> whitelistText;
    std::u16string entries;
    bool suffix;
  };
  // Looks the default up in the configuration table, so the expectations follow it when it
  // changes.
  const std::u16string defaultText = [] {
    for (const auto& [key, value] : core::ConfigDefaults) {
      if (key == u"整句允许全码组句白名单")
        return std::u16string(value);
    }
    return std::u16string();
  }();
  // Reversing the text changes the order of the entries but not the set, so the compatible names
  // must carry no digest.
  std::u16string reordered(defaultText.rbegin(), defaultText.rend());
  const Case cases[] = {
      {"default", std::nullopt, defaultText, false},
      {"reordered with spaces", u" " + reordered + u"  ", u" " + reordered + u"  ", false},
      {"one more character", defaultText + u"龘", defaultText + u"龘", true},
  };
  for (const auto& c : cases) {
    core::RuntimeSentenceSettings s;
    s.optimalLimit = 1500;
    s.lattice.autoSelect = true;
    s.whitelist = core::ParseSentenceWhitelist(c.entries);
    const auto profile = MakeSentenceLearningProfile(false, s, c.whitelistText);
    // The current name repeats the configured text as written, spaces and order included, and uses
    // the default text when none is configured.
    EXPECT_EQ(profile.current, u"整句|单字重码=1|最优码限制=1500|全码白名单=" +
                                   c.whitelistText.value_or(defaultText))
        << c.name;
    // One name without a minimum, then minimum 1 to 128 without 3: 1 + 127 = 128. That is why
    // index 3 already holds minimum 4.
    ASSERT_EQ(profile.compatible.size(), 128u);
    const std::u16string base = u"macos-sentence-v1|duplicate=1|optimal=1500";
    if (!c.suffix) {
      EXPECT_EQ(profile.compatible[0], base) << c.name;
      EXPECT_EQ(profile.compatible[1], base + u"|minimum=1") << c.name;
      EXPECT_EQ(profile.compatible[2], base + u"|minimum=2") << c.name;
      EXPECT_EQ(profile.compatible[3], base + u"|minimum=4") << "no minimum 3";
      EXPECT_EQ(profile.compatible.back(), base + u"|minimum=128");
    } else {
      const std::u16string prefix = base + u"|whitelist-sha256=";
      ASSERT_TRUE(profile.compatible[0].starts_with(prefix)) << c.name;
      // A SHA-256 digest in hexadecimal is 64 characters long.
      EXPECT_EQ(profile.compatible[0].size(), prefix.size() + 64);
    }
  }
  const auto spaced =
      MakeSentenceLearningProfile(true, core::RuntimeSentenceSettings{}, std::nullopt);
  // The first argument puts the same prefix before the current and the compatible names, so
  // corrections learned with and without it stay apart.
  EXPECT_TRUE(spaced.current.starts_with(u"single-code-space-v1|整句|"));
  EXPECT_TRUE(spaced.compatible[0].starts_with(u"single-code-space-v1|macos-sentence-v1|"));
}

TEST(SentenceLearningProfile, WhitelistDigestCoversTheOrderedEntries) {
  // "便" U+4FBF orders before "值" U+503C: the digest is of "3:便3:值".
  const std::set<std::u16string> entries = {u"值", u"便"};
  // Each character takes three bytes in UTF-8, hence the "3:". The length before each entry keeps
  // different splits apart: "ab", "c" gives "2:ab1:c", but "a", "bc" gives "1:a2:bc". The set
  // sorts its entries, so the order in which they were written above has no effect.
  const std::string bytes = "3:" + platform::Utf8String(u"便") + "3:" + platform::Utf8String(u"值");
  EXPECT_EQ(LearningWhitelistSuffix(entries),
            u"|whitelist-sha256=" + core::learningUtf16(platform::Sha256Hex(bytes)));
}

}  // namespace
}  // namespace tolvane::sentence_host
