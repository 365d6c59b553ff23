#include "core/table/settings/action_shortcuts.h"

#include <stdexcept>
#include <string_view>

#include "core/table/keys/virtual_keys.h"

namespace tolvane::core {
namespace {

const std::u16string* findFirst(const ConfigPairs& pairs, std::u16string_view key) {
  for (const ConfigPair& pair : pairs) {
    if (pair.first == key)
      return &pair.second;
  }
  return nullptr;
}

bool readBool(const ConfigPairs& pairs, std::u16string_view key, bool fallback) {
  const std::u16string* value = findFirst(pairs, key);
  return value ? ParseConfigBool(*value, fallback) : fallback;
}

std::optional<ShortcutGesture> readGesture(const ConfigPairs& pairs, std::u16string_view key,
                                           std::u16string_view fallback) {
  const std::u16string* value = findFirst(pairs, key);
  auto gesture = value ? ShortcutGesture::Parse(*value) : std::nullopt;
  return gesture ? gesture : ShortcutGesture::Parse(fallback);
}

bool isReserved(const ShortcutGesture& gesture, bool ctrlSpaceReserved, bool altBackslashReserved) {
  return ReservedShortcutConflict(gesture, ctrlSpaceReserved, altBackslashReserved) !=
         kNoShortcutConflict;
}

bool isModifierKey(std::int32_t key) {
  return IsModifierVirtualKey(key) || key == kVirtualKeyCapsLock;
}

}  // namespace

void FilterActionBindings(std::optional<ShortcutGesture>& addWord,
                          std::optional<ShortcutGesture>& recent, bool addWordEnabled,
                          bool recentEnabled, bool ctrlSpaceReserved, bool altBackslashReserved) {
  if (!addWordEnabled ||
      (addWord && isReserved(*addWord, ctrlSpaceReserved, altBackslashReserved))) {
    addWord.reset();
  }
  if (!recentEnabled || (recent && isReserved(*recent, ctrlSpaceReserved, altBackslashReserved))) {
    recent.reset();
  }
  if (addWord && recent && *addWord == *recent) {
    addWord.reset();
    recent.reset();
  }
}

ActionBindings LoadActionBindings(const ConfigPairs& pairs) {
  ActionBindings bindings;
  bindings.addWord = readGesture(pairs, u"手动加词快捷键", u"Ctrl+VK_OEM_PLUS");
  bindings.recent = readGesture(pairs, u"切换最近码表快捷键", u"Ctrl+VK_M");
  FilterActionBindings(
      bindings.addWord, bindings.recent, readBool(pairs, u"Ctrl+等号手动加词", true),
      readBool(pairs, u"Ctrl+m切换最近码表", false), readBool(pairs, u"Ctrl+空格切换中英文", true),
      readBool(pairs, u"Alt+\\启用或禁用外挂版", true));
  return bindings;
}

std::int32_t ActionShortcuts::KeyDown(std::int32_t virtualKey, bool shift, bool control, bool alt,
                                      bool win, const std::optional<ShortcutGesture>& addWord,
                                      const std::optional<ShortcutGesture>& recent,
                                      const std::function<bool()>& switchRecent) {
  if (win)
    return kNoActionShortcut;
  const bool addWordMatch = addWord && addWord->Matches(virtualKey, shift, control, alt, win);
  const bool recentMatch = recent && recent->Matches(virtualKey, shift, control, alt, win);
  if ((addWordMatch || recentMatch) && recentLatched)
    return kRecentSchemaLatched;
  if (addWordMatch) {
    if (virtualKey == heldKey)
      return kAddWordRepeated;
    heldKey = virtualKey;
    return kAddWordShortcut;
  }
  if (!recentMatch)
    return kNoActionShortcut;
  if (virtualKey == heldKey)
    return kRecentSchemaRepeated;
  if (!switchRecent)
    throw std::logic_error("Recent-schema shortcut requires a switch handler");
  if (!switchRecent())
    return kNoActionShortcut;
  heldKey = virtualKey;
  recentLatched = true;
  return kRecentSchemaSwitched;
}

void ActionShortcuts::ReleaseKey(std::int32_t virtualKey) {
  if (virtualKey == heldKey)
    heldKey = 0;
}

void ActionShortcuts::ReleaseModifiers(std::int32_t virtualKey, bool shift, bool control, bool alt,
                                       bool win) {
  if (!shift && !control && !alt && !win && isModifierKey(virtualKey))
    recentLatched = false;
}

}  // namespace tolvane::core
