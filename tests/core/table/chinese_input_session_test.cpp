/*
 * Exercises an input session, which wraps a composition and keeps the output state and send
 * history for its caller. Keys pressed here and results produced elsewhere both pass through the
 * session, so a commit from one path influences the punctuation and macros of the other. The tests
 * therefore depend on the order of their calls.
 */
#include "core/table/composition/chinese_input_session.h"

#include <gtest/gtest.h>

#include "composition_fixture.h"
#include "core/table/keys/virtual_keys.h"

namespace tolvane::core::testing {
namespace {

class ChineseInputSessionTest : public ::testing::Test {
 protected:
  PostProcessResult Press(std::int32_t key, bool shift = false) {
    return session.KeyDown(key, shift, *schema, pinyin, settings, true, keys, TestContext());
  }

  // Imitates a commit made outside the composition. The session still processes it, which is how
  // its state learns about text it did not produce.
  PostProcessResult External(std::int32_t key, std::u16string commit) {
    InputKeyEvent event;
    event.virtualKey = key;
    PostProcessResult result;
    result.handled = true;
    result.commit = std::move(commit);
    return session.ProcessExternalResult(event, key, std::move(result), TestContext());
  }

  // The candidates of c and j are macros in braces, which must be carried out on commit and not
  // sent as literal text.
  std::shared_ptr<const SchemaLexicon> schema =
      MakeSchema({{u"a", {u"你"}}, {u"c", {u"{重复上屏}"}}, {u"j", {u"{加词}"}}});
  CompactLexicon pinyin = MakeLexicon({});
  OrdinarySettings settings = DefaultSettings();
  SelectionKeys keys{DefaultSelectionBindings()};
  ChineseInputSession session{TestUpperCaseServices()};
};

TEST_F(ChineseInputSessionTest, SentenceSuffixes) {
  // The same key gives the opening and then the closing quote, so the session remembers which one
  // is due next.
  EXPECT_EQ(session.ResolveSentenceSuffix(222, true, settings), u"“");
  EXPECT_EQ(session.ResolveSentenceSuffix(222, true, settings), u"”");
  EXPECT_EQ(session.ResolveSentenceSuffix(49, true, settings), u"！");
  EXPECT_EQ(session.ResolveSentenceSuffix(188, false, settings), u"，");
  // A letter key has no punctuation suffix, which is reported as nullopt and not as an empty
  // string.
  EXPECT_EQ(session.ResolveSentenceSuffix(65, false, settings), std::nullopt);

  // A digit the sentence engine committed keeps the next full stop a full stop, once.
  External(51, u"3");
  // The full stop after a digit uses up that memory, as in 3.14, so the second one is Chinese
  // again.
  EXPECT_EQ(session.ResolveSentenceSuffix(190, false, settings), u".");
  EXPECT_EQ(session.ResolveSentenceSuffix(190, false, settings), u"。");
}

TEST_F(ChineseInputSessionTest, CommitsAreShapedWithTheSessionsOwnState) {
  Press(core::kVirtualKeyA);
  EXPECT_EQ(Press(core::kVirtualKeySpace).commit, u"你");
  Press('C');
  // Code c holds the repeat macro, and its commit is replaced by 你 from the send history.
  EXPECT_EQ(Press(core::kVirtualKeySpace).commit, u"你") << "the repeat macro sees the last commit";

  Press('J');
  const PostProcessResult action = Press(core::kVirtualKeySpace);
  // The add-word macro is reported as an action for the caller to carry out, so there is no text
  // to commit.
  EXPECT_EQ(action.action, kOutputAddWord);
  EXPECT_TRUE(action.commit.empty());

  External(51, u"3");
  EXPECT_EQ(Press(core::kVirtualKeyPeriod).commit, u".");
  // Clear drops the pending input of the composition; the output state and history belong to the
  // session and are not passed to it.
  session.Composition().Clear();
  EXPECT_EQ(Press(core::kVirtualKeyPeriod).commit, u"。") << "history and state outlive Clear";
}

}  // namespace
}  // namespace tolvane::core::testing
