/*
 * Holds the start-up steps that can stop the program: the receipt check, the data directory and
 * the catalog, which run in that order. Each returns nothing to let the start continue, or the
 * exit status to end with. CreateCatalog also fills the globals TLCatalog and TLUserWords, which
 * the controllers and the settings port read later.
 */
#include "apps/tolvane/start_up.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/tolvane/command_line.h"
#include "catalog/data_directory/data_directory_preparation.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/urls/install_receipt.h"
#include "platform/system_log.h"
#include "rime/rime_schema_catalog.h"
#include "skins/library/skin_library.h"
#include "user_words/live/catalog_user_words.h"
#include "user_words/live/user_lexicon_watch.h"
#include "user_words/live/user_schema_loader.h"
#include "user_words/window/add_word_window.h"

namespace tolvane::app {
namespace fs = std::filesystem;
namespace {

catalog::CatalogServices catalogServices(const fs::path& resources) {
  catalog::CatalogServices services;
  services.model.installReceipt = frontend::TLInstallReceipt;
  // Captures resources by value because the callable is stored in the services and may run after
  // the caller's reference has gone.
  services.model.activeModel = [resources] { return frontend::TLActiveModel(resources); };
  services.skins.skinURL = skin::TLSkinURL;
  services.skins.archiveSkin = skin::TLArchiveSkin;
  services.loadSchema = user_words::TLLoadUserSchema;
  services.userLexiconWatch = user_words::TLUserLexiconWatchFactory();
  services.rime.schemaNames = [] { return rime::TLRimeSchemaNames(); };
  // The wrapper is needed because a string_view does not convert to std::string implicitly.
  services.rime.available = [](std::string_view name) {
    return rime::TLRimeSchemaAvailable(std::string(name));
  };
  services.rime.canPrepare = [](std::string_view name) {
    return rime::TLRimeSchemaCanPrepare(std::string(name));
  };
  services.rime.ready = [] { return rime::TLRimeReady(); };
  services.rime.status = [] { return rime::TLRimeStatus(); };
  return services;
}

}  // namespace

std::optional<int> CheckInstallReceipts(const fs::path& configuration) {
  // Being set is enough, even to an empty value.
  if (std::getenv(frontend::kTestConfigVariable) != nullptr)
    return std::nullopt;
  std::error_code error;
  // No base receipt is not an error. A failed lookup also makes exists return false, so it passes
  // in the same way.
  if (!fs::exists(frontend::TLInstallReceiptFolder() / "base.plist", error))
    return std::nullopt;
  const auto receipt = frontend::TLInstallReceipt("base");
  // Without a receipt, root is only a placeholder iterator. The test of !receipt below
  // short-circuits before it is compared or dereferenced.
  const auto root =
      receipt ? receipt->find("root") : platform::PropertyDictionary::const_iterator{};
  if (!receipt || root == receipt->end() || !root->second.Is<std::string>()) {
    platform::LogToSystem("栖桐安装记录损坏，请打开安装与维护。");
    return kExitDataFailure;
  }
  const fs::path folder = configuration.parent_path();
  // Checked before PrepareDataDirectory runs, so when a base receipt exists, a missing folder,
  // such as one on an unmounted volume, stops the start instead of being prepared as new.
  if (!fs::is_directory(folder, error)) {
    platform::LogToSystem("栖桐数据目录离线：" + folder.string());
    return kExitDataFailure;
  }
  return std::nullopt;
}

std::optional<int> PrepareDataDirectory(const fs::path& resources, const fs::path& configuration) {
  platform::Error error;
  if (!catalog::TLPrepareDataDirectory(resources, configuration, &error)) {
    platform::LogToSystem("栖桐数据初始化失败：" + error.message);
    return kExitDataFailure;
  }
  // Reached only once the data directory has been prepared.
  skin::TLUseEditableSkinLibrary(resources);
  return std::nullopt;
}

std::optional<int> CreateCatalog(const fs::path& resources, const fs::path& configuration,
                                 bool service) {
  try {
    // The order matters: the user words are built on a reference to the catalog, and the add-word
    // services on references to both. An exception in a later step leaves the earlier globals set.
    catalog::TLCatalog = std::make_unique<catalog::TolvaneSchemaCatalog>(
        configuration.parent_path() / "码表", frontend::TLActiveModel(resources), configuration,
        service, catalogServices(resources));
    user_words::TLUserWords = std::make_unique<user_words::TLCatalogUserWords>(
        *catalog::TLCatalog, user_words::CatalogScope(configuration));
    user_words::TLInstallAddWordServices(
        user_words::CatalogAddWordServices(*catalog::TLCatalog, *user_words::TLUserWords));
  } catch (const std::exception&) {
    std::fputs("Tolvane: cannot initialize schema catalog\n", stderr);
    return kExitDataFailure;
  }
  return std::nullopt;
}

}  // namespace tolvane::app
