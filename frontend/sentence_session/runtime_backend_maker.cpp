/*
 * Supplies the maker that turns a session's request into a runtime back-end factory. The request's
 * input options are converted three ways: sentence settings, ordinary options and a callback that
 * adjusts decoder settings later.
 */
#include "frontend/sentence_session/runtime_backend_maker.h"

#include <utility>

#include "catalog/settings/input_option_conversions.h"
#include "catalog/settings/settings_document.h"
#include "frontend/session/native_output_clock.h"
#include "platform/text/utf8.h"
#include "sentence_host/backend/sentence_backend_factory.h"

namespace tolvane::frontend {
namespace {

sentence_host::SentenceBackendOptions BackendOptions(const catalog::InputOptions& options) {
  sentence_host::SentenceBackendOptions converted;
  // The callback captures its own copy of the options, so it stays valid after the request is
  // gone.
  converted.decoderOptions = [options](core::RuntimeSentenceSettings settings) {
    return catalog::TLApplySentenceDecoderOptions(options, std::move(settings));
  };
  converted.ordinary = catalog::TLOrdinaryOptions(options);
  const auto whitelist = options.find("sentenceFullCodeWhitelist");
  // A missing or non-string entry leaves whitelistText at its default.
  if (whitelist != options.end() && whitelist->is_string()) {
    converted.whitelistText = platform::DecodeStrictUtf8(whitelist->get_ref<const std::string&>());
  }
  converted.clock = TLNativeOutputClock;
  return converted;
}

}  // namespace

SentenceBackendFactoryMaker TLRuntimeSentenceBackendMaker() {
  return [](SentenceBackendRequest request) {
    // options is the one member not moved: two arguments read it, and C++ does not fix the order
    // in which arguments are evaluated.
    return sentence_host::MakeSentenceBackendFactory(
        std::move(request.prepared), std::move(request.indexes),
        catalog::TLSentenceOptions(request.options), std::move(request.selectionBindings),
        std::move(request.learningPath), std::move(request.scorer), std::move(request.policy),
        BackendOptions(request.options));
  };
}

}  // namespace tolvane::frontend
