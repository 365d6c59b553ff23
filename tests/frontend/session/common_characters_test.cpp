// The session's character set: the common-character copy is made in the background, stale
// results are dropped, and reloads and adjustments keep the filtered view current.
#include <gtest/gtest.h>

#include <chrono>

#include "catalog/settings/input_option_definitions.h"
#include "frontend/session/document_session.h"
#include "platform/main_loop.h"
#include "session_fixture.h"

namespace tolvane::frontend {
namespace {

using testing::FakeTextClient;
using testing::MakeSchema;
using Strings = std::vector<std::u16string>;

// Waiting ends as soon as the condition holds; this limit is reached only when a test fails.
constexpr auto kPatience = std::chrono::seconds(10);
// This character lies above U+FFFF and takes two UTF-16 units, so it is a string and not a
// char16_t.
const std::u16string kRare = u"\U00020000";  // outside the common characters

class CommonCharactersTest : public ::testing::Test {
 protected:
  // With five candidates a page, the full list begins 工, the rare character, 式, 戈, 匠. Filtered, 节
  // moves up to the first page and 东, 世 form the second. The session is active and "a" is typed
  // before each test starts.
  CommonCharactersTest()
      : session_(std::make_shared<TolvaneDocumentSession>(
            MakeSchema({{u"a", {u"工", kRare, u"式", u"戈", u"匠", u"节", u"东", u"世"}}}), client_,
            catalog::TLDefaultInputOptions())) {
    session_->activate(client_);
    session_->setAppearanceUpdate([this] { ++updates_; });
    testing::Type(*session_, client_, u"a");
  }

  bool waitFor(const std::function<bool()>& condition) {
    return platform::RunMainLoopUntil(condition, kPatience);
  }

  FakeTextClient client_;
  std::shared_ptr<TolvaneDocumentSession> session_;
  int updates_ = 0;
};

TEST_F(CommonCharactersTest, FiltersInTheBackgroundAndBackToAllCharacters) {
  session_->setCharacterSetName(kCommonCharactersName);
  EXPECT_FALSE(session_->usingCommonCharacters());  // the old lexicon until the result arrives
  // The result of the filtering is taken over on the main loop, so nothing changes until the loop
  // is pumped.
  ASSERT_TRUE(waitFor([&] { return session_->usingCommonCharacters(); }));
  EXPECT_EQ(session_->candidateStrings(), (Strings{u"工", u"式", u"戈", u"匠", u"节"}));
  EXPECT_EQ(updates_, 1);
  session_->setCharacterSetName(kAllCharactersName);
  // The way back needs no background work: the full list is there without pumping, and it counts
  // as the second update.
  EXPECT_FALSE(session_->usingCommonCharacters());
  EXPECT_EQ(session_->candidateStrings()[1], kRare);
  EXPECT_EQ(updates_, 2);
  session_->setCharacterSetName("繁体字集");  // not a character set: ignored
  EXPECT_EQ(session_->characterSetName(), std::optional<std::string>(kAllCharactersName));
}

// The first filtering is overtaken by the switch back and by a reload before the loop runs. Its
// result belongs to the old lexicon; if it were used, 工 would appear and a fourth update would be
// counted.
TEST_F(CommonCharactersTest, AStaleFilteringIsDropped) {
  session_->setCharacterSetName(kCommonCharactersName);
  session_->setCharacterSetName(kAllCharactersName);
  const auto reloaded = MakeSchema({{u"a", {u"世", kRare, u"东"}}});
  session_->replaceSchema(reloaded);
  session_->setCharacterSetName(kCommonCharactersName);
  ASSERT_TRUE(waitFor([&] { return session_->candidateStrings() == Strings{u"世", u"东"}; }));
  EXPECT_EQ(updates_, 3);  // all characters, the reload, the newest filtering
  EXPECT_TRUE(session_->usingCommonCharacters());
}

// Filtered, the old lexicon has 东 and 世 on its second page, the new one 世, 东 and 人. A plain reload
// filters the whole lexicon in the background, so the old page stays visible meanwhile, and the
// page index survives the exchange.
TEST_F(CommonCharactersTest, AReloadKeepsTheFilteredPageUntilTheNewFilteringArrives) {
  session_->setCharacterSetName(kCommonCharactersName);
  ASSERT_TRUE(waitFor([&] { return session_->usingCommonCharacters(); }));
  ASSERT_TRUE(session_->changePageBackward(false, session_->revision(), client_));
  ASSERT_EQ(session_->candidateStrings(), (Strings{u"东", u"世"}));
  session_->replaceSchema(
      MakeSchema({{u"a", {u"工", kRare, u"式", u"戈", u"匠", u"节", u"世", u"东", u"人"}}}));
  EXPECT_EQ(session_->candidateStrings(), (Strings{u"东", u"世"}));
  ASSERT_TRUE(waitFor([&] {
    return session_->candidateStrings() == Strings{u"世", u"东", u"人"};
  }));
  EXPECT_EQ(session_->pageIndex(), 1u);
}

TEST_F(CommonCharactersTest, AnAdjustedCodeIsPatchedAtOnce) {
  const auto adjusted = MakeSchema({{u"a", {u"式", kRare, u"工"}}});
  session_->replaceSchema(adjusted, u"a");  // all characters: the new lexicon as it is
  EXPECT_EQ(session_->candidateStrings(), (Strings{u"式", kRare, u"工"}));

  // Puts 工 before 式 again, so that the adjustment below visibly changes the order.
  session_->replaceSchema(MakeSchema({{u"a", {u"工", kRare, u"式"}}}), u"");
  session_->setCharacterSetName(kCommonCharactersName);
  ASSERT_TRUE(waitFor([&] { return session_->usingCommonCharacters(); }));
  // Only the difference counts: the adjustment must bring exactly one update.
  const int before = updates_;
  session_->replaceSchema(adjusted, u"a");
  // No pumping in between: naming the adjusted code lets the filtered view follow during the call.
  // The rare character stays out, which leaves 式 and 工.
  EXPECT_TRUE(session_->usingCommonCharacters());
  EXPECT_EQ(session_->candidateStrings(), (Strings{u"式", u"工"}));
  EXPECT_EQ(updates_, before + 1);
}

// After retirement neither a new lexicon nor a null one is taken, and activating does not revive
// the session. The candidates typed before stay those of the first lexicon, and no update is
// announced.
TEST_F(CommonCharactersTest, ARetiredSessionIgnoresNewLexicons) {
  session_->markRetired(client_);
  session_->replaceSchema(MakeSchema({{u"a", {u"世"}}}));
  session_->replaceSchema(nullptr);
  session_->activate(client_);
  EXPECT_EQ(session_->candidateStrings().front(), u"工");
  EXPECT_EQ(updates_, 0);
}

}  // namespace
}  // namespace tolvane::frontend
