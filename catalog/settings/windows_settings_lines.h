#pragma once

// The key-and-value lines of the Windows edition's settings text: which line carries which
// setting, how a line's value is read and checked, how Windows key gestures become action
// shortcut bindings and back, and how the font lines become a stored font sequence.
//
// Import is all or nothing: a single bad value discards the whole text. The result says why,
// so that a reader can tell a text with nothing to import (not an error) from a text with a
// bad value (a failed read, which must not lead to the file being rewritten with defaults).

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/settings_document.h"
#include "catalog/settings/shortcut_rules.h"
#include "platform/error.h"

namespace tolvane::catalog {

inline constexpr std::string_view kAppearanceImportErrorDomain = "Tolvane.AppearanceImport";
inline constexpr std::string_view kShortcutImportErrorDomain = "Tolvane.ShortcutImport";
inline constexpr std::string_view kFontImportErrorDomain = "Tolvane.FontImport";
inline constexpr std::size_t kWindowsSettingsLimit = 1048576;  // bytes

// One Windows line of the input options and the options its value sets.
struct WindowsOptionLine {
  std::string windowsKey;               // "每页候选个数"
  std::vector<std::string> optionKeys;  // {"pageSize"}
};

// The 30 option lines (31 options: "检索字集" sets both character-set options).
std::vector<WindowsOptionLine> TLWindowsInputMapping();

// Parsed lines: upper-cased key to trimmed value, a later line replacing an earlier one.
using WindowsFields = std::map<std::string, std::string>;

// The key of a settings line, upper-cased: the text before its first TAB, space or comma after
// leading white space; nothing for an empty line, a "#" line or one without a separator.
std::optional<std::string> TLWindowsLineKey(std::string_view line);

// The stored-font-name rules the font lines are checked with.
struct WindowsFontRules {
  std::function<bool(const nlohmann::json&)> validSequence;
  // The fallback names of a "回退字体" text, less the primary name and repeats.
  std::function<std::vector<std::string>(std::string_view list, std::string_view primary)>
      parseFallbacks;
};

// Resolves a Windows font name to a stored font name; nothing when it has none.
using WindowsFontResolver = std::function<std::optional<std::string>(const std::string&)>;

struct WindowsImportRequest {
  std::vector<std::string> skinNames;          // stored skin names "SSF皮肤" may name
  bool includeInputRules = true;               // false: appearance lines only
  std::optional<nlohmann::json> shortcuts;     // the shortcut lines apply over these
  std::optional<nlohmann::json> fontSequence;  // the font lines apply over this
  WindowsFontResolver fontResolver;
  WindowsFontRules fontRules;
  // With schema names the schema lines are read too, and a text that is a JSON object is read
  // as a selection record {"schema", "recent"} of schema identities.
  std::optional<std::vector<std::string>> schemaNames;
  // The menu name of a Rime schema id, for "rime:" identities; nothing for an unknown id.
  std::function<std::optional<std::string>(std::string_view)> rimeSchemaName;
};

enum class WindowsImportFailure {
  None,
  Unreadable,         // empty, over 1 MiB, not UTF-8 or BOM-led UTF-16, or holding U+0000
  InvalidValue,       // a known line whose value is refused; see invalidKeys
  NothingImportable,  // no line of the vocabulary; every key is among ignoredKeys
};

struct WindowsImport {
  std::optional<SettingsDocument> document;  // the partial document; nothing on failure
  WindowsImportFailure failure = WindowsImportFailure::None;
  platform::Error error;                 // the first failure, when there is one
  std::vector<std::string> invalidKeys;  // every Windows key whose value was refused
  std::vector<std::string> ignoredKeys;  // upper-cased keys outside the vocabulary, sorted
};

// Reads the lines of `data`. Keys are compared upper-cased, so "SHIFT切换中英文" finds
// "shift切换中英文".
WindowsImport TLImportWindowsSettingsWithFonts(std::span<const std::byte> data,
                                               const WindowsImportRequest& request);
WindowsImport TLImportWindowsAppearance(std::span<const std::byte> data,
                                        const std::vector<std::string>& skinNames);
WindowsImport TLImportWindowsSettings(std::span<const std::byte> data,
                                      const std::vector<std::string>& skinNames);
WindowsImport TLImportWindowsSettingsWithShortcuts(std::span<const std::byte> data,
                                                   const std::vector<std::string>& skinNames,
                                                   const nlohmann::json& shortcuts);

WindowsImport TLImportWindowsSettingsForSchemas(
    std::span<const std::byte> data, const std::vector<std::string>& skinNames,
    const nlohmann::json& shortcuts, const std::vector<std::string>& schemaNames,
    std::function<std::optional<std::string>(std::string_view)> rimeSchemaName);

// The schema name of an identity ("native:" + name, "rime:" + id, or a plain name) when
// `names` holds it.
std::optional<std::string> TLWindowsSchema(
    const nlohmann::json& identity, const std::vector<std::string>& names,
    const std::function<std::optional<std::string>(std::string_view)>& rimeSchemaName);

// The binding of a Windows gesture such as "Ctrl+Shift+VK_J"; nothing when the gesture does
// not parse or its key has no macOS equivalent.
std::optional<ShortcutBinding> TLWindowsShortcutBinding(std::string_view gesture, bool enabled);

// The shortcut lines over `shortcuts` (TLExpandedShortcuts of them first). Nothing, and no
// error, when no shortcut line is present; marks the lines it read in `handled`.
std::optional<nlohmann::json> TLImportWindowsShortcutFields(const WindowsFields& fields,
                                                            const nlohmann::json& shortcuts,
                                                            std::set<std::string>& handled,
                                                            platform::Error* error);

// Windows key to value for the bindings of `shortcuts` that have a Windows form; every key of
// the actions present, upper-cased, joins `managedKeys` even when its binding writes no line.
std::map<std::string, std::string> TLWindowsShortcutLines(const nlohmann::json& shortcuts,
                                                          std::set<std::string>& managedKeys);

// The font lines over `fontSequence`; nothing, and no error, without a font line.
std::optional<nlohmann::json> TLImportWindowsFontFields(const WindowsFields& fields,
                                                        const nlohmann::json& fontSequence,
                                                        const WindowsFontResolver& resolver,
                                                        const WindowsFontRules& rules,
                                                        std::set<std::string>& handled,
                                                        platform::Error* error);

}  // namespace tolvane::catalog
