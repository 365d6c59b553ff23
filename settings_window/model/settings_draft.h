#pragma once

// The settings window's draft: an editable copy of the catalog's settings snapshot, compared with
// that baseline key by key. Every control of the window writes here; nothing reaches the files
// until a save commits the changes (settings_save.h).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "catalog/settings/settings_document.h"

namespace tolvane::settings_window {

using Settings = nlohmann::json;  // always an object

// The built-in font every font list offers after the draft's own sequence.
inline constexpr char kDefaultFontName[] = "#LXGWWenKaiGBScreen";

class SettingsDraft {
 public:
  // The baseline becomes `snapshot` (an object; anything else counts as empty) and the draft a
  // copy of it.
  void reset(Settings snapshot);
  bool hasBaseline() const { return hasBaseline_; }

  const Settings& original() const { return original_; }
  const Settings& draft() const { return draft_; }
  // The draft value of `key`, null when absent.
  const Settings& value(std::string_view key) const;

  // Every draft key whose value differs from the baseline's (a key the baseline lacks counts).
  Settings changes() const;

  void set(const std::string& key, Settings value) { draft_[key] = std::move(value); }
  // Makes `key` part of the baseline too, so that it is no unsaved change (the selection keys,
  // saved by their own editor).
  void settle(const std::string& key, Settings value);

  // A row's text field: integer options keep a whole number, "fontSize" a finite number; text
  // that does not scan completely stays text and is reported when saving.
  void setText(const std::string& key, std::string_view text, bool integerOption);

  // The layout presets 1 to 5 set "vertical", "showCode" and "hideCandidates" in one step; any
  // other preset changes nothing.
  void pickLayout(long preset);
  // The layout preset the draft stands for, 0 for a custom combination.
  unsigned layoutPreset() const;
  // Both character sets become `set`.
  void pickCharacterSet(const std::string& set);
  // The character set shown: the sentence one for a sentence schema in automatic sentence mode.
  std::string characterSet(bool sentenceSchema) const;
  // ("ssf", name) or ("builtin", name).
  void pickSkin(const std::string& kind, const std::string& name);
  std::pair<std::string, std::string> skinChoice() const;
  // Replaces the first font of the sequence; a fallback picked moves to the front.
  void pickFont(const std::string& name);
  std::vector<std::string> fontSequence() const;

  // Shortcuts: one action's binding, its enabled flag, or its default (enabled).
  void updateBinding(const std::string& action, Settings binding);
  void enableShortcut(const std::string& action, bool enabled);
  void restoreShortcut(const std::string& action);
  // The draft's binding of an action, the default one when the draft has none.
  Settings binding(const std::string& action) const;

 private:
  Settings original_ = Settings::object();
  Settings draft_ = Settings::object();
  bool hasBaseline_ = false;
};

// The first problem of a set of changes, in the words shown to the user; nothing when they may
// be saved.
std::optional<std::string> ValidateSettingsChanges(const Settings& changes);

// What a save commits: the changes without "schema" (with the layout triple and the skin pair
// completed from the draft, so that each is committed as one), and the changed schema apart.
struct CommitPlan {
  Settings changes = Settings::object();
  std::optional<std::string> schema;
};
CommitPlan PlanCommit(const Settings& changes, const Settings& draft);

}  // namespace tolvane::settings_window
