#pragma once

// The settings group of a data root: "config.txt" (the Windows edition's lines plus one trailer
// line "# Tolvane.macOS {json}" for what has no line), "selection.json" (schema selection) and
// "自定义选重键.txt" (selection keys), read into one SettingsDocument and written back as one
// group. A write first records every new file text in ".profile-pending.json", then replaces
// the files one by one and removes the journal; readers see the journal's texts while it exists
// and the next writer completes it, so a writer stopped at any point leaves the old group or
// the new one. Any other configuration file name is the older single JSON object form.
//
// Neither operation takes a lock; writers hold the settings lock (configuration + ".lock").
// A failed read never rewrites a file.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/selection_key_store.h"
#include "catalog/settings/settings_document.h"
#include "platform/error.h"

namespace tolvane::catalog {

inline constexpr std::string_view kProfileErrorDomain = "Tolvane.Profile";
inline constexpr std::size_t kProfileFileLimit = 4194304;  // bytes of each file of the group

inline constexpr std::string_view kProfileConfigName = "config.txt";
inline constexpr std::string_view kProfileSelectionName = "selection.json";
inline constexpr std::string_view kProfileSelectionKeysName = "自定义选重键.txt";
inline constexpr std::string_view kProfileJournalName = ".profile-pending.json";
inline constexpr std::string_view kProfileTrailerPrefix = "# Tolvane.macOS ";

// The lines of "config.txt" a read set aside because their values are refused, as they stand
// in the file, and the message of the first refusal.
struct ProfileRefusals {
  std::vector<std::string> lines;
  std::string message;
};

// The group whose configuration file is `configuration`; nothing with the error filled when a
// file is unreadable, too large or damaged. A setting line whose value is refused is left out
// of the document (and listed in `refusals`); the other lines apply.
std::optional<SettingsDocument> TLReadProfile(const std::filesystem::path& configuration,
                                              platform::Error* error);
std::optional<SettingsDocument> TLReadProfile(const std::filesystem::path& configuration,
                                              platform::Error* error, ProfileRefusals* refusals);

// Writes `document` across the group; true on success, also when nothing changed (then no file
// is touched). A failure may leave the journal, which the next read and write honour.
bool TLWriteProfile(const std::filesystem::path& configuration, const SettingsDocument& document,
                    platform::Error* error);

// The real profile, for the selection-key store and the catalog.
ProfileAccess TLProfileAccess();

// Called with the name of each step of a group's publication ("journal", then each file name,
// then "done") just after it is on disk. Lets a test stop a writer between any two steps;
// empty by default. Not thread-safe: set it before writers run.
void TLSetProfilePublishObserver(std::function<void(std::string_view step)> observer);

}  // namespace tolvane::catalog
