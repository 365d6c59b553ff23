/*
 * Keeps one process-wide maker and uses it to turn each request into a back-end factory, with a
 * throwing factory as the fallback.
 */
#include "frontend/sentence_session/sentence_backend_request.h"

#include <stdexcept>
#include <utility>

#include "platform/dispatch.h"

namespace tolvane::frontend {
namespace {

SentenceBackendFactoryMaker& InstalledMaker() {
  // Constructed on first use, so installing does not depend on static initialisation order.
  static SentenceBackendFactoryMaker maker;
  return maker;
}

}  // namespace

void TLInstallSentenceBackendFactoryMaker(SentenceBackendFactoryMaker maker) {
  platform::AssertMainThread("Sentence back-end factory belongs to the main thread");
  InstalledMaker() = std::move(maker);
}

sentence_host::SentenceHost::BackendFactory TLMakeSentenceBackendFactory(
    SentenceBackendRequest request) {
  if (const SentenceBackendFactoryMaker& maker = InstalledMaker())
    return maker(std::move(request));
  // The exception comes when the host calls the factory, not here.
  return []() -> std::unique_ptr<sentence_host::SentenceBackend> {
    throw std::runtime_error("Sentence back end is unavailable");
  };
}

}  // namespace tolvane::frontend
