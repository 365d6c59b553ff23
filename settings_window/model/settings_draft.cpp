/*
 * Keeps two JSON objects, the baseline and the editable draft, and derives the unsaved changes by
 * comparing them. Controls write through the setters, which accept unfinished or invalid text;
 * only ValidateSettingsChanges judges the values. PlanCommit then shapes the same changes for
 * saving. reset() replaces both objects, and settle() moves a single key in both.
 */
#include "settings_window/model/settings_draft.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/shortcut_rules.h"
#include "catalog/settings/stored_values.h"
#include "frontend/menus/candidate_layout_number.h"

namespace tolvane::settings_window {
namespace {

// Both bounds are allowed values. They are applied during validation, not while typing, so a size
// of 2 can stand in the draft.
constexpr double kSmallestFontSize = 3;
constexpr double kLargestFontSize = 200;

// from_chars must consume the whole text: "12" gives 12, while "12a", " 12", "+12" and a number
// too large for 64 bits give nothing.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

// from_chars also reads "inf" and "nan" as numbers, hence the separate finiteness test.
std::optional<double> FiniteNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

// The draft is copied from original_, not from snapshot, which may have been moved from by then. A
// snapshot that is no object still counts as a baseline.
void SettingsDraft::reset(Settings snapshot) {
  original_ = snapshot.is_object() ? std::move(snapshot) : Settings::object();
  draft_ = original_;
  hasBaseline_ = true;
}

// The result refers either to an entry of draft_ or to a shared static null, so it must not be
// kept across a change of the draft.
const Settings& SettingsDraft::value(std::string_view key) const {
  static const Settings none;
  const auto found = draft_.find(key);
  return found == draft_.end() ? none : *found;
}

// With baseline {a:1, b:2} and draft {a:1, b:3, c:4} the result is {b:3, c:4}. Numbers compare by
// value, so typing 16.0 over a stored 16 is no change. Only draft keys are walked; a key found in
// the baseline alone would not show up.
Settings SettingsDraft::changes() const {
  Settings changes = Settings::object();
  for (const auto& [key, value] : draft_.items()) {
    const auto baseline = original_.find(key);
    if (baseline == original_.end() || *baseline != value)
      changes[key] = value;
  }
  return changes;
}

void SettingsDraft::settle(const std::string& key, Settings value) {
  original_[key] = value;
  draft_[key] = std::move(value);
}

// A failed scan falls through to the last line, which keeps the raw text: an integer option given
// "12" stores the number 12, given "12x" the string "12x".
void SettingsDraft::setText(const std::string& key, std::string_view text, bool integerOption) {
  if (integerOption) {
    if (auto number = WholeNumber(text)) {
      draft_[key] = *number;
      return;
    }
  } else if (key == "fontSize") {
    if (auto number = FiniteNumber(text)) {
      draft_[key] = *number;
      return;
    }
  }
  draft_[key] = std::string(text);
}

void SettingsDraft::pickLayout(long preset) {
  const Settings layout = frontend::TLCandidateLayoutSettings(preset);
  // A preset without a layout yields no object, and the draft must then stay as it is.
  if (!layout.is_object())
    return;
  for (const auto& [key, value] : layout.items())
    draft_[key] = value;
}

unsigned SettingsDraft::layoutPreset() const {
  return frontend::TLCandidateLayoutNumber(catalog::TruthValue(value("vertical")), draft_);
}

void SettingsDraft::pickCharacterSet(const std::string& set) {
  draft_["ordinaryCharacterSet"] = set;
  draft_["sentenceCharacterSet"] = set;
}

std::string SettingsDraft::characterSet(bool sentenceSchema) const {
  const Settings& set = sentenceSchema && catalog::TruthValue(value("sentenceAutomatic"))
                            ? value("sentenceCharacterSet")
                            : value("ordinaryCharacterSet");
  return set.is_string() ? set.get<std::string>() : std::string();
}

// A built-in choice has to empty "skin", because skinChoice() looks there first and would go on
// reporting the SSF skin. An SSF choice leaves "builtinTheme" alone, so the earlier theme is still
// stored.
void SettingsDraft::pickSkin(const std::string& kind, const std::string& name) {
  draft_["skin"] = kind == "ssf" ? name : std::string();
  if (kind == "builtin")
    draft_["builtinTheme"] = name;
}

std::pair<std::string, std::string> SettingsDraft::skinChoice() const {
  const Settings& skin = value("skin");
  if (skin.is_string() && !skin.get<std::string>().empty())
    return {"ssf", skin.get<std::string>()};
  const Settings& theme = value("builtinTheme");
  return {"builtin", theme.is_string() ? theme.get<std::string>() : std::string("默认")};
}

std::vector<std::string> SettingsDraft::fontSequence() const {
  std::vector<std::string> names;
  const Settings& sequence = value("fontSequence");
  if (!sequence.is_array())
    return names;
  for (const auto& name : sequence) {
    if (name.is_string())
      names.push_back(name.get<std::string>());
  }
  return names;
}

// From [A, B, C], picking C drops A, removes the old C and puts C in front, giving [C, B]. Picking
// A again gives [A, B, C], and an empty sequence becomes just the picked font.
void SettingsDraft::pickFont(const std::string& name) {
  std::vector<std::string> names = fontSequence();
  if (!names.empty())
    names.erase(names.begin());
  std::erase(names, name);
  names.insert(names.begin(), name);
  draft_["fontSequence"] = names;
}

Settings SettingsDraft::binding(const std::string& action) const {
  const Settings& shortcuts = value("shortcuts");
  if (shortcuts.is_object()) {
    if (auto found = shortcuts.find(action); found != shortcuts.end() && found->is_object())
      return *found;
  }
  const Settings defaults = catalog::TLDefaultShortcuts();
  // The const operator[] needs an existing key, so contains() must guard it. An unknown action
  // gives an empty object.
  return defaults.contains(action) ? defaults[action] : Settings::object();
}

// Works on a copy of the whole "shortcuts" object and stores it back, which keeps the other
// actions. If the draft had no such object, the new one holds this action alone.
void SettingsDraft::updateBinding(const std::string& action, Settings binding) {
  Settings shortcuts = value("shortcuts").is_object() ? value("shortcuts") : Settings::object();
  shortcuts[action] = std::move(binding);
  draft_["shortcuts"] = std::move(shortcuts);
}

// Starts from binding(), so switching an action that still uses its default stores the complete
// default binding with the flag, not the flag alone.
void SettingsDraft::enableShortcut(const std::string& action, bool enabled) {
  Settings changed = binding(action);
  changed["enabled"] = enabled;
  updateBinding(action, std::move(changed));
}

void SettingsDraft::restoreShortcut(const std::string& action) {
  const Settings defaults = catalog::TLDefaultShortcuts();
  if (!defaults.contains(action))
    return;
  Settings restored = defaults[action];
  restored["enabled"] = true;
  updateBinding(action, std::move(restored));
}

// The JSON object is walked in key order, so with several problems the one with the smallest key
// is reported. Keys without an option definition skip the first check.
std::optional<std::string> ValidateSettingsChanges(const Settings& changes) {
  const auto definitions = catalog::TLInputOptionDefinitions();
  for (const auto& [key, value] : changes.items()) {
    const auto definition = std::find_if(definitions.begin(), definitions.end(),
                                         [&key = key](const auto& d) { return d.key == key; });
    if (definition != definitions.end() && !catalog::TLValidateInputOption(key, value))
      return "请检查“" + definition->title + "”的取值。";
    // Text left by setText() fails is_number() here, before get<double>() could throw on it. The
    // negated range also refuses NaN.
    if (key == "fontSize" && (!value.is_number() || !(value.get<double>() >= kSmallestFontSize &&
                                                      value.get<double>() <= kLargestFontSize)))
      return "字号应为 3 至 200 之间的数字。";
    if (key == "shortcuts" && !catalog::TLValidShortcuts(value))
      return "启用的快捷键发生冲突，请在“按键”中修改。";
  }
  return std::nullopt;
}

CommitPlan PlanCommit(const Settings& changes, const Settings& draft) {
  CommitPlan plan;
  plan.changes = changes;
  if (auto schema = plan.changes.find("schema"); schema != plan.changes.end()) {
    if (schema->is_string())
      plan.schema = schema->get<std::string>();
    // The schema must be read before this, as erasing invalidates the iterator. A schema that is
    // not a string is dropped from the changes without being reported apart.
    plan.changes.erase(schema);
  }
  // If only "vertical" changed, "showCode" and "hideCandidates" are added with their draft values.
  // An untouched group adds nothing, and keys the draft lacks are skipped.
  const auto completeGroup = [&](std::initializer_list<const char*> group) {
    const bool touched = std::any_of(group.begin(), group.end(),
                                     [&](const char* key) { return plan.changes.contains(key); });
    if (!touched)
      return;
    for (const char* key : group) {
      if (draft.contains(key))
        plan.changes[key] = draft[key];
    }
  };
  completeGroup({"showCode", "vertical", "hideCandidates"});
  completeGroup({"skin", "builtinTheme"});
  return plan;
}

}  // namespace tolvane::settings_window
