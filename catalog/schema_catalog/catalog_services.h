#pragma once

// What the schema catalog asks of the layers above it. The catalog never includes the Rime
// bridge or the user-word files; the program entry fills these in. An empty function means the
// service is absent: no Rime schema is offered, no adjustment file is watched, and schemas load
// through TLLoadUserSchema.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/settings_document.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "platform/error.h"
#include "platform/property_list.h"

namespace tolvane::catalog {

// The Rime bridge's schema services, by menu name.
struct RimeSchemaServices {
  std::function<std::vector<std::string>()> schemaNames;  // in source-catalog order
  std::function<bool(std::string_view)> available;        // deployed and openable now
  std::function<bool(std::string_view)> canPrepare;       // deployable on first use
  std::function<bool()> ready;                            // the engine is started and ready
  std::function<std::string()> status;                    // display text of the engine's state
};

// Watch of the schemas' user adjustment files "用户调整.txt". Releasing it stops it.
class UserLexiconWatch {
 public:
  virtual ~UserLexiconWatch() = default;
  // Records the present state of the schema's adjustment file as seen, so it is not reported.
  virtual void acceptCurrentSchema(const std::string& name) = 0;
  // Compares every listed schema's file with its recorded state and reports the changed ones.
  virtual void refresh() = 0;
};

// Makes a watch over the schemas `names` below `root`; `changed` runs on the main thread with
// the names whose adjustment file changed.
using UserLexiconWatchFactory = std::function<std::unique_ptr<UserLexiconWatch>(
    const std::filesystem::path& root, const std::vector<std::string>& names,
    std::function<void(const std::vector<std::string>&)> changed)>;

// Loads one native schema with the user's adjustments applied (TLLoadUserSchema when empty).
// Called on the main thread and on the global queues alike.
using SchemaLoader = std::function<std::shared_ptr<const core::SchemaLexicon>(
    const std::filesystem::path& tables, const std::filesystem::path& settings,
    std::string_view name)>;

// The installed sentence model, as the program entry finds it. Empty functions: no receipt is
// read and a model change keeps the model file the catalog was made with.
struct ModelServices {
  // The install receipt of a component ("sentence"), nothing when absent or unreadable.
  std::function<std::optional<platform::PropertyDictionary>(std::string_view component)>
      installReceipt;
  // The five-gram model file to use now.
  std::function<std::filesystem::path()> activeModel;
};

// The skin library's name resolution and removal. Empty functions: no "@user/" skin resolves
// and archiving fails.
struct SkinServices {
  // The file a stored skin name stands for; nothing for a name that breaks the grammar.
  std::function<std::optional<std::filesystem::path>(const std::string& name)> skinURL;
  // Moves an imported skin aside; the archived file, or nothing with the error filled.
  std::function<std::optional<std::filesystem::path>(const std::string& name, platform::Error*)>
      archiveSkin;
};

struct CatalogServices {
  RimeSchemaServices rime;
  UserLexiconWatchFactory userLexiconWatch;
  SchemaLoader loadSchema;
  ModelServices model;
  SkinServices skins;
};

// Answered by every sentence session: whether it has no input in progress, so that changed
// input options may be published.
class TLSettingsPendingInput {
 public:
  virtual ~TLSettingsPendingInput() = default;
  virtual bool idle() const = 0;
};

}  // namespace tolvane::catalog
