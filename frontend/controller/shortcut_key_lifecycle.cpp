/*
 * Reduces a key event to a shortcut key index, compares that index and the modifiers with a stored
 * binding, and keeps track of keys that a shortcut has taken. The same index function serves
 * matching, holding and filtering, so a key-up finds the mark its key-down left. Events go through
 * the filter before shortcuts are matched, and a key is held once its key-down has triggered an
 * action.
 */
#include "frontend/controller/shortcut_key_lifecycle.h"

#include <optional>

#include "catalog/settings/shortcut_rules.h"
#include "platform/key_codes.h"

namespace tolvane::frontend {
namespace {

// Unsigned 16-bit value of a JSON number, as a stored binding's "code" is read.
std::optional<std::uint64_t> unsignedMember(const catalog::SettingsDocument& binding,
                                            const char* key) {
  const auto found = binding.find(key);
  if (found == binding.end() || !found->is_number())
    return std::nullopt;
  // The cast goes through a signed integer because converting a negative double straight to
  // unsigned is undefined; 36.9 gives 36.
  if (found->is_number_float())
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(found->get<double>()));
  return found->is_number_unsigned() ? found->get<std::uint64_t>()
                                     : static_cast<std::uint64_t>(found->get<std::int64_t>());
}

}  // namespace

std::uint16_t TLShortcutEventKey(const platform::KeyEvent& event) {
  const std::uint16_t code = event.keyCode;
  const std::u16string& text = event.charactersIgnoringModifiers;
  const char16_t character = text.size() == 1 ? text[0] : 0;
  const bool lateFunctionKey =
      character >= platform::kF21Character && character <= platform::kF24Character;
  if (platform::FunctionKeyNumber(code) != 0 || !lateFunctionKey)
    return code <= platform::kKeyCodeLast ? code : kNoShortcutKey;
  return static_cast<std::uint16_t>(catalog::kShortcutKeyF21 +
                                    (character - platform::kF21Character));
}

bool TLShortcutMatches(const platform::KeyEvent& event, const catalog::SettingsDocument& binding) {
  if (event.type != platform::KeyEventType::kKeyDown || !binding.is_object())
    return false;
  if (!catalog::TLShortcutEnabled(binding))
    return false;
  // kShortcutModifierMask leaves Caps Lock out, so the flags comparison below could not notice it.
  if (event.modifierFlags & platform::kModifierCapsLock)
    return false;
  const auto code = unsignedMember(binding, "code");
  const auto flags = unsignedMember(binding, "flags");
  if (!code || !flags)
    return false;
  // Flags are compared at full width, so a binding with a bit outside kShortcutModifierMask
  // matches no event.
  return static_cast<std::uint16_t>(*code) == TLShortcutEventKey(event) &&
         *flags == (event.modifierFlags & kShortcutModifierMask);
}

ShortcutKeyLifecycle::Verdict ShortcutKeyLifecycle::filter(const platform::KeyEvent& event) {
  if (event.type == platform::KeyEventType::kFlagsChanged)
    return Verdict::kPass;
  const std::uint16_t index = TLShortcutEventKey(event);
  if (!isHeld(index))
    return Verdict::kPass;
  if (event.type == platform::KeyEventType::kKeyDown && event.isRepeat)
    return Verdict::kConsume;
  // A fresh key-down of a held key means its key-up was not seen; dropping the mark lets the press
  // be matched again.
  held_.reset(index);
  return event.type == platform::KeyEventType::kKeyUp ? Verdict::kConsume : Verdict::kPass;
}

void ShortcutKeyLifecycle::hold(const platform::KeyEvent& event) {
  const std::uint16_t index = TLShortcutEventKey(event);
  // The bound keeps kNoShortcutKey out, for which std::bitset::set would throw.
  if (index < kShortcutKeyCount)
    held_.set(index);
}

}  // namespace tolvane::frontend
