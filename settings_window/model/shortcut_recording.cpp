#include "settings_window/model/shortcut_recording.h"

#include <map>

#include "catalog/settings/shortcut_rules.h"
#include "core/table/text/utf8.h"
#include "frontend/controller/shortcut_key_lifecycle.h"

namespace tolvane::settings_window {
namespace {

constexpr std::uint16_t kEscapeKey = 53;
constexpr std::uint16_t kSpaceKey = 49;

const std::map<std::uint16_t, std::string>& KeypadLabels() {
  static const std::map<std::uint16_t, std::string> labels = {
      {65, "小键盘 ."}, {67, "小键盘 *"}, {69, "小键盘 +"}, {75, "小键盘 /"}, {78, "小键盘 -"},
      {82, "小键盘 0"}, {83, "小键盘 1"}, {84, "小键盘 2"}, {85, "小键盘 3"}, {86, "小键盘 4"},
      {87, "小键盘 5"}, {88, "小键盘 6"}, {89, "小键盘 7"}, {91, "小键盘 8"}, {92, "小键盘 9"}};
  return labels;
}

// The event's characters ignoring modifiers, upper-cased (ASCII letters; others as they are).
std::string KeyLabel(const platform::KeyEvent& event, std::uint16_t code) {
  if (code >= 128)
    return "F" + std::to_string(code - 107);
  if (code == kSpaceKey)
    return "Space";
  if (auto keypad = KeypadLabels().find(code); keypad != KeypadLabels().end())
    return keypad->second;
  std::u16string text = event.charactersIgnoringModifiers;
  bool control = text.empty();
  for (char16_t& c : text) {
    if (c < 0x20 || c == 0x7f || (c >= 0xF700 && c <= 0xF8FF))
      control = true;
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - u'a' + u'A');
  }
  if (control)
    return "键 " + std::to_string(event.keyCode);
  return core::Utf8String(text);
}

}  // namespace

std::string TLShortcutLabel(const catalog::SettingsDocument& binding) {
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
  if (event.type != platform::KeyEventType::kKeyDown || event.isRepeat)
    return ShortcutIgnored{};
  if (event.keyCode == kEscapeKey)
    return ShortcutCancelled{};
  const std::uint16_t code = frontend::TLShortcutEventKey(event);
  if (code == frontend::kNoShortcutKey)
    return ShortcutRefused{};
  const std::uint64_t flags = event.modifierFlags & frontend::kShortcutModifierMask;
  const bool enabled = catalog::TLShortcutEnabled(current);
  catalog::SettingsDocument candidate = {
      {"enabled", enabled}, {"code", code}, {"flags", flags}, {"label", KeyLabel(event, code)}};
  if (catalog::TLReservedAdjustment(code, flags))
    return ShortcutRefused{};
  // Disabled, the candidate is not compared with the other bindings: this checks its form.
  catalog::SettingsDocument trial = catalog::TLDefaultShortcuts();
  trial["sentence"] = candidate;
  trial["sentence"]["enabled"] = false;
  if (!catalog::TLValidShortcuts(trial))
    return ShortcutRefused{};
  return candidate;
}

}  // namespace tolvane::settings_window
