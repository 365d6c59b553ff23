// Publication of the saved input options and shortcuts: only while no document write runs and
// every tracked sentence session is idle.
#include <algorithm>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/shortcut_rules.h"

namespace tolvane::catalog {

// Sources are held weakly, and the expired ones are swept out at each registration, so the list
// does not grow with every session that ends.
void TolvaneSchemaCatalog::trackPendingInput(
    const std::shared_ptr<TLSettingsPendingInput>& source) {
  std::erase_if(inputSources_, [](const auto& held) { return held.expired(); });
  inputSources_.push_back(source);
}

void TolvaneSchemaCatalog::beginSynchronousInput() {
  ++synchronousInputDepth_;
}

// An end without a matching begin is ignored; the depth stays at 0 or above, and nested input
// counts as busy until its outermost end.
void TolvaneSchemaCatalog::endSynchronousInput() {
  if (synchronousInputDepth_ > 0) {
    --synchronousInputDepth_;
  }
}

bool TolvaneSchemaCatalog::canPublishInputOptions() const {
  return synchronousInputDepth_ == 0 &&
         std::all_of(inputSources_.begin(), inputSources_.end(), [](const auto& held) {
           const auto source = held.lock();
           // A session that no longer exists cannot block publication. With no sources at all, the
           // depth alone decides.
           return !source || source->idle();
         });
}

bool TolvaneSchemaCatalog::hasUnpublishedInputSettings() const {
  return savedInputOptions_ != inputOptions_ || savedShortcuts_ != shortcuts_;
}

// Each option falls back on its own: a missing or invalid value keeps its default while the valid
// ones beside it are still taken.
void TolvaneSchemaCatalog::loadInputOptions(const SettingsDocument& settings) {
  InputOptions options = TLDefaultInputOptions();
  for (const InputOptionDefinition& definition : TLInputOptionDefinitions()) {
    const auto it = settings.find(definition.key);
    if (it != settings.end() && TLValidateInputOption(definition.key, *it)) {
      options[definition.key] = *it;
    }
  }
  savedInputOptions_ = std::move(options);
  const auto stored = settings.find("shortcuts");
  savedShortcuts_ = stored != settings.end() && TLValidShortcuts(*stored)
                        ? TLExpandedShortcuts(*stored)
                        : TLDefaultShortcuts();
  // While input is busy only the saved pair changes, and hasUnpublishedInputSettings() shows
  // whether it differs from the pair in use.
  if (canPublishInputOptions()) {
    inputOptions_ = savedInputOptions_;
    shortcuts_ = savedShortcuts_;
  }
}

}  // namespace tolvane::catalog
