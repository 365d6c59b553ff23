#include "frontend/controller/input_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/schema_catalog/schema_catalog.h"
#include "controller_fixture.h"
#include "frontend/session/document_session.h"
#include "platform/key_codes.h"
#include "platform/key_trace.h"
#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "platform/system_log.h"
#include "platform/timer.h"
#include "tests/frontend/session/session_fixture.h"

namespace tolvane::frontend {
namespace {

using namespace std::chrono_literals;
using platform::KeyEvent;
using testing::CharacterKey;
using testing::ControllerDataRoot;
using testing::FakeTextClient;
using testing::KeyUp;
using testing::TestController;

constexpr char kSingle[] = "桐码单字";
constexpr char kCustom[] = "自定义";
constexpr char kPinyin[] = "Rime · 拼音";

// The system log's lines while the object lives.
class SystemLogLines {
 public:
  SystemLogLines() {
    platform::SetSystemLogCapture([this](const std::string& line) { lines_.push_back(line); });
  }
  ~SystemLogLines() { platform::SetSystemLogCapture({}); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// TOLVANE_KEY_TRACE set to `value` (none: unset) while the object lives.
class KeyTraceVariable {
 public:
  explicit KeyTraceVariable(const char* value) {
    if (value != nullptr)
      setenv(kName, value, 1);
    else
      unsetenv(kName);
  }
  ~KeyTraceVariable() { unsetenv(kName); }

 private:
  static constexpr char kName[] = "TOLVANE_KEY_TRACE";
};

KeyEvent Repeated(KeyEvent event) {
  event.isRepeat = true;
  return event;
}

class InputControllerTest : public ::testing::Test {
 protected:
  InputControllerTest() {
    root_.writeTable(kSingle, "a 工 9\na 式 8\nab 工了 9\nb 了 9\n");
    root_.writeTable(kCustom, "x 甲 9\n");
    catalog_ = &root_.makeCatalog();
  }

  // Types `text` into the controller for `client`, one character key at a time.
  static void Type(TestController& c, FakeTextClient& client, std::u16string_view text) {
    for (char16_t character : text) {
      const KeyEvent down = CharacterKey(character);
      c->handleEvent(down, client);
      c->handleEvent(KeyUp(down), client);
    }
  }

  std::string SavedCharacterSet() const {
    const auto snapshot = catalog_->settingsSnapshot();
    return snapshot.value("ordinaryCharacterSet", std::string());
  }

  std::uint64_t ContentRevision(TestController& c) const {
    return c->session()->candidateContentRevisionForScheme(c->schemeName());
  }

  ControllerDataRoot root_;
  catalog::TolvaneSchemaCatalog* catalog_ = nullptr;
};

TEST_F(InputControllerTest, HeldShortcutActsOnceAndNeverReachesTheSession) {
  TestController c;
  FakeTextClient client;
  c->activateServer(client);
  ASSERT_NE(c->session(), nullptr);
  // Each action flips the saved character set between the two.
  const std::string initial = SavedCharacterSet();
  ASSERT_TRUE(initial == kCommonCharactersName || initial == kAllCharactersName);
  const std::string flipped =
      initial == kCommonCharactersName ? kAllCharactersName : kCommonCharactersName;

  // Control+J is the "charset" shortcut.
  const KeyEvent down = CharacterKey(u'j', platform::kModifierControl);
  struct Step {
    const char* what;
    KeyEvent event;
    const std::string& characterSet;
  };
  const Step steps[] = {
      {"first key-down acts", down, flipped},
      {"auto-repeat is swallowed", Repeated(down), flipped},
      {"and again", Repeated(down), flipped},
      {"key-up is swallowed", KeyUp(down), flipped},
      {"pressed again, acts again", down, initial},
      {"a key-down whose key-up was lost acts as fresh", down, flipped},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_TRUE(c->handleEvent(step.event, client));
    EXPECT_EQ(SavedCharacterSet(), step.characterSet);
  }
  EXPECT_EQ(client.calls().size(), 0u);
  EXPECT_TRUE(c->session()->raw().empty());

  // Deactivation forgets the held key: after focus returns its key-up is an ordinary key again.
  c->deactivateServer(client);
  c->activateServer(client);
  EXPECT_FALSE(c->handleEvent(KeyUp(down), client));

  // With Caps Lock on no shortcut matches; the key belongs to the session.
  c->handleEvent(CharacterKey(u'j', platform::kModifierControl | platform::kModifierCapsLock),
                 client);
  EXPECT_EQ(SavedCharacterSet(), flipped);
}

TEST_F(InputControllerTest, ClickOnContentNoLongerShownIsIgnored) {
  TestController c;
  FakeTextClient client;
  c->activateServer(client);
  Type(c, client, u"a");
  ASSERT_EQ(c->session()->candidateStrings().size(), 2u);
  const std::uint64_t stale = ContentRevision(c);

  Type(c, client, u"b");
  ASSERT_EQ(client.markedText(), u"ab");
  c->selectCandidate(stale, 0);
  EXPECT_EQ(client.committed(), u"");
  EXPECT_EQ(client.markedText(), u"ab");

  c->selectCandidate(ContentRevision(c), 0);
  EXPECT_EQ(client.committed(), u"工了");
  EXPECT_EQ(client.markedText(), u"");
}

TEST_F(InputControllerTest, CompositionStaysInItsFieldAcrossFocusChanges) {
  TestController first;
  TestController second;
  FakeTextClient firstField;
  FakeTextClient secondField;
  firstField.setCaret({400, 300, 2, 20});

  first->activateServer(firstField);
  Type(first, firstField, u"a");
  ASSERT_EQ(firstField.markedText(), u"a");
  EXPECT_TRUE(first.panel->isVisible());
  first->deactivateServer(firstField);
  EXPECT_FALSE(first.panel->isVisible());

  // Keys for another document, or for an inactive one, are not ours.
  EXPECT_FALSE(first->handleEvent(CharacterKey(u'b'), secondField));
  EXPECT_FALSE(first->handleEvent(CharacterKey(u'b'), firstField));

  second->activateServer(secondField);
  Type(second, secondField, u"b");
  second->selectCandidate(ContentRevision(second), 0);
  EXPECT_EQ(secondField.committed(), u"了");
  second->deactivateServer(secondField);

  first->activateServer(firstField);
  EXPECT_EQ(first->session()->raw(), u"a");
  Type(first, firstField, u"b");
  first->selectCandidate(ContentRevision(first), 0);
  EXPECT_EQ(firstField.committed(), u"工了");
  EXPECT_EQ(firstField.insertCount(), 1u);
  EXPECT_EQ(secondField.committed(), u"了");
  EXPECT_EQ(firstField.markedText(), u"");

  // Closing the document retires its session; the controller takes no more keys.
  first->inputControllerWillClose();
  EXPECT_TRUE(first->session()->retired());
  EXPECT_FALSE(first->handleEvent(CharacterKey(u'a'), firstField));
  EXPECT_FALSE(first.panel->isVisible());
}

// Keys are answered before the panel is drawn: a burst is drawn once its keys pause, and a
// document that loses the focus meanwhile keeps its panel hidden.
TEST_F(InputControllerTest, APanelWaitingForAPauseIsDrawnAfterTheLastKey) {
  ControllerServices services;
  services.panel.pauseAfterKeys = 30ms;
  TestController c(std::move(services));
  FakeTextClient client;
  client.setCaret({400, 300, 2, 20});
  c->activateServer(client);
  Type(c, client, u"ab");
  EXPECT_EQ(client.markedText(), u"ab");
  EXPECT_FALSE(c.panel->isVisible());
  EXPECT_TRUE(platform::RunMainLoopUntil([&] { return c.panel->isVisible(); }, 5s));

  c->resetComposition(client);
  Type(c, client, u"a");
  c->deactivateServer(client);
  bool pauseOver = false;
  const platform::Timer later = platform::Timer::OneShot(90ms, [&] { pauseOver = true; });
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return pauseOver; }, 5s));
  EXPECT_FALSE(c.panel->isVisible());
}

// The application ends the composition itself on a reset and may already have moved its focus:
// the code is forgotten and its marked text removed, and nothing is written for it.
TEST_F(InputControllerTest, AResetDropsTheCodeWithoutWritingIt) {
  TestController c;
  FakeTextClient client;
  FakeTextClient other;
  client.setCaret({400, 300, 2, 20});
  c->activateServer(client);
  Type(c, client, u"ab");
  ASSERT_EQ(client.markedText(), u"ab");
  ASSERT_TRUE(c.panel->isVisible());

  c->resetComposition(other);
  EXPECT_EQ(c->session()->raw(), u"ab");

  c->resetComposition(client);
  EXPECT_EQ(client.markedText(), u"");
  EXPECT_EQ(client.insertCount(), 0u);
  EXPECT_TRUE(c->session()->raw().empty());
  EXPECT_FALSE(c.panel->isVisible());

  // The next code starts afresh, and commits once.
  Type(c, client, u"b");
  EXPECT_EQ(client.markedText(), u"b");
  c->selectCandidate(ContentRevision(c), 0);
  EXPECT_EQ(client.committed(), u"了");
  EXPECT_EQ(client.insertCount(), 1u);
}

TEST_F(InputControllerTest, SchemaNotReadyLeavesTheOldSessionUntilItIs) {
  TestController c;
  FakeTextClient client;
  c->activateServer(client);
  const SessionPointer old = c->session();
  ASSERT_EQ(c->schemeName(), kSingle);

  ASSERT_TRUE(catalog_->saveSelection(kCustom));
  ASSERT_FALSE(catalog_->isReady(kCustom));
  const KeyEvent control = testing::FlagsKey(platform::kKeyCodeControl, platform::kModifierControl);
  c->handleEvent(control, client);
  EXPECT_EQ(c->session(), old);
  EXPECT_EQ(c->schemeName(), kSingle);
  Type(c, client, u"a");
  EXPECT_EQ(client.markedText(), u"a");  // the old session still types

  catalog_->reloadUserSchema(kCustom);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return catalog_->isReady(kCustom); }, 20s));
  // Nothing is replaced while a code is typed.
  c->handleEvent(control, client);
  EXPECT_EQ(c->session(), old);

  c->selectCandidate(ContentRevision(c), 0);
  ASSERT_EQ(client.committed(), u"工");
  c->handleEvent(testing::FlagsKey(platform::kKeyCodeControl, 0), client);
  EXPECT_EQ(c->schemeName(), kCustom);
  EXPECT_NE(c->session(), old);
  EXPECT_TRUE(old->retired() || !old->active());
  Type(c, client, u"x");
  c->selectCandidate(ContentRevision(c), 0);
  EXPECT_EQ(client.committed(), u"工甲");
}

// A Rime schema selected while the engine still deploys. A document focused before the catalog
// exists has no session and lets keys pass; once there is a catalog a key installs the fallback
// table, and the first key after the engine is ready installs the selected schema.
TEST_F(InputControllerTest, SelectionNotReadyAtActivationArrivesWithALaterKey) {
  bool deployed = false;
  auto rimeServices = [&deployed] {
    catalog::CatalogServices services;
    services.rime.schemaNames = [] { return std::vector<std::string>{kPinyin}; };
    services.rime.available = [&deployed](std::string_view name) {
      return deployed && name == kPinyin;
    };
    return services;
  };
  catalog_ = &root_.makeCatalog(rimeServices());
  ASSERT_TRUE(catalog_->saveSelection(kPinyin));
  catalog::TLCatalog.reset();

  std::vector<std::string> rimeSessions;
  SessionPointer rime;
  ControllerServices controllerServices;
  controllerServices.makeRimeSession = [&](const std::string& id, platform::TextClient& client,
                                           RimeSchemaChangedHandler) {
    rimeSessions.push_back(id);
    rime = std::make_shared<TolvaneDocumentSession>(catalog_->schema(kSingle), client);
    return rime;
  };
  TestController c(controllerServices);
  FakeTextClient client;
  c->activateServer(client);
  EXPECT_EQ(c->session(), nullptr);
  EXPECT_FALSE(c->handleEvent(CharacterKey(u'b'), client));
  EXPECT_EQ(client.markedText(), u"");

  catalog_ = &root_.makeCatalog(rimeServices());
  ASSERT_EQ(catalog_->selectedName(), kPinyin);
  Type(c, client, u"b");
  EXPECT_EQ(c->schemeName(), kSingle);
  c->selectCandidate(ContentRevision(c), 0);
  EXPECT_EQ(client.committed(), u"了");  // the fallback table types meanwhile
  EXPECT_TRUE(rimeSessions.empty());

  deployed = true;
  platform::NotificationCenter::Default().Post(
      platform::Notification{kRimeStateChangedNotification});
  Type(c, client, u"a");
  EXPECT_EQ(c->schemeName(), kPinyin);
  ASSERT_NE(rime, nullptr);
  EXPECT_EQ(c->session(), rime);
  EXPECT_EQ(rimeSessions, std::vector<std::string>{"pinyin_simp"});
  EXPECT_EQ(client.markedText(), u"a");  // the key went to the newly installed session
}

TEST_F(InputControllerTest, RecentSwitchDiscardsTheCodeAndCarriesTheLanguage) {
  catalog_->reloadUserSchema(kCustom);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return catalog_->isReady(kCustom); }, 20s));
  ASSERT_TRUE(catalog_->saveSelection(kCustom));
  ASSERT_TRUE(catalog_->saveSelection(kSingle));
  ASSERT_EQ(catalog_->previousSchemeName(), kCustom);

  TestController c;
  FakeTextClient client;
  c->activateServer(client);
  Type(c, client, u"a");
  ASSERT_EQ(client.markedText(), u"a");

  // The typed code leaves the document before the selection changes; nothing is committed.
  c->chooseRecentScheme();
  EXPECT_EQ(c->schemeName(), kCustom);
  EXPECT_EQ(catalog_->selectedName(), kCustom);
  EXPECT_EQ(client.markedText(), u"");
  EXPECT_EQ(client.committed(), u"");
  EXPECT_TRUE(c->session()->raw().empty());

  // English mode survives a switch between two native schemas.
  c->toggleLanguage();
  ASSERT_FALSE(c->session()->chinese());
  c->chooseRecentScheme();
  EXPECT_EQ(c->schemeName(), kSingle);
  EXPECT_FALSE(c->session()->chinese());
}

TEST_F(InputControllerTest, MenuChoiceOfASchemaNotReadyKeepsTheSession) {
  TestController c;
  FakeTextClient client;
  c->activateServer(client);
  const SessionPointer old = c->session();

  c->chooseScheme(kCustom);
  EXPECT_EQ(c->session(), old);
  EXPECT_EQ(catalog_->selectedName(), kSingle);

  catalog_->reloadUserSchema(kCustom);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return catalog_->isReady(kCustom); }, 20s));
  Type(c, client, u"a");
  c->chooseScheme(kCustom);
  EXPECT_EQ(c->schemeName(), kCustom);
  EXPECT_EQ(catalog_->selectedName(), kCustom);
  EXPECT_EQ(client.markedText(), u"");
  EXPECT_EQ(client.committed(), u"");
}

TEST_F(InputControllerTest, LexiconReloadReachesOnlyTheTableOfItsSchema) {
  TestController c;
  FakeTextClient client;
  c->activateServer(client);
  struct Case {
    nlohmann::json userInfo;
    std::string status;
  };
  const Case cases[] = {
      {{{"schema", kCustom}, {"error", "别的方案"}}, ""},
      {{{"error", "没有方案"}}, ""},
      {{{"schema", kSingle}, {"error", "写入失败"}}, "写入失败"},
  };
  for (const Case& c2 : cases) {
    SCOPED_TRACE(c2.userInfo.dump());
    c->lexiconReloaded(c2.userInfo);
    EXPECT_EQ(c->session()->statusMessage(), c2.status);
  }
}

// A failed save reaches the session's status; a refusal without an error gives no message.
TEST_F(InputControllerTest, OnlyAFailedAdjustmentReportsItsError) {
  struct Case {
    std::string domain;
    std::string message;
    std::string status;
  };
  const Case cases[] = {
      {"", "", ""},
      {"NSPOSIXErrorDomain", "磁盘已满", "词库调整保存失败：磁盘已满"},
  };
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.message);
    ControllerServices services;
    services.adjustWord = [&](const std::u16string&, const std::u16string&, const std::u16string&,
                              const std::string&, bool, platform::Error* error) {
      error->domain = expected.domain;
      error->message = expected.message;
      return false;
    };
    TestController c(services);
    FakeTextClient client;
    c->activateServer(client);
    const auto& adjust = c->session()->candidateAdjustmentHandler();
    ASSERT_TRUE(adjust);
    EXPECT_FALSE(adjust(u"{置顶}", u"a", u"式"));
    EXPECT_EQ(c->session()->statusMessage(), expected.status);
  }
}

// Traced, each key names what took it: the session with its answer, an action shortcut, or the
// filter of a shortcut's held key. Untraced, keys leave nothing in the log. Each key is traced as
// the server traces it, from its desktop event to its answer.
TEST_F(InputControllerTest, TheKeyTraceNamesWhatTookEachKey) {
  const std::string session = std::string("session ") + kSingle;
  const std::vector<std::string> traced = {session + ": consumed", session + ": declined",
                                           "shortcut charset",
                                           "held back: its key-down was a shortcut"};
  struct Case {
    const char* variable;
    std::vector<std::string> steps;
  };
  const Case cases[] = {{"1", traced}, {"0", {}}, {nullptr, {}}};
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.variable != nullptr ? expected.variable : "unset");
    TestController c;
    FakeTextClient client;
    c->activateServer(client);
    const KeyTraceVariable variable(expected.variable);
    const SystemLogLines log;
    const KeyEvent letter = CharacterKey(u'a');
    const KeyEvent shortcut = CharacterKey(u'j', platform::kModifierControl);
    for (const KeyEvent& event : {letter, KeyUp(letter), shortcut, KeyUp(shortcut)}) {
      platform::KeyTrace trace(platform::DesktopKeyEvent{});
      trace.answered(c->handleEvent(event, client));
    }
    // Each line: which key, the step, its time; the server's lines around the controller's left
    // out.
    std::vector<std::string> steps;
    for (const std::string& line : log.lines()) {
      const std::size_t from = line.find(": ") + 2;
      const std::string step = line.substr(from, line.rfind(" (") - from);
      if (step.starts_with("desktop keysym") || line.ends_with(" in all)"))
        continue;
      steps.push_back(step);
      EXPECT_TRUE(line.ends_with(" ms)")) << line;
    }
    EXPECT_EQ(steps, expected.steps);
  }
}

// A session that throws on a key: its message reaches the system log, and the key counts as
// taken.
TEST_F(InputControllerTest, ASessionFailingOnAKeyIsLoggedWithItsMessage) {
  TestController c;
  FakeTextClient client;
  c->activateServer(client);
  client.setWriteObserver([] { throw std::runtime_error("the document went away"); });
  const SystemLogLines log;
  EXPECT_TRUE(c->handleEvent(CharacterKey(u'a'), client));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "Tolvane: the session failed on a key: the document went away"});
}

}  // namespace
}  // namespace tolvane::frontend
