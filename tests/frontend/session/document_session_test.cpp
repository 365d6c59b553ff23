// The table session over a small table and the built-in 五笔86: typing, committing, paging,
// selection from the window, mode switches and a client that fails.
#include "frontend/session/document_session.h"

#include <gtest/gtest.h>

#include "catalog/settings/input_option_definitions.h"
#include "core/table/composition/candidate_pages.h"
#include "platform/key_codes.h"
#include "session_fixture.h"

namespace tolvane::frontend {
namespace {

using testing::CharacterKey;
using testing::CodeKey;
using testing::FakeTextClient;
using testing::KeyUp;
using testing::Type;

constexpr std::uint16_t kSpace = 49;

// "a" has seven candidates, which gives one full page of five and a second page of two. "ab"
// extends it to a longer code, and "c" has an action word in second place between two ordinary
// ones.
std::shared_ptr<const core::SchemaLexicon> SmallTable() {
  return testing::MakeSchema({
      {u"a", {u"工", u"式", u"戈", u"匠", u"节", u"东", u"世"}},
      {u"ab", {u"工人", u"式样"}},
      {u"c", {u"以", u"{加词}", u"比"}},
  });
}

class SessionTest : public ::testing::Test {
 protected:
  // The parameter lets a derived fixture run the same setup with other options. The session must
  // be activated before it accepts keys.
  explicit SessionTest(InputOptions options = catalog::TLDefaultInputOptions())
      : session_(std::make_shared<TolvaneDocumentSession>(SmallTable(), client_, options)) {
    session_->activate(client_);
  }

  bool press(const platform::KeyEvent& event) { return session_->handleEvent(event, client_); }

  FakeTextClient client_;
  std::shared_ptr<TolvaneDocumentSession> session_;
};

TEST_F(SessionTest, TypingShowsTheCodeAsMarkedTextWithItsCandidates) {
  EXPECT_EQ(Type(*session_, client_, u"a"), 1);
  EXPECT_EQ(client_.markedText(), u"a");
  EXPECT_EQ(session_->raw(), u"a");
  EXPECT_EQ(session_->candidateStrings(),
            (std::vector<std::u16string>{u"工", u"式", u"戈", u"匠", u"节"}));
  EXPECT_TRUE(session_->hasNextPage());
  // One annotation for each of the five candidates shown, not for all seven.
  EXPECT_EQ(session_->candidateAnnotations().size(), 5u);
  EXPECT_TRUE(client_.committed().empty());
}

// Space takes the first candidate, "2" and ";" the second, and the apostrophe the third. Each case
// has its own client and session, so one insertion and one step of the sequence number can be
// checked exactly.
TEST_F(SessionTest, EachCommitKeyCommitsItsCandidateOnceAndEndsTheMark) {
  struct Case {
    platform::KeyEvent key;
    std::u16string committed;
  };
  const Case cases[] = {
      {CodeKey(kSpace), u"工"},
      {CharacterKey(u'2'), u"式"},
      {CharacterKey(u';'), u"式"},
      {CharacterKey(u'\''), u"戈"},
  };
  for (const Case& c : cases) {
    FakeTextClient client;
    auto session = std::make_shared<TolvaneDocumentSession>(SmallTable(), client,
                                                            catalog::TLDefaultInputOptions());
    session->activate(client);
    Type(*session, client, u"a");
    const std::uint64_t before = session->committedTextSequence();
    EXPECT_TRUE(session->handleEvent(c.key, client));
    EXPECT_EQ(client.committed(), c.committed);
    EXPECT_EQ(client.insertCount(), 1u);
    EXPECT_TRUE(client.markedText().empty());
    EXPECT_TRUE(session->raw().empty());
    EXPECT_EQ(session->committedTextSequence(), before + 1);
    EXPECT_EQ(session->recentCommittedText(), c.committed);
  }
}

// The first argument is true for backward. From the first page backward is refused, as is a
// request with a revision that is not the current one; from the second and last page forward is
// refused too.
TEST_F(SessionTest, PagesThroughTheWindowAndRefusesBeyondEitherEnd) {
  Type(*session_, client_, u"a");
  const std::uint64_t revision = session_->revision();
  EXPECT_FALSE(session_->changePageBackward(true, revision, client_));
  EXPECT_FALSE(session_->changePageBackward(false, revision + 1, client_));
  ASSERT_TRUE(session_->changePageBackward(false, revision, client_));
  EXPECT_EQ(session_->pageIndex(), 1u);
  EXPECT_EQ(session_->candidateStrings(), (std::vector<std::u16string>{u"东", u"世"}));
  EXPECT_FALSE(session_->hasNextPage());
  // The revision is read anew so that the refusal comes from the missing third page and not from a
  // stale number.
  EXPECT_FALSE(session_->changePageBackward(false, session_->revision(), client_));
  // A typed page key pages the same way.
  EXPECT_TRUE(press(CharacterKey(u'[')));
  EXPECT_EQ(session_->pageIndex(), 0u);
  EXPECT_EQ(client_.markedText(), u"a");
}

// Paging from the window must work whichever keys the user has set for it. The empty committed
// text also shows that no page key ended up in the document as a character.
TEST(SessionPageKeysTest, WindowPagingTypesThePageKeyOfEachSetting) {
  for (const char* setting : {"[ ]", "- =", "PageUp/PageDown", "Shift Tab/Tab"}) {
    InputOptions options = catalog::TLDefaultInputOptions();
    options["pageKeys"] = setting;
    FakeTextClient client;
    auto session = std::make_shared<TolvaneDocumentSession>(SmallTable(), client, options);
    session->activate(client);
    Type(*session, client, u"a");
    ASSERT_TRUE(session->changePageBackward(false, session->revision(), client)) << setting;
    EXPECT_EQ(session->pageIndex(), 1u) << setting;
    ASSERT_TRUE(session->changePageBackward(true, session->revision(), client)) << setting;
    EXPECT_EQ(session->pageIndex(), 0u) << setting;
    EXPECT_TRUE(client.committed().empty()) << setting;
  }
}

// The index counts from zero within the page shown: 4 is 节, the fifth candidate. Index 5 would be
// 东 in the whole list, but that is on the next page, so it is refused.
TEST_F(SessionTest, SelectFromTheWindowChecksClientRevisionAndIndex) {
  Type(*session_, client_, u"a");
  FakeTextClient other;
  const std::uint64_t revision = session_->revision();
  EXPECT_FALSE(session_->selectCandidate(1, revision, other));
  EXPECT_FALSE(session_->selectCandidate(1, revision + 1, client_));
  EXPECT_FALSE(session_->selectCandidate(5, revision, client_));   // beyond the page
  EXPECT_FALSE(session_->selectCandidate(10, revision, client_));  // beyond any page
  EXPECT_TRUE(client_.committed().empty());
  EXPECT_TRUE(session_->selectCandidate(4, revision, client_));
  EXPECT_EQ(client_.committed(), u"节");
  EXPECT_TRUE(client_.markedText().empty());
  EXPECT_FALSE(session_->selectCandidate(0, session_->revision(), client_));  // nothing typed
}

// Asking again with nothing changed gives the same number, while another scheme name or another
// page gives a new one. Numbers also rise across sessions, so content from two sessions cannot be
// taken for the same by its number.
TEST_F(SessionTest, ContentRevisionFollowsWhatIsPresented) {
  Type(*session_, client_, u"a");
  const std::uint64_t first = session_->candidateContentRevisionForScheme("小表");
  EXPECT_EQ(session_->candidateContentRevisionForScheme("小表"), first);
  EXPECT_NE(session_->candidateContentRevisionForScheme("另一表"), first);
  press(CharacterKey(u']'));
  const std::uint64_t paged = session_->candidateContentRevisionForScheme("小表");
  EXPECT_GT(paged, first);
  FakeTextClient client;
  auto other = std::make_shared<TolvaneDocumentSession>(SmallTable(), client,
                                                        catalog::TLDefaultInputOptions());
  EXPECT_GT(other->candidateContentRevisionForScheme("小表"), paged);  // one counter for all
}

// The letters "ab" are written as typed, not their candidate 工人. Afterwards the comma is left to
// the application instead of becoming a full-width mark, and asking for English again announces no
// second update.
TEST_F(SessionTest, SwitchingToEnglishWritesTheCodeAndPassesLaterKeys) {
  Type(*session_, client_, u"ab");
  int updates = 0;
  session_->setAppearanceUpdate([&] { ++updates; });
  ASSERT_TRUE(session_->setChinese(false, client_));
  EXPECT_FALSE(session_->chinese());
  EXPECT_EQ(client_.committed(), u"ab");
  EXPECT_TRUE(client_.markedText().empty());
  EXPECT_EQ(session_->recentCommittedText(), u"ab");
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(press(CharacterKey(u'a')));
  EXPECT_FALSE(press(CharacterKey(u',')));
  EXPECT_EQ(client_.committed(), u"ab");
  EXPECT_TRUE(session_->setChinese(false, client_));  // no change is still success
  EXPECT_EQ(updates, 1);
}

// The code has to be written before the mode may change. When the client refuses that write the
// switch fails as a whole, so the user stays in Chinese.
TEST_F(SessionTest, EnglishRefusedByTheClientKeepsChinese) {
  Type(*session_, client_, u"ab");
  client_.failNextWrites(1);
  EXPECT_FALSE(session_->setChinese(false, client_));
  EXPECT_TRUE(session_->chinese());
  EXPECT_TRUE(session_->raw().empty());  // the composition is dropped with the beep
}

TEST_F(SessionTest, AFailedWriteDropsTheCompositionAndKeepsTheRemainingMark) {
  Type(*session_, client_, u"ab");
  client_.failNextWrites(1);
  // The Space is still consumed although its write failed; otherwise the application would insert
  // a space of its own.
  EXPECT_TRUE(press(CodeKey(kSpace)));
  EXPECT_TRUE(session_->raw().empty());
  EXPECT_TRUE(client_.committed().empty());
  EXPECT_EQ(client_.markedText(), u"ab");  // the application still shows it
  const platform::TextRange marked = client_.markedRange();
  Type(*session_, client_, u"c");
  ASSERT_FALSE(client_.calls().empty());
  // The leftover "ab" no longer belongs to the session. The next mark is therefore placed at an
  // empty range just behind it: a leftover at location L with length 2 gives {L + 2, 0}, and "ab"
  // is not overwritten.
  EXPECT_EQ(client_.calls().back().replacement,
            (platform::TextRange{marked.location + marked.length, 0}));
  Type(*session_, client_, u"a");  // only the next write keeps it
  EXPECT_EQ(client_.calls().back().replacement, platform::TextRange{});
}

TEST_F(SessionTest, InactiveOrForeignRequestsChangeNothing) {
  FakeTextClient other;
  EXPECT_FALSE(session_->handleEvent(CharacterKey(u'a'), other));
  // An inactive session refuses keys and mode changes even from its own client, but deactivation
  // does not touch a composition already begun.
  session_->deactivate(client_);
  EXPECT_FALSE(press(CharacterKey(u'a')));
  EXPECT_FALSE(session_->setChinese(false, client_));
  EXPECT_TRUE(session_->raw().empty());
  session_->activate(client_);
  Type(*session_, client_, u"a");
  session_->deactivate(client_);
  session_->activate(client_);
  EXPECT_EQ(session_->raw(), u"a");  // the composition survives deactivation
}

TEST_F(SessionTest, RetiringRemovesOnlyTheSessionsMark) {
  EXPECT_TRUE(session_->retireDiscardingComposition(client_));  // nothing typed: touches nothing
  EXPECT_TRUE(client_.calls().empty());
  EXPECT_TRUE(session_->retired());
  // Retirement is final: activating afterwards has no effect.
  session_->activate(client_);
  EXPECT_FALSE(session_->active());

  FakeTextClient client;
  auto typing = std::make_shared<TolvaneDocumentSession>(SmallTable(), client,
                                                         catalog::TLDefaultInputOptions());
  typing->activate(client);
  Type(*typing, client, u"a");
  // The removal of the mark fails, so retiring reports false and the session stays in use, though
  // its code is gone. The second attempt, with a working client, removes the mark and succeeds
  // without inserting anything.
  client.failNextWrites(1);
  EXPECT_FALSE(typing->retireDiscardingComposition(client));
  EXPECT_FALSE(typing->retired());
  EXPECT_TRUE(typing->raw().empty());
  Type(*typing, client, u"a");
  EXPECT_TRUE(typing->retireDiscardingComposition(client));
  EXPECT_TRUE(client.markedText().empty());
  EXPECT_TRUE(client.committed().empty());
}

// The same quote key gives “ first and ” next, because the session remembers which one it sent
// last.
TEST_F(SessionTest, PunctuationWithNothingTypedGoesThroughTheSendHistory) {
  EXPECT_TRUE(press(CharacterKey(u',')));
  EXPECT_TRUE(press(CharacterKey(u'"')));
  EXPECT_TRUE(press(CharacterKey(u'"')));
  EXPECT_EQ(client_.committed(), u"，“”");
  EXPECT_FALSE(press(CodeKey(platform::kKeyCodeDelete)));     // Backspace passes to the application
  EXPECT_FALSE(press(CodeKey(platform::kKeyCodeLeftArrow)));  // so does an arrow
}

// An arrow and a Command shortcut belong to the application even in the middle of a code, and
// passing them on must not end or change the composition.
TEST_F(SessionTest, KeysWithoutAVirtualKeyPassWhileTheCodeStays) {
  Type(*session_, client_, u"a");
  EXPECT_FALSE(press(CodeKey(platform::kKeyCodeDownArrow)));
  EXPECT_FALSE(press(CharacterKey(u'a', platform::kModifierCommand)));
  EXPECT_EQ(session_->raw(), u"a");
  EXPECT_EQ(client_.markedText(), u"a");
}

// The event is consumed and commits 工 only because it changes the Caps Lock state. The same flags
// sent again are no change, so the second "a" stays composed.
TEST_F(SessionTest, CapsLockCommitsTheFirstCandidateOncePerChange) {
  Type(*session_, client_, u"a");
  const platform::KeyEvent on =
      testing::FlagsKey(platform::kKeyCodeCapsLock, platform::kModifierCapsLock);
  EXPECT_TRUE(press(on));
  EXPECT_EQ(client_.committed(), u"工");
  Type(*session_, client_, u"a");
  EXPECT_FALSE(press(on));  // the same state again
  EXPECT_EQ(session_->raw(), u"a");
}

// The letter keeps its case in the code, and the candidates of the lower-case "a" are not offered.
TEST_F(SessionTest, CapitalLetterStartsUpperCaseEntryWithoutCandidates) {
  EXPECT_TRUE(press(CharacterKey(u'A')));
  EXPECT_EQ(session_->raw(), u"A");
  EXPECT_TRUE(session_->candidateStrings().empty());
  EXPECT_EQ(client_.markedText(), u"A");
}

// "2" picks {加词} from the candidates of "c". It ends the composition like an ordinary choice, but
// the word goes to the handler and nothing is inserted.
TEST_F(SessionTest, ActionWordsGoToTheHandlerInsteadOfTheDocument) {
  std::vector<std::u16string> actions;
  session_->setActionHandler([&](const std::u16string& word) { actions.push_back(word); });
  Type(*session_, client_, u"c");
  EXPECT_TRUE(press(CharacterKey(u'2')));
  EXPECT_EQ(actions, std::vector<std::u16string>{u"{加词}"});
  EXPECT_TRUE(client_.committed().empty());
  EXPECT_TRUE(client_.markedText().empty());
}

TEST_F(SessionTest, AdjustmentGesturesActOnceAndSwallowTheirRelease) {
  struct Call {
    std::u16string operation, code, word;
  };
  std::vector<Call> calls;
  session_->setCandidateAdjustmentHandler(
      [&](const std::u16string& operation, const std::u16string& code, const std::u16string& word) {
        calls.push_back({operation, code, word});
        return true;
      });
  Type(*session_, client_, u"a");
  struct Case {
    std::uint32_t flags;
    std::u16string operation;
  };
  const Case cases[] = {
      {platform::kModifierControl, u"{置顶}"},
      {platform::kModifierControl | platform::kModifierShift, u"{删除}"},
      {platform::kModifierOption, u"{前移}"},
  };
  // The first press calls the handler. The repeat and the second press are swallowed because the
  // key is still held, and the first release is swallowed and ends the hold. The second release
  // has no press to belong to and passes to the application.
  for (const Case& c : cases) {
    const platform::KeyEvent down = CharacterKey(u'2', c.flags);
    platform::KeyEvent repeat = down;
    repeat.isRepeat = true;
    EXPECT_TRUE(press(down));
    EXPECT_TRUE(press(repeat));
    EXPECT_TRUE(press(down));  // still held
    EXPECT_TRUE(press(KeyUp(down)));
    EXPECT_FALSE(press(KeyUp(down)));
  }
  // Nine key-down events, three for each gesture, must lead to three calls, each for the second
  // candidate 式 of code "a".
  ASSERT_EQ(calls.size(), 3u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].operation, cases[i].operation);
    EXPECT_EQ(calls[i].code, u"a");
    EXPECT_EQ(calls[i].word, u"式");
  }
  EXPECT_TRUE(client_.committed().empty());
}

// A press of Shift alone cannot decide anything: another key or modifier may follow before the
// release, and then the mode must stay. Two clean taps bring Chinese back.
TEST_F(SessionTest, ShiftTapTogglesUnlessUsedWithAnotherKey) {
  using testing::FlagsKey;
  using testing::LeftShift;
  const std::uint32_t shiftHeld = platform::kModifierShift | platform::kDeviceLeftShift;
  // The flags tell what is held after the event. Shift and Control are both down here; the Shift
  // event that follows has only the Control flags left and is therefore the release of Shift.
  const std::uint32_t withControl =
      shiftHeld | platform::kModifierControl | platform::kDeviceLeftControl;
  struct Case {
    const char* name;
    std::vector<platform::KeyEvent> events;
    bool chinese;
  };
  const std::vector<Case> cases = {
      {"tap", {LeftShift(true), LeftShift(false)}, false},
      {"two taps", {LeftShift(true), LeftShift(false), LeftShift(true), LeftShift(false)}, true},
      {"with a letter", {LeftShift(true), CharacterKey(u'A'), LeftShift(false)}, true},
      {"with Control",
       {LeftShift(true), FlagsKey(platform::kKeyCodeControl, withControl),
        FlagsKey(platform::kKeyCodeShift,
                 platform::kModifierControl | platform::kDeviceLeftControl)},
       true},
  };
  for (const Case& c : cases) {
    FakeTextClient client;
    auto session = std::make_shared<TolvaneDocumentSession>(SmallTable(), client,
                                                            catalog::TLDefaultInputOptions());
    session->activate(client);
    // Return values are ignored here, as only the mode at the end of the sequence is compared.
    for (const platform::KeyEvent& event : c.events) {
      session->handleEvent(event, client);
    }
    EXPECT_EQ(session->chinese(), c.chinese) << c.name;
  }
}

// With codes of at most two letters, "aba" is split into "ab" and "a". The full code already shows
// as its first candidate 工人, while the rest stays a letter with its own candidates.
TEST(SessionMixedInputTest, LettersRunAsMixedInputAndCommitTheirDecodedText) {
  InputOptions options = catalog::TLDefaultInputOptions();
  options["mixedInput"] = true;
  options["maxCodeLength"] = 2;
  FakeTextClient client;
  auto session = std::make_shared<TolvaneDocumentSession>(SmallTable(), client, options);
  session->activate(client);
  Type(*session, client, u"aba");
  EXPECT_EQ(session->raw(), u"aba");
  EXPECT_EQ(session->displayCode(), u"工人a");
  // Counts the two decoded characters 工人 and not the letters behind them.
  EXPECT_EQ(session->displayPrefixLength(), 2u);
  EXPECT_EQ(session->candidateStrings().front(), u"工");
  EXPECT_TRUE(session->handleEvent(CodeKey(kSpace), client));
  // The decoded prefix 工人 and the first candidate 工 of the remaining "a" are committed together.
  EXPECT_EQ(client.committed(), u"工人工");
  EXPECT_TRUE(session->raw().empty());
}

// The backquote is consumed and turns on the lookup, in which "gong" finds the words of the pinyin
// lexicon instead of the table's. Committing a word ends the lookup.
TEST_F(SessionTest, BackquoteLooksUpByPinyin) {
  session_->setPinyinLexicon(std::make_shared<const core::CompactLexicon>(
      core::CompactLexicon::Build(std::vector<core::AssembledRow>{{u"gong", {u"工", u"公"}}})));
  EXPECT_TRUE(press(CharacterKey(u'`')));
  EXPECT_TRUE(session_->reverseLookup());
  Type(*session_, client_, u"gong");
  EXPECT_EQ(session_->candidateStrings(), (std::vector<std::u16string>{u"工", u"公"}));
  // Compared with raw() rather than a fixed string, so the check holds whether or not the code
  // includes the backquote.
  EXPECT_EQ(client_.markedText(), session_->raw());
  EXPECT_TRUE(press(CharacterKey(u'2')));
  EXPECT_EQ(client_.committed(), u"公");
  EXPECT_FALSE(session_->reverseLookup());
}

// Runs the bundled table instead of the small one and compares only the first candidate of "wq",
// so the rest of its list may vary.
TEST_F(SessionTest, TheBuiltInTableTypesThroughTheSession) {
  FakeTextClient client;
  auto session = std::make_shared<TolvaneDocumentSession>(testing::BundledSchema("五笔86"), client,
                                                          catalog::TLDefaultInputOptions());
  session->activate(client);
  Type(*session, client, u"wq");
  EXPECT_EQ(client.markedText(), u"wq");
  ASSERT_FALSE(session->candidateStrings().empty());
  EXPECT_EQ(session->candidateStrings().front(), u"你");
  EXPECT_TRUE(session->handleEvent(CodeKey(kSpace), client));
  EXPECT_EQ(client.committed(), u"你");
}

class SelectionKeyOptionsTest : public SessionTest {
 protected:
  // Static because it runs as an argument for the base constructor, before any part of the object
  // exists.
  static InputOptions Options() {
    InputOptions options = catalog::TLDefaultInputOptions();
    // Spaces separate the places of the page and "|" separates keys for the same place: the second
    // candidate takes "2" or the left Shift, the fifth takes "5" or the side button.
    options["ordinarySelectionKeys"] = "1 2|LShift 3 4 5|XButton1 6 7 8 9 0";
    return options;
  }
  SelectionKeyOptionsTest() : SessionTest(Options()) {}
};

// While a code is typed, the press itself selects the second candidate. Its release must be
// consumed as well and must not count as the end of a tap, or the mode would switch to English.
TEST_F(SelectionKeyOptionsTest, LeftShiftSelectsWithoutTogglingTheMode) {
  Type(*session_, client_, u"a");
  EXPECT_TRUE(press(testing::LeftShift(true)));
  EXPECT_EQ(client_.committed(), u"式");
  EXPECT_TRUE(press(testing::LeftShift(false)));
  EXPECT_TRUE(session_->chinese());
  // With nothing typed the same Shift is an ordinary tap.
  press(testing::LeftShift(true));
  press(testing::LeftShift(false));
  EXPECT_FALSE(session_->chinese());
}

// Button 3 matches XButton1 and selects the fifth candidate, 节. A release is swallowed only when
// its press was taken, and only once, so the application sees presses and releases in pairs.
TEST_F(SelectionKeyOptionsTest, ASideButtonSelectsWhileTypingAndItsReleaseIsSwallowed) {
  EXPECT_FALSE(session_->handleMouseButton(3, true, client_));  // nothing typed
  EXPECT_FALSE(session_->handleMouseButton(3, false, client_));
  Type(*session_, client_, u"a");
  EXPECT_FALSE(session_->handleMouseButton(1, true, client_));  // not a selection key
  EXPECT_TRUE(session_->handleMouseButton(3, true, client_));
  EXPECT_EQ(client_.committed(), u"节");
  EXPECT_TRUE(session_->handleMouseButton(3, false, client_));
  EXPECT_FALSE(session_->handleMouseButton(3, false, client_));
}

}  // namespace
}  // namespace tolvane::frontend
