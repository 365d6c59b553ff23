#pragma once

// Small lookups the controller's files share: the program's catalog, the session's kind and the
// input option of its character set.

#include <string>

#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/sentence_session/sentence_session.h"

namespace tolvane::frontend {

// The program's catalog, or null before the program made one.
inline catalog::TolvaneSchemaCatalog* ControllerCatalog() {
  return catalog::TLCatalog.get();
}

inline TolvaneSentenceSession* AsSentenceSession(const std::shared_ptr<TolvaneDocumentSession>& s) {
  return dynamic_cast<TolvaneSentenceSession*>(s.get());
}

// The option naming the character set of the session's kind.
inline const char* CharacterSetKey(const std::shared_ptr<TolvaneDocumentSession>& session) {
  return AsSentenceSession(session) ? "sentenceCharacterSet" : "ordinaryCharacterSet";
}

// The text value of `key` in a JSON object, or "".
inline std::string TextMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace tolvane::frontend
