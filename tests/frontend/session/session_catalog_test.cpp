// The table session beside the program's catalog: writes run inside the synchronous-input scope
// and the common-character filtering is reported while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/session/document_session.h"
#include "platform/key_codes.h"
#include "platform/main_loop.h"
#include "session_fixture.h"

namespace tolvane::frontend {
namespace {

// Each test gets its own temporary folder, a fake document and a session on the one table the
// constructor writes, and the program-wide catalog pointer is set for the length of that test.
class SessionCatalogTest : public ::testing::Test {
 protected:
  SessionCatalogTest() {
    const auto tables = root_.path() / "码表";
    std::filesystem::create_directories(tables / "桐码单字");
    // The stream is a temporary, so it closes at the end of the statement and both rows are on
    // disk before the catalog receives the folder.
    std::ofstream(tables / "桐码单字" / "桐码单字.txt") << "a 工 9\na 式 8\n";
    std::ofstream(root_.path() / "model.bin") << "NRSKNM01";
    catalog::TLCatalog = std::make_unique<catalog::TolvaneSchemaCatalog>(
        tables, root_.path() / "model.bin", root_.path() / "config.txt", false);
    session_ =
        std::make_shared<TolvaneDocumentSession>(catalog::TLCatalog->schema("桐码单字"), client_);
    session_->activate(client_);
  }
  // The session came from the catalog's schema, so it is let go first. The client and the folder
  // are members and outlive both, since members are destroyed after this body.
  ~SessionCatalogTest() override {
    session_.reset();
    catalog::TLCatalog.reset();
  }

  testing::TempFolder root_;
  testing::FakeTextClient client_;
  std::shared_ptr<TolvaneDocumentSession> session_;
};

TEST_F(SessionCatalogTest, EveryWriteHoldsBackNewInputOptions) {
  std::vector<bool> publishable;
  // The observer runs inside insertText and setMarkedText, so it samples the flag in the middle of
  // a write; a check after the call would miss that moment.
  client_.setWriteObserver(
      [&] { publishable.push_back(catalog::TLCatalog->canPublishInputOptions()); });
  testing::Type(*session_, client_, u"a");
  session_->handleEvent(testing::CodeKey(platform::kKeyCodeSpace), client_);
  testing::Type(*session_, client_, u"a");
  // Leaving Chinese with the code a still pending writes the letter itself, hence 工a.
  session_->setChinese(false, client_);
  // Marks, the commit and its cleared mark, a mark and the literal code.
  EXPECT_EQ(publishable, std::vector<bool>(5, false));
  EXPECT_EQ(client_.committed(), u"工a");
  EXPECT_TRUE(catalog::TLCatalog->canPublishInputOptions());
}

TEST_F(SessionCatalogTest, TheCatalogWaitsForTheCommonCharacterFiltering) {
  EXPECT_FALSE(catalog::TLCatalog->settingsAwaitingApplication());
  session_->setCharacterSetName(kCommonCharactersName);
  EXPECT_TRUE(catalog::TLCatalog->settingsAwaitingApplication());
  // The filtering arrives through the main loop, not within setCharacterSetName. A timeout after
  // ten seconds ends the test here.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return session_->usingCommonCharacters(); },
                                         std::chrono::seconds(10)));
  EXPECT_FALSE(catalog::TLCatalog->settingsAwaitingApplication());
}

}  // namespace
}  // namespace tolvane::frontend
