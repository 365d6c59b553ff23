/*
 * Turns a set of requested changes into a new settings document and writes it, or leaves the
 * stored values alone and reports why. The caller first takes the lock through one of the two lock
 * functions, then calls CommitSettingsLocked, which works on a copy of what the file holds at that
 * moment. Changes pass through merging, the optional layout toggle and the character set pairing
 * before each is validated and stored in the copy. The whole copy is then checked, given its
 * schema bookkeeping and written. Nothing is kept between calls; knowledge of the catalog comes in
 * through CommitContext.
 */
#include "catalog/schema_catalog/settings_commit.h"

#include <algorithm>
#include <system_error>

#include "catalog/library/native_schema_library.h"
#include "catalog/profile/profile_files.h"
#include "catalog/profile/profile_font_rules.h"
#include "catalog/profile/unreadable_profile.h"
#include "catalog/schema_catalog/option_values.h"
#include "catalog/schema_catalog/settings_reading.h"
#include "catalog/schema_catalog/shortcut_merge.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/selection_key_text.h"
#include "catalog/settings/shortcut_rules.h"
#include "core/table/settings/private_folders.h"
#include "platform/random_uuid.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

constexpr char kInvalidChange[] = "设置值无效，未保存。";
constexpr char kUserSkinPrefix[] = "@user/";
constexpr char kRimePrefix[] = "Rime · ";

// Returns nullopt so that a caller can fill the error and leave in one statement, whatever its
// optional holds. A null error pointer is allowed.
std::nullopt_t Fail(platform::Error* error, platform::Error failure) {
  if (error) {
    *error = std::move(failure);
  }
  return std::nullopt;
}

// The type test must come first, because get_ref throws on a value that is not a string.
bool Lists(const std::vector<std::string>& names, const nlohmann::json& value) {
  return value.is_string() &&
         std::find(names.begin(), names.end(), value.get_ref<const std::string&>()) != names.end();
}

// Judged by the name alone. Such schemas are never recorded as ordinarySchema by UpdateSelection.
bool IsSentenceOrRime(const std::string& name) {
  return (TLValidNativeSchemaName(name) && name.find("整句") != std::string::npos) ||
         name.starts_with(kRimePrefix);
}

// Absolute paths and any ".." component are refused: "a/../b" fails, while "a..b" passes because
// the dots are not a component of their own. Only names under "@user/" must also resolve to an
// existing regular file, so they fail when the context has no resolver.
bool ValidSkinChange(const nlohmann::json& value, const CommitContext& context) {
  if (!value.is_string()) {
    return false;
  }
  const std::string& name = value.get_ref<const std::string&>();
  const fs::path path(name);
  if (path.is_absolute() ||
      std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; })) {
    return false;
  }
  if (!name.starts_with(kUserSkinPrefix)) {
    return true;
  }
  const std::optional<fs::path> file = context.skinURL ? context.skinURL(name) : std::nullopt;
  std::error_code error;
  return file && fs::is_regular_file(*file, error);
}

// Keys not handled here are left to the input option check, which decides on both the key and its
// value.
bool ValidChange(const std::string& key, const nlohmann::json& value,
                 const CommitContext& context) {
  if (key == "schema") {
    return Lists(context.names, value);
  }
  if (key == "previousSchema") {
    return value == "" || Lists(context.names, value);
  }
  if (key == "skin") {
    return ValidSkinChange(value, context);
  }
  if (key == "vertical" || key == "showAnnotations") {
    return IsTruthValue(value);
  }
  if (key == "shortcuts") {
    return TLValidShortcuts(value);
  }
  if (key == "fontSequence") {
    return TLProfileFontRules().validSequence(value);
  }
  if (key == "fontSize") {
    return ValidFontSize(value);
  }
  return TLValidateInputOption(key, value);
}

// Replaces the edited selection keys and shortcuts by their merge with what is saved now.
bool MergeCompoundChanges(SettingsChanges& changes, const SettingsSnapshot* baseline,
                          const SettingsDocument& current, platform::Error* error) {
  // Without a baseline there is nothing to compare with, and the requested values replace the
  // saved ones whole.
  if (!baseline || !baseline->is_object()) {
    return true;
  }
  if (baseline->contains("ordinarySelectionKeys") && changes.contains("ordinarySelectionKeys")) {
    const nlohmann::json& base = (*baseline)["ordinarySelectionKeys"];
    const nlohmann::json& draft = changes["ordinarySelectionKeys"];
    // What is saved now, which another writer may have changed since the editor opened; the
    // default stands in when the key is absent.
    const nlohmann::json latest =
        current.value("ordinarySelectionKeys", TLDefaultInputOptions()["ordinarySelectionKeys"]);
    // The merge needs three strings, and get would throw on any other type.
    if (!base.is_string() || !draft.is_string() || !latest.is_string()) {
      Fail(error, SettingsError(kSettingsInvalidCode, kInvalidChange));
      return false;
    }
    // Takes the editor's starting value, the edited value and the saved one, in that order. On
    // failure the merge has been handed the error to fill, so only false is returned.
    std::optional<std::string> merged = TLMergeSelectionKeyChanges(
        base.get<std::string>(), draft.get<std::string>(), latest.get<std::string>(), error);
    if (!merged) {
      return false;
    }
    changes["ordinarySelectionKeys"] = *merged;
  }
  if (baseline->contains("shortcuts") && changes.contains("shortcuts")) {
    const nlohmann::json latest = current.value("shortcuts", TLDefaultShortcuts());
    std::optional<SettingsDocument> merged =
        TLMergeShortcutChanges((*baseline)["shortcuts"], changes["shortcuts"], latest, error);
    if (!merged) {
      return false;
    }
    changes["shortcuts"] = std::move(*merged);
  }
  return true;
}

// Keeps the two character set options equal. If only one is changed the other follows; if both
// are, the ordinary one wins: ordinary A with sentence B stores A twice.
void EqualiseCharacterSetChange(SettingsChanges& changes) {
  for (const char* key : {"ordinaryCharacterSet", "sentenceCharacterSet"}) {
    if (changes.contains(key)) {
      // A copy, since the assignments below write to the same object and may insert a key.
      const nlohmann::json value = changes[key];
      changes["ordinaryCharacterSet"] = value;
      changes["sentenceCharacterSet"] = value;
      return;
    }
  }
}

// The schema bookkeeping of a commit: previous, ordinary and revision.
void UpdateSelection(SettingsDocument& result, const SettingsChanges& changes,
                     const std::string& prior, const std::string& next,
                     const CommitContext& context) {
  // Leaving X for Y records X as the previous schema. An explicit previousSchema takes precedence,
  // and choosing the current schema again leaves the record as it is.
  if (changes.contains("schema") && !changes.contains("previousSchema") && next != prior) {
    result["previousSchema"] = prior;
  }
  // An ordinary schema is remembered as soon as it is in use. For a sentence or Rime schema the
  // remembered one stays, and the context supplies one if none was stored.
  if (!IsSentenceOrRime(next)) {
    result["ordinarySchema"] = next;
  } else if (!result.contains("ordinarySchema")) {
    result["ordinarySchema"] = context.lastOrdinaryName;
  }
  if (changes.contains("schema")) {
    // A new value for every commit that names a schema, even the one already selected, so repeated
    // selections can be told apart.
    result["selectionRevision"] = platform::RandomUuidString();
  }
  result["version"] = 1;
}

}  // namespace

platform::Error SettingsError(int code, std::string message) {
  return {std::string(kSettingsErrorDomain), code, std::move(message)};
}

// The += appends to the file name without a separator: settings.json becomes settings.json.lock in
// the same folder.
fs::path SettingsLockPath(const fs::path& settings) {
  fs::path lock = settings;
  lock += ".lock";
  return lock;
}

namespace {

// Shared by both lock functions, which differ only in how take acquires the lock. The folder is
// created first because the lock file lives in it. System errors become text in failure instead of
// leaving as exceptions.
template <typename Take>
std::optional<platform::FileLock> LockWith(const fs::path& settings, std::string* failure,
                                           Take take) {
  const std::error_code created = core::CreatePrivateFolders(settings.parent_path());
  if (created) {
    if (failure) {
      *failure = created.message();
    }
    return std::nullopt;
  }
  try {
    return take(SettingsLockPath(settings));
  } catch (const std::system_error& broken) {
    if (failure) {
      *failure = broken.what();
    }
    return std::nullopt;
  }
}

}  // namespace

std::optional<platform::FileLock> TrySettingsLock(const fs::path& settings, std::string* failure) {
  return LockWith(settings, failure,
                  [](const fs::path& lock) { return platform::FileLock::TryAcquire(lock); });
}

// Blocks the calling thread: with 2000 ms of patience and 20 ms between tries, that is roughly 100
// attempts.
std::optional<platform::FileLock> WaitForSettingsLock(const fs::path& settings,
                                                      std::string* failure) {
  return LockWith(settings, failure, [](const fs::path& lock) {
    return platform::FileLock::AcquireWithin(lock, kSettingsLockPatience, kSettingsLockRetry);
  });
}

// Both layouts set the same three keys, so switching from one to the other leaves no value of the
// former behind.
SettingsChanges ShownCandidatesLayout() {
  return {{"vertical", true}, {"showCode", false}, {"hideCandidates", false}};
}

SettingsChanges HiddenCandidatesLayout() {
  return {{"vertical", false}, {"showCode", true}, {"hideCandidates", true}};
}

std::optional<SettingsDocument> CommitSettingsLocked(
    const fs::path& settings, const SettingsChanges& requested, const SettingsSnapshot* baseline,
    bool toggleHidden, const CommitContext& context, platform::Error* error) {
  std::optional<SettingsDocument> current = ReadSettingsDocument(settings, error);
  // A settings file that cannot be read is moved aside rather than keep every save from
  // working: the user mends their settings through the window.
  if (!current && TLSetAsideUnreadableProfile(settings)) {
    // With the unreadable file out of the way, this second read decides. If it could not be moved,
    // the first read's failure ends the commit below.
    current = ReadSettingsDocument(settings, error);
  }
  if (!current) {
    return std::nullopt;
  }
  if (!requested.is_object()) {
    return Fail(error, SettingsError(kSettingsInvalidCode, kInvalidChange));
  }
  SettingsDocument result = *current;
  SettingsChanges changes = requested;
  if (!MergeCompoundChanges(changes, baseline, result, error)) {
    return std::nullopt;
  }
  // The direction comes from the file as read under the lock, not from the caller's view, so two
  // toggles in a row switch there and back. A missing or invalid value counts as shown. The layout
  // replaces all requested changes.
  if (toggleHidden) {
    const auto hidden = result.find("hideCandidates");
    const bool hiddenNow = hidden != result.end() &&
                           TLValidateInputOption("hideCandidates", *hidden) &&
                           TruthValue(*hidden, false);
    changes = hiddenNow ? ShownCandidatesLayout() : HiddenCandidatesLayout();
  }
  EqualiseCharacterSetChange(changes);
  // Must be taken before the loop overwrites "schema". A stored name the catalog no longer lists
  // gives way to the selected one.
  const std::string prior = Lists(context.names, result.value("schema", nlohmann::json()))
                                ? result["schema"].get<std::string>()
                                : context.selectedName;
  // One invalid change refuses the whole commit. Values stored before it are lost with the copy,
  // so no partial change reaches the file.
  for (const auto& [key, value] : changes.items()) {
    if (!ValidChange(key, value, context)) {
      return Fail(error, SettingsError(kSettingsInvalidCode, kInvalidChange));
    }
    result[key] = value;
  }
  // Checks the merged document, not just the changes: an invalid field that was already in the
  // file also refuses the save, and the diagnostic is added to the message.
  if (auto diagnostic = ReadableSettings(result).diagnostic) {
    return Fail(error, SettingsError(kSettingsInvalidCode,
                                     "保存后的配置仍包含无效字段，未写入。" + *diagnostic));
  }
  const std::string next = result.value("schema", context.selectedName);
  // Applies only to a previousSchema given in the changes, compared with the schema after them:
  // schema Y together with previousSchema Y is refused.
  if (changes.contains("previousSchema") && changes["previousSchema"] == next) {
    return Fail(error, SettingsError(kSettingsInvalidCode, "当前方案与最近方案不能相同，未保存。"));
  }
  UpdateSelection(result, changes, prior, next, context);
  const std::error_code created = core::CreatePrivateFolders(settings.parent_path());
  if (created) {
    return Fail(error, {"POSIX", created.value(), created.message()});
  }
  if (!TLWriteProfile(settings, result, error)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace tolvane::catalog
