#pragma once

// The three-way merge of concurrent edits of the action shortcuts.

#include <optional>
#include <string_view>

#include "catalog/settings/settings_document.h"
#include "platform/error.h"

namespace tolvane::catalog {

inline constexpr std::string_view kShortcutMergeErrorDomain = "Tolvane.ShortcutMerge";

// `latest` with every action whose `draft` binding differs from its `baseline` binding taken
// from the draft, all three completed from the defaults first. Fails when an input is not a
// valid shortcuts dictionary or the merged one is not.
std::optional<SettingsDocument> TLMergeShortcutChanges(const SettingsDocument& baseline,
                                                       const SettingsDocument& draft,
                                                       const SettingsDocument& latest,
                                                       platform::Error* error);

}  // namespace tolvane::catalog
