/*
 * Checks the undo of learned sentences and the learning status text, using sessions whose journal
 * path lies in a temporary folder. An undo request answers through its callback: a refusal comes
 * during the call, an accepted request answers later, once the main loop is pumped. Until that
 * answer canUndoLearning() is false, so the order of the messages tells which request was taken.
 */
#include <gtest/gtest.h>

#include "catalog/settings/input_option_definitions.h"
#include "frontend/sentence_session/sentence_session.h"
#include "sentence_session_fixture.h"
#include "tests/platform/platform_fixture.h"

namespace tolvane::frontend::testing {
namespace {

constexpr char kUndoUnavailable[] = "学习维护正在进行或当前方案没有学习日志路径。";

class SentenceLearningTest : public SentenceSessionTest {
 protected:
  // The fixture's own session_ has no journal path, so this makes a further session on the same
  // client_. TearDown closes only session_, so each test closes this one itself.
  std::shared_ptr<TolvaneSentenceSession> learningSession(bool learning) {
    InputOptions options = catalog::TLDefaultInputOptions();
    options["learningJournalPath"] = (folder_.path() / "learning.journal").string();
    options["sentenceLearning"] = learning;
    return makeSession(client_, options);
  }

  platform::testing::TempDir folder_;
};

TEST_F(SentenceLearningTest, OneUndoAtATime) {
  const auto session = learningSession(true);
  ASSERT_TRUE(session->canUndoLearning());
  std::vector<std::string> messages;
  session->undoLastLearning([&](const std::string& text) { messages.push_back(text); });
  EXPECT_FALSE(session->canUndoLearning());
  session->undoLastLearning([&](const std::string& text) { messages.push_back(text); });
  // The only message so far belongs to the second call; the first request answers later and
  // becomes messages[1].
  ASSERT_EQ(messages, std::vector<std::string>{kUndoUnavailable}) << "the second answers at once";

  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages[1], "没有可撤销的学习记录。");
  EXPECT_TRUE(session->canUndoLearning());
  session->closeDocument();
}

TEST_F(SentenceLearningTest, StatusFollowsTheLearningOption) {
  const struct {
    bool learning;
    const char* status;
  } cases[] = {{true, "整句学习：已开启"}, {false, "整句学习：已关闭"}};
  for (const auto& test : cases) {
    const auto session = learningSession(test.learning);
    EXPECT_EQ(session->learningStatus(), test.status);
    EXPECT_TRUE(session->canUndoLearning()) << "the journal path counts whatever the option says";
    session->closeDocument();
  }
  EXPECT_FALSE(session_->canUndoLearning()) << "no journal path";
}

}  // namespace
}  // namespace tolvane::frontend::testing
