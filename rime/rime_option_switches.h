#pragma once

// The option switches a Rime schema declares under "switches", as menu entries, and the
// changes the user makes through them. A simple switch (with a "name") gives two entries, off
// and on; a radio group (with "options") gives one entry per option, the chosen one on and its
// peers off. Options the engine's default configuration lists under "switcher/save_options" are
// remembered in the user configuration under "var/option/<name>". Option choices an earlier
// version kept in "rime-options.json" are moved into the user configuration once.
//
// Every function takes the engine's API table and runs on the main thread, between
// maintenance windows.

#include <rime_api.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tolvane::rime {

inline constexpr std::size_t kMaximumSwitches = 64;
inline constexpr std::size_t kMaximumRadioOptions = 32;
inline constexpr std::size_t kMaximumRememberedOptions = 1024;
inline constexpr std::uint64_t kLegacyOptionsLimit = 4194304;
inline constexpr char kLegacyOptionsFile[] = "rime-options.json";
inline constexpr char kLegacyMigratedKey[] = "var/tolvane/legacy_options_migrated";
inline constexpr char kRememberedOptionPrefix[] = "var/option/";

inline constexpr char kOptionConfigurationUnreadable[] = "无法读取 Rime 开关配置。";
inline constexpr char kOptionNotSaved[] = "未能保存 Rime 开关。";

// One menu entry: choosing it sets `option` to `value` (and, in a radio group, every other
// peer off).
struct RimeOptionEntry {
  std::size_t group = 0;  // index of the switch in the schema's list
  std::string title;
  std::string option;
  bool value = false;
  std::vector<std::string> peers;  // a radio group's option names in order; empty otherwise
  bool selected = false;           // the entry describes the session's current state
  bool operator==(const RimeOptionEntry&) const = default;
};

// The entries of `schemaId`'s first 64 switches with their state in `session`; empty when the
// schema's configuration cannot be opened.
std::vector<RimeOptionEntry> ReadOptionEntries(RimeApi* api, RimeSessionId session,
                                               const std::string& schemaId);

// The option names of "switcher/save_options" in the default configuration; nothing when it
// cannot be read or lists more than 1024 items.
std::optional<std::set<std::string>> RememberedOptions(RimeApi* api);

struct RimeOptionChange {
  bool changed = false;  // the option was set in the session
  std::string literal;   // raw input taken out of the composition (switching to ASCII mode)
  std::string error;     // empty when none
};

// Sets the options `entry` asks for in `session`, clears the composition into `literal` when
// ASCII mode is switched on, and stores remembered options. The entry must be one of the
// session's current entries.
RimeOptionChange ApplyOptionEntry(RimeApi* api, RimeSessionId session,
                                  const RimeOptionEntry& entry);

// The legacy option file of the user data folder `userFolder`: in the folder's parent, or in
// the data root when that parent is the "码表" folder.
std::filesystem::path LegacyOptionsPath(const std::filesystem::path& userFolder);

// Moves the choices of the legacy file into the user configuration, once: for every remembered
// option without a stored value, the first schema (`schemaId` first, then the others in name
// order) holding a boolean for it wins. The file itself is never changed.
void MigrateLegacyOptions(RimeApi* api, const std::filesystem::path& legacyFile,
                          const std::string& schemaId);

}  // namespace tolvane::rime
