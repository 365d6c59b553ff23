#pragma once

// The maker the program installs for every sentence session: the runtime back end over the
// schema's prepared data, with the session's input options converted for it.

#include "frontend/sentence_session/sentence_backend_request.h"

namespace tolvane::frontend {

SentenceBackendFactoryMaker TLRuntimeSentenceBackendMaker();

}  // namespace tolvane::frontend
