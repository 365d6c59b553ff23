#pragma once

// Recording an action shortcut: the display text of a binding and the binding one key press
// gives. The recorder widget (view/) forwards its key presses here.

#include <optional>
#include <string>
#include <variant>

#include "catalog/settings/settings_document.h"
#include "platform/key_event.h"

namespace tolvane::settings_window {

inline constexpr char kShortcutRecordingTitle[] = "请按组合键；Esc 取消";
inline constexpr char kShortcutRefusedTitle[] = "需搭配 Ctrl、Alt 或 Super";

// The binding's modifiers by their names on a PC keyboard, "Ctrl+", "Alt+", "Shift+", "Super+" in
// this order (Control, Option, Shift, Command), then its "label": "Ctrl+Shift+J".
std::string TLShortcutLabel(const catalog::SettingsDocument& binding);

// What a key press does to a recording: cancel it (Escape), nothing (a repeat or a key-up),
// refuse the combination (the recorder beeps and keeps recording), or record a binding.
struct ShortcutCancelled {};
struct ShortcutIgnored {};
struct ShortcutRefused {};
using ShortcutRecording =
    std::variant<ShortcutCancelled, ShortcutIgnored, ShortcutRefused, catalog::SettingsDocument>;

// `current` gives the recorded binding's "enabled" flag.
ShortcutRecording TLRecordShortcut(const platform::KeyEvent& event,
                                   const catalog::SettingsDocument& current);

}  // namespace tolvane::settings_window
