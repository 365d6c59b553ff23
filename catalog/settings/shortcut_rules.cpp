/*
 * Converts shortcut bindings between JSON and ShortcutBinding, supplies the defaults and decides
 * which key combinations are allowed. Checking has layers: FromJson tests the shape and number
 * types, WellFormed adds the limits of one binding, and TLValidShortcuts adds the rules for
 * enabled bindings together. TLExpandedShortcuts is the lenient counterpart, which fills in
 * missing actions and switches off reserved combinations instead of refusing the set. Both use
 * TLReservedAdjustment, so they agree on what is reserved.
 */
#include "catalog/settings/shortcut_rules.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "catalog/settings/catalog_text.h"
#include "catalog/settings/stored_values.h"
#include "platform/text/utf8.h"

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;

constexpr std::uint64_t kModifierMask = kShiftFlag | kControlFlag | kOptionFlag | kCommandFlag;
// The main-row and keypad digits.
constexpr std::array<std::int64_t, 20> kReservedCodes = {
    platform::kKeyCode1,       platform::kKeyCode2,       platform::kKeyCode3,
    platform::kKeyCode4,       platform::kKeyCode5,       platform::kKeyCode6,
    platform::kKeyCode7,       platform::kKeyCode8,       platform::kKeyCode9,
    platform::kKeyCode0,       platform::kKeyCodeKeypad0, platform::kKeyCodeKeypad1,
    platform::kKeyCodeKeypad2, platform::kKeyCodeKeypad3, platform::kKeyCodeKeypad4,
    platform::kKeyCodeKeypad5, platform::kKeyCodeKeypad6, platform::kKeyCodeKeypad7,
    platform::kKeyCodeKeypad8, platform::kKeyCodeKeypad9};

// The modifier keys, which cannot be a binding's key.
bool IsModifierKeyCode(std::int64_t code) {
  // Relies on the modifier key codes forming one unbroken range between these two constants.
  return code >= platform::kKeyCodeRightCommand && code <= platform::kKeyCodeFunction;
}

// A JSON number with a whole value; booleans count as 1 and 0, as the stored form allows.
std::optional<std::int64_t> Whole(const json& value) {
  if (value.is_boolean())
    return value.get<bool>() ? 1 : 0;
  return WholeNumber(value);
}

// A binding that passes every rule but the ones between bindings.
std::optional<ShortcutBinding> WellFormed(const json& value) {
  std::optional<ShortcutBinding> binding = ShortcutBinding::FromJson(value);
  if (!binding)
    return std::nullopt;
  // FromJson has already proved that the entry exists, so at() cannot throw here. It accepts any
  // number as a truth value; this check narrows that to 0 and 1, so 2 is refused.
  const std::optional<std::int64_t> truth = Whole(value.at("enabled"));
  if (!truth || (*truth != 0 && *truth != 1))
    return std::nullopt;
  // The label is measured in UTF-16 units, not bytes: a character outside the basic plane counts
  // as two of the 32.
  const std::size_t labelUnits = platform::Utf16LengthOfUtf8(binding->label);
  if (labelUnits < 1 || labelUnits > 32 || binding->code < 0 || binding->code > kShortcutKeyF24 ||
      IsModifierKeyCode(binding->code))
    return std::nullopt;
  const std::uint64_t bits = binding->flags;
  // Bits outside the four modifiers are refused, and Shift alone is not enough: Control, Option or
  // Command has to be present.
  if ((bits & ~kModifierMask) != 0 || (bits & (kControlFlag | kOptionFlag | kCommandFlag)) == 0)
    return std::nullopt;
  return binding;
}

}  // namespace

// Anything but true or a numeric 1 counts as off, including a missing entry, a string or another
// number.
bool TLShortcutEnabled(const json& binding) {
  if (!binding.is_object())
    return false;
  const auto enabled = binding.find("enabled");
  return enabled != binding.end() && (enabled->is_boolean() || enabled->is_number()) &&
         Whole(*enabled) == 1;
}

json ShortcutBinding::ToJson() const {
  return {{"enabled", enabled}, {"code", code}, {"flags", flags}, {"label", label}};
}

std::optional<ShortcutBinding> ShortcutBinding::FromJson(const json& value) {
  if (!value.is_object())
    return std::nullopt;
  auto enabled = value.find("enabled");
  auto code = value.find("code");
  auto flags = value.find("flags");
  auto label = value.find("label");
  // Only "enabled" may be a boolean. Whole would turn a boolean code or mask into 0 or 1, so the
  // number checks here have to come first.
  if (enabled == value.end() || code == value.end() || flags == value.end() ||
      label == value.end() || !(enabled->is_boolean() || enabled->is_number()) ||
      !code->is_number() || !flags->is_number() || !label->is_string())
    return std::nullopt;
  std::optional<std::int64_t> keyCode = Whole(*code);
  std::optional<std::int64_t> mask = Whole(*flags);
  // A negative mask is refused before the cast below, which would wrap it to a huge unsigned
  // value.
  if (!keyCode || !mask || *mask < 0)
    return std::nullopt;
  return ShortcutBinding{TruthValue(*enabled), *keyCode, static_cast<std::uint64_t>(*mask),
                         label->get<std::string>()};
}

SettingsDocument TLDefaultShortcuts() {
  // "sentence" and "charset" share the J key but differ by Shift, so they count as two
  // combinations.
  return {
      {"sentence",
       ShortcutBinding{true, platform::kKeyCodeJ, kControlFlag | kShiftFlag, "J"}.ToJson()},
      {"recent", ShortcutBinding{false, platform::kKeyCodeM, kControlFlag, "M"}.ToJson()},
      {"charset", ShortcutBinding{true, platform::kKeyCodeJ, kControlFlag, "J"}.ToJson()},
      {"language", ShortcutBinding{false, platform::kKeyCodeSpace, kControlFlag, "Space"}.ToJson()},
      {"addWord", ShortcutBinding{false, platform::kKeyCodeEqual, kControlFlag, "="}.ToJson()},
  };
}

bool TLReservedAdjustment(std::int64_t code, std::uint64_t flags) {
  if (std::find(kReservedCodes.begin(), kReservedCodes.end(), code) == kReservedCodes.end() ||
      (flags & kCommandFlag) != 0)
    return false;
  // For a digit key, Option alone is reserved, and so is Control with or without Shift.
  // Option+Shift+1 and Control+Option+1 stay free, as does a combination with Command.
  return flags == kOptionFlag || (flags & (kControlFlag | kOptionFlag)) == kControlFlag;
}

bool TLValidShortcuts(const json& value) {
  if (!value.is_object())
    return false;
  std::vector<std::pair<std::int64_t, std::uint64_t>> enabled;
  for (std::string_view action : kShortcutActions) {
    auto entry = value.find(action);
    if (entry == value.end()) {
      // These two actions may be absent from a valid set; a missing entry for another action makes
      // it invalid.
      if (action == "language" || action == "addWord")
        continue;
      return false;
    }
    std::optional<ShortcutBinding> binding = WellFormed(*entry);
    if (!binding)
      return false;
    // A disabled binding must still be well formed, but it may repeat another combination or use a
    // reserved one.
    if (!binding->enabled)
      continue;
    // Key code and modifiers are compared as a pair, so the same key with different modifiers is
    // no conflict. The label plays no part.
    std::pair combination{binding->code, binding->flags};
    if (TLReservedAdjustment(binding->code, binding->flags) ||
        std::find(enabled.begin(), enabled.end(), combination) != enabled.end())
      return false;
    enabled.push_back(combination);
  }
  return true;
}

// A given entry replaces the default binding as a whole, with no merging of fields, and keys
// outside the known actions are kept. The result is not checked for duplicates or label length.
SettingsDocument TLExpandedShortcuts(const json& shortcuts) {
  SettingsDocument result = TLDefaultShortcuts();
  if (shortcuts.is_object()) {
    for (const auto& [key, binding] : shortcuts.items())
      result[key] = binding;
  }
  for (std::string_view action : kShortcutActions) {
    json& binding = result[std::string(action)];
    // Malformed bindings are left as they are, so the result can still fail TLValidShortcuts.
    if (!binding.is_object())
      continue;
    auto enabled = binding.find("enabled");
    auto code = binding.find("code");
    auto flags = binding.find("flags");
    if (enabled == binding.end() || code == binding.end() || flags == binding.end() ||
        !(enabled->is_number() || enabled->is_boolean()) || !code->is_number() ||
        !flags->is_number())
      continue;
    std::optional<std::int64_t> keyCode = Whole(*code);
    std::optional<std::int64_t> mask = Whole(*flags);
    // Only "enabled" changes: a stored Control+1 is switched off but keeps its code, flags and
    // label.
    if (TruthValue(*enabled) && keyCode && mask && *mask >= 0 &&
        TLReservedAdjustment(*keyCode, static_cast<std::uint64_t>(*mask)))
      binding["enabled"] = false;
  }
  return result;
}

}  // namespace tolvane::catalog
