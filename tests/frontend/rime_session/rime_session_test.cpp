// The Rime session on real librime: typing, paging and committing into a document, the guards
// of every action, modifier taps and the maintenance hooks.

#include <algorithm>
#include <functional>

#include "platform/key_codes.h"
#include "rime_engine_fixture.h"
#include "rime_session_fixture.h"

namespace tolvane::frontend::testing {
namespace {

using platform::kModifierCapsLock;
using platform::kModifierShift;

TEST_F(RimeSessionTest, TypesPagesAndCommitsOnce) {
  EXPECT_EQ(typeKeys(u"nihao"), 5);
  const std::vector<std::u16string> firstPage = session_->candidateStrings();
  ASSERT_FALSE(firstPage.empty());
  EXPECT_EQ(firstPage[0], u"你好");
  EXPECT_FALSE(session_->raw().empty());
  // The document shows exactly what raw() returns, while positioningInput() is compared with the
  // letters as they were typed.
  EXPECT_EQ(client_.markedText(), session_->raw());
  EXPECT_EQ(session_->positioningInput(), u"nihao");
  EXPECT_EQ(session_->preeditCaret(), session_->raw().size());
  const auto labels = session_->candidateLabels();
  ASSERT_TRUE(labels);
  ASSERT_EQ(labels->size(), firstPage.size());
  EXPECT_EQ(labels->front(), u"1");

  // The flag true pages back and false pages forward. Going back is refused on page 0, then the
  // index runs 0, 1, 0. Each call reads the revision anew, so none can be refused as stale.
  ASSERT_TRUE(session_->hasNextPage());
  EXPECT_FALSE(session_->changePageBackward(true, session_->revision(), client_));
  ASSERT_TRUE(session_->changePageBackward(false, session_->revision(), client_));
  EXPECT_EQ(session_->pageIndex(), 1u);
  EXPECT_NE(session_->candidateStrings(), firstPage);
  ASSERT_TRUE(session_->changePageBackward(true, session_->revision(), client_));
  EXPECT_EQ(session_->pageIndex(), 0u);
  EXPECT_EQ(session_->candidateStrings(), firstPage);
  // Paging must not insert anything. With the count still 0 here, the single insert found below
  // belongs to the selection alone.
  EXPECT_EQ(client_.insertCount(), 0u);

  ASSERT_TRUE(session_->selectCandidate(0, session_->revision(), client_));
  EXPECT_EQ(client_.committed(), u"你好");
  EXPECT_EQ(client_.insertCount(), 1u);
  EXPECT_TRUE(session_->raw().empty());
  EXPECT_TRUE(client_.markedText().empty());
  EXPECT_TRUE(session_->candidateStrings().empty());
  EXPECT_EQ(session_->recentCommittedText(), u"你好");
}

TEST_F(RimeSessionTest, RefusesAForeignClientAStaleRevisionAndAnInactiveSession) {
  ASSERT_EQ(typeKeys(u"ni"), 2);
  const rime::RimeOptionEntry fullShape = entry("full_shape", true);
  FakeTextClient other;
  struct Attempt {
    const char* what;
    // False for a key event, which carries no revision and so can't be tried with a stale one.
    bool quotesRevision;
    std::function<bool(TolvaneRimeSession&, platform::TextClient&, std::uint64_t)> act;
  };
  const std::vector<Attempt> attempts = {
      {"key", false, [](auto& s, auto& c, auto) { return s.handleEvent(CharacterKey(u'h'), c); }},
      {"select", true, [](auto& s, auto& c, auto r) { return s.selectCandidate(0, r, c); }},
      {"page", true, [](auto& s, auto& c, auto r) { return s.changePageBackward(false, r, c); }},
      {"unlearn", true,
       [](auto& s, auto& c, auto r) { return s.requestCandidateDeletion(0, r, c); }},
      {"switch", true, [&](auto& s, auto& c, auto r) { return s.chooseOption(fullShape, r, c); }},
  };
  // Taken after the switch entry was looked up and before the first attempt, so that any change
  // found after the loop was caused by a refused action.
  const std::uint64_t revision = session_->revision();
  const std::u16string raw = session_->raw();
  for (const Attempt& attempt : attempts) {
    // The foreign client is tried with the current revision, and the stale revision with the right
    // client, so each refusal has a single cause.
    EXPECT_FALSE(attempt.act(*session_, other, revision)) << attempt.what;
    if (attempt.quotesRevision) {
      EXPECT_FALSE(attempt.act(*session_, client_, revision - 1)) << attempt.what;
    }
  }
  // Five foreign and four stale attempts must leave revision, code and both documents as they
  // were.
  EXPECT_EQ(session_->revision(), revision);
  EXPECT_EQ(session_->raw(), raw);
  EXPECT_TRUE(other.calls().empty());
  EXPECT_TRUE(client_.committed().empty());

  // Deactivating blocks keys and selection but keeps the composition: after activate, candidate 0
  // can be chosen without typing anything again.
  session_->deactivate(client_);
  EXPECT_FALSE(session_->handleEvent(CharacterKey(u'h'), client_));
  EXPECT_FALSE(session_->selectCandidate(0, session_->revision(), client_));
  session_->activate(client_);
  EXPECT_TRUE(session_->selectCandidate(0, session_->revision(), client_));
  EXPECT_FALSE(client_.committed().empty());
}

TEST_F(RimeSessionTest, OnlyAQuickLoneShiftTapReachesTheEngine) {
  struct Gesture {
    const char* what;
    double held;
    bool letter;     // a letter typed while Shift is down
    bool bothSides;  // the right Shift pressed and released meanwhile
    bool toggles;
  };
  // The times lie on both sides of the limit: 0.3 still toggles and 0.6 no longer does. The
  // gestures run on one session, so the second tap undoes the first, and the last three must leave
  // the mode where those two put it.
  const Gesture gestures[] = {
      {"a quick tap", 0.2, false, false, true},
      {"a second quick tap", 0.3, false, false, true},
      {"held too long", 0.6, false, false, false},
      {"a letter in between", 0.1, true, false, false},
      {"both Shift keys", 0.1, false, true, false},
  };
  constexpr auto kBoth = kModifierShift | platform::kDeviceLeftShift | platform::kDeviceRightShift;
  for (const Gesture& gesture : gestures) {
    const bool before = session_->chinese();
    // Shift itself is never consumed, neither going down nor coming up, even when the tap toggles
    // the mode. The application therefore sees both events.
    EXPECT_FALSE(session_->handleEvent(LeftShift(true), client_)) << gesture.what;
    if (gesture.letter) {
      const platform::KeyEvent letter = CharacterKey(u'A');
      session_->handleEvent(letter, client_);
      session_->handleEvent(KeyUp(letter), client_);
    }
    if (gesture.bothSides) {
      // Press and release of the right Shift have the same key code, and only the flags tell them
      // apart: both device bits are set when it goes down, and the left one alone remains when it
      // comes up.
      session_->handleEvent(FlagsKey(platform::kKeyCodeRightShift, kBoth), client_);
      session_->handleEvent(
          FlagsKey(platform::kKeyCodeRightShift, kModifierShift | platform::kDeviceLeftShift),
          client_);
    }
    // The clock doesn't move between the two Shift events except here, so the session measures
    // exactly the listed time.
    now_ += gesture.held;
    EXPECT_FALSE(session_->handleEvent(LeftShift(false), client_)) << gesture.what;
    // The mode is compared with the one read before this gesture and not with a fixed value,
    // because earlier gestures have changed it.
    EXPECT_EQ(session_->chinese(), gesture.toggles ? !before : before) << gesture.what;
    now_ += 1;
  }
}

TEST_F(RimeSessionTest, CapsLockPassesKeysToTheApplication) {
  EXPECT_FALSE(
      session_->handleEvent(FlagsKey(platform::kKeyCodeCapsLock, kModifierCapsLock), client_));
  // The lock is seen both in the flags event and in the letter's own modifiers. After the event
  // with no flags the same letter is composed again, so the lock leaves nothing behind.
  EXPECT_FALSE(session_->handleEvent(CharacterKey(u'n', kModifierCapsLock), client_));
  EXPECT_TRUE(session_->raw().empty());
  EXPECT_FALSE(session_->handleEvent(FlagsKey(platform::kKeyCodeCapsLock, 0), client_));
  EXPECT_EQ(typeKeys(u"n"), 1);
  EXPECT_EQ(session_->raw(), u"n");
}

TEST_F(RimeSessionTest, KeyUpOfAKeyNeverSentIsNotConsumed) {
  // The session never saw this key go down, so the release belongs to whoever received the press.
  EXPECT_FALSE(session_->handleEvent(KeyUp(CharacterKey(u'n')), client_));
  EXPECT_TRUE(session_->raw().empty());
}

TEST_F(RimeSessionTest, TheEngineSwitcherOpensByHotKeyAndReportsAChosenSchemaOnce) {
  EXPECT_FALSE(session_->handleEvent(CharacterKey(u'c', platform::kModifierControl), client_))
      << "Control+C while idle belongs to the application";
  std::vector<std::string> changes;
  session_->setSchemaChangedHandler([&](const std::string& id) { changes.push_back(id); });
  for (const platform::KeyEvent& hotKey :
       {CodeKey(platform::kKeyCodeF4), CharacterKey(u'`', platform::kModifierControl)}) {
    session_->handleEvent(hotKey, client_);
    ASSERT_TRUE(session_->compositionMenuActive());
    EXPECT_FALSE(session_->candidateStrings().empty());
    // The call list covers the whole test so far, so in the second round this also proves that
    // commitRaw closed the first switcher without writing.
    EXPECT_TRUE(client_.calls().empty()) << "the switcher never writes to the document";
    session_->commitRaw(client_);
    EXPECT_FALSE(session_->compositionMenuActive());
  }
  session_->handleEvent(CodeKey(platform::kKeyCodeF4), client_);
  const std::vector<std::u16string> schemas = session_->candidateStrings();
  // The schema is looked up by its title, so the test doesn't depend on the order in which the
  // engine lists schemas. The distance from the start is the candidate index to select.
  const auto tung = std::find(schemas.begin(), schemas.end(), u"桐码");
  ASSERT_NE(tung, schemas.end());
  ASSERT_TRUE(session_->selectCandidate(static_cast<std::size_t>(tung - schemas.begin()),
                                        session_->revision(), client_));
  EXPECT_FALSE(session_->compositionMenuActive());
  // A single entry also shows that opening and closing the switcher twice before reported no
  // change.
  EXPECT_EQ(changes, std::vector<std::string>{"tung"});
  EXPECT_EQ(session_->schemaName(), "tung");
  EXPECT_EQ(typeKeys(u"a"), 1);
  EXPECT_EQ(session_->candidateStrings().at(0), u"工");
  // The first key in the new schema must not report the same change a second time.
  EXPECT_EQ(changes.size(), 1u);
}

// Punctuation that commits an action word, and one that merely contains it.
constexpr char kActionSchema[] = R"(schema:
  schema_id: actiony
  name: Actiony
engine:
  processors: [punctuator, speller, express_editor]
  segmentors: [abc_segmentor, punct_segmentor]
  translators: [punct_translator, echo_translator]
punctuator:
  half_shape:
    "/": "{隐藏候选}"
    ",": "{加词}。"
)";

TEST_F(RimeSessionTest, AnActionWordGoesToTheActionHandlerInsteadOfTheDocument) {
  // The schema has to be deployed before a session can be made for its id.
  ASSERT_TRUE(rime::testing::DeploySchemaSource("actiony", kActionSchema));
  FakeTextClient document;
  const auto session = TolvaneRimeSession::Make("actiony", document);
  session->activate(document);
  std::vector<std::u16string> actions;
  session->setActionHandler([&](const std::u16string& action) { actions.push_back(action); });

  // The key is consumed although nothing reaches the document: the committed text is exactly an
  // action word, so it goes to the handler and isn't recorded as recent text either.
  EXPECT_TRUE(session->handleEvent(CharacterKey(u'/'), document));
  EXPECT_EQ(actions, std::vector<std::u16string>{u"{隐藏候选}"});
  EXPECT_EQ(document.insertCount(), 0u);
  EXPECT_TRUE(session->recentCommittedText().empty());

  // Here the commit is the action word followed by 。, so it is ordinary text and is inserted
  // whole, braces included. The handler's list stays at one entry.
  EXPECT_TRUE(session->handleEvent(CharacterKey(u','), document));
  EXPECT_EQ(document.committed(), u"{加词}。");
  EXPECT_EQ(actions.size(), 1u);
}

TEST_F(RimeSessionTest, UnlearningRemovesTheChosenCandidateNotTheHighlightedOne) {
  // Two learned words of "ni" rise to the top of the page, the later one first.
  std::vector<std::u16string> learned;
  // The indexes differ because the first pick reorders the page: when candidate 3 rises to the
  // top, the old 0 to 2 move to 1 to 3, and index 4 still holds a word that wasn't picked.
  for (std::size_t pick : {3u, 4u}) {
    ASSERT_EQ(typeKeys(u"ni"), 2);
    learned.push_back(session_->candidateStrings().at(pick));
    ASSERT_TRUE(session_->selectCandidate(pick, session_->revision(), client_));
  }
  ASSERT_EQ(typeKeys(u"ni"), 2);
  // The page now begins with learned[1], learned[0], and the highlight is on 0. Deleting index 1
  // therefore tells the chosen candidate from the highlighted one.
  ASSERT_EQ(session_->candidateStrings().at(1), learned[0]);
  ASSERT_EQ(session_->highlightedCandidateIndex(), 0u);

  ASSERT_TRUE(session_->requestCandidateDeletion(1, session_->revision(), client_));
  EXPECT_FALSE(session_->requestCandidateDeletion(99, session_->revision(), client_));
  // Ends the composition, so that the candidates compared below come from a new lookup and not
  // from the page that was open during the deletion.
  EXPECT_TRUE(session_->handleEvent(CodeKey(platform::kKeyCodeEscape), client_));
  ASSERT_EQ(typeKeys(u"ni"), 2);
  EXPECT_EQ(session_->candidateStrings().at(0), learned[1]);
  EXPECT_NE(session_->candidateStrings().at(1), learned[0]);
}

TEST_F(RimeSessionTest, MaintenanceReleasesTheEngineSessionUntilResumed) {
  session_->releaseIdleRimeSession();
  EXPECT_TRUE(session_->blocked());
  EXPECT_EQ(session_->statusMessage(), kRimeSessionUnavailable);
  // Read after the release, so the greater value below proves that resuming itself moves the
  // revision on. An action quoting the released state is then stale.
  const std::uint64_t released = session_->revision();
  session_->resumeAfterMaintenance();
  EXPECT_FALSE(session_->blocked());
  EXPECT_EQ(session_->statusMessage(), "");
  EXPECT_GT(session_->revision(), released);
  // Resuming is enough to type again; the session needs no second activate.
  EXPECT_EQ(typeKeys(u"ni"), 2);
  EXPECT_FALSE(session_->candidateStrings().empty());
}

TEST_F(RimeSessionTest, RetiringRemovesTheMarkedTextOnce) {
  ASSERT_EQ(typeKeys(u"ni"), 2);
  ASSERT_FALSE(client_.markedText().empty());
  // The marked text is removed and not committed. True is returned only by the call that retires
  // the session, so repeating it gives false and is harmless to the document.
  EXPECT_TRUE(session_->retireDiscardingComposition(client_));
  EXPECT_TRUE(session_->retired());
  EXPECT_FALSE(session_->active());
  EXPECT_TRUE(client_.markedText().empty());
  EXPECT_TRUE(client_.committed().empty());
  EXPECT_FALSE(session_->retireDiscardingComposition(client_));
}

}  // namespace
}  // namespace tolvane::frontend::testing
