/*
 * Builds a Rime session for one client and returns it as the base session type; an empty schema id
 * stops before anything is created and yields null.
 */
#include "frontend/rime_session/rime_session_factory.h"

namespace tolvane::frontend {

std::shared_ptr<TolvaneDocumentSession> TLMakeRimeSession(const std::string& rimeSchemaId,
                                                          platform::TextClient& client,
                                                          RimeSchemaChangedCallback schemaChanged) {
  if (rimeSchemaId.empty())
    return nullptr;
  std::shared_ptr<TolvaneRimeSession> session = TolvaneRimeSession::Make(rimeSchemaId, client);
  session->setSchemaChangedHandler(std::move(schemaChanged));
  return session;
}

}  // namespace tolvane::frontend
