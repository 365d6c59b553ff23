/*
 * Saves the draft's changed keys together with the baseline values they were edited from, and
 * later lays them over a freshly loaded draft. Having both values lets the restore tell an edit on
 * unchanged settings from one whose setting has moved on in the meantime. Restoring goes through
 * the draft's set(), so the baseline stays as loaded and the restored values count as unsaved
 * changes again.
 */
#include "settings_window/model/settings_checkpoint.h"

#include <system_error>

#include "core/table/settings/atomic_file_write.h"
#include "core/table/text/regular_file.h"

namespace tolvane::settings_window {
namespace {

// 16 × 1,048,576 = 16,777,216, the size limit handed to the file read.
constexpr std::uintmax_t kLargestCheckpoint = 16u << 20;

// Switches count as numbers, as they do in the stored settings.
bool NumberLike(const Settings& value) {
  return value.is_number() || value.is_boolean();
}

// A restored value must keep the kind of the setting it replaces; a number field may hold the
// text the user typed.
bool CompatibleKinds(const Settings& current, const Settings& restored) {
  if (NumberLike(current))
    return NumberLike(restored) || restored.is_string();
  if (current.is_string())
    return restored.is_string();
  if (current.is_array())
    return restored.is_array();
  if (current.is_object())
    return restored.is_object();
  return false;
}

std::optional<Settings> ReadJson(const std::filesystem::path& file) {
  const core::RegularFileRead read = core::TryReadRegularFile(file, kLargestCheckpoint);
  if (!read)
    return std::nullopt;
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // test turns into "no checkpoint".
  Settings value = Settings::parse(read.bytes, nullptr, false);
  if (value.is_discarded())
    return std::nullopt;
  return value;
}

}  // namespace

std::filesystem::path SettingsCheckpointPath(const std::filesystem::path& tableLibrary) {
  return tableLibrary.parent_path() / ".tolvane" / "settings-draft.json";
}

bool WriteSettingsCheckpoint(const std::filesystem::path& file, const SettingsDraft& draft,
                             std::size_t section) {
  if (file.empty())
    return false;
  const Settings changes = draft.changes();
  Settings baseline = Settings::object();
  // A changed key that the baseline lacks is left out here rather than stored as null.
  for (const auto& [key, value] : changes.items()) {
    if (auto found = draft.original().find(key); found != draft.original().end())
      baseline[key] = *found;
  }
  const Settings document = {{"version", kCheckpointVersion},
                             {"changes", changes},
                             {"baseline", baseline},
                             {"section", section}};
  std::string bytes;
  try {
    bytes = document.dump();
  } catch (const Settings::exception&) {
    return false;  // text that is not UTF-8
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error)
    return false;
  return core::WriteFileAtomically(file, bytes, core::NewFile::kPrivate);
}

std::optional<RestoredCheckpoint> RestoreSettingsCheckpoint(const std::filesystem::path& file,
                                                            SettingsDraft& draft) {
  const std::optional<Settings> document = ReadJson(file);
  // value() throws on anything but an object, so is_object() must be tested first. The version is
  // compared with a literal 1; raising kCheckpointVersion alone would make newly written
  // checkpoints unreadable here.
  if (!document || !document->is_object() || document->value("version", Settings()) != 1)
    return std::nullopt;
  const Settings changes = document->value("changes", Settings());
  const Settings saved = document->value("baseline", Settings());
  if (!changes.is_object() || !saved.is_object())
    return std::nullopt;
  RestoredCheckpoint restored;
  for (const auto& [key, value] : changes.items()) {
    const auto current = draft.original().find(key);
    if (current == draft.original().end() || !CompatibleKinds(*current, value))
      continue;
    const Settings before = saved.value(key, Settings());
    // Suppose the checkpoint changed 5 to 7. A current value of 5 or 7 is no conflict; a current
    // value of 6 is, yet 7 is still put into the draft and the flag merely reports it.
    if (*current != before && *current != value)
      restored.conflict = true;
    draft.set(key, value);
  }
  const Settings section = document->value("section", Settings());
  // The sign is checked before the conversion to std::size_t, where -1 would become a huge index.
  // An unusable section leaves the field empty but keeps the restored changes.
  if (section.is_number_integer() && section.get<std::int64_t>() >= 0 &&
      section.get<std::int64_t>() <= 6)
    restored.section = section.get<std::size_t>();
  return restored;
}

void DiscardSettingsCheckpoint(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace tolvane::settings_window
