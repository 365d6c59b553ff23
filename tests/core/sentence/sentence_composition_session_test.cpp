/*
 * Drives a composition session through typing, decode results and control keys, then checks its
 * raw code, highlight, locked prefixes and learning events. The usual order is to type, Deliver a
 * list, and only then press keys, since a result counts as current only for the code it was
 * decoded from. Typing on makes the list stale until the next delivery. Some tests set the context
 * or the display directly to start from a partly committed state.
 */
#include "core/sentence/input/sentence_composition_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/table/keys/virtual_keys.h"
#include "sentence_composition_fixture.h"

namespace tolvane::core {
namespace {

using testing::Deliver;
using testing::SentenceOf;
using testing::TypeUnits;

// The session returned has code but no result yet, so Current() is false until something is
// delivered.
SentenceCompositionSession Typed(std::u16string_view units) {
  SentenceCompositionSession session;
  TypeUnits(session, units);
  return session;
}

// The word ends fall at code units 2, 5 and 7, which is where the marked text gets its spaces.
std::vector<SentenceBeamState> NiHaoMa() {
  return {SentenceOf({{u"ni", u"你"}, {u"hao", u"好"}, {u"ma", u"吗"}})};
}

// Seven one-word sentences over the code "abc".
std::vector<SentenceBeamState> Seven() {
  // The texts are consecutive code points starting at 甲, so all seven differ and an index can be
  // told from the committed text.
  std::vector<SentenceBeamState> list;
  for (char16_t c = u'甲'; list.size() < 7; ++c)
    list.push_back(SentenceOf({{u"abc", {c}}}));
  return list;
}

TEST(SentenceCompositionSession, RefusesCompletionsThatNoLongerAnswerIt) {
  struct Case {
    const char* name;
    std::function<void(SentenceCompositionRequest&)> change;
  };
  // Each case changes one field in a copy of the session's own request, so a refusal can be traced
  // to that field alone.
  const Case cases[] = {
      {"older generation", [](auto& r) { r.generation -= 1; }},
      {"other epoch", [](auto& r) { r.rawEpoch += 1; }},
      {"other raw code", [](auto& r) { r.raw += u'x'; }},
      {"other committed text", [](auto& r) { r.committedText = u"你"; }},
      {"other locked prefix",
       [](auto& r) { r.lockedPrefix = std::make_shared<const SentenceLockedPrefix>(); }},
  };
  for (const auto& c : cases) {
    auto session = Typed(u"nihao");
    auto request = session.Request();
    c.change(request);
    SentenceLatticeResult lattice;
    // The result takes its code from the changed request. Request and result therefore agree with
    // each other, and only the comparison with the session can refuse them.
    lattice.raw = request.raw;
    lattice.candidates = {SentenceOf({{u"nihao", u"你好"}})};
    auto shared = std::make_shared<SentenceLatticeResult>(lattice);
    EXPECT_FALSE(session.Apply(request, lattice, {},
                               SentenceCompositionSession::PrepareDisplay(request, shared, {})))
        << c.name;
    EXPECT_FALSE(session.Current()) << c.name;
  }

  auto session = Typed(u"nihao");
  const auto request = session.Request();
  auto lattice = std::make_shared<SentenceLatticeResult>();
  lattice->raw = request.raw;
  lattice->candidates = {SentenceOf({{u"nihao", u"你好"}})};
  // Passed below without a move, so that both calls to Apply get the same display and the second
  // is refused only because the request has been answered already.
  const auto prepared = SentenceCompositionSession::PrepareDisplay(request, lattice, {});
  EXPECT_TRUE(session.Apply(request, *lattice, {}, prepared));
  EXPECT_TRUE(session.Current());
  EXPECT_FALSE(session.Apply(request, *lattice, {}, prepared)) << "applied twice";
}

TEST(SentenceCompositionSession, MarkedTextFollowsTheHighlightedSentenceAndTheTypedCode) {
  auto session = Typed(u"nihaoma");
  ASSERT_TRUE(Deliver(session, NiHaoMa()));
  EXPECT_EQ(session.DisplayCode(), u"ni hao ma");

  // Each variant works on a copy of the delivered session, so one edit does not show in the next
  // check.
  auto typedOn = session;
  // A unit typed after the decode has no word end of its own and joins the last group without a
  // space.
  typedOn.Append(u'x');
  EXPECT_EQ(typedOn.DisplayCode(), u"ni hao max");

  auto deleted = session;
  deleted.Backspace(false);
  EXPECT_EQ(deleted.DisplayCode(), u"ni hao m");

  auto committed = session;
  committed.context.committedText = u"你";
  // The lengths count code units: the 2 units of ni are hidden, and the marked text starts at hao.
  committed.context.lockedLength = committed.context.commitLength = 2;
  EXPECT_EQ(committed.DisplayCode(), u"hao ma");

  auto bare = Typed(u"ni`3'a;");
  // With no sentence to take word ends from, the code is shown exactly as typed, marks and digits
  // included.
  ASSERT_TRUE(Deliver(bare, {}));
  EXPECT_EQ(bare.DisplayCode(), u"ni`3'a;");

  auto broken = Typed(u"ab");
  // The word end lies at unit 3 but the code has only 2, so cutting the code there must throw
  // rather than show a wrong split.
  ASSERT_TRUE(Deliver(broken, {SentenceOf({{u"abc", u"甲"}})}));
  EXPECT_THROW(broken.DisplayCode(), std::out_of_range);
}

TEST(SentenceCompositionSession, HighlightWrapsWithinThePage) {
  struct Case {
    const char* name;
    bool nextPage;
    int key;
    bool shift;
    int presses;
    std::uint64_t highlight;
  };
  // Seven sentences in pages of five give indexes 0 to 4 and 5 to 6. Four tabs go from 0 to 4 and
  // a fifth returns to 0. On the last page two downs go from 5 to 6 and back to 5, not on to index
  // 0.
  const Case cases[] = {
      {"tab to the last of the page", false, 9, false, 4, 4},
      {"tab past the last", false, 9, false, 5, 0},
      {"up from the first", false, 38, false, 1, 4},
      {"shift tab from the first", false, 9, true, 1, 4},
      {"short last page", true, 40, false, 2, 5},
  };
  for (const auto& c : cases) {
    auto session = Typed(u"abc");
    ASSERT_TRUE(Deliver(session, Seven()));
    if (c.nextPage) {
      ASSERT_TRUE(session.MovePage(false, 5));
      ASSERT_EQ(session.highlight, 5u);
    }
    for (int i = 0; i < c.presses; ++i) {
      const auto r = session.ControlKey(c.key, c.shift, 5, false, true);
      // A result has been delivered, so the keys must act at once instead of asking the caller to
      // wait for one.
      ASSERT_TRUE(r.handled && !r.needsCurrent) << c.name;
    }
    EXPECT_EQ(session.highlight, c.highlight) << c.name;
  }

  auto session = Typed(u"abc");
  ASSERT_TRUE(Deliver(session, Seven()));
  ASSERT_TRUE(session.MovePage(false, 5));
  // The call still reports true on the last page, so the return value does not tell whether the
  // page changed; page and highlight stay as they were.
  EXPECT_TRUE(session.MovePage(false, 5)) << "forward on the last page";
  EXPECT_EQ(session.page, 1u);
  EXPECT_EQ(session.highlight, 5u);
}

TEST(SentenceCompositionSession, ControlKeysWaitForTheCurrentResult) {
  auto session = Typed(u"abc");
  // Nothing has been delivered, so each key is taken but reports needsCurrent, and the caller has
  // to get a result before the key can act.
  for (int key : {9, 32, 38, 40}) {
    const auto r = session.ControlKey(key, false, 5, false, true);
    EXPECT_TRUE(r.handled && r.needsCurrent) << key;
  }
  ASSERT_TRUE(Deliver(session, Seven()));
  ASSERT_TRUE(session.ControlKey(core::kVirtualKeyDown, false, 5, false, true).handled);
  const auto space = session.ControlKey(core::kVirtualKeySpace, false, 5, false, true);
  // Down moved the highlight from 0 to 1, so space commits the second sentence. Seven() builds an
  // equal list each time, which makes it usable as the expected value here.
  EXPECT_EQ(space.commit, Seven()[1].text);
  EXPECT_TRUE(session.context.raw.empty());
  EXPECT_FALSE(session.FinishSelected(u"").has_value()) << "nothing current to finish";
}

TEST(SentenceCompositionSession, DeletingTheLastUnlockedUnitEndsAPartlyCommittedComposition) {
  SentenceCompositionSession session;
  // Of the 3 units the first 2 are locked, so h is the only one that can be deleted. Once it is
  // gone nothing is left to compose, and the committed text, the lengths and the locked prefixes
  // must be cleared along with the code.
  session.context = {u"nih", u"你", 2, 2};
  session.lockedPrefixes.push_back(
      std::make_shared<const SentenceLockedPrefix>(SentenceLockedPrefix{u"ni", u"你", nullptr}));
  session.Backspace(false);
  EXPECT_TRUE(session.context.raw.empty());
  EXPECT_TRUE(session.context.committedText.empty());
  EXPECT_EQ(session.context.lockedLength, 0u);
  EXPECT_TRUE(session.lockedPrefixes.empty());

  SentenceCompositionSession locked;
  // Here every unit is locked and there is nothing to delete. The generation still rises by one,
  // so a request made before the key no longer matches the session.
  locked.context = {u"ni", u"你", 2, 2};
  const auto before = locked.generation;
  locked.Backspace(false);
  EXPECT_EQ(locked.context.raw, u"ni") << "the committed prefix stays";
  EXPECT_EQ(locked.generation, before + 1);
}

TEST(SentenceCompositionSession, WholeSegmentBackspaceDeletesTheLastWordsCode) {
  auto session = Typed(u"abcde");
  // The last word starts at unit 2, so deleting its segment removes cde in one step and leaves ab.
  ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ab", u"甲"}, {u"cde", u"乙"}})}));
  session.Backspace(true);
  EXPECT_EQ(session.context.raw, u"ab");

  TypeUnits(session, u"cde");  // not decoded: one unit at a time
  // The code reads abcde again, as it did when it was decoded, but the earlier result is not used
  // for it. Without a current result there are no word ends, so only e goes.
  session.Backspace(true);
  EXPECT_EQ(session.context.raw, u"abcd");
}

TEST(SentenceCompositionSession, DropsUnitsBeyondTheUnlockedLimit) {
  SentenceCompositionSession session;
  // The code is set directly to the limit, with nothing locked, so the next unit is one too many.
  // The generation must not move either: the dropped unit changes nothing, and a decode already
  // under way still answers the session.
  session.context.raw.assign(kSentenceUnlockedCodeLimit, u'a');
  const auto generation = session.generation;
  EXPECT_FALSE(session.AppendWithAutoCommit(u'b', true, 0, nullptr, nullptr).has_value());
  EXPECT_EQ(session.context.raw.size(), kSentenceUnlockedCodeLimit);
  EXPECT_EQ(session.generation, generation);
}

TEST(SentenceCompositionSession, KeepsTheLastListVisibleWhileALongerCodeHasNone) {
  auto session = Typed(u"ni");
  ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ni", u"你"}}), SentenceOf({{u"ni", u"泥"}})}));
  TypeUnits(session, u"x");
  // An empty list for nix makes the session go on showing the list of ni, which is what Echoing()
  // reports.
  ASSERT_TRUE(Deliver(session, {}));
  EXPECT_TRUE(session.Echoing());
  EXPECT_EQ(session.PublishedCandidates(0, 5), (std::vector<std::u16string>{u"你", u"泥"}));
  ASSERT_TRUE(
      session.ControlKey(core::kVirtualKeyTab, false, 5, false, true).handled);  // choose 泥 there

  // Back at ni the list arrives anew, and a new list would put the highlight at 0. The choice made
  // while the list was an echo has to be carried over to index 1.
  session.Backspace(false);
  ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ni", u"你"}}), SentenceOf({{u"ni", u"泥"}})}));
  EXPECT_FALSE(session.Echoing());
  EXPECT_EQ(session.highlight, 1u) << "the choice made on this code comes back";
}

TEST(SentenceCompositionSession, TypingOnAfterMovingTheHighlightAcceptsThatSentence) {
  for (bool autoCommit : {false, true}) {
    auto session = Typed(u"abcd");
    session.ConfigureLearning(nullptr, u"policy");
    ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ab", u"甲"}, {u"cd", u"乙"}}),
                                  SentenceOf({{u"ab", u"丙"}, {u"cd", u"丁"}})}));
    // Moves from 甲乙 to 丙丁; the next unit typed then takes 丙丁 as settled.
    ASSERT_TRUE(session.ControlKey(core::kVirtualKeyTab, false, 5, false, true).handled);
    const auto committed = session.AppendWithAutoCommit(u'e', autoCommit, 0, nullptr, nullptr);
    ASSERT_EQ(session.lockedPrefixes.size(), 1u);
    EXPECT_EQ(session.lockedPrefixes.back()->code, u"abcd");
    EXPECT_EQ(session.lockedPrefixes.back()->text, u"丙丁");
    // Locking does not shorten the raw code. The locked prefix covers the first 4 units, and e is
    // the only one after it.
    EXPECT_EQ(session.context.raw, u"abcde");
    if (!autoCommit) {
      EXPECT_FALSE(committed.has_value());
      // A sentence can be in lockedPrefixes while lockedLength is still 0, because the length
      // moves only when the text is really committed. With automatic commit it becomes 4, the
      // length of abcd.
      EXPECT_EQ(session.context.lockedLength, 0u);
      continue;
    }
    EXPECT_EQ(committed, u"丙丁");
    EXPECT_EQ(session.context.committedText, u"丙丁");
    EXPECT_EQ(session.context.lockedLength, 4u);
    const auto events = session.learning.Take(u"丙丁");
    ASSERT_EQ(events.size(), 1u) << "a two-character sentence is learned whole";
    EXPECT_EQ(events[0].code, u"abcd");
    EXPECT_EQ(events[0].fragment, u"丙丁");
  }
}

// Browsing the list of a shorter code and back, then typing on: the choice on the longer code
// is compared with that code's own first sentence.
TEST(SentenceCompositionSession, BrowsingBeforeTypingOnStillLearnsTheLaterChoice) {
  // Tab, shift tab, down and up. On a list of two each of them moves to the other sentence, so two
  // presses return to the first and one press on the later list picks the second.
  const struct {
    int key;
    bool shift;
  } keys[] = {{9, false}, {9, true}, {40, false}, {38, false}};
  for (const auto& browse : keys) {
    // Adding 1000 marks the shifted key in a failure message: 9 is tab and 1009 is shift tab.
    SCOPED_TRACE(browse.key + (browse.shift ? 1000 : 0));
    auto session = Typed(u"abcd");
    session.ConfigureLearning(nullptr, u"policy");
    ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ab", u"甲"}, {u"cd", u"乙"}}),
                                  SentenceOf({{u"ab", u"丙"}, {u"cd", u"丁"}})}));
    for (int i = 0; i < 2; ++i)  // there and back
      ASSERT_TRUE(session.ControlKey(browse.key, browse.shift, 5, false, true).handled);
    TypeUnits(session, u"ef");
    ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ab", u"甲"}, {u"cd", u"乙"}, {u"ef", u"戊"}}),
                                  SentenceOf({{u"ab", u"丙"}, {u"cd", u"丁"}, {u"ef", u"己"}})}));
    ASSERT_TRUE(session.ControlKey(browse.key, browse.shift, 5, false, true).handled);
    EXPECT_EQ(session.ControlKey(core::kVirtualKeySpace, false, 5, false, true).commit, u"丙丁己");
    // 丙丁己 is measured against 甲乙戊, the first sentence for abcdef. All three words differ, and one
    // event is expected for each.
    EXPECT_EQ(session.learning.Take(u"丙丁己").size(), 3u);
  }
}

TEST(SentenceCompositionSession, BareBackquoteRestoresTheSessionAsBefore) {
  auto session = Typed(u"ni");
  ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ni", u"你"}}), SentenceOf({{u"ni", u"泥"}})}));
  ASSERT_TRUE(session.ControlKey(core::kVirtualKeyTab, false, 5, false, true).handled);
  TypeUnits(session, u"`");
  ASSERT_EQ(session.context.raw, u"ni`");
  // The backquote has made the list stale, so the guide call below has to bring back both the code
  // and the list.
  ASSERT_FALSE(session.Current());
  const auto generation = session.generation;
  session.PrepareBarePinyinGuide();
  EXPECT_EQ(session.context.raw, u"ni");
  EXPECT_TRUE(session.Current()) << "the restored list counts as current at once";
  // The code returns to ni but the generation goes forward, so a request made for ni` cannot be
  // applied to the restored session.
  EXPECT_EQ(session.generation, generation + 1);
  // Ending in 泥 shows that the highlight on the second sentence was restored too, and the mark is
  // appended to the selected text.
  EXPECT_EQ(session.FinishSelected(u"·"), u"泥·");
}

TEST(SentenceCompositionSession, FirstRankFilterAndSharedLists) {
  const std::vector<SentenceBeamState> lattice = {
      SentenceOf({{u"a", u"甲"}, {u"bc", u"乙"}}, SentenceBeamState::kComposed, 2),
      SentenceOf({{u"abc", u"丙"}}, SentenceBeamState::kDirect, 2),
      SentenceOf({{u"a", u"丁"}, {u"bc", u"戊"}}, SentenceBeamState::kComposed, 1),
  };
  struct Case {
    std::u16string raw;
    std::vector<std::u16string> shown;
  };
  // For abc the filter drops 甲乙, which is composed with rank 2, and keeps 丙, which has rank 2 as
  // well but is direct. The digit in ab2c turns the filter off, so all three sentences stay.
  const Case cases[] = {{u"abc", {u"丙", u"丁戊"}}, {u"ab2c", {u"甲乙", u"丙", u"丁戊"}}};
  for (const auto& c : cases) {
    SentenceCompositionSession session;
    session.context.raw = c.raw;
    session.firstRankOnly = true;
    auto result = std::make_shared<SentenceLatticeResult>();
    result->raw = c.raw;
    result->candidates = lattice;
    const auto prepared = SentenceCompositionSession::PrepareDisplay(session.Request(), result, {});
    std::vector<std::u16string> shown;
    for (const auto& s : prepared.display.List())
      shown.push_back(s.text.String());
    EXPECT_EQ(shown, c.shown);
    // Compares addresses: the display must point at the result's own vector just when nothing was
    // filtered out, 3 of 3 sentences for ab2c, and at another list for abc, where 2 of 3 remain.
    EXPECT_EQ(prepared.display.candidates.get() == &result->candidates,
              c.shown.size() == lattice.size())
        << "an unfiltered list is shared, not copied";
  }

  std::stop_source stop;
  // The stop is requested before the call, so preparation has to notice it and throw instead of
  // returning a display.
  stop.request_stop();
  auto result = std::make_shared<SentenceLatticeResult>();
  result->candidates = lattice;
  EXPECT_THROW(SentenceCompositionSession::PrepareDisplay({}, result, stop.get_token()),
               std::runtime_error);
}

TEST(SentenceCompositionSession, FailedDecodeDropsTheEchoButKeepsTheList) {
  auto session = Typed(u"ni");
  ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ni", u"你"}})}));
  TypeUnits(session, u"x");
  // Taken while the code is nix. It is the current request for the first failure and an old one
  // after y is typed, so the same failure is then refused.
  const auto request = session.Request();
  EXPECT_TRUE(session.DecodeFailed(request));
  EXPECT_TRUE(session.echo.Empty());
  EXPECT_EQ(session.display.List().size(), 1u);
  TypeUnits(session, u"y");
  EXPECT_FALSE(session.DecodeFailed(request)) << "a stale failure is ignored";
}

TEST(SentenceCompositionSession, AChoiceOnTheEchoListCommitsButLearnsNothing) {
  auto session = Typed(u"ab");
  session.ConfigureLearning(nullptr, u"policy");
  ASSERT_TRUE(Deliver(session, {SentenceOf({{u"a", u"甲"}, {u"b", u"乙"}}),
                                SentenceOf({{u"a", u"丙"}, {u"b", u"丁"}})}));
  TypeUnits(session, u"x");
  ASSERT_TRUE(Deliver(session, {}));
  ASSERT_TRUE(session.Echoing());
  // Index 1 belongs to the list decoded for ab, while the code is now abx. The sentence may be
  // committed, but it was not an answer to the typed code, so no learning event may be staged or
  // ready.
  ASSERT_TRUE(session.Select(1));
  const auto r = session.ControlKey(core::kVirtualKeySpace, false, 5, false, true);
  EXPECT_EQ(r.commit, u"丙丁");
  EXPECT_TRUE(session.learning.staged.empty() && session.learning.ready.empty());
  EXPECT_FALSE(session.learning.firstChoice.has_value());
}

TEST(SentenceCompositionSession, AnEchoFoundForAShorterCodeDropsTheChosenHighlight) {
  auto session = Typed(u"ni");
  ASSERT_TRUE(Deliver(session, {SentenceOf({{u"ni", u"你"}}), SentenceOf({{u"ni", u"泥"}})}));
  ASSERT_TRUE(session.Select(1));
  TypeUnits(session, u"x");
  ASSERT_TRUE(session.echoHighlightValid);
  const auto request = session.Request();
  SentenceLatticeResult lattice;
  lattice.raw = request.raw;
  // Built by hand to stand for a preparation that found its echo under a shorter code: the display
  // is empty for nix, and the echo carries the old list with index 1.
  SentencePreparedDisplay prepared;
  prepared.display.code = request.raw;
  prepared.echo = session.echo;
  prepared.echoHighlight = 1;
  prepared.shortenedEcho = true;
  ASSERT_TRUE(session.Apply(request, lattice, {}, std::move(prepared)));
  EXPECT_TRUE(session.Echoing());
  EXPECT_EQ(session.highlight, 1u);
  // The highlight stays at index 1 but no longer counts as the user's choice.
  EXPECT_FALSE(session.highlightChosen);
}

TEST(SentenceCompositionSession, PublishesTheVisibleEntriesBeyondTheCommittedText) {
  SentenceCompositionSession session;
  // The first 2 units are committed as 你, so published entries should hold only what comes after
  // it.
  session.context = {u"ni`abma", u"你", 2, 2};
  auto lookedUp = SentenceOf({{u"ni", u"你"}, {u"`ab", u"好"}, {u"ma", u"吗"}});
  auto direct = SentenceOf({{u"ni", u"你"}, {u"`abma", u"们"}}, SentenceBeamState::kDirect);
  auto other = SentenceOf({{u"nib", u"泥"}, {u"`abma", u"巴"}});
  // Set as shown rather than delivered: delivery would filter the sentence out already.
  session.display.code = session.context.raw;
  session.display.Replace({lookedUp, other, direct});
  // All three sentences lie within the window. 你好吗 and 你们 lose the leading 你, and 泥巴 does not
  // start with it, so two entries come back for three places.
  EXPECT_EQ(session.PublishedCandidates(0, 3), (std::vector<std::u16string>{u"好吗", u"们"}))
      << "a sentence not extending the committed text is skipped";
  // Starting at or past the end of the list gives an empty page.
  EXPECT_TRUE(session.PublishedCandidates(3, 3).empty());
  using Targets = std::vector<std::pair<std::u16string, std::u16string>>;
  // The second text of each pair is the word whose code begins with the backquote: 好 for `ab and 们
  // for `abma. The first text is filled for the direct sentence and empty for the composed one.
  EXPECT_EQ(session.PublishedAnnotationTargets(0, 5), (Targets{{u"", u"好"}, {u"们", u"们"}}));
}

}  // namespace
}  // namespace tolvane::core
