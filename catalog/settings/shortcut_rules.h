#pragma once

// The five action shortcuts in their stored form and the rules over it. A shortcuts dictionary
// maps each action to a binding object {"enabled", "code", "flags", "label"}; keys are macOS
// virtual key codes and flags the device-independent modifier bits. The rules read any JSON
// value, since stored dictionaries come from files; other keys in a dictionary are ignored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/settings/settings_document.h"
#include "platform/key_codes.h"

namespace tolvane::catalog {

// A binding's key: a macOS key code (up to platform::kKeyCodeLast), or F21 to F24, which have none.
inline constexpr std::uint16_t kShortcutKeyF21 = platform::kKeyCodeLast + 1;
inline constexpr std::uint16_t kShortcutKeyF24 = kShortcutKeyF21 + 3;

inline constexpr std::uint64_t kShiftFlag = 0x20000;
inline constexpr std::uint64_t kControlFlag = 0x40000;
inline constexpr std::uint64_t kOptionFlag = 0x80000;
inline constexpr std::uint64_t kCommandFlag = 0x100000;

// In the order of validation, completion and matching.
inline constexpr std::array<std::string_view, 5> kShortcutActions = {
    "sentence", "recent", "charset", "language", "addWord"};

// One action shortcut, the typed form of a binding object.
struct ShortcutBinding {
  bool enabled = false;
  std::int64_t code = 0;
  std::uint64_t flags = 0;
  std::string label;  // 1 to 32 UTF-16 units

  nlohmann::json ToJson() const;
  // The binding of an object that has the four members with the right types; checks no range.
  static std::optional<ShortcutBinding> FromJson(const nlohmann::json& value);
  bool operator==(const ShortcutBinding&) const = default;
};

// Whether a binding's "enabled" is true, or a number equal to it (1), as the stored form allows.
bool TLShortcutEnabled(const nlohmann::json& binding);

// Control+Shift+J for "sentence" and Control+J for "charset", enabled; Control+M, Control+Space
// and Control+= for "recent", "language" and "addWord", disabled.
SettingsDocument TLDefaultShortcuts();

// Whether the combination is a candidate-adjustment gesture: a main-row or keypad digit with
// Option alone, or with Control (and maybe Shift) but neither Option nor Command.
bool TLReservedAdjustment(std::int64_t code, std::uint64_t flags);

// Whether the value is a valid shortcuts dictionary: "sentence", "recent" and "charset" present;
// every binding well-formed (code 0 to 131 but not a modifier key 54 to 63; flags of the four
// modifier bits with Control, Option or Command among them); no enabled binding reserved or
// sharing its combination with an earlier enabled one.
bool TLValidShortcuts(const nlohmann::json& value);

// The defaults with every entry of `shortcuts` (an object, or null for none) laid over them,
// and enabled reserved combinations switched off. Not validated.
SettingsDocument TLExpandedShortcuts(const nlohmann::json& shortcuts);

}  // namespace tolvane::catalog
