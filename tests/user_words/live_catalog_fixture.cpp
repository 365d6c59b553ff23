/*
 * Lays out the tables on disk in the constructor and builds the catalog only when a test first
 * asks for it, so the watch flag has to be set before then. Load asks for a reload and runs the
 * main loop until the new schema is in, after which Row can read candidates from it. Notices
 * gather in notices_, which Load empties once its wait succeeds.
 */
#include "live_catalog_fixture.h"

#include <chrono>
#include <fstream>

#include "platform/main_loop.h"
#include "user_words/adjustment_writer.h"
#include "user_words/candidate_row.h"
#include "user_words/live/user_lexicon_watch.h"
#include "user_words/live/user_schema_loader.h"

namespace tolvane::user_words::testing {

namespace fs = std::filesystem;

LiveCatalogTest::LiveCatalogTest() {
  fs::create_directories(Library());
  WriteTable(Tables(), "桐码单字", "a 工 9\nb 了 9\n");
  WriteTable(Tables(), "五笔86",
             "aa 工 9\naa 𠀀 8\naa 𠀁 7\naa 式 6\nbb 了 9\nbb 子 8\nbb 瞭=>了 7\ncc 以 9\ndd 𠀀 "
             "9\ndd 𠀁 8\n");
  std::ofstream(Tables() / "五笔86" / "构词.txt") << "工 aaaa\n式 aabb\n";
  std::ofstream(root_.path() / "model.bin") << "NRSKNM01";
}

LiveCatalogTest::~LiveCatalogTest() {
  WaitForQueuedWrites();  // before the data root goes
  // The observers are registered on the catalog and words_ is built over a reference to it, so
  // both go before catalog_.
  tokens_.clear();
  words_.reset();
  catalog_.reset();
}

void LiveCatalogTest::WriteTable(const fs::path& folder, const std::string& name,
                                 const std::string& rows) const {
  fs::create_directories(folder / name);
  std::ofstream(folder / name / (name + ".txt")) << rows;
}

catalog::TolvaneSchemaCatalog& LiveCatalogTest::Catalog() {
  if (!catalog_) {
    catalog::CatalogServices services;
    services.loadSchema = TLLoadUserSchema;
    if (watchAdjustments_) {
      services.userLexiconWatch = TLUserLexiconWatchFactory();
    }
    catalog_ = std::make_unique<catalog::TolvaneSchemaCatalog>(
        Tables(), root_.path() / "model.bin", Config(), false, std::move(services));
    for (const char* name : {catalog::kLexiconReloadedNotification}) {
      tokens_.push_back(platform::NotificationCenter::Default().AddObserver(
          name, catalog_.get(), [this](const platform::Notification& notice) {
            notices_.push_back({notice.name, notice.userInfo});
          }));
    }
  }
  return *catalog_;
}

TLCatalogUserWords& LiveCatalogTest::Words() {
  if (!words_) {
    words_ = std::make_unique<TLCatalogUserWords>(Catalog(), CatalogScope(Config()));
  }
  return *words_;
}

void LiveCatalogTest::Load(const std::string& schema) {
  // Taken before the reload is asked for. On a first load it may be null, and then any installed
  // schema ends the wait.
  const auto before = Catalog().schema(schema);
  Catalog().reloadUserSchema(schema);
  // A timeout returns from Load alone; the calling test goes on.
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return Catalog().schema(schema) && Catalog().schema(schema) != before; },
      std::chrono::seconds(20)));
  notices_.clear();
}

std::vector<std::u16string> LiveCatalogTest::Row(const std::string& schema,
                                                 std::u16string_view code) {
  // The schema must already be installed, as after Load, since the pointer is not checked.
  return TLCandidateRow(Catalog().schema(schema)->lexicon, code);
}

}  // namespace tolvane::user_words::testing
