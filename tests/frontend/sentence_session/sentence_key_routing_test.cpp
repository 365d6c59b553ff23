/*
 * Sends keys to sentence sessions and checks whether each key is consumed, what is committed and
 * what stays marked. Updates reach the document later than the key call returns, so the tests wait
 * with settle or pumpUntil. Closing gate_ holds the updates back while further keys are sent, and
 * opening it lets them through.
 */
#include <gtest/gtest.h>

#include "frontend/sentence_session/sentence_session.h"
#include "platform/key_codes.h"
#include "sentence_session_fixture.h"

namespace tolvane::frontend::testing {
namespace {

using SentenceKeyRoutingTest = SentenceSessionTest;

TEST_F(SentenceKeyRoutingTest, KeysThatBelongToTheApplication) {
  const struct {
    const char* name;
    std::u16string composed;
    platform::KeyEvent event;
    bool consumed;
    std::u16string committed;
  } cases[] = {
      {"Return without a composition", u"", CodeKey(platform::kKeyCodeReturn), false, u""},
      {"Return after the letters it follows", u"ab", CodeKey(platform::kKeyCodeReturn), true,
       u"ab"},
      {"Left during a composition", u"ab", CodeKey(platform::kKeyCodeLeftArrow), false, u""},
      {"Right during a composition", u"ab", CodeKey(platform::kKeyCodeRightArrow), false, u""},
      {"Page Down with bracket paging", u"ab", CodeKey(platform::kKeyCodePageDown), false, u""},
      {"digit with nothing composed", u"", CharacterKey(u'1'), false, u""},
      {"Control chord during a composition", u"ab", CharacterKey(u'c', platform::kModifierControl),
       false, u""},
      {"capital letter with nothing composed", u"", CharacterKey(u'A'), false, u""},
      {"Space with nothing composed", u"", CodeKey(platform::kKeyCodeSpace), false, u""},
  };
  for (const auto& test : cases) {
    // Each case has its own document and session, so no composition carries over from the case
    // before.
    SentenceDocument document;
    const auto session = makeSession(document);
    for (char16_t c : test.composed)
      ASSERT_TRUE(session->handleEvent(CharacterKey(c), document)) << test.name;
    // The key follows the letters without a wait, so Return has to deliver ab although its updates
    // may not have arrived yet.
    EXPECT_EQ(session->handleEvent(test.event, document), test.consumed) << test.name;
    ASSERT_TRUE(settle(*session));
    EXPECT_EQ(document.committed(), test.committed) << test.name;
    // A key left to the application must not disturb the composition: after Left, ab is still
    // marked. Only the consumed Return empties it.
    EXPECT_EQ(document.markedText(), test.consumed ? u"" : test.composed) << test.name;
    session->closeDocument();
  }
}

TEST_F(SentenceKeyRoutingTest, ReturnGoesToTheApplicationWhenUpdatesAreLate) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  gate_->close();
  ASSERT_TRUE(type(u"c"));
  // With the gate closed the update for c can't arrive, so Return is handed to the application. It
  // isn't kept for later either: once the gate opens, abc is marked and nothing is committed.
  EXPECT_FALSE(key(CodeKey(platform::kKeyCodeReturn))) << "the letter before it never arrived";
  gate_->open();
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.markedText(), u"abc");
  EXPECT_EQ(client_.committed(), u"");
}

TEST_F(SentenceKeyRoutingTest, CapsLockCommitsTheCompositionOnce) {
  ASSERT_TRUE(type(u"ab"));
  EXPECT_FALSE(key(FlagsKey(platform::kKeyCodeCapsLock, platform::kModifierCapsLock)));
  // Checked before any settle, so the commit must have happened within the key call itself.
  EXPECT_EQ(client_.committed(), u"ab") << "delivered before the key returns";
  ASSERT_TRUE(type(u"cd"));
  ASSERT_TRUE(settle());
  // The same flags as before mean that the lock didn't change, so cd goes on composing and isn't
  // committed.
  EXPECT_FALSE(key(FlagsKey(platform::kKeyCodeCapsLock, platform::kModifierCapsLock)))
      << "no change";
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.committed(), u"ab");
  EXPECT_EQ(client_.markedText(), u"cd");
}

// A document that reports no text before a caret it claims to have after three units.
class UnreadableDocument : public SentenceDocument {
 public:
  // Stays three units ahead of the committed text: once [a] is in, the caret claims position 6.
  platform::TextRange selectedRange() const override { return {committed().size() + 3, 0}; }
};

// A document whose application reports no surrounding text; it counts forwarded BackSpaces.
class SilentDocument : public SentenceDocument {
 public:
  std::optional<platform::SurroundingText> surroundingText() const override { return std::nullopt; }
  bool deleteBackward(std::u16string_view text) override {
    // Adds the length of the text to be deleted, so removing the ] counts as 1.
    backSpaces += text.size();
    return true;
  }
  std::size_t backSpaces = 0;
};

TEST_F(SentenceKeyRoutingTest, BackspaceAfterACommitDeletesTheElementBeforeTheCaret) {
  SentenceDocument reported;
  SilentDocument silent;
  const struct {
    const char* name;
    SentenceDocument& document;
    std::optional<platform::TextRange> deleted;  // by a replacement, else by a BackSpace
  } cases[] = {
      {"reported text", reported, platform::TextRange{3, 1}},  // the "]" of "[ab]"
      {"no surrounding text", silent, std::nullopt},
  };
  for (const auto& test : cases) {
    const auto session = makeSession(test.document);
    // All four keys are taken while the gate is closed, so BackSpace is accepted before the commit
    // it follows has reached the document. It must act on [ab] afterwards and not on the
    // composition ab.
    gate_->close();
    for (const platform::KeyEvent& event :
         {CharacterKey(u'a'), CharacterKey(u'b'), CodeKey(platform::kKeyCodeSpace),
          CodeKey(platform::kKeyCodeDelete)}) {
      ASSERT_TRUE(session->handleEvent(event, test.document)) << test.name;
    }
    gate_->open();
    ASSERT_TRUE(pumpUntil([&] { return test.document.committed() == u"[ab]"; })) << test.name;
    ASSERT_TRUE(settle(*session));
    // With reported text the deletion is an insert of nothing over {3, 1}. The silent document
    // counts the BackSpace without recording a call, so its last call is still the insert of [ab].
    const FakeTextClient::Call& last = test.document.calls().back();
    if (test.deleted) {
      EXPECT_EQ(last.kind, FakeTextClient::Call::kInsert) << test.name;
      EXPECT_EQ(last.text, u"") << test.name;
      EXPECT_EQ(last.replacement, *test.deleted) << test.name;
    } else {
      EXPECT_EQ(silent.backSpaces, 1u);
      EXPECT_EQ(last.text, u"[ab]") << test.name;
    }
    session->closeDocument();
  }
  // Neither way of deleting counts as lost input.
  EXPECT_TRUE(notices_.empty());
}

TEST_F(SentenceKeyRoutingTest, UnreadableTextBeforeTheCaretEndsTheHostAfterThreeOffers) {
  UnreadableDocument document;
  const auto session = makeSession(document);
  gate_->close();
  for (const platform::KeyEvent& event :
       {CharacterKey(u'a'), CodeKey(platform::kKeyCodeSpace), CodeKey(platform::kKeyCodeDelete)})
    ASSERT_TRUE(session->handleEvent(event, document));
  gate_->open();
  // Waits for the notice, because the failed deletion changes nothing in the document that could
  // be waited for.
  ASSERT_TRUE(pumpUntil([&] { return !notices_.empty(); }));
  EXPECT_EQ(notices_, std::vector<std::string>{kLostInputNotice});
  EXPECT_EQ(document.committed(), u"[a]");
  // The one insert is [a] itself; a deletion by replacement would have made it two.
  EXPECT_EQ(document.insertCount(), 1u) << "nothing was deleted";
  session->closeDocument();
}

}  // namespace
}  // namespace tolvane::frontend::testing
