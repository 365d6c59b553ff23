/*
 * Answers the menus' questions and carries out their commands by forwarding them to the program's
 * schema catalog, the Rime functions and the skin library. Schema and settings calls go through
 * current() and fall back to an empty, false or zero result while there is no catalog. The Rime
 * and skin calls use free functions and do not look at the catalog pointer here. No results are
 * cached, so a menu sees the state at the time it asks. Table export is the one call that combines
 * several sources: the schema's lexicon, the data root and the catalog's bundled tables directory.
 */
#include "frontend/menus/catalog_menu_source.h"

#include "catalog/library/native_schema_library.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/builtin_theme_names.h"
#include "rime/rime_bridge.h"
#include "rime/rime_diagnostics.h"
#include "rime/rime_schema_catalog.h"
#include "skins/library/skin_library.h"
#include "skins/library/skin_library_watch.h"
#include "user_words/table_export.h"

namespace tolvane::frontend {
namespace {

using catalog::TLCatalog;

// The program's catalog; every query answers "nothing" while there is none.
catalog::TolvaneSchemaCatalog* current() {
  // Borrowed and read anew at each call, so a catalog created after this object is picked up.
  // Callers test the pointer and then fetch it again, which requires TLCatalog to stay unchanged
  // between the two.
  return TLCatalog.get();
}

}  // namespace

// The function is only stored here; it is first called when a table is exported.
CatalogMenuSource::CatalogMenuSource(std::function<std::filesystem::path()> dataRoot)
    : dataRoot_(std::move(dataRoot)) {}

std::vector<std::string> CatalogMenuSource::names() const {
  return current() ? current()->names() : std::vector<std::string>();
}

bool CatalogMenuSource::isRime(const std::string& name) const {
  return current() && current()->isRime(name);
}

bool CatalogMenuSource::isReady(const std::string& name) {
  return current() && current()->isReady(name);
}

bool CatalogMenuSource::isPreparing(const std::string& name) const {
  return current() && current()->isPreparing(name);
}

bool CatalogMenuSource::usesSentenceEngine(const std::string& name) const {
  return current() && current()->usesSentenceEngine(name);
}

bool CatalogMenuSource::sentenceModelAvailable() const {
  return current() && current()->sentenceModelAvailable();
}

bool CatalogMenuSource::hasLexicon(const std::string& name) const {
  // Asks for the same schema object that exportTable takes its lexicon from, so false here means
  // an export would be handed a null lexicon.
  return current() && current()->schema(name) != nullptr;
}

std::string CatalogMenuSource::preparationStatus(const std::string& name) {
  return current() ? current()->preparationStatus(name) : std::string();
}

std::string CatalogMenuSource::selectedName() const {
  return current() ? current()->selectedName() : std::string();
}

bool CatalogMenuSource::retryPreparation(const std::string& name) {
  return current() && current()->retryPreparation(name);
}

void CatalogMenuSource::exportTable(
    const std::string& name, const std::filesystem::path& file,
    std::function<void(std::optional<platform::Error>)> completion) {
  // The schema pointer is kept in a local because the lexicon pointer made below shares its
  // ownership.
  const auto schema = current() ? current()->schema(name) : nullptr;
  std::shared_ptr<const core::CompactLexicon> lexicon;
  // The aliasing constructor points at the lexicon inside the schema but counts as an owner of the
  // whole schema, so the lexicon stays valid for as long as the export keeps this pointer, even if
  // the catalog drops the schema. With no such schema the pointer stays null and the export is
  // still called.
  if (schema)
    lexicon = std::shared_ptr<const core::CompactLexicon>(schema, &schema->lexicon);
  user_words::ExportTable(name, std::move(lexicon), isRime(name), file,
                          dataRoot_ ? dataRoot_() : std::filesystem::path(),
                          current() ? current()->bundledTablesDirectory() : std::filesystem::path(),
                          std::move(completion));
}

void CatalogMenuSource::refreshNativeSchemas() {
  if (current())
    current()->refreshNativeSchemas();
}

void CatalogMenuSource::importNativeSchemaDirectory(const std::filesystem::path& folder,
                                                    ImportCompletion completion) {
  if (current()) {
    current()->importNativeSchemaDirectory(folder, std::move(completion));
  } else if (completion) {
    // Without a catalog the completion runs at once, before this method returns, so the caller
    // must be ready for it by then. An empty completion is skipped, since calling it would throw.
    completion(std::nullopt,
               platform::Error{std::string(catalog::kNativeImportErrorDomain), 1, ""});
  }
}

catalog::InputOptions CatalogMenuSource::inputOptions() const {
  // The fallback is an empty JSON object rather than null, so option lookups find absent keys.
  // With vertical() also false, TLCandidateLayoutNumber then gives preset 3.
  return current() ? current()->inputOptions() : catalog::InputOptions::object();
}

std::string CatalogMenuSource::skinName() const {
  return current() ? current()->skinName() : std::string();
}

bool CatalogMenuSource::vertical() const {
  return current() && current()->vertical();
}

bool CatalogMenuSource::showAnnotations() const {
  return current() && current()->showAnnotations();
}

double CatalogMenuSource::fontSize() const {
  return current() ? current()->fontSize() : 0;
}

std::vector<std::string> CatalogMenuSource::fontSequence() const {
  return current() ? current()->fontSequence() : std::vector<std::string>();
}

bool CatalogMenuSource::commitChanges(const catalog::SettingsDocument& changes,
                                      platform::Error* error) {
  // With no catalog nothing is committed, and the caller's `error` goes to platform::Fail.
  if (!current())
    return platform::Fail(error, "Tolvane.Settings", "");
  return current()->commitChanges(changes, error);
}

void CatalogMenuSource::refreshRimeSources() {
  rime::TLRefreshRimeSourceCatalog();
}

bool CatalogMenuSource::rimeReady() const {
  return rime::TLRimeReady();
}

std::string CatalogMenuSource::rimeSchemaDisplayName(const std::string& name) const {
  return rime::TLRimeSchemaDisplayName(name);
}

bool CatalogMenuSource::rimeSchemaAvailable(const std::string& name) const {
  return rime::TLRimeSchemaAvailable(name);
}

bool CatalogMenuSource::rimeSchemaCanPrepare(const std::string& name) const {
  return rime::TLRimeSchemaCanPrepare(name);
}

// `error` comes before `name` here, and both are passed on in that order.
bool CatalogMenuSource::redeployRime(std::string* error, const std::string& name) {
  return rime::TLRedeployRime(error, name);
}

bool CatalogMenuSource::restartRime(std::string* error) {
  return rime::TLRestartRime(error);
}

bool CatalogMenuSource::syncRimeUserData(std::string* error) {
  return rime::TLSyncRimeUserData(error);
}

std::optional<std::filesystem::path> CatalogMenuSource::rimeUserSyncDirectory() const {
  return rime::TLRimeUserSyncDirectory();
}

std::string CatalogMenuSource::rimeStatus() const {
  return rime::TLRimeStatus();
}

std::vector<std::string> CatalogMenuSource::skinFiles() const {
  return skin::TLSkinFiles();
}

std::vector<std::string> CatalogMenuSource::builtinThemeNames() const {
  // A free function supplies these names, so they can be listed without a catalog.
  return catalog::TLBuiltinCandidateThemeNames();
}

std::optional<std::filesystem::path> CatalogMenuSource::skinURL(const std::string& name) const {
  return skin::TLSkinURL(name);
}

void CatalogMenuSource::forceRefreshSkinLibrary() {
  skin::TLForceRefreshSkinLibrary();
}

}  // namespace tolvane::frontend
