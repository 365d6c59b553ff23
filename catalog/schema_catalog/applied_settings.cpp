// Reading the settings into the catalog.
#include "catalog/schema_catalog/applied_settings.h"

#include <algorithm>
#include <cmath>

#include "catalog/data_directory/data_directory_preparation.h"
#include "catalog/library/native_schema_library.h"
#include "catalog/profile/profile_files.h"
#include "catalog/profile/profile_font_rules.h"
#include "catalog/profile/rime_schema_names.h"
#include "catalog/profile/unreadable_profile.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/schema_catalog/settings_publication.h"
#include "catalog/schema_catalog/settings_reading.h"
#include "catalog/settings/selection_key_store.h"
#include "catalog/settings/stored_values.h"

namespace tolvane::catalog {
namespace {

constexpr char kFontDefault[] = "#LXGWWenKaiGBScreen";
constexpr char kStartReadFailed[] = "配置读取失败，当前显示默认值；原文件未改写。";
constexpr char kReloadFailed[] = "配置读取失败，保留已有有效设置；原文件未改写。";

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

AppliedSettings::AppliedSettings(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                                 SettingsPublication& publication)
    : catalog_(catalog), shared_(shared), publication_(publication) {
  // These defaults stand before any read, so a failed first read still leaves a font, a skin and a
  // size to use.
  choices_.fontSequence = {kFontDefault};
  choices_.skinName = TLDefaultSkinName();
  choices_.fontSize = TLDefaultAppearanceFontSize();
}

void AppliedSettings::readAtStart() {
  readAndApply(kStartReadFailed);
}

void AppliedSettings::reloadPreferences() {
  // The neural policy is refreshed only when new values were applied; readAtStart does not refresh
  // it at all.
  if (readAndApply(kReloadFailed)) {
    catalog_.refreshNeuralPolicy();
  }
}

bool AppliedSettings::readAndApply(std::string_view failure) {
  platform::Error error;
  ProfileRefusals refusals;
  std::optional<SettingsDocument> document =
      ReadSettingsDocument(shared_.preferences, &error, &refusals);
  // A failed read returns before profileNotices(), so notices of files moved aside stay queued for
  // the next successful read or commit. The choices are left untouched.
  if (!document) {
    readDiagnostic_ = std::string(failure) + error.message;
    return false;
  }
  ReadableSettingsResult readable = ReadableSettings(*document);
  readDiagnostic_ = SettingsReadDiagnostic(profileNotices(), refusals, readable.diagnostic);
  apply(readable.settings);
  return true;
}

const std::vector<std::string>& AppliedSettings::profileNotices() {
  // Taking the notices empties the profile's queue, so they are collected here; each later
  // diagnostic can then name the moved files again.
  for (std::string& notice : TLTakeProfileNotices())
    profileNotices_.push_back(std::move(notice));
  return profileNotices_;
}

// A name need not be listed to pass: a well-formed Rime menu name or native schema name is enough,
// so a stored selection survives while its schema is absent from the catalog's list.
bool AppliedSettings::acceptableSchemaSetting(const nlohmann::json& value) const {
  if (!value.is_string()) {
    return false;
  }
  const std::string& name = value.get_ref<const std::string&>();
  return Contains(catalog_.names(), name) || TLRimeSchemaIdentifier(name).has_value() ||
         TLValidNativeSchemaName(name);
}

// The skin and the two layout flags of `settings`; a value of another kind keeps the current one.
void AppliedSettings::applyAppearanceFlags(const SettingsDocument& settings) {
  if (auto it = settings.find("skin"); it != settings.end() && it->is_string()) {
    choices_.skinName = it->get<std::string>();
  }
  if (auto it = settings.find("showAnnotations"); it != settings.end() && IsTruthValue(*it)) {
    choices_.showAnnotations = TruthValue(*it, choices_.showAnnotations);
  }
  if (auto it = settings.find("vertical"); it != settings.end() && IsTruthValue(*it)) {
    choices_.vertical = TruthValue(*it, choices_.vertical);
  }
}

void AppliedSettings::applyFontsAndRevision(const SettingsDocument& settings) {
  // An invalid sequence is dropped whole and the current fonts stay; no valid part of it is picked
  // out.
  if (auto it = settings.find("fontSequence");
      it != settings.end() && TLProfileFontRules().validSequence(*it)) {
    choices_.fontSequence = it->get<std::vector<std::string>>();
  }
  // Unlike the fonts, a missing or non-string revision does not keep the earlier one but becomes
  // empty, so an old revision is not mistaken for that of the settings just read.
  const auto revision = settings.find("selectionRevision");
  choices_.selectionRevision =
      revision != settings.end() && revision->is_string() ? revision->get<std::string>() : "";
}

void AppliedSettings::apply(const SettingsDocument& settings) {
  if (!settings.is_object()) {
    return;
  }
  publication_.loadInputOptions(settings);
  applyFontsAndRevision(settings);
  applyAppearanceFlags(settings);
  if (auto it = settings.find("fontSize"); it != settings.end() && it->is_number()) {
    const double size = it->get<double>();
    // Finiteness is tested first because clamp would hand a NaN straight through. A stored 250
    // becomes 200 and 1 becomes 3, while an infinity gives the default size.
    choices_.fontSize =
        std::isfinite(size) ? std::clamp(size, 3.0, 200.0) : TLDefaultAppearanceFontSize();
  }
  if (auto it = settings.find("schema"); it != settings.end() && acceptableSchemaSetting(*it)) {
    choices_.selectedName = it->get<std::string>();
  }
  // An unacceptable "schema" keeps the current selection, but an unacceptable or missing
  // "previousSchema" clears the switch-to-recent target.
  auto previous = settings.find("previousSchema");
  choices_.previousSchemeName = previous != settings.end() && acceptableSchemaSetting(*previous)
                                    ? previous->get<std::string>()
                                    : "";
  if (auto it = settings.find("ordinarySchema"); it != settings.end() && it->is_string()) {
    const std::string& name = it->get_ref<const std::string&>();
    // The checks keep the rule of lastOrdinaryName: a listed schema that is neither a sentence nor
    // a Rime one. Anything else leaves the earlier name.
    if (Contains(catalog_.names(), name) && !catalog_.isSentence(name) && !catalog_.isRime(name)) {
      choices_.lastOrdinaryName = name;
    }
  }
}

// Takes a commit's result more directly than apply() takes a read: any string will do for "schema"
// and "ordinarySchema", yet "previousSchema" must be listed in the catalog, so a Rime name that is
// merely well formed is cleared here.
void AppliedSettings::applyCommitted(const SettingsDocument& committed) {
  // The commit keeps the lines the user must mend; they are still named.
  ProfileRefusals refusals;
  // This read serves only to collect the refused lines; its document and any error are dropped,
  // and the values come from `committed`.
  TLReadProfile(shared_.preferences, nullptr, &refusals);
  readDiagnostic_ =
      SettingsReadDiagnostic(profileNotices(), refusals, ReadableSettings(committed).diagnostic);
  publication_.loadInputOptions(committed);
  applyFontsAndRevision(committed);
  if (auto it = committed.find("schema"); it != committed.end() && it->is_string()) {
    choices_.selectedName = it->get<std::string>();
  }
  if (auto it = committed.find("ordinarySchema"); it != committed.end() && it->is_string()) {
    choices_.lastOrdinaryName = it->get<std::string>();
  }
  const auto previous = committed.find("previousSchema");
  choices_.previousSchemeName = previous != committed.end() && previous->is_string() &&
                                        Contains(catalog_.names(), previous->get<std::string>())
                                    ? previous->get<std::string>()
                                    : "";
  applyAppearanceFlags(committed);
  // A size that ValidFontSize refuses keeps the current one; it is not clamped as in apply().
  if (auto it = committed.find("fontSize"); it != committed.end() && ValidFontSize(*it)) {
    choices_.fontSize = it->get<double>();
  }
  // Comes last, once the new choices are all in place.
  catalog_.refreshNeuralPolicy();
}

SettingsSnapshot AppliedSettings::settingsSnapshot() const {
  // The saved input options form the base and the catalog's own values are set over them. A target
  // that was never set is written as an empty string, and selectionRevision is not added here.
  SettingsSnapshot snapshot = publication_.savedInputOptions();
  snapshot["previousSchema"] = choices_.previousSchemeName.value_or("");
  snapshot["schema"] = choices_.selectedName;
  snapshot["skin"] = choices_.skinName;
  snapshot["vertical"] = choices_.vertical;
  snapshot["showAnnotations"] = choices_.showAnnotations;
  snapshot["fontSize"] = choices_.fontSize;
  snapshot["fontSequence"] = choices_.fontSequence;
  snapshot["shortcuts"] = publication_.savedShortcuts();
  return snapshot;
}

std::optional<std::string> AppliedSettings::readSelectionKeys(platform::Error* error) const {
  return TLReadSelectionKeysAtURL(TLProfileAccess(), shared_.preferences, error);
}

void AppliedSettings::retrySavedSettings() {
  applyError_.reset();
  reloadPreferences();
  // Posted even when the read failed, so that listeners can also show the new diagnostic.
  shared_.post(kSettingsChangedNotification);
}

std::optional<std::string> AppliedSettings::takeSettingsNotice() {
  // Compares texts, so repeated reads with the same fault announce it once. If A is taken, then B,
  // a return to A is announced again; if A merely vanishes and comes back, it is not.
  if (!readDiagnostic_ || readDiagnostic_ == announcedDiagnostic_)
    return std::nullopt;
  announcedDiagnostic_ = readDiagnostic_;
  return readDiagnostic_;
}

}  // namespace tolvane::catalog
