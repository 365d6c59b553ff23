// The sentence input driver over a real decoder and model file: typed keys commit the sentence
// once, a correction is staged for learning, the wait for a decode is bounded, and the key
// options (one-code space, code-first backspace) behave as configured.

#include "core/sentence/input/runtime_sentence_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/table/keys/virtual_keys.h"
#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using namespace std::chrono_literals;

// The model knows 甲, 乙 and 丙; 丁 and 戊 score as unknown. "aabbcc" also reads 甲戊丙.
const std::vector<AssembledRow> kRows = {
    {u"aa", {u"甲", u"丁"}}, {u"bb", {u"乙", u"戊"}}, {u"cc", {u"丙"}},    {u"aab", {u"甲乙"}},
    {u"ab", {u"丁"}},        {u"abc", {u"甲乙丙"}},   {u"bbcc", {u"戊丙"}}};

constexpr int kSpace = 32;

int KeyOf(char16_t letter) {
  return 65 + (letter - u'a');
}

// The decoder is declared last and so destroyed first, before the schema and the folder it was
// made from. Inputs refer to the decoder and are locals of the tests, so they are gone before it.
class RuntimeSentenceInputTest : public ::testing::Test {
 protected:
  RuntimeSentenceInputTest() {
    RuntimeSentenceSettings settings;
    settings.optimalLimit = 0;
    const auto model = testing::WriteFile(folder_.path() / "fivegram.bin",
                                          testing::WriteFivegram(testing::SampleFivegram()));
    decoder_ = std::make_unique<RuntimeSentenceDecoder>(schema_, model, settings, nullptr, nullptr);
  }

  std::unique_ptr<RuntimeSentenceInput> Input(RuntimeSentenceInputSettings settings = {}) {
    auto input = std::make_unique<RuntimeSentenceInput>(*decoder_, std::move(settings), nullptr);
    // Set before the first key. Decodes then run on a worker, so tests call EnsureCurrent before
    // they read a list.
    input->decodeOnWorker = true;
    return input;
  }

  // Types the letters and returns everything they committed.
  static std::u16string Type(RuntimeSentenceInput& input, std::u16string_view letters) {
    std::u16string committed;
    for (char16_t letter : letters) {
      const auto r = input.KeyDown(KeyOf(letter), false);
      EXPECT_TRUE(r.handled);
      if (r.commit)
        committed += *r.commit;
    }
    return committed;
  }

  testing::TempFolder folder_;
  SchemaLexicon schema_{CompactLexicon::Build(kRows), nullptr, {}, nullptr};
  std::unique_ptr<RuntimeSentenceDecoder> decoder_;
};

TEST_F(RuntimeSentenceInputTest, TypedSentenceCommitsOnceAndInOrder) {
  // With early commits, part of the sentence may leave while letters are typed. Only the joined
  // text is fixed, the letters' commits first and the space's last, so a part committed twice or
  // lost would show.
  for (bool autoCommit : {false, true}) {
    RuntimeSentenceInputSettings settings;
    settings.autoCommit = autoCommit;
    auto input = Input(settings);
    std::u16string committed = Type(*input, u"aabbcc");
    const auto space = input->KeyDown(kSpace, false);
    ASSERT_TRUE(space.commit.has_value());
    committed += *space.commit;
    EXPECT_EQ(committed, u"甲乙丙") << autoCommit;
    EXPECT_TRUE(input->session.context.raw.empty());
  }
}

TEST_F(RuntimeSentenceInputTest, ChoosingAnotherSentenceStagesItsCorrection) {
  RuntimeSentenceInputSettings settings;
  settings.autoCommit = false;
  auto input = Input(settings);
  input->ConfigureLearning(nullptr, u"整句|test", {});
  Type(*input, u"aabbcc");
  input->EnsureCurrent();
  const auto& list = input->session.VisibleList();
  ASSERT_GE(list.size(), 2u);
  // Copies, because list refers into the session and the keys below change it.
  const std::u16string first = list[0].text.String();
  const std::u16string second = list[1].text.String();
  ASSERT_TRUE(input->KeyDown(core::kVirtualKeyTab, false).handled);
  const auto space = input->KeyDown(kSpace, false);
  ASSERT_EQ(space.commit, second);
  // Both sentences start with 甲, which becomes the context. They part at 乙 against 戊, and the
  // event carries 戊丙 with bbcc, the row that spells it, rather than 戊 alone or the whole sentence.
  const auto events = input->session.learning.Take(second);
  ASSERT_EQ(first, u"甲乙丙");
  ASSERT_EQ(second, u"甲戊丙");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].policy, u"整句|test");
  EXPECT_EQ(events[0].code, u"bbcc");
  EXPECT_EQ(events[0].fragment, u"戊丙");
  EXPECT_EQ(events[0].context, u"甲");
}

TEST_F(RuntimeSentenceInputTest, WaitForACurrentDecodeIsBounded) {
  auto input = Input();
  {
    std::lock_guard hold(decoder_->Mutex());  // the decode cannot start
    Type(*input, u"aa");
    try {
      input->EnsureCurrent();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Fivegram decode deadline exceeded");
    }
    EXPECT_TRUE(input->decodeError);
  }
  // Comes after the lock is released, or the new decode would be stuck as well. Scheduling again
  // clears the recorded error.
  input->Schedule();
  EXPECT_FALSE(input->decodeError);
  input->EnsureCurrent();
  EXPECT_TRUE(input->session.Current());
}

TEST_F(RuntimeSentenceInputTest, SelectionOutsideThePageIsRefused) {
  auto input = Input();
  Type(*input, u"aa");
  input->EnsureCurrent();
  EXPECT_THROW(input->SelectCandidate(5), std::out_of_range);
  EXPECT_EQ(input->SelectCandidate(0), u"甲");
  EXPECT_TRUE(input->session.context.raw.empty());
}

TEST_F(RuntimeSentenceInputTest, OneCodeSpaceTypesUnderscoresShownAsSpaces) {
  RuntimeSentenceInputSettings settings;
  settings.oneCodeSpace = true;
  auto input = Input(settings);
  EXPECT_FALSE(input->settings.autoCommit) << "one-code space mode never commits early";
  Type(*input, u"aa");
  EXPECT_TRUE(input->KeyDown(kSpace, false).handled);
  EXPECT_TRUE(input->KeyDown(kSpace, false).handled);
  // Both spaces were handled, yet only one underscore was added to the code.
  EXPECT_EQ(input->session.context.raw, u"aa_");
  EXPECT_FALSE(input->CommitKey(kSpace, false));
  // Exporting shows the underscore as a space and leaves the composition in place, so finishing
  // can still return the same text.
  EXPECT_EQ(input->ExportLiteralRaw(), u"aa ");
  EXPECT_EQ(input->FinishLiteral(), u"aa ");
}

TEST_F(RuntimeSentenceInputTest, CodeFirstBackspaceDeletesTheLastWordUnitByUnitThenWhole) {
  RuntimeSentenceInputSettings settings;
  settings.backspaceUnit = 2;
  settings.autoCommit = false;
  auto input = Input(settings);
  Type(*input, u"aabbcc");
  // cc loses one letter, then the other; from then on a press takes a whole code, so aabb becomes
  // aa without passing through aab.
  for (std::u16string_view expected : {u"aabbc", u"aabb", u"aa"}) {
    ASSERT_TRUE(input->KeyDown(core::kVirtualKeyBackspace, false).handled);
    EXPECT_EQ(input->session.context.raw, expected);
  }
}

TEST_F(RuntimeSentenceInputTest, NeuralReranksWaitForThePublisherAndStopForACommit) {
  RuntimeSentenceInputSettings settings;
  settings.autoCommit = false;
  // The scorer runs on the worker and refers to these locals. They are declared before the input,
  // so the input and its worker go first when the test ends.
  std::atomic<int> calls = 0;
  // Scores are held back until released, so that the driver's own pumps cannot take them first.
  std::mutex mutex;
  std::condition_variable_any released;
  bool open = false;
  // Prefers the last text it is shown.
  auto scorer = [&](const SentenceNeuralRequest& request, std::stop_token stop) {
    ++calls;
    {
      std::unique_lock lock(mutex);
      // Wakes when the gate opens or when a stop is requested, so a canceled request cannot keep
      // the worker waiting on a gate that stays shut.
      released.wait(lock, std::move(stop), [&] { return open; });
    }
    std::vector<double> scores(request.texts.size(), -50.0);
    scores.back() = 50.0;
    return scores;
  };
  auto input = std::make_unique<RuntimeSentenceInput>(*decoder_, settings, scorer);
  input->decodeOnWorker = true;
  input->neuralShadow = true;
  Type(*input, u"aabbcc");
  input->EnsureCurrent();
  ASSERT_GE(input->session.VisibleList().size(), 2u);
  const std::u16string first = input->session.VisibleList().front().text.String();
  ASSERT_TRUE(input->NeuralPending());
  {
    // Changed under the mutex the scorer waits with; otherwise the change could fall between its
    // check and its sleep, and the notification would be lost.
    std::lock_guard lock(mutex);
    open = true;
  }
  released.notify_all();
  // Idle means that the scores are ready, not that they were applied; that takes the Pump below.
  // With neuralShadow set, they reorder neuralSession and the shown session keeps its first text.
  ASSERT_TRUE(input->neuralWorker->WaitIdle(std::chrono::seconds(10)));
  EXPECT_TRUE(input->Pump());
  ASSERT_TRUE(input->neuralSession);
  EXPECT_NE(input->neuralSession->VisibleList().front().text, first);
  EXPECT_EQ(input->session.VisibleList().front().text, first) << "the shown session waits";

  Type(*input, u"a");
  input->EnsureCurrent();
  input->StopNeuralForCommit();
  // Read after the stop, since typing the extra letter may already have sent a request of its own.
  // From here on the count must stay put through ScheduleNeural.
  const int before = calls;
  input->ScheduleNeural();
  EXPECT_FALSE(input->NeuralPending());
  ASSERT_TRUE(input->neuralWorker->WaitIdle(std::chrono::seconds(10)));
  EXPECT_EQ(calls, before) << "nothing is sent for the stopped request";
}

TEST_F(RuntimeSentenceInputTest, AnAttachedServiceRanksInItsCurrentEpoch) {
  // Declared before the input, which is given its address. No thread serves it, so a request stays
  // queued until the test takes it, and WaitIdle(0ms) merely asks whether anything is left.
  SentenceServiceLifecycle service([] { return std::stop_token(); });
  RuntimeSentenceInputSettings settings;
  settings.autoCommit = false;
  auto input = Input(settings);
  ASSERT_FALSE(input->neuralWorker) << "no scorer, so only the service can rank";
  input->AttachNeuralService(&service);
  const auto epoch = service.Open();
  Type(*input, u"aabbcc");
  input->EnsureCurrent();
  ASSERT_TRUE(input->NeuralPending());
  EXPECT_EQ(input->scheduledNeuralEpoch, epoch);

  // A restarted service never answers what the previous epoch was asked: the driver asks again.
  service.Close();
  EXPECT_FALSE(input->NeuralPending());
  input->Pump();
  EXPECT_EQ(input->scheduledNeuralEpoch, epoch) << "a closed service is not asked";
  service.FinishClosing();
  EXPECT_TRUE(service.WaitIdle(0ms)) << "closing dropped the request";
  const auto next = service.Open();
  ASSERT_NE(next, epoch);
  // Pending is judged by epoch: the service is open again, but the request belonged to the old
  // epoch and was dropped, so it takes a pump to bring it back.
  EXPECT_FALSE(input->NeuralPending()) << "sent in an earlier epoch";
  input->Pump();
  EXPECT_TRUE(input->NeuralPending());
  EXPECT_EQ(input->scheduledNeuralEpoch, next);
  EXPECT_FALSE(service.WaitIdle(0ms)) << "the request is pending again";

  // Canceling drops the request but not the need for it, unlike StopNeuralForCommit, after which
  // ScheduleNeural sends nothing.
  input->CancelNeural();
  EXPECT_TRUE(service.WaitIdle(0ms));
  EXPECT_FALSE(input->NeuralPending());
  input->Pump();
  ASSERT_TRUE(input->NeuralPending()) << "the next pump asks again";

  // Serve the request here, preferring the last text.
  auto job = service.WaitForRequest();
  ASSERT_TRUE(job);
  const auto& list = input->session.VisibleList();
  // At most five texts are sent: a list of 3 sends 3, a list of 8 sends 5.
  ASSERT_EQ(job->request.texts.size(), std::min<std::size_t>(list.size(), 5));
  ASSERT_GE(list.size(), 2u);
  const std::u16string last = job->request.texts.back();
  std::vector<double> scores(job->request.texts.size(), -50.0);
  scores.back() = 50.0;
  service.Finish(std::move(*job), scores, nullptr);
  EXPECT_TRUE(input->Pump());
  // Without neuralShadow the ranking goes straight to the shown session.
  EXPECT_EQ(input->session.VisibleList().front().text, last);
  EXPECT_FALSE(input->NeuralPending());

  // A new code is sent again; a destroyed driver leaves no work behind.
  Type(*input, u"a");
  // The letter and the backspace lead back to aabbcc, which was ranked a moment ago, and still it
  // is asked for again.
  ASSERT_TRUE(input->KeyDown(core::kVirtualKeyBackspace, false).handled);
  input->EnsureCurrent();
  ASSERT_TRUE(input->NeuralPending());
  ASSERT_FALSE(service.WaitIdle(0ms));
  input.reset();
  EXPECT_TRUE(service.WaitIdle(0ms));
}

TEST_F(RuntimeSentenceInputTest, DeletingIntoACodeWithoutCandidatesEchoesTheLongestShorterOne) {
  auto input = Input();
  input->session.ReplaceRaw(u"aaxq", 1);  // no echo list to fall back on
  input->Schedule();
  input->EnsureCurrent();
  // No row begins with x, so aaxq has no reading, and after the backspace neither has aax. The
  // echo then falls back to aa, the longest beginning that has candidates.
  ASSERT_TRUE(input->session.VisibleList().empty());
  ASSERT_TRUE(input->KeyDown(core::kVirtualKeyBackspace, false).handled);
  input->EnsureCurrent();
  EXPECT_TRUE(input->session.Echoing());
  EXPECT_EQ(input->session.echo.code, u"aa");
}

}  // namespace
}  // namespace tolvane::core
