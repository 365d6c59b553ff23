/*
 * Holds all bindings in one document, which the constructor completes and the edits then change in
 * place. Edits are stored unchecked, so two actions may clash for a while; valid() judges the
 * whole draft.
 */
#include "settings_window/model/shortcut_sheet.h"

#include <string>

#include "catalog/settings/shortcut_rules.h"

namespace tolvane::settings_window {

ShortcutSheetDraft::ShortcutSheetDraft(const catalog::SettingsDocument& shortcuts)
    : draft_(catalog::TLExpandedShortcuts(shortcuts.is_object() ? shortcuts
                                                                : catalog::SettingsDocument())) {}

// An unknown action gives a shared empty object. Do not keep the reference across
// restoreDefaults(), which replaces the document it points into.
const catalog::SettingsDocument& ShortcutSheetDraft::binding(std::string_view action) const {
  static const catalog::SettingsDocument none = catalog::SettingsDocument::object();
  const auto found = draft_.find(action);
  return found == draft_.end() ? none : *found;
}

const catalog::SettingsDocument& ShortcutSheetDraft::setEnabled(std::string_view action,
                                                                bool enabled) {
  // Edits a copy, because binding() may return the shared empty object.
  catalog::SettingsDocument changed = binding(action);
  changed["enabled"] = enabled;
  record(action, std::move(changed));
  return binding(action);
}

void ShortcutSheetDraft::record(std::string_view action, catalog::SettingsDocument binding) {
  draft_[std::string(action)] = std::move(binding);
}

void ShortcutSheetDraft::restoreDefaults() {
  draft_ = catalog::TLDefaultShortcuts();
}

bool ShortcutSheetDraft::valid() const {
  return catalog::TLValidShortcuts(draft_);
}

}  // namespace tolvane::settings_window
