#pragma once

// A data root beside a separate bundled-tables folder holding small built-in tables, and a
// schema catalog over them that loads schemas with the user's adjustments. Notices the catalog
// posts are recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/notification_center.h"
#include "user_word_fixture.h"
#include "user_words/live/catalog_user_words.h"

namespace tolvane::user_words::testing {

struct Notice {
  std::string name;
  nlohmann::json userInfo;
};

class LiveCatalogTest : public ::testing::Test {
 protected:
  LiveCatalogTest();
  ~LiveCatalogTest() override;

  std::filesystem::path Tables() const { return root_.path() / "bundle"; }
  std::filesystem::path Library() const { return root_.path() / "data" / "码表"; }
  std::filesystem::path Config() const { return root_.path() / "data" / "config.txt"; }
  std::filesystem::path AdjustmentFile(const std::string& schema) const {
    return Library() / schema / "用户调整.txt";
  }
  // `rows`: table lines "code text weight".
  void WriteTable(const std::filesystem::path& folder, const std::string& name,
                  const std::string& rows) const;

  // The catalog, made on first use, and the user-word interface over it.
  catalog::TolvaneSchemaCatalog& Catalog();
  TLCatalogUserWords& Words();
  // Reloads the schema and waits until a lexicon other than the present one is installed.
  void Load(const std::string& schema);
  std::vector<std::u16string> Row(const std::string& schema, std::u16string_view code);

  TempFolder root_;
  bool watchAdjustments_ = false;  // the catalog watches the adjustment files
  std::vector<Notice> notices_;
  platform::Error error_;

 private:
  std::unique_ptr<catalog::TolvaneSchemaCatalog> catalog_;
  std::unique_ptr<TLCatalogUserWords> words_;
  std::vector<platform::ObserverToken> tokens_;
};

}  // namespace tolvane::user_words::testing
