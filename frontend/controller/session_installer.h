#pragma once

// Sessions for the document: made only for schemas the catalog reports ready, installed with
// their handler blocks, and remembered with the options and lexicon generation they were made
// with, so that a change of either calls for a fresh session.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/settings_document.h"
#include "frontend/controller/controller_document.h"

namespace tolvane::catalog {
class TolvaneSchemaCatalog;
}

namespace tolvane::frontend {

struct ControllerParts;

// Input options whose change does not call for a new session: the character sets reach the
// session directly and the display options only repaint.
extern const std::vector<std::string_view> kSessionIndependentOptions;

// Whether the input `options` less the session-independent ones are the session options
// `applied`.
bool SameSessionOptions(const catalog::InputOptions& options, const catalog::InputOptions& applied);

class SessionInstaller {
 public:
  explicit SessionInstaller(ControllerParts& parts) : parts_(parts) {}

  // A session of schema `name` for the bound client; null when the schema is not ready.
  SessionPointer prepareScheme(const std::string& name);
  void installScheme(const std::string& name);
  void installPreparedScheme(const std::string& name, const SessionPointer& session);
  // Installs the first ready of the last ordinary schema and "桐码单字".
  void installFallbackSession();

  // The session options: the catalog's input options without the session-independent ones.
  catalog::InputOptions sessionOptions() const;
  // Whether the catalog's lexicon of the installed schema or its session options changed since
  // the session was made.
  bool sessionOutdated() const;
  // The installed session took the catalog's reloaded lexicon of its schema.
  void lexiconPatched();

  // A Rime schema that the engine switched to and that is not saved as the selection yet; the
  // selection follows no other schema meanwhile.
  bool rimeSelectionPending() const { return !pendingRimeSelection_.empty(); }
  void retryRimeSelection(catalog::TolvaneSchemaCatalog& catalog);
  void dropRimeSelection() { pendingRimeSelection_.clear(); }

 private:
  SessionPointer makeSession(const std::string& name);
  SessionPointer makeRimeSession(const std::string& name);
  SessionPointer makeSentenceSession(const std::string& name);
  // The handler blocks an installed session receives.
  void installSentenceHandlers(const SessionPointer& session,
                               catalog::TolvaneSchemaCatalog& catalog);
  void installSessionHandlers(const SessionPointer& session, bool rimeSchema);
  bool adjustCandidate(const std::weak_ptr<TolvaneDocumentSession>& session,
                       const std::u16string& operation, const std::u16string& code,
                       const std::u16string& word);
  void performSessionAction(const std::weak_ptr<TolvaneDocumentSession>& session,
                            const std::u16string& action);
  void rimeSchemaChanged(const std::weak_ptr<TolvaneDocumentSession>& session,
                         const std::string& rimeSchemaId);

  ControllerParts& parts_;
  std::string pendingRimeSelection_;
  catalog::InputOptions appliedInputOptions_ = nlohmann::json::object();
  // The options' publication last compared with the applied ones (0: none since they were
  // applied), and whether they differed: keys ask at every key, a comparison costs a key's time.
  mutable std::uint64_t comparedOptionsVersion_ = 0;
  mutable bool optionsDiffered_ = false;
  std::uint64_t appliedLexiconGeneration_ = 0;
};

}  // namespace tolvane::frontend
