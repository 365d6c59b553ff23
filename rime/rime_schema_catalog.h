#pragma once

// The Rime schemas offered are those whose source ("<id>.schema.yaml") lies in the user data
// folder. A scan reads each source's id and name through the engine's configuration parser and
// publishes, on the main thread, the menu names in file-name order, their titles, their source
// files and the names already deployed. A listed schema that is not deployed yet is deployed on
// demand. A folder watch keeps the catalog current.

#include <rime_api.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rime/rime_bridge.h"

namespace tolvane::rime {

// One scan's result, published as a whole.
struct RimeSourceCatalog {
  std::vector<std::string> schemaList;
  std::map<std::string, std::string> schemaTitles;
  std::map<std::string, std::filesystem::path> sourcePaths;
  std::set<std::string> deployedSchemas;
  bool operator==(const RimeSourceCatalog&) const = default;
};

// A readable schema source.
struct RimeSchemaSource {
  std::string identity;  // menu name
  std::string title;     // the schema's own name
  std::string id;
};

// Reads one source file: a regular file of at most 4 MiB, UTF-8 without NUL, whose
// "schema/schema_id" gives a menu name and equals the file's name, with a name of 1 to 1024 bytes.
std::optional<RimeSchemaSource> ReadSchemaSource(const std::filesystem::path& file, RimeApi* api);
// Scans `folder` (at most 256 source files in name order); falls back to the shared folder's
// pinyin_simp when nothing is listed. False when the folder cannot be listed or nothing is found.
bool CollectSourceCatalog(const std::filesystem::path& folder,
                          const std::filesystem::path& sharedFolder, RimeApi* api,
                          RimeSourceCatalog& catalog);

std::vector<std::string> TLRimeSchemaNames();
std::string TLRimeSchemaDisplayName(const std::string& name);
// The engine is ready and the schema is deployed.
bool TLRimeSchemaAvailable(const std::string& name);
// The engine is ready, no import runs and the schema's source is known.
bool TLRimeSchemaCanPrepare(const std::string& name);
// Deploys one listed schema; `done` is called on the main queue when the window finishes.
bool TLPrepareRimeSchema(const std::string& name, RimePreparationDone done, std::string* error);
// Rescans in the background; publishes and posts "TolvaneRimeStateChanged" on a change.
void TLRefreshRimeSourceCatalog();
// (Re)starts the watch on the user folder's parent.
void TLObserveRimeSourceDirectory();

}  // namespace tolvane::rime
