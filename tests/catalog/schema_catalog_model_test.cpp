// The installed sentence model and the re-ranker policy of the catalog.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/main_loop.h"
#include "sentence_host/neural/neural_configuration.h"
#include "settings_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json = nlohmann::json;
using testing::FakeSentenceSession;
using testing::SettingsNotices;
using testing::SettingsRoot;

constexpr char kUnsupported[] = "此版本的栖桐不支持已安装的整句模型格式。";

using Receipt = platform::PropertyDictionary;

// The lambda keeps its own copy of the receipt, so the services may outlive this call, and only
// the component "sentence" has one.
CatalogServices WithReceipt(std::optional<Receipt> receipt) {
  CatalogServices services;
  services.model.installReceipt = [receipt](std::string_view component) {
    return component == "sentence" ? receipt : std::nullopt;
  };
  return services;
}

TEST(SentenceModel, OnlyTheReceiptsOwnModelCanHaveAnUnsupportedFormat) {
  SettingsRoot root;
  // A receipt counts only if its root is this folder; the last case has format 2 under another
  // root and must change nothing.
  const std::string own = root.path().string();
  struct Case {
    const char* what;
    std::optional<Receipt> receipt;
    bool issue;
  };
  // Format 1 passes as an integer and as 1.0, while the text "1" does not: the value must be a
  // number. A missing format is accepted.
  const Case cases[] = {
      {"no receipt", std::nullopt, false},
      {"no format", Receipt{{"root", own}}, false},
      {"format 1", Receipt{{"root", own}, {"model_format", 1}}, false},
      {"format 1 as a real", Receipt{{"root", own}, {"model_format", 1.0}}, false},
      {"format 2", Receipt{{"root", own}, {"model_format", 2}}, true},
      {"format 1 as text", Receipt{{"root", own}, {"model_format", "1"}}, true},
      {"another model's receipt", Receipt{{"root", "/elsewhere"}, {"model_format", 2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto catalog = root.make(false, WithReceipt(c.receipt));
    EXPECT_EQ(catalog->sentenceModelAvailable(), !c.issue);
    if (c.issue) {
      EXPECT_EQ(catalog->preparationStatus("桐整句"), kUnsupported);
      EXPECT_EQ(catalog->neuralResidencyReason(), kUnsupported);
    }
  }
  // Apart from receipts, a missing model file alone makes the sentence model unavailable.
  fs::remove(root.model());
  EXPECT_FALSE(root.make()->sentenceModelAvailable());
}

TEST(SentenceModel, TheReRankerIsResidentOnlyWhenEverythingAsksForIt) {
  struct Case {
    const char* what;
    json trailer;
    bool fivegram, reranker;
    std::optional<std::string> reason;
  };
  // The first case lacks both files yet reports the switch, which shows that the user's setting is
  // judged before the files. A reason of nullopt means nothing keeps the re-ranker out.
  const Case cases[] = {
      {"switched off, files missing",
       {{"schema", "桐整句"}, {"sentenceNeural", false}},
       false,
       false,
       "已关闭"},
      {"automatic sentence input off",
       {{"schema", "桐整句"}, {"sentenceAutomatic", false}},
       true,
       true,
       "自动整句已关闭，使用普通码表输入"},
      {"an ordinary schema",
       {{"schema", "桐码单字"}},
       true,
       true,
       "当前方案不使用，切换原生整句后加载"},
      {"a Rime schema",
       {{"schema", "Rime · 拼音"}},
       true,
       true,
       "当前方案不使用，切换原生整句后加载"},
      {"no re-ranking model", {{"schema", "桐整句"}}, true, false, "整句模型不完整，未加载 Q8"},
      {"no five-gram model", {{"schema", "桐整句"}}, false, true, "整句模型不完整，未加载 Q8"},
      {"all there", {{"schema", "桐整句"}}, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsRoot root;
    root.writeTrailer(c.trailer);
    if (!c.fivegram) {
      fs::remove(root.model());
    }
    if (c.reranker) {
      // The file holds just four letters, so the answer cannot depend on loading a real model.
      std::ofstream(root.model().parent_path() / "sentence-qwen-q8.gguf") << "GGUF";
    }
    EXPECT_EQ(root.make()->neuralResidencyReason(), c.reason);
  }
}

// In service mode the re-ranker follows the published options, with the reason as its status.
TEST(SentenceModel, ServiceModeConfiguresTheReRankerWithTheReason) {
  // The neural state belongs to the process and not to the catalog, so it is cleared before and
  // after; otherwise a status could pass from one test to another.
  sentence_host::TLInvalidateNeuralModel();
  SettingsRoot root;
  auto catalog = root.make(true);
  EXPECT_EQ(sentence_host::TLNeuralStatus(), "神经重排：当前方案不使用，切换原生整句后加载");
  ASSERT_TRUE(catalog->commitChanges({{"sentenceNeural", false}}, nullptr));
  EXPECT_EQ(sentence_host::TLNeuralStatus(), "神经重排：已关闭");
  // The catalog goes first, so that it cannot configure the re-ranker again after the state is
  // cleared.
  catalog.reset();
  sentence_host::TLInvalidateNeuralModel();
}

// Notices of a changed model while the user types end in one change once input is idle; outside
// service mode the sentence schemas are left unprepared, with their generation moved on.
TEST(SentenceModel, AModelChangeWaitsForIdleInputAndRunsOnce) {
  SettingsRoot root;
  const fs::path moved = root.path() / "整句扩展" / "Models" / "sentence-fivegram-mobile.bin";
  int runs = 0;
  CatalogServices services;
  // Counts how often a change is carried out, since each run is expected to ask for the active
  // model once.
  services.model.activeModel = [&] {
    ++runs;
    return moved;
  };
  auto catalog = root.make(false, services);
  SettingsNotices notices(*catalog);
  auto session = std::make_shared<FakeSentenceSession>();
  // Pending composition is what holds the change back; the session is tracked before the first
  // notice arrives.
  session->composing = true;
  catalog->trackPendingInput(session);
  for (int notice = 0; notice < 3; ++notice) {
    catalog->installedModelChanged();
  }
  EXPECT_FALSE(platform::RunMainLoopUntil([&] { return runs > 0; }, 600ms));
  EXPECT_EQ(catalog->lexiconGeneration("桐整句"), 0u);

  session->composing = false;
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return runs > 0; }, 5s));
  // Keeps the loop turning after the first run, so a second one queued by the other two notices
  // would be seen.
  EXPECT_FALSE(platform::RunMainLoopUntil([&] { return runs > 1; }, 600ms));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(notices.count(), 1);
  EXPECT_EQ(catalog->lexiconGeneration("桐整句"), 1u);
  // An ordinary schema does not use the model, so its generation stays at 0.
  EXPECT_EQ(catalog->lexiconGeneration("桐码单字"), 0u);
  EXPECT_EQ(catalog->preparationStatus("桐整句"), "整句模型未就绪：" + moved.string());

  fs::create_directories(moved.parent_path());
  std::ofstream(moved) << "NRSKNM01";
  // With input idle the change is made inside the call: runs is 2 without another turn of the main
  // loop.
  catalog->installedModelChanged();
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(catalog->isPreparing("桐整句"));
  EXPECT_EQ(catalog->preparationStatus("桐整句"), "整句尚未准备，可重新准备");
  EXPECT_EQ(catalog->lexiconGeneration("桐整句"), 2u);
}

}  // namespace
}  // namespace tolvane::catalog
