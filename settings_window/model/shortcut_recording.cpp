/*
 * Turns one key press into a shortcut binding, and a binding into its display text.
 * TLRecordShortcut() sorts the press into ignored, cancelled, refused or recorded, and tests a
 * candidate by placing it in a copy of the default bindings. The stored "label" names the key
 * alone; TLShortcutLabel() puts the modifiers in front of it from "flags". Neither function keeps
 * state between calls.
 */
#include "settings_window/model/shortcut_recording.h"

#include <optional>

#include "catalog/settings/shortcut_rules.h"
#include "catalog/settings/windows_key_map.h"
#include "core/table/keys/virtual_keys.h"
#include "frontend/controller/shortcut_key_lifecycle.h"
#include "platform/key_codes.h"
#include "platform/text/utf8.h"

namespace tolvane::settings_window {
namespace {

// The label of a keypad key ("小键盘 *"), as the imported shortcuts name it; nothing for others.
std::optional<std::string> KeypadLabel(std::uint16_t code) {
  // The key is classified by its Windows key number, so a code without a mapping counts as no
  // keypad key.
  const std::optional<int> key = catalog::WindowsKeyOfMacKey(code);
  if (!key || !(core::IsNumpadDigitVirtualKey(*key) || core::IsNumpadOperatorVirtualKey(*key)))
    return std::nullopt;
  return catalog::MacKeyOfWindowsKey(*key)->label;
}

// The event's characters ignoring modifiers, upper-cased (ASCII letters; others as they are).
std::string KeyLabel(const platform::KeyEvent& event, std::uint16_t code) {
  // Codes from kShortcutKeyF21 upwards are consecutive: kShortcutKeyF21 + 2 gives 21 + 2, "F23".
  if (code >= catalog::kShortcutKeyF21)
    return "F" + std::to_string(21 + code - catalog::kShortcutKeyF21);
  if (code == platform::kKeyCodeSpace)
    return "Space";
  if (std::optional<std::string> keypad = KeypadLabel(code))
    return *keypad;
  std::u16string text = event.charactersIgnoringModifiers;
  // Text that is empty or holds a control or function-key character cannot be shown, so the key's
  // number serves as the label. Otherwise "j" (0x6A) becomes 0x6A - 0x61 + 0x41 = 0x4A, "J".
  bool control = text.empty();
  for (char16_t& c : text) {
    if (c < 0x20 || c == 0x7f || platform::IsFunctionKeyCharacter(c))
      control = true;
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  }
  if (control)
    return "键 " + std::to_string(event.keyCode);
  return platform::Utf8String(text);
}

}  // namespace

std::string TLShortcutLabel(const catalog::SettingsDocument& binding) {
  // Flags that are missing or not a number count as no modifiers, and a label that is not a string
  // adds nothing.
  const std::uint64_t flags =
      binding.is_object() && binding.value("flags", catalog::SettingsDocument()).is_number()
          ? binding["flags"].get<std::uint64_t>()
          : 0;
  std::string label;
  if (flags & catalog::kControlFlag)
    label += "Ctrl+";
  if (flags & catalog::kOptionFlag)
    label += "Alt+";
  if (flags & catalog::kShiftFlag)
    label += "Shift+";
  if (flags & catalog::kCommandFlag)
    label += "Super+";
  if (binding.is_object() && binding.value("label", catalog::SettingsDocument()).is_string())
    label += binding["label"].get<std::string>();
  return label;
}

ShortcutRecording TLRecordShortcut(const platform::KeyEvent& event,
                                   const catalog::SettingsDocument& current) {
  // Tested before Escape, so that releasing or holding Escape does not cancel a recording.
  if (event.type != platform::KeyEventType::kKeyDown || event.isRepeat)
    return ShortcutIgnored{};
  // Modifiers are not looked at, so no combination with Escape can be recorded.
  if (event.keyCode == platform::kKeyCodeEscape)
    return ShortcutCancelled{};
  const std::uint16_t code = frontend::TLShortcutEventKey(event);
  if (code == frontend::kNoShortcutKey)
    return ShortcutRefused{};
  const std::uint64_t flags = event.modifierFlags & frontend::kShortcutModifierMask;
  // Recording a new key keeps the action's on or off state.
  const bool enabled = catalog::TLShortcutEnabled(current);
  catalog::SettingsDocument candidate = {
      {"enabled", enabled}, {"code", code}, {"flags", flags}, {"label", KeyLabel(event, code)}};
  if (catalog::TLReservedAdjustment(code, flags))
    return ShortcutRefused{};
  // Disabled, the candidate is not compared with the other bindings: this checks its form.
  catalog::SettingsDocument trial = catalog::TLDefaultShortcuts();
  // "sentence" is merely the slot used for the test; the candidate may be meant for another
  // action. Clashes between actions are left to ShortcutSheetDraft::valid().
  trial["sentence"] = candidate;
  // Changes the trial copy only; the returned candidate keeps its own "enabled".
  trial["sentence"]["enabled"] = false;
  if (!catalog::TLValidShortcuts(trial))
    return ShortcutRefused{};
  return candidate;
}

}  // namespace tolvane::settings_window
