// Reading the settings into the catalog and publishing them to the running input.

#include <gtest/gtest.h>

#include <chrono>

#include "catalog/profile/profile_files.h"
#include "catalog/schema_catalog/settings_reading.h"
#include "catalog/settings/shortcut_rules.h"
#include "platform/main_loop.h"
#include "settings_fixture.h"

namespace tolvane::catalog {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using testing::FakeSentenceSession;
using testing::SettingsRoot;

// Starts from the full defaults and flips one field, so the result differs from
// TLDefaultShortcuts() in a single place. The publication test uses it both as the value written
// and as the value expected back.
json WithRecentShortcut() {
  json shortcuts = TLDefaultShortcuts();
  shortcuts["recent"]["enabled"] = true;
  return shortcuts;
}

// Each case goes through two stages. ReadSettingsDocument returns the document with old shapes
// repaired but invalid values left in place, and ReadableSettings then names those invalid fields
// in its diagnostic.
TEST(SettingsReading, LegacyShapesAreRepairedAndInvalidFieldsListed) {
  // Lacks "sentence" but has "recent" switched on. Comparing it with `completed` shows that the
  // missing entry is filled from the defaults without resetting the entry the file does hold.
  json partialShortcuts = TLDefaultShortcuts();
  partialShortcuts.erase("sentence");
  partialShortcuts["recent"]["enabled"] = true;
  json completed = TLDefaultShortcuts();
  completed["recent"]["enabled"] = true;
  struct Case {
    const char* what;
    json trailer;
    json expected;  // fields of the repaired document
    std::string diagnostic;
  };
  // Both character sets end up equal to the leading one. With 桐码单字 the ordinary set leads, so 全字集
  // replaces 常用字集; with 桐整句 the sentence set leads, unless sentenceAutomatic is false, when the
  // ordinary 全字集 also fills the absent sentence value. An invalid leader such as 坏 is not copied.
  // The unknown "keepsake" is kept and not reported.
  const Case cases[] = {
      {"old theme name", {{"builtinTheme", "系统"}}, {{"builtinTheme", "默认"}}, ""},
      {"shortcuts without sentence",
       {{"shortcuts", partialShortcuts}},
       {{"shortcuts", completed}},
       ""},
      {"ordinary schema leads the character set",
       {{"schema", "桐码单字"},
        {"ordinaryCharacterSet", "全字集"},
        {"sentenceCharacterSet", "常用字集"}},
       {{"ordinaryCharacterSet", "全字集"}, {"sentenceCharacterSet", "全字集"}},
       ""},
      {"sentence schema leads the character set",
       {{"schema", "桐整句"},
        {"ordinaryCharacterSet", "全字集"},
        {"sentenceCharacterSet", "常用字集"}},
       {{"ordinaryCharacterSet", "常用字集"}, {"sentenceCharacterSet", "常用字集"}},
       ""},
      {"sentence schema without automatic sentence input",
       {{"schema", "桐整句"}, {"sentenceAutomatic", false}, {"ordinaryCharacterSet", "全字集"}},
       {{"ordinaryCharacterSet", "全字集"}, {"sentenceCharacterSet", "全字集"}},
       ""},
      {"an invalid leading value leaves both",
       {{"schema", "桐码单字"}, {"ordinaryCharacterSet", "坏"}, {"sentenceCharacterSet", "全字集"}},
       {{"ordinaryCharacterSet", "坏"}, {"sentenceCharacterSet", "全字集"}},
       "配置中以下字段无效，暂用已有值或默认值，原文件未改写：ordinaryCharacterSet"},
      {"several invalid fields, sorted",
       {{"vertical", "是"}, {"fontSize", 250}, {"pageSize", 11}, {"keepsake", 1}},
       {{"keepsake", 1}},
       "配置中以下字段无效，暂用已有值或默认值，原文件未改写：fontSize、pageSize、vertical"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsRoot root;
    root.writeTrailer(c.trailer);
    platform::Error error;
    std::optional<SettingsDocument> document = ReadSettingsDocument(root.config(), &error);
    ASSERT_TRUE(document) << error.message;
    // Only the listed fields are compared, so a case need not spell out the rest of the document.
    for (const auto& [key, value] : c.expected.items()) {
      EXPECT_EQ((*document)[key], value) << key;
    }
    const ReadableSettingsResult readable = ReadableSettings(*document);
    EXPECT_EQ(readable.diagnostic.value_or(""), c.diagnostic);
  }
}

// A field's fate on reload depends on what is wrong with it: an invalid fontSize or schema keeps
// the value in use, an invalid previousSchema is cleared, and an absent switch returns to its
// default.
TEST(SettingsReading, AReloadKeepsWhatTheFileDoesNotValidlySay) {
  SettingsRoot root;
  root.writeTrailer({{"fontSize", 30},
                     {"sentenceNeural", false},
                     {"schema", "桐整句"},
                     {"previousSchema", "桐码单字"}});
  auto catalog = root.make();
  ASSERT_EQ(catalog->fontSize(), 30);
  ASSERT_EQ(catalog->inputOptions()["sentenceNeural"], false);
  ASSERT_EQ(catalog->previousSchemeName(), "桐码单字");

  // The file is replaced whole, so sentenceNeural is now absent, not merely unchanged.
  root.writeTrailer({{"fontSize", 250}, {"schema", "坏/名"}, {"previousSchema", "坏/名"}});
  catalog->reloadPreferences();
  EXPECT_EQ(catalog->fontSize(), 30);
  // The match is exact: the two bad scheme names are handled without being listed among the
  // invalid fields.
  EXPECT_EQ(catalog->settingsReadDiagnostic(),
            "配置中以下字段无效，暂用已有值或默认值，原文件未改写：fontSize");
  EXPECT_EQ(catalog->selectedName(), "桐整句");
  EXPECT_EQ(catalog->previousSchemeName(), "");
  // A read without the switch brings back its default.
  EXPECT_EQ(catalog->inputOptions()["sentenceNeural"], true);

  // An unreadable file changes nothing but the diagnostic.
  root.writeConfig("# Tolvane.macOS {broken\n");
  catalog->reloadPreferences();
  EXPECT_EQ(catalog->selectedName(), "桐整句");
  ASSERT_TRUE(catalog->settingsReadDiagnostic());
  EXPECT_TRUE(catalog->settingsReadDiagnostic()->starts_with(
      "配置读取失败，保留已有有效设置；原文件未改写。"));
}

// Options that change what keys do wait until input has settled; the look of the candidate
// window changes at once. The poll publishes the rest and then announces it.
TEST(SettingsPublication, OptionsReachSessionsOnlyWhenInputIsIdle) {
  struct Case {
    const char* what;
    bool releaseSession;  // else the session becomes idle and the document write ends
  };
  for (const Case c : {Case{"input settles", false}, Case{"the session goes away", true}}) {
    SCOPED_TRACE(c.what);
    SettingsRoot root;
    auto catalog = root.make();
    auto session = std::make_shared<FakeSentenceSession>();
    catalog->trackPendingInput(session);
    // Stays null until the notice arrives, then holds what the catalog answered at that moment.
    // This proves the new values are already in place when observers are told.
    json seenAtNotice;
    auto token = platform::NotificationCenter::Default().AddObserver(
        kSettingsChangedNotification, catalog.get(), [&](const platform::Notification&) {
          seenAtNotice = {{"pageSize", catalog->inputOptions()["pageSize"]},
                          {"shortcuts", catalog->shortcuts()}};
        });

    // Sets up two separate holds, a composing session and a running synchronous input, so that
    // each can be lifted alone below.
    session->composing = true;
    catalog->beginSynchronousInput();
    // One write mixes both kinds of option: candidateDelayMs applies on reload, while pageSize and
    // shortcuts have to wait.
    ASSERT_TRUE(TLWriteProfile(
        root.config(),
        {{"candidateDelayMs", 120}, {"pageSize", 8}, {"shortcuts", WithRecentShortcut()}},
        nullptr));
    catalog->reloadPreferences();
    EXPECT_EQ(catalog->inputOptions()["candidateDelayMs"], 120);
    EXPECT_EQ(catalog->inputOptions()["pageSize"], 5);
    EXPECT_EQ(catalog->shortcuts(), TLDefaultShortcuts());
    // The snapshot already gives the 8 that was read, while inputOptions() still gives the 5 in
    // force.
    EXPECT_EQ(catalog->settingsSnapshot()["pageSize"], 8);
    EXPECT_TRUE(catalog->settingsAwaitingApplication());

    // An idle session alone is not enough while a document write runs.
    session->composing = false;
    EXPECT_FALSE(platform::RunMainLoopUntil(
        [&] { return catalog->inputOptions()["pageSize"] == 8; }, 200ms));
    // Composing resumes before the synchronous input ends. In the other order both holds would be
    // lifted for a moment, and the settings could be published too early.
    session->composing = true;
    catalog->endSynchronousInput();
    EXPECT_FALSE(platform::RunMainLoopUntil(
        [&] { return catalog->inputOptions()["pageSize"] == 8; }, 200ms));
    EXPECT_TRUE(seenAtNotice.is_null());

    if (c.releaseSession) {
      // The test holds the owning pointer, and the session is still composing when it goes. A
      // catalog that kept it alive would wait forever.
      session.reset();
    } else {
      session->composing = false;
    }
    // Waits for the notice rather than for pageSize, since the notice comes last.
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !seenAtNotice.is_null(); }, 5s));
    EXPECT_EQ(seenAtNotice["pageSize"], 8);
    EXPECT_EQ(seenAtNotice["shortcuts"], WithRecentShortcut());
    EXPECT_FALSE(catalog->hasUnpublishedInputSettings());
    EXPECT_FALSE(catalog->settingsAwaitingApplication());
  }
}

TEST(SettingsPublication, PendingCharacterPreparationsHoldTheApplication) {
  SettingsRoot root;
  auto catalog = root.make();
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  catalog->trackCharacterPreparation(first, true);
  catalog->trackCharacterPreparation(second, true);
  // Ends only the first preparation; the second still holds the application back.
  catalog->trackCharacterPreparation(first, false);
  EXPECT_TRUE(catalog->settingsAwaitingApplication());
  // No call with false is made for the second one: losing its owner is enough to lift the hold,
  // and the next query sees it without running the main loop.
  second.reset();
  EXPECT_FALSE(catalog->settingsAwaitingApplication());
}

}  // namespace
}  // namespace tolvane::catalog
