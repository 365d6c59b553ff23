#pragma once

// Reading the user's settings for the catalog: the profile group as one document, and the
// fields of it that are valid, with a diagnostic text naming what was dropped.

#include <filesystem>
#include <optional>
#include <string>

#include "catalog/settings/settings_document.h"
#include "platform/error.h"

namespace tolvane::catalog {

struct ReadableSettingsResult {
  SettingsDocument settings = SettingsDocument::object();
  std::optional<std::string> diagnostic;  // none when the document was clean
};

// The settings group of `preferences`; nothing with `error` filled when it cannot be read.
std::optional<SettingsDocument> ReadSettingsDocument(const std::filesystem::path& preferences,
                                                     platform::Error* error);

// The valid fields of `document`, invalid ones dropped one by one.
ReadableSettingsResult ReadableSettings(const SettingsDocument& document);

}  // namespace tolvane::catalog
