#pragma once

// A data root for the settings tests: a "码表" with a small "桐码单字" and "桐整句", a model
// file, and the notices a catalog posts.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog_fixture.h"

namespace tolvane::catalog::testing {

class SettingsRoot {
 public:
  SettingsRoot();

  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path config() const { return path() / "config.txt"; }
  std::filesystem::path model() const { return path() / "Models" / "model.bin"; }

  // Writes "config.txt" as the given text.
  void writeConfig(std::string_view text) const;
  // Writes "config.txt" as only the trailer line holding `trailer`.
  void writeTrailer(const nlohmann::json& trailer) const;

  std::unique_ptr<TolvaneSchemaCatalog> make(bool service = false,
                                             CatalogServices services = {}) const;

 private:
  TemporaryFolder folder_;
};

// Counts the "TolvaneSettingsChanged" notices of one catalog.
class SettingsNotices {
 public:
  explicit SettingsNotices(const TolvaneSchemaCatalog& catalog);
  int count() const { return *count_; }

 private:
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
  platform::ObserverToken token_;
};

// A sentence session whose idle answer the test sets.
struct FakeSentenceSession : TLSettingsPendingInput {
  bool composing = false;
  bool idle() const override { return !composing; }
};

}  // namespace tolvane::catalog::testing
