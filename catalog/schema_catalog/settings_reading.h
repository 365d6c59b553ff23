#pragma once

// Reading the user's settings for the catalog in two layers above the profile reader: the
// document with three legacy shapes repaired, and the fields of it that are valid, with a
// diagnostic text naming what was dropped. Nothing here writes a file.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/profile/profile_files.h"
#include "catalog/settings/settings_document.h"
#include "platform/error.h"

namespace tolvane::catalog {

struct ReadableSettingsResult {
  SettingsDocument settings = SettingsDocument::object();
  std::optional<std::string> diagnostic;  // none when the document was clean
};

// The settings group of `preferences`, with "builtinTheme" "系统" read as "默认", an incomplete
// shortcuts dictionary completed from the defaults when that makes it valid, and the two
// character-set options made equal to the leading one (the sentence one while a sentence
// schema with automatic sentence input is selected). Nothing with `error` filled when the
// profile cannot be read.
// Setting lines whose values the reader refused are left out and listed in `refusals`.
std::optional<SettingsDocument> ReadSettingsDocument(const std::filesystem::path& preferences,
                                                     platform::Error* error,
                                                     ProfileRefusals* refusals = nullptr);

// The diagnostic of a read, one line each: the `notices` of files moved aside, the refused
// lines as the user wrote them, and `fields` (the diagnostic of ReadableSettings); none when
// all are empty.
std::optional<std::string> SettingsReadDiagnostic(const std::vector<std::string>& notices,
                                                  const ProfileRefusals& refusals,
                                                  const std::optional<std::string>& fields);

// A copy of `document` without its invalid fields, and the diagnostic listing them.
ReadableSettingsResult ReadableSettings(const SettingsDocument& document);

// Whether `value` is a finite number within the stored font-size range 3 to 200.
bool ValidFontSize(const nlohmann::json& value);

}  // namespace tolvane::catalog
