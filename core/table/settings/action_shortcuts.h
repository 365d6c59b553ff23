#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/table/output/shortcut_gesture.h"
#include "core/table/settings/config_defaults.h"

namespace tolvane::core {

// The two action shortcuts of the configuration vocabulary.
struct ActionBindings {
  std::optional<ShortcutGesture> addWord;
  std::optional<ShortcutGesture> recent;
};

// Clears a shortcut that is not enabled or collides with a built-in reservation, and both when
// they are the same gesture.
void FilterActionBindings(std::optional<ShortcutGesture>& addWord,
                          std::optional<ShortcutGesture>& recent, bool addWordEnabled,
                          bool recentEnabled, bool ctrlSpaceReserved, bool altBackslashReserved);

// Reads "手动加词快捷键" and "切换最近码表快捷键" (default Ctrl+= and Ctrl+M) with their switches
// and filters them. The first pair with a key wins.
ActionBindings LoadActionBindings(const ConfigPairs& pairs);

// Results of ActionShortcuts::KeyDown.
inline constexpr std::int32_t kNoActionShortcut = 0;
inline constexpr std::int32_t kAddWordShortcut = 1;
inline constexpr std::int32_t kRecentSchemaSwitched = 2;
inline constexpr std::int32_t kAddWordRepeated = 3;
inline constexpr std::int32_t kRecentSchemaRepeated = 4;
inline constexpr std::int32_t kRecentSchemaLatched = 5;

// Detects the action shortcuts in a key stream so that a held key fires once and the recent-
// schema switch fires once per press of its modifiers.
struct ActionShortcuts {
  std::int32_t heldKey = 0;    // key of the last shortcut that fired and is still down
  bool recentLatched = false;  // the recent-schema shortcut fired; its modifiers are still held

  // Throws std::logic_error when the recent-schema shortcut matches and `switchRecent` is empty.
  std::int32_t KeyDown(std::int32_t virtualKey, bool shift, bool control, bool alt, bool win,
                       const std::optional<ShortcutGesture>& addWord,
                       const std::optional<ShortcutGesture>& recent,
                       const std::function<bool()>& switchRecent);
  void ReleaseKey(std::int32_t virtualKey);
  void ReleaseModifiers(std::int32_t virtualKey, bool shift, bool control, bool alt, bool win);
};

}  // namespace tolvane::core
