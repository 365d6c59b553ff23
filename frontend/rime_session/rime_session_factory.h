#pragma once

// The factory the program hands the input controller for its Rime sessions
// (ControllerServices::makeRimeSession has this signature).

#include <memory>
#include <string>

#include "frontend/rime_session/rime_session.h"

namespace tolvane::frontend {

// A Rime session of `rimeSchemaId` for `client` reporting the engine's own schema changes to
// `schemaChanged`; null for an empty id.
std::shared_ptr<TolvaneDocumentSession> TLMakeRimeSession(const std::string& rimeSchemaId,
                                                          platform::TextClient& client,
                                                          RimeSchemaChangedCallback schemaChanged);

}  // namespace tolvane::frontend
