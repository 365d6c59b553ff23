/*
 * Types a sentence through a session backed by the real decoder. SetUp lets the base fixture build
 * its session first, then installs the runtime factory maker and puts a new session in its place.
 * The test serves events until the text has arrived.
 */
#include "frontend/sentence_session/runtime_backend_maker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>

#include "catalog/settings/input_option_definitions.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "frontend/sentence_session/sentence_session.h"
#include "platform/text/utf8.h"
#include "sentence_session_fixture.h"

namespace tolvane::frontend::testing {
namespace {

namespace fs = std::filesystem;

// The real back end behind a session, over the bundle's 桐整句 data and five-gram model.
class RuntimeBackendMakerTest : public SentenceSessionTest {
 protected:
  void SetUp() override {
    SentenceSessionTest::SetUp();
    // Closed first, so that two sessions are never open on client_ at once.
    session_->closeDocument();
    TLInstallSentenceBackendFactoryMaker(TLRuntimeSentenceBackendMaker());
    const fs::path resources = TOLVANE_BUNDLE_RESOURCES;
    auto schema = std::make_shared<const core::SchemaLexicon>(
        core::LoadSchemaLexicon(resources / "Tables" / "桐整句"));
    std::promise<std::shared_ptr<const core::RuntimeSentenceDecoder::PreparedLexicon>> prepared;
    // The promise is fulfilled before the session is made, so its future is ready at once and
    // stays valid after this local promise is gone.
    prepared.set_value(core::RuntimeSentenceDecoder::Prepare(
        schema, nullptr, core::RuntimeSentenceSettings{},
        resources / "Models" / "sentence-fivegram-mobile.bin"));
    InputOptions options = catalog::TLDefaultInputOptions();
    // The journal lies in a temporary folder, which keeps what is learned here apart from other
    // runs.
    options["learningJournalPath"] = (journal_.path() / "自学习-栖桐输入法.txt").string();
    session_ = TolvaneSentenceSession::Make(prepared.get_future().share(), client_, options);
    session_->activate(client_);
  }

  TempFolder journal_;
};

TEST_F(RuntimeBackendMakerTest, ASentenceTypedThroughTheRealBackEndCommitsOnce) {
  session_->setCharacterSetName("常用字集");
  // Word codes of 我们 中国 人民, then Space.
  ASSERT_TRUE(type(u"trwukhlgwwna "));
  ASSERT_TRUE(pumpUntil([&] { return client_.committed() == u"我们中国人民"; }))
      << "committed: " << platform::Utf8String(client_.committed());
  // Checked again after all work is done, because a late second commit would come after the wait
  // above.
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.committed(), u"我们中国人民");
  EXPECT_EQ(client_.markedText(), u"");
}

}  // namespace
}  // namespace tolvane::frontend::testing
