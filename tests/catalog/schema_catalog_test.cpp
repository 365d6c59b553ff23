/*
 * Builds real catalogs over a temporary data root and checks which schemas load, how the saved
 * selection is resolved and what a reload changes. Reloads run in the background and their results
 * arrive through the main loop, so tests ask for work, turn the loop until a condition holds and
 * then compare lexicon pointers, generations, status texts and notices. Outside service mode a
 * catalog starts with just its start-up table; in service mode it prepares its tables in the
 * background. Where the start-up state is tested, the settings files must be written before the
 * catalog is constructed.
 */
#include "catalog/schema_catalog/schema_catalog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "catalog/library/user_schema_loader.h"
#include "catalog/profile/profile_files.h"
#include "catalog_fixture.h"
#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "profile_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TemporaryFolder;

// An upper limit for slow machines; a wait ends as soon as its condition holds.
constexpr auto kWait = 20s;

struct Notice {
  std::string name;
  nlohmann::json userInfo;
};

// A data root whose "码表" is also the tables folder, as the program passes it, with a small
// built-in table, a sentence schema, a user schema and an n-gram image as the model (sentence
// preparation reads only its magic).
class SchemaCatalogTest : public ::testing::Test {
 protected:
  // Runs before every test, so the tables are on disk when a catalog is built.
  SchemaCatalogTest() {
    WriteSchema("桐码单字", "a 工 9\nb 了 9\n");
    WriteSchema("桐整句", "a 工 9\nb 了 9\nab 工了 5\n");
    WriteSchema("自定义", "x 甲 9\n");
    std::ofstream(root_.path() / "model.bin") << "NRSKNM01";
  }

  fs::path Library() const { return root_.path() / "码表"; }
  fs::path Config() const { return root_.path() / "config.txt"; }

  // A schema is a folder holding a text file of the same name; each row gives code, text and a
  // number.
  void WriteSchema(const std::string& name, const std::string& rows) {
    fs::create_directories(Library() / name);
    std::ofstream(Library() / name / (name + ".txt")) << rows;
  }

  void WriteSelection(const nlohmann::json& selection) {
    std::ofstream(root_.path() / "selection.json") << selection.dump();
  }

  std::unique_ptr<TolvaneSchemaCatalog> Make(bool service, CatalogServices services = {}) {
    auto catalog = std::make_unique<TolvaneSchemaCatalog>(Library(), root_.path() / "model.bin",
                                                          Config(), service, std::move(services));
    for (const char* name : {kLexiconReloadedNotification, kSettingsChangedNotification,
                             kNativeSchemasChangedNotification}) {
      // Observes this catalog alone, and only after its constructor has returned, so notices sent
      // during construction are not in notices_.
      tokens_.push_back(platform::NotificationCenter::Default().AddObserver(
          name, catalog.get(), [this](const platform::Notification& notice) {
            notices_.push_back({notice.name, notice.userInfo});
          }));
    }
    return catalog;
  }

  static bool Listed(const TolvaneSchemaCatalog& catalog, const std::string& name) {
    const auto names = catalog.names();
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  TemporaryFolder root_;
  std::vector<Notice> notices_;
  std::vector<platform::ObserverToken> tokens_;
};

TEST_F(SchemaCatalogTest, SavedSelectionIsCheckedAgainstTheSchemas) {
  struct Case {
    nlohmann::json selection;
    // `selected` is the name the catalog reports as chosen and `loaded` the table that must be in
    // memory; they differ in the Rime case.
    std::string selected, loaded, previous, ordinary, revision, diagnostic;
  };
  const Case cases[] = {
      // A Rime schema stays selected; the start-up table is the last ordinary one.
      {{{"schema", "rime:tung"}, {"recent", ""}, {"ordinarySchema", "自定义"}},
       "Rime · 桐码",
       "自定义",
       "",
       "自定义",
       "",
       ""},
      // A valid name without a folder gives way to the start-up schema.
      {{{"schema", "native:不存在"}, {"recent", "native:自定义"}, {"selectionRevision", "r1"}},
       "桐码单字",
       "桐码单字",
       "自定义",
       "桐码单字",
       "r1",
       ""},
      // A sentence schema is no ordinary one; a revision that is not text reads as empty and
      // is reported.
      {{{"schema", "native:自定义"},
        {"recent", ""},
        {"ordinarySchema", "桐整句"},
        {"selectionRevision", 7}},
       "自定义",
       "自定义",
       "",
       "桐码单字",
       "",
       "配置中以下字段无效，暂用已有值或默认值，原文件未改写：selectionRevision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection.dump());
    WriteSelection(c.selection);
    auto catalog = Make(false);
    EXPECT_EQ(catalog->selectedName(), c.selected);
    EXPECT_NE(catalog->schema(c.loaded), nullptr);
    EXPECT_EQ(catalog->previousSchemeName(), c.previous);
    EXPECT_EQ(catalog->lastOrdinaryName(), c.ordinary);
    EXPECT_EQ(catalog->selectionRevision(), c.revision);
    EXPECT_EQ(catalog->settingsReadDiagnostic().value_or(""), c.diagnostic);
  }
}

TEST_F(SchemaCatalogTest, AppearanceComesFromTheSavedSettings) {
  platform::Error error;
  ASSERT_TRUE(TLWriteProfile(Config(),
                             {{"vertical", false},
                              {"showAnnotations", false},
                              {"fontSize", 36},
                              {"skin", "简约/深色.ssf"},
                              {"fontSequence", {"#甲", "#乙"}},
                              {"sentenceAutomatic", false}},
                             &error))
      << error.message;
  auto catalog = Make(false);
  EXPECT_FALSE(catalog->vertical());
  EXPECT_FALSE(catalog->showAnnotations());
  EXPECT_EQ(catalog->fontSize(), 36);
  EXPECT_EQ(catalog->skinName(), "简约/深色.ssf");
  EXPECT_EQ(catalog->fontSequence(), (std::vector<std::string>{"#甲", "#乙"}));
  // Without automatic sentence input the sentence schema is an ordinary table.
  EXPECT_FALSE(catalog->usesSentenceEngine("桐整句"));
  // Outside service mode this table was not loaded at start, so the test asks for it and then
  // reads the status.
  catalog->reloadUserSchema("桐整句");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return catalog->isReady("桐整句"); }, kWait));
  EXPECT_EQ(catalog->preparationStatus("桐整句"), "普通码表已就绪（自动整句关闭）");
}

// One mistyped line does not cost the other settings: it is named once by the input notice,
// and in the settings window until it is mended; the file keeps it.
TEST_F(SchemaCatalogTest, ARefusedSettingsLineIsNamedAndTheRestApplies) {
  std::ofstream(Config()) << "最大码长\t100\n每页候选个数\t7\n";
  auto catalog = Make(false);
  EXPECT_EQ(catalog->inputOptions().value("pageSize", 0), 7);
  const std::optional<std::string> notice = catalog->takeSettingsNotice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("最大码长\t100"), std::string::npos) << *notice;
  // Reading the diagnostic does not use it up, unlike takeSettingsNotice, whose second call gives
  // nothing.
  EXPECT_EQ(catalog->settingsReadDiagnostic(), notice);
  EXPECT_FALSE(catalog->takeSettingsNotice());
  EXPECT_NE(testing::ReadText(Config()).find("最大码长\t100\n"), std::string::npos);
}

TEST_F(SchemaCatalogTest, UnreadableSettingsKeepDefaultsAndTheFile) {
  WriteSelection({{"schema", "native:自定义"}, {"recent", ""}});
  // 5 << 20 is 5242880 bytes, above the 4 MiB a profile may have.
  std::ofstream(Config()) << std::string(5 << 20, 'x');
  auto catalog = Make(false);
  ASSERT_TRUE(catalog->settingsReadDiagnostic().has_value());
  EXPECT_TRUE(catalog->settingsReadDiagnostic()->starts_with(
      "配置读取失败，当前显示默认值；原文件未改写。"));
  // selection.json is valid and names 自定义, but the group is read as a whole, so a failing
  // config.txt leaves the default schema selected.
  EXPECT_EQ(catalog->selectedName(), "桐码单字");
  EXPECT_EQ(fs::file_size(Config()), std::uintmax_t{5} << 20);
}

TEST_F(SchemaCatalogTest, OutsideServiceModeOnlyTheStartUpSchemaLoads) {
  auto catalog = Make(false);
  EXPECT_NE(catalog->schema("桐码单字"), nullptr);
  EXPECT_EQ(catalog->schema("自定义"), nullptr);
  EXPECT_EQ(catalog->pinyinLexicon(), nullptr);
  EXPECT_EQ(catalog->preparationStatus("自定义"), "码表尚未就绪，可重新准备");
  // The sentence future holds a broken promise at once.
  const SentenceFuture future = catalog->sentence("桐整句");
  // The future is valid but holds no value: get() throws at once instead of blocking on work that
  // was never started.
  ASSERT_TRUE(future.valid());
  EXPECT_THROW(future.get(), std::future_error);
  EXPECT_FALSE(catalog->isReady("桐整句"));
  EXPECT_TRUE(catalog->preparationStatus("桐整句").starts_with("整句准备失败："));
  // Unknown names and the Rime placeholder.
  EXPECT_EQ(catalog->preparationStatus("无此方案"), "未知方案");
  // Listed and ready are separate: the Rime placeholder appears among the names but is not ready
  // here.
  EXPECT_TRUE(Listed(*catalog, kRimePlaceholderName));
  EXPECT_TRUE(catalog->isRime(kRimePlaceholderName));
  EXPECT_FALSE(catalog->isReady(kRimePlaceholderName));
}

TEST_F(SchemaCatalogTest, AFailingUserSchemaAtStartUpFallsBackToTheBuiltInTable) {
  // A table with only a comment yields no code, which makes the load fail.
  WriteSchema("自定义", "# 没有编码\n");
  WriteSelection({{"schema", "native:自定义"}, {"recent", ""}, {"ordinarySchema", "自定义"}});
  auto catalog = Make(false);
  // The saved choice stays selected although its table failed; the built-in one is loaded beside
  // it, so a usable table is there.
  EXPECT_EQ(catalog->selectedName(), "自定义");
  EXPECT_EQ(catalog->schema("自定义"), nullptr);
  EXPECT_NE(catalog->schema("桐码单字"), nullptr);
  EXPECT_EQ(catalog->preparationStatus("自定义"), "自定义码表无法加载，请检查文件后重载。");
}

TEST_F(SchemaCatalogTest, ServiceModePreparesEveryTableInTheBackground) {
  auto catalog = Make(true);
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return catalog->isReady("自定义") && catalog->isReady("桐整句"); }, kWait));
  EXPECT_EQ(catalog->preparationStatus("桐整句"), "已就绪");
  EXPECT_EQ(catalog->lexiconGeneration("自定义"), 0u);  // construction loads count no generation
  std::shared_ptr<sentence_host::SentenceIndexCache> first, second;
  // The second argument receives the index cache; both calls must hand out the same object, so
  // callers share one cache.
  catalog->sentence("桐整句", &first);
  catalog->sentence("桐整句", &second);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
}

TEST_F(SchemaCatalogTest, AReloadInstallsANewLexiconAndABrokenOneKeepsTheOld) {
  // Makes 自定义 the start-up table, since otherwise it would not be loaded outside service mode and
  // there would be no old lexicon to keep.
  WriteSelection({{"schema", "native:自定义"}, {"recent", ""}, {"ordinarySchema", "自定义"}});
  auto catalog = Make(false);
  const auto original = catalog->schema("自定义");
  ASSERT_NE(original, nullptr);

  WriteSchema("自定义", "x 甲 9\ny 乙 9\n");
  catalog->reloadUserSchema("自定义");
  // True straight after the call: the reload is marked as running before the loop turns, and its
  // result is installed only when it does.
  EXPECT_TRUE(catalog->isPreparing("自定义"));
  EXPECT_EQ(catalog->preparationStatus("自定义"), "正在后台重新准备；原会话保留");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !catalog->isPreparing("自定义"); }, kWait));
  const auto reloaded = catalog->schema("自定义");
  EXPECT_EQ(reloaded->lexicon.CodeCount(), 2u);
  EXPECT_EQ(catalog->lexiconGeneration("自定义"), 1u);
  // An install sends the general settings notice first, then one that names the schema.
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[0].name, kSettingsChangedNotification);
  EXPECT_EQ(notices_[1].userInfo, nlohmann::json({{"schema", "自定义"}}));

  notices_.clear();
  WriteSchema("自定义", "# 没有编码\n");
  // The first retry starts a load and returns true; the second finds it still running, since its
  // result cannot be installed before the loop turns.
  EXPECT_TRUE(catalog->retryPreparation("自定义"));
  EXPECT_FALSE(catalog->retryPreparation("自定义"));  // one runs already
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !catalog->isPreparing("自定义"); }, kWait));
  // Pointer equality: the failed load leaves the very same snapshot in place, with generation 1
  // and a single notice that carries the error.
  EXPECT_EQ(catalog->schema("自定义"), reloaded);
  EXPECT_EQ(catalog->lexiconGeneration("自定义"), 1u);
  const std::string failed = "码表重载失败，旧快照保留；请检查文件后重新准备。";
  EXPECT_EQ(catalog->preparationStatus("自定义"), failed);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].userInfo, nlohmann::json({{"schema", "自定义"}, {"error", failed}}));
}

TEST_F(SchemaCatalogTest, AStaleReloadResultIsDropped) {
  // The first reload's load waits until released; its lexicon reports its destruction.
  std::mutex mutex;
  std::condition_variable released;
  bool gateOpen = false;
  // Armed only after construction, so the start-up load passes through; exchange(false) then lets
  // exactly one load take the gate.
  std::atomic<bool> gateArmed = false;
  std::atomic<bool> gateEntered = false;
  auto staleGone = std::make_shared<std::atomic<bool>>(false);
  CatalogServices services;
  services.loadSchema = [&](const fs::path& tables, const fs::path& settings,
                            std::string_view name) -> std::shared_ptr<const core::SchemaLexicon> {
    auto loaded = TLLoadUserSchema(tables, settings, name);
    if (name != "自定义" || !gateArmed.exchange(false)) {
      return loaded;  // the start-up load and the second reload
    }
    gateEntered = true;
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return gateOpen; });
    // Copies the lexicon into a pointer with its own deleter, which is how the test learns that
    // the catalog has let go of the stale result.
    return {new core::SchemaLexicon(*loaded), [staleGone](const core::SchemaLexicon* lexicon) {
              delete lexicon;
              *staleGone = true;
            }};
  };
  WriteSelection({{"schema", "native:自定义"}, {"recent", ""}, {"ordinarySchema", "自定义"}});
  auto catalog = Make(false, services);
  gateArmed = true;
  catalog->reloadUserSchema("自定义");
  // The first load must be inside the gate before the second reload is asked for; otherwise the
  // newer one could be the one held.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return gateEntered.load(); }, kWait));
  catalog->reloadUserSchema("自定义");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !catalog->isPreparing("自定义"); }, kWait));
  const auto installed = catalog->schema("自定义");
  {
    std::lock_guard lock(mutex);
    gateOpen = true;
  }
  released.notify_all();
  // The stale lexicon's destruction is the sign that its result was handled and dropped; checking
  // earlier would prove nothing. It also means the held load no longer needs the mutex and
  // condition variable of this test.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return staleGone->load(); }, kWait));
  EXPECT_EQ(catalog->schema("自定义"), installed);
  EXPECT_EQ(catalog->lexiconGeneration("自定义"), 1u);
  EXPECT_EQ(notices_.size(), 2u);  // one install: settings changed, lexicon reloaded
}

TEST_F(SchemaCatalogTest, LexiconChangesOfOtherProcessesOnlyReload) {
  auto catalog = Make(false);
  // A notice with this process's own id is an echo of its own change and is ignored.
  catalog->externalLexiconChanged({{"schema", "自定义"}, {"origin", ::getpid()}});
  EXPECT_FALSE(catalog->isPreparing("自定义"));
  catalog->externalLexiconChanged({{"schema", kRimePlaceholderName}, {"origin", 1}});
  EXPECT_FALSE(catalog->isPreparing(kRimePlaceholderName));
  // Any id other than this process's will do; no process has to have it.
  catalog->externalLexiconChanged({{"schema", "自定义"}, {"origin", ::getpid() + 1}});
  EXPECT_TRUE(catalog->isPreparing("自定义"));
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return catalog->isReady("自定义"); }, kWait));
  EXPECT_EQ(catalog->lexiconGeneration("自定义"), 1u);
}

TEST_F(SchemaCatalogTest, SchemaFoldersAppearAndGoLive) {
  auto catalog = Make(false);
  // No refresh is called: the catalog has to notice the new folder by itself.
  WriteSchema("新方案", "q 新 9\n");
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return Listed(*catalog, "新方案") && catalog->isReady("新方案"); }, kWait));
  EXPECT_TRUE(std::any_of(notices_.begin(), notices_.end(), [](const Notice& notice) {
    return notice.name == kNativeSchemasChangedNotification;
  }));

  // A sentence schema that goes drops its data; an ordinary one keeps its lexicon.
  const auto kept = catalog->schema("新方案");
  fs::remove_all(Library() / "新方案");
  fs::remove_all(Library() / "桐整句");
  // Both removals are awaited together; the sentence schema's future turns invalid, whereas the
  // ordinary lexicon below is still the same object.
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return !Listed(*catalog, "新方案") && !catalog->sentence("桐整句").valid(); }, kWait));
  EXPECT_EQ(catalog->schema("新方案"), kept);
  EXPECT_EQ(catalog->preparationStatus("桐整句"),
            "方案源目录已移除或没有可用码表，请恢复后刷新原生方案列表。");
}

TEST_F(SchemaCatalogTest, AChangedPinyinTableIsSeenWithoutARestart) {
  // The pinyin table lies beside 码表, not in it, so it is not one of the schemas.
  const fs::path pinyin = root_.path() / "拼音反查码表" / "拼音.txt";
  fs::create_directories(pinyin.parent_path());
  std::ofstream(pinyin) << "ni 你 9\n";
  auto catalog = Make(true);
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return catalog->pinyinLexicon() != nullptr; }, kWait));
  EXPECT_FALSE(catalog->pinyinLexicon()->Find(u"hao"));

  std::ofstream(pinyin) << "ni 你 9\nhao 好 9\n";
  catalog->refreshNativeSchemas();  // as every activation of an input controller does
  // The condition dereferences the lexicon at every turn, so the old table has to stay installed
  // until the new one replaces it.
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return catalog->pinyinLexicon()->Find(u"hao").has_value(); }, kWait));
  EXPECT_TRUE(catalog->pinyinLexicon()->Find(u"ni"));
}

TEST_F(SchemaCatalogTest, TheBundleTablesPrepareInTheBackground) {
  const fs::path tables = fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables";
  // Built directly, because Make uses the test's own tables. The settings path is under the
  // temporary folder, apart from the bundle's tables.
  auto catalog = std::make_unique<TolvaneSchemaCatalog>(tables, root_.path() / "model.bin",
                                                        root_.path() / "data" / "config.txt", true);
  const std::vector<std::string> builtin = {"桐码单字",      "桐码字词", "五笔86",
                                            "桐字-繁体优先", "桐整句",   "五笔86整句"};
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] {
        return catalog->pinyinLexicon() != nullptr &&
               std::all_of(builtin.begin(), builtin.end(),
                           [&](const std::string& name) { return catalog->isReady(name); });
      },
      60s));
  for (const std::string& name : builtin) {
    EXPECT_EQ(catalog->preparationStatus(name), "已就绪") << name;
  }
}

}  // namespace
}  // namespace tolvane::catalog
