/*
 * Turns a stored profile into settings the catalog can use, and explains in text what had to be
 * ignored. ReadSettingsDocument comes first and repairs the document in memory; ReadableSettings
 * then copies the fields that pass ValidSetting and lists the others. SettingsReadDiagnostic joins
 * that list with the notices and refused lines into one message. The repairs have to come before
 * the filter, because a value that could have been completed would otherwise be dropped.
 */
#include "catalog/schema_catalog/settings_reading.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "catalog/profile/profile_files.h"
#include "catalog/profile/profile_font_rules.h"
#include "catalog/schema_catalog/option_values.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/shortcut_rules.h"

namespace tolvane::catalog {
namespace {

constexpr char kSentenceMarker[] = "整句";

// The marker may stand anywhere in the schema name. A missing or non-string schema counts as an
// ordinary one.
bool IsSentenceSchemaSetting(const SettingsDocument& document) {
  const auto schema = document.find("schema");
  return schema != document.end() && schema->is_string() &&
         schema->get_ref<const std::string&>().find(kSentenceMarker) != std::string::npos;
}

// The character set leads from the sentence option while a sentence schema with automatic
// sentence input is selected, and from the ordinary option otherwise.
void EqualiseCharacterSets(SettingsDocument& document) {
  const auto automatic = document.find("sentenceAutomatic");
  // A missing or unusable switch counts as on, which matches the default of "sentenceAutomatic".
  const bool automaticOn =
      automatic == document.end() || !IsTruthValue(*automatic) || TruthValue(*automatic, true);
  const bool sentenceLeads = IsSentenceSchemaSetting(document) && automaticOn;
  const std::string leading = sentenceLeads ? "sentenceCharacterSet" : "ordinaryCharacterSet";
  const std::string other = sentenceLeads ? "ordinaryCharacterSet" : "sentenceCharacterSet";
  // The leading option wins if present, otherwise the other one fills in, and with neither the
  // document stays as it is. With a sentence schema, no switch, "全字集" for sentences and "常用字集" for
  // ordinary input, both end up as "全字集".
  nlohmann::json value;
  if (document.contains(leading)) {
    value = document[leading];
  } else if (document.contains(other)) {
    value = document[other];
  } else {
    return;
  }
  // An invalid value is not spread: both options keep what they had, and ReadableSettings later
  // judges each by itself.
  if (TLValidateInputOption(leading, value)) {
    document["sentenceCharacterSet"] = value;
    document["ordinaryCharacterSet"] = value;
  }
}

// Keys from the option table are checked by their definitions first, then the settings outside
// that table by their own rules.
bool ValidSetting(const std::string& key, const nlohmann::json& value,
                  const InputOptions& defaults) {
  if (defaults.contains(key)) {
    return TLValidateInputOption(key, value);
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
  if (key == "vertical" || key == "showAnnotations") {
    // Both JSON booleans and the numbers 0 and 1 are accepted; 2 is refused.
    return value.is_boolean() || (value.is_number() && (value == 0 || value == 1));
  }
  if (key == "schema" || key == "previousSchema" || key == "ordinarySchema" || key == "skin" ||
      key == "selectionRevision") {
    return value.is_string();
  }
  // A key without a rule here passes, so it is kept and not reported as invalid.
  return true;
}

}  // namespace

bool ValidFontSize(const nlohmann::json& value) {
  // The type is tested first because get<double> throws for a value that is not a number.
  if (!value.is_number()) {
    return false;
  }
  const double size = value.get<double>();
  return std::isfinite(size) && size >= 3 && size <= 200;
}

std::optional<SettingsDocument> ReadSettingsDocument(const std::filesystem::path& preferences,
                                                     platform::Error* error,
                                                     ProfileRefusals* refusals) {
  std::optional<SettingsDocument> document = TLReadProfile(preferences, error, refusals);
  // A failed read and a document that is not an object go back unchanged, since the repairs below
  // look up keys.
  if (!document || !document->is_object()) {
    return document;
  }
  if (auto theme = document->find("builtinTheme"); theme != document->end() && *theme == "系统") {
    *theme = "默认";
  }
  if (auto stored = document->find("shortcuts");
      stored != document->end() && stored->is_object() && !TLValidShortcuts(*stored)) {
    // The completed dictionary replaces the stored one only if it is valid. Otherwise the user's
    // own entry stays, and ReadableSettings drops and reports it.
    SettingsDocument completed = TLExpandedShortcuts(*stored);
    if (TLValidShortcuts(completed)) {
      *stored = std::move(completed);
    }
  }
  EqualiseCharacterSets(*document);
  return document;
}

std::optional<std::string> SettingsReadDiagnostic(const std::vector<std::string>& notices,
                                                  const ProfileRefusals& refusals,
                                                  const std::optional<std::string>& fields) {
  // The order of the parts is fixed: notices, then refused lines, then field problems.
  std::vector<std::string> parts = notices;
  if (!refusals.lines.empty()) {
    std::string text = "config.txt 中以下设置行无效，已忽略，原文保留待修改：";
    for (std::size_t i = 0; i < refusals.lines.size(); ++i)
      text += (i > 0 ? "、" : "") + refusals.lines[i];
    if (!refusals.message.empty())
      text += "（" + refusals.message + "）";
    parts.push_back(std::move(text));
  }
  if (fields)
    parts.push_back(*fields);
  if (parts.empty())
    return std::nullopt;
  std::string joined;
  for (const std::string& part : parts)
    joined += (joined.empty() ? "" : "\n") + part;
  return joined;
}

ReadableSettingsResult ReadableSettings(const SettingsDocument& document) {
  ReadableSettingsResult result;
  // Yields an empty object and no diagnostic, so the caller sees no settings rather than an error.
  if (!document.is_object()) {
    return result;
  }
  // Built once before the loop, because each call assembles the whole option table again.
  const InputOptions defaults = TLDefaultInputOptions();
  std::vector<std::string> removed;
  for (const auto& [key, value] : document.items()) {
    if (ValidSetting(key, value, defaults)) {
      result.settings[key] = value;
    } else {
      removed.push_back(key);
    }
  }
  if (!removed.empty()) {
    // Sorting makes the text the same for the same set of fields. Two bad fields "fontSize" and
    // "pageSize" are listed as "fontSize、pageSize".
    std::sort(removed.begin(), removed.end());
    std::string list;
    for (const std::string& key : removed) {
      list += (list.empty() ? "" : "、") + key;
    }
    result.diagnostic = "配置中以下字段无效，暂用已有值或默认值，原文件未改写：" + list;
  }
  return result;
}

}  // namespace tolvane::catalog
