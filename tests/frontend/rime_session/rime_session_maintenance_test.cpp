// Engine maintenance seen from the input sessions on real librime: a table session keeps typing
// while a dropped-in schema deploys, a composing Rime session refuses maintenance, and a
// remembered switch outlives an engine restart.

#include <filesystem>
#include <optional>

#include "frontend/session/document_session.h"
#include "platform/key_codes.h"
#include "platform/main_loop.h"
#include "rime/rime_bridge.h"
#include "rime/rime_schema_catalog.h"
#include "rime_engine_fixture.h"
#include "rime_fixture.h"
#include "rime_session_fixture.h"

namespace tolvane::frontend::testing {
namespace {
namespace fs = std::filesystem;

constexpr std::uint16_t kEscape = 53;
constexpr std::uint16_t kSpace = 49;
constexpr char kBusyRefusal[] = "有 Rime 文档仍在组字或正在交付输入，请先完成该文档的输入再维护。";

using RimeSessionMaintenanceTest = RimeSessionTest;

TEST_F(RimeSessionMaintenanceTest, TableSessionTypesWhileADroppedInSchemaDeploys) {
  const std::string name = "Rime · 自定义 · cangjie5";
  const fs::path user = rime::testing::SharedUserFolder();
  for (const char* file : {"cangjie5.dict.yaml", "cangjie5.schema.yaml"})
    fs::copy_file(rime::testing::SystemRimeData() / file, user / file);
  // The copied files are noticed only after a while, so the test waits for the schema to become
  // preparable. At that point it is still not available, which shows that the later success comes
  // from the preparation.
  ASSERT_TRUE(rime::testing::WaitFor([&] { return rime::TLRimeSchemaCanPrepare(name); }));
  EXPECT_FALSE(rime::TLRimeSchemaAvailable(name));

  FakeTextClient document;
  // The table session writes into its own document, so its commits can't mix with those of
  // session_, which holds client_.
  TolvaneDocumentSession table(MakeSchema({{u"a", {u"工", u"式"}}}), document);
  table.activate(document);
  std::optional<bool> prepared;
  std::string error;
  ASSERT_TRUE(rime::TLPrepareRimeSchema(
      name, [&](bool ok, const std::string&) { prepared = ok; }, &error))
      << error;

  // Every key is typed while the window is open; events are served between keys so that the
  // deployment may end at any point.
  int typedWhileDeploying = 0;
  // Grows by one 工 per round, so a lost or doubled commit shows in the comparison after the loop:
  // three rounds must leave exactly 工工工.
  std::u16string expected;
  while (rime::TLRimeEngineState() == rime::RimeEngineState::kWorking) {
    EXPECT_TRUE(session_->blocked()) << "Rime sessions are released during the window";
    ASSERT_EQ(Type(table, document, u"a"), 1);
    ASSERT_EQ(table.candidateStrings().at(0), u"工");
    ASSERT_TRUE(table.handleEvent(CodeKey(kSpace), document));
    expected += u"工";
    ++typedWhileDeploying;
    platform::RunPendingEvents();
  }
  // Without this check a loop that never ran would pass, because the comparison below would then
  // hold two empty strings.
  EXPECT_GE(typedWhileDeploying, 1);
  EXPECT_EQ(document.committed(), expected);

  // The loop ends on the engine's state and not on the callback, so the callback's result is
  // awaited separately.
  ASSERT_TRUE(rime::testing::WaitFor([&] { return prepared.has_value(); }));
  EXPECT_TRUE(*prepared);
  EXPECT_FALSE(session_->blocked());
  FakeTextClient cangjieDocument;
  auto cangjie = TolvaneRimeSession::Make("cangjie5", cangjieDocument);
  cangjie->activate(cangjieDocument);
  ASSERT_TRUE(cangjie->handleEvent(CharacterKey(u'a'), cangjieDocument));
  EXPECT_EQ(cangjie->candidateStrings().at(0), u"日");
  ASSERT_TRUE(cangjie->handleEvent(CodeKey(kSpace), cangjieDocument));
  EXPECT_EQ(cangjieDocument.committed(), u"日");
}

TEST_F(RimeSessionMaintenanceTest, ComposingOrSwitchingRefusesMaintenanceUntilDone) {
  struct Case {
    const char* what;
    platform::KeyEvent start;
  };
  // Two different ways to be busy: the first has letters composed, the second only has the
  // switcher open. Both must be refused with the same message.
  const Case busy[] = {{"composing", CharacterKey(u'n')},
                       {"schema switcher", CodeKey(platform::kKeyCodeF4)}};
  for (const Case& c : busy) {
    ASSERT_TRUE(session_->handleEvent(c.start, client_)) << c.what;
    std::string error;
    EXPECT_FALSE(rime::TLRedeployRime(&error)) << c.what;
    EXPECT_EQ(error, kBusyRefusal) << c.what;
    EXPECT_FALSE(rime::TLRestartRime(&error)) << c.what;
    EXPECT_FALSE(rime::TLSyncRimeUserData(&error)) << c.what;
    EXPECT_EQ(error, kBusyRefusal) << c.what;
    // A refusal must change nothing: the engine still reports ready, the session isn't released
    // and its candidates are still there.
    EXPECT_EQ(rime::TLRimeStatus(), "Rime 已就绪") << c.what;
    EXPECT_FALSE(session_->blocked()) << c.what;
    EXPECT_FALSE(session_->candidateStrings().empty()) << c.what << ": the composition stays";
    // Escape has to end either state completely, because the next case and the accepted
    // redeployment below both start from an idle session.
    ASSERT_TRUE(session_->handleEvent(CodeKey(kEscape), client_)) << c.what;
    ASSERT_TRUE(session_->raw().empty()) << c.what;
    ASSERT_FALSE(session_->compositionMenuActive()) << c.what;
  }

  std::string error;
  // The call refused above is accepted once nothing is composed. The session is blocked as soon as
  // the call returns, and it types again after the wait without a new activate.
  ASSERT_TRUE(rime::TLRedeployRime(&error)) << error;
  EXPECT_TRUE(session_->blocked());
  ASSERT_TRUE(rime::testing::WaitWhileWorking());
  EXPECT_EQ(rime::TLRimeStatus(), "Rime 已就绪");
  EXPECT_FALSE(session_->blocked());
  EXPECT_EQ(typeKeys(u"nihao"), 5);
  EXPECT_EQ(session_->candidateStrings().at(0), u"你好");
  EXPECT_TRUE(client_.committed().empty());
}

TEST_F(RimeSessionMaintenanceTest, RememberedSwitchOutlivesAnEngineRestart) {
  // entry() returns a default entry when it finds nothing, so an empty title stops the test here
  // before a missing switch can be mistaken for one that is off.
  ASSERT_FALSE(entry("full_shape", false).title.empty());
  ASSERT_TRUE(entry("full_shape", false).selected);
  ASSERT_TRUE(session_->chooseOption(entry("full_shape", true), session_->revision(), client_));
  EXPECT_EQ(session_->optionError(), "");

  std::string error;
  ASSERT_TRUE(rime::TLRestartRime(&error)) << error;
  EXPECT_EQ(rime::TLRimeStatus(), "Rime 正在重启引擎…");
  ASSERT_TRUE(rime::testing::WaitWhileWorking());
  ASSERT_EQ(rime::TLRimeStatus(), "Rime 已就绪");

  // A document opened after the restart starts with the switch as the user left it.
  session_ = TolvaneRimeSession::Make("pinyin_simp", client_);
  session_->activate(client_);
  ASSERT_FALSE(session_->blocked());
  EXPECT_TRUE(entry("full_shape", true).selected);
  EXPECT_FALSE(entry("full_shape", false).selected);
  // Turns the switch off again. Its value is remembered beyond the session, and this test itself
  // expects to find it off at the start.
  ASSERT_TRUE(session_->chooseOption(entry("full_shape", false), session_->revision(), client_));
}

}  // namespace
}  // namespace tolvane::frontend::testing
