/*
 * Follows key events through the sentence session to the document's marked text, inserted text and
 * notices, over the scripted back end. Keys are answered at once while their updates arrive later
 * on the main loop, so the tests pump or settle before they judge the result. A closed gate holds
 * one key in the worker, which makes queueing, cancellation and busy states repeatable. A document
 * write made to fail ends the host; the session must then drop the code, tell the user once and
 * serve the next key.
 */
#include "frontend/sentence_session/sentence_session.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "sentence_session_fixture.h"

namespace tolvane::frontend::testing {
namespace {

TEST_F(SentenceSessionTest, BurstThenSpaceCommitsOnceInOrder) {
  gate_->close();  // the worker holds the first key; the rest of the burst queues behind it
  ASSERT_TRUE(type(u"n"));
  EXPECT_EQ(client_.markedText(), u"n") << "the first letter shows before any update";
  // The first Space commits "ni" and the second "hao", though both are typed before the worker has
  // finished "n". That makes two insertions, "[ni]" and "[hao]".
  ASSERT_TRUE(type(u"i hao "));
  EXPECT_EQ(client_.committed(), u"");
  gate_->open();

  ASSERT_TRUE(pumpUntil([&] { return client_.committed() == u"[ni][hao]"; }));
  // Settling after the text already matched gives a late second commit the chance to show itself.
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.committed(), u"[ni][hao]");
  EXPECT_EQ(client_.insertCount(), 2u);
  EXPECT_EQ(client_.markedText(), u"");
  EXPECT_EQ(session_->raw(), u"");
}

TEST_F(SentenceSessionTest, PunctuationAndEnglishArriveInOrder) {
  gate_->close();
  ASSERT_TRUE(type(u"ni,"));
  // chinese() changes with the request, before the host has confirmed it; the switch itself waits
  // behind the comma.
  ASSERT_TRUE(session_->setChinese(false, client_));
  EXPECT_FALSE(session_->chinese());
  ASSERT_TRUE(type(u"ok")) << "English keys queue behind the pending sentence work";
  gate_->open();

  ASSERT_TRUE(pumpUntil([&] { return client_.committed() == u"[ni]，ok"; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.committed(), u"[ni]，ok");
  // The comma writes the code and its mark together as "[ni]，"; "o" and "k" follow one by one,
  // which makes three insertions.
  EXPECT_EQ(client_.insertCount(), 3u);
  EXPECT_FALSE(key(CharacterKey(u'x'))) << "with nothing pending English goes to the application";
  EXPECT_FALSE(session_->chinese());
}

TEST_F(SentenceSessionTest, EscapeAbandonsACommitInProgress) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  ASSERT_EQ(client_.markedText(), u"ab");

  gate_->close();
  ASSERT_TRUE(key(CodeKey(platform::kKeyCodeSpace)));
  // Escape must come while the Space is inside the gate; earlier or later there would be no commit
  // in progress to abandon.
  ASSERT_TRUE(pumpUntil([&] { return gate_->waiting(); })) << "the commit is being computed";
  const std::uint64_t revision = session_->revision();
  EXPECT_TRUE(key(CodeKey(platform::kKeyCodeEscape)));
  EXPECT_GT(session_->revision(), revision);

  // The gate stays closed on purpose: the session can settle only because the cancellation
  // releases the held Space. The back end kept "ab", so code and mark are as before.
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.committed(), u"");
  EXPECT_EQ(client_.insertCount(), 0u);
  EXPECT_EQ(client_.markedText(), u"ab");
  EXPECT_EQ(session_->raw(), u"ab");
  EXPECT_TRUE(notices_.empty());
}

// The application ended the composition itself: the code goes, and nothing is written for it.
TEST_F(SentenceSessionTest, AResetDropsTheCodeWithoutWritingIt) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  ASSERT_EQ(client_.markedText(), u"ab");

  session_->discardComposition(client_);
  // The mark goes during the call itself; the checks after settling make sure that no late update
  // brings it back or inserts anything.
  EXPECT_EQ(client_.markedText(), u"");
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.insertCount(), 0u);
  EXPECT_EQ(client_.markedText(), u"");
  EXPECT_EQ(session_->raw(), u"");

  // "[c]" rather than "[abc]" shows that the host has forgotten the old code too.
  ASSERT_TRUE(type(u"c "));
  ASSERT_TRUE(pumpUntil([&] { return client_.committed() == u"[c]"; }));
}

TEST_F(SentenceSessionTest, HostFailureShowsTheNoticeOnceAndTheNextKeyWorks) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  client_.failNextWrites(1);  // the commit of "[ab]" fails half-way: the host must go
  ASSERT_TRUE(key(CodeKey(platform::kKeyCodeSpace)));
  ASSERT_TRUE(pumpUntil([&] { return !notices_.empty(); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(notices_, std::vector<std::string>{kLostInputNotice});
  EXPECT_EQ(session_->raw(), u"");

  // No new session is made: the next letter alone must bring up a working host, and a good commit
  // must not repeat the notice.
  ASSERT_TRUE(type(u"c"));
  ASSERT_TRUE(pumpUntil([&] { return client_.markedText() == u"c"; }));
  ASSERT_TRUE(type(u" "));
  ASSERT_TRUE(pumpUntil([&] { return client_.committed() == u"[c]"; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(notices_.size(), 1u);
}

// A host that ends takes its composition with it, and the composition's marked text with it
// out of the document: nothing else would ever replace or remove it.
TEST_F(SentenceSessionTest, AnEndedHostLeavesNoMarkedTextBehind) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  // Only one write fails, so the later removal of the old "ab" mark can succeed.
  client_.failNextWrites(1);  // the mark of "abc" fails: the host must go
  ASSERT_TRUE(type(u"c"));
  ASSERT_TRUE(pumpUntil([&] { return !notices_.empty(); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(session_->raw(), u"");
  EXPECT_EQ(client_.markedText(), u"");
  EXPECT_EQ(notices_, std::vector<std::string>{kLostInputNotice});
}

// A requested commit writes "ab" while the document still marks it. Once the application has ended
// the mark, the text is out of the session's hands and writing it would put it there a second
// time. Either way the code ends empty and the session idle.
TEST_F(SentenceSessionTest, RequestedCommitIsNotDoubledWhenTheClientDroppedTheMark) {
  const struct {
    const char* name;
    bool clientKeepsMark;
    std::u16string committed;
  } cases[] = {{"marked text still shown", true, u"ab"}, {"marked text gone", false, u""}};
  for (const auto& test : cases) {
    SentenceDocument document;
    const auto session = makeSession(document);
    for (char16_t c : std::u16string_view(u"ab"))
      ASSERT_TRUE(session->handleEvent(CharacterKey(c), document));
    ASSERT_TRUE(settle(*session));
    if (!test.clientKeepsMark)
      document.setMarkedText(u"", {0, 0}, {});  // the application ended the composition itself
    session->commitRaw(document);
    ASSERT_TRUE(settle(*session));
    EXPECT_EQ(document.committed(), test.committed) << test.name;
    EXPECT_EQ(session->raw(), u"") << test.name;
    EXPECT_TRUE(session->idle()) << test.name;
    session->closeDocument();
  }
}

TEST_F(SentenceSessionTest, NoticeOfAnInactiveSessionWaitsForActivation) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  gate_->close();
  ASSERT_TRUE(type(u" "));
  // The Space is still held here, so the commit fails only after the session has become inactive.
  // The notice must be kept, not lost, and shown on the next activation.
  session_->deactivate(client_);
  client_.failNextWrites(1);
  gate_->open();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(notices_.empty());
  session_->activate(client_);
  EXPECT_EQ(notices_, std::vector<std::string>{kLostInputNotice});
  EXPECT_EQ(session_->runtimeStatus(), kLostInputNotice);
}

TEST_F(SentenceSessionTest, ModeFallsBackToTheConfirmedOneWhenTheHostDies) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  gate_->close();
  ASSERT_TRUE(type(u" "));
  // Queued behind the held Space. When that commit fails the host ends with the switch still
  // waiting, so the mode returns to the last confirmed one, Chinese, and "c" composes again.
  ASSERT_TRUE(session_->setChinese(false, client_));
  EXPECT_FALSE(session_->chinese());
  client_.failNextWrites(1);  // the commit fails; the switch behind it is never confirmed
  gate_->open();
  ASSERT_TRUE(pumpUntil([&] { return !notices_.empty(); }));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(session_->chinese());
  ASSERT_TRUE(type(u"c"));
  ASSERT_TRUE(pumpUntil([&] { return client_.markedText() == u"c"; }));
}

TEST_F(SentenceSessionTest, IdleOnlyWithoutOutstandingInput) {
  EXPECT_TRUE(session_->idle());
  gate_->close();
  EXPECT_FALSE(key(CharacterKey(u'1'))) << "a digit with nothing composed goes to the application";
  // The refused digit still goes to the worker as an observed key, and the gate holds it there.
  // Such a key has no result for the document, so it does not make the session busy.
  ASSERT_TRUE(pumpUntil([&] { return gate_->waiting(); }));
  EXPECT_TRUE(session_->idle()) << "only an observed key is outstanding";

  // This letter queues behind the held digit. Now input is outstanding, and retiring is refused
  // rather than losing it.
  ASSERT_TRUE(type(u"a"));
  EXPECT_FALSE(session_->idle());
  EXPECT_FALSE(session_->retireDiscardingComposition(client_));
  gate_->open();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(session_->idle());
  EXPECT_EQ(client_.markedText(), u"a");

  // With the session idle, retiring may drop the composed "a"; from then on keys are left to the
  // application.
  EXPECT_TRUE(session_->retireDiscardingComposition(client_));
  EXPECT_EQ(client_.markedText(), u"");
  EXPECT_TRUE(session_->retired());
  EXPECT_FALSE(key(CharacterKey(u'b')));
}

TEST_F(SentenceSessionTest, ForeignClientIsRefused) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  ASSERT_EQ(session_->candidateStrings(), std::vector<std::u16string>{u"[ab]"});
  SentenceDocument other;
  // Activating with another client must not move the session over to it; session_ stays bound to
  // client_.
  session_->activate(other);
  const std::uint64_t revision = session_->revision();
  const std::size_t applied = gate_->applied();

  struct Case {
    const char* name;
    std::function<bool(TolvaneSentenceSession&, platform::TextClient&)> act;
  };
  // Every entry point that takes a client is tried with the foreign one. Discarding and committing
  // return nothing, so their entries report false themselves and are judged by the checks after
  // the loop.
  const Case cases[] = {
      {"key", [](auto& s, auto& c) { return s.handleEvent(CharacterKey(u'c'), c); }},
      {"space",
       [](auto& s, auto& c) { return s.handleEvent(CodeKey(platform::kKeyCodeSpace), c); }},
      {"select", [=](auto& s, auto& c) { return s.selectCandidate(0, revision, c); }},
      {"page", [=](auto& s, auto& c) { return s.changePageBackward(false, revision, c); }},
      {"mode", [](auto& s, auto& c) { return s.setChinese(false, c); }},
      {"retire", [](auto& s, auto& c) { return s.retireDiscardingComposition(c); }},
      {"reset",
       [](auto& s, auto& c) {
         s.discardComposition(c);
         return false;
       }},
      {"commit",
       [](auto& s, auto& c) {
         s.commitRaw(c);
         return false;
       }},
  };
  for (const Case& test : cases)
    EXPECT_FALSE(test.act(*session_, other)) << test.name;
  ASSERT_TRUE(settle());
  EXPECT_EQ(gate_->applied(), applied) << "no key reached the host";
  EXPECT_TRUE(other.calls().empty());
  EXPECT_EQ(session_->revision(), revision);
  EXPECT_TRUE(session_->chinese());

  // The revision read before the loop is still accepted, which also shows that the refused calls
  // changed nothing.
  EXPECT_TRUE(session_->selectCandidate(0, revision, client_)) << "its own client is served";
  ASSERT_TRUE(pumpUntil([&] { return client_.committed() == u"[ab]"; }));
}

TEST_F(SentenceSessionTest, StaleOrBusySelectionPushesNothing) {
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  const std::uint64_t revision = session_->revision();
  const std::size_t applied = gate_->applied();
  // First a revision that is not the current one, then an index past the single candidate "[ab]".
  EXPECT_FALSE(session_->selectCandidate(0, revision + 1, client_));
  EXPECT_FALSE(session_->selectCandidate(1, revision, client_));
  gate_->close();
  ASSERT_TRUE(type(u"c"));
  ASSERT_TRUE(pumpUntil([&] { return gate_->waiting(); }));
  // Here revision and index both fit, but "c" is still being worked on, so the candidates shown
  // may be about to change and the selection is refused.
  EXPECT_FALSE(session_->selectCandidate(0, session_->revision(), client_));
  // The held letter is already counted, because the back end counts before the gate.
  EXPECT_EQ(gate_->applied(), applied + 1) << "only the letter was pushed";
  EXPECT_TRUE(session_->setChinese(true, client_)) << "the mode asked for is the current one";
  EXPECT_EQ(gate_->applied(), applied + 1);
}

TEST_F(SentenceSessionTest, FailedFirstMarkLeavesNoWriteInProgress) {
  // A lost host first, so that the next first mark asks for the marked range it follows.
  ASSERT_TRUE(type(u"ab"));
  ASSERT_TRUE(settle());
  client_.failNextWrites(1);
  ASSERT_TRUE(key(CodeKey(platform::kKeyCodeSpace)));
  ASSERT_TRUE(pumpUntil([&] { return !notices_.empty(); }));
  ASSERT_TRUE(settle());

  gate_->close();
  // The next reading of the marked range throws, so the first mark of "c" fails before anything is
  // written.
  client_.failNextMarkedRange();
  ASSERT_TRUE(type(u"c"));  // the first mark fails; the key stays with the host
  // Requested while "c" is still held. The commit writes the bare code "c", not "[c]", and would
  // be refused or stuck if the failed mark still counted as a write in progress.
  session_->commitRaw(client_);
  gate_->open();
  ASSERT_TRUE(pumpUntil([&] { return client_.committed() == u"c"; }))
      << "the commit request was taken although the first mark failed";
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.markedText(), u"");
}

}  // namespace
}  // namespace tolvane::frontend::testing
