#include "catalog/profile/profile_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/profile/profile_font_rules.h"
#include "catalog/profile/rime_schema_names.h"
#include "catalog/settings/catalog_text.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/selection_key_text.h"
#include "catalog/settings/shortcut_rules.h"
#include "catalog/settings/stored_values.h"
#include "catalog/settings/windows_settings_lines.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/utf8_text.h"
#include "core/table/text/regular_file.h"
#include "core/table/text/text_primitives.h"
#include "platform/text/utf8.h"

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;
using std::filesystem::path;

// Texts of the group by file name, in the order they are published.
using GroupTexts = std::map<std::string, std::string>;

std::function<void(std::string_view)>& PublishObserver() {
  static std::function<void(std::string_view)> observer;
  return observer;
}

void Observe(std::string_view step) {
  if (PublishObserver())
    PublishObserver()(step);
}

bool Bad(platform::Error* error, std::string message) {
  return platform::Fail(error, kProfileErrorDomain, std::move(message));
}

path File(const path& configuration, std::string_view name) {
  return configuration.parent_path() / path(std::u8string(name.begin(), name.end()));
}

// The file's bytes; empty for a missing file; at most the limit. A FIFO or device in a file's
// place is refused as not a regular file instead of holding the reader.
std::optional<std::string> Bytes(const path& file, platform::Error* error) {
  core::RegularFileRead read = core::TryReadRegularFile(file, kProfileFileLimit);
  switch (read.failure) {
    case core::RegularFileFailure::kNone:
      return std::move(read.bytes);
    case core::RegularFileFailure::kMissing:
      return std::string();
    case core::RegularFileFailure::kTooLarge:
      Bad(error, "配置超过 4 MiB。");
      return std::nullopt;
    default:
      platform::FailPosix(error, read.number);
      return std::nullopt;
  }
}

// A JSON object; empty data is the empty object.
std::optional<json> Object(std::string_view data, platform::Error* error) {
  if (data.empty())
    return json::object();
  json value;
  try {
    value = json::parse(data);
  } catch (const json::parse_error& failure) {
    platform::Fail(error, "json", failure.what(), failure.id);
    return std::nullopt;
  }
  if (!value.is_object()) {
    Bad(error, "配置文件损坏。");
    return std::nullopt;
  }
  return value;
}

// One line of JSON. The reader ends a line at every newline character, and the serialiser
// leaves U+0085, U+2028 and U+2029 unescaped inside strings, so they are escaped here.
std::string Json(const json& value) {
  std::string text = value.dump();
  constexpr std::pair<std::string_view, std::string_view> kEscapes[] = {
      {"\xC2\x85", "\\u0085"}, {"\xE2\x80\xA8", "\\u2028"}, {"\xE2\x80\xA9", "\\u2029"}};
  for (const auto& [raw, escape] : kEscapes) {
    for (std::size_t at = text.find(raw); at != std::string::npos;
         at = text.find(raw, at + escape.size()))
      text.replace(at, raw.size(), escape);
  }
  return text;
}

bool IsGroupMember(std::string_view name) {
  return name == kProfileConfigName || name == kProfileSelectionName ||
         name == kProfileSelectionKeysName;
}

// The journal's texts; empty when there is none.
std::optional<GroupTexts> Pending(const path& configuration, platform::Error* error) {
  std::optional<std::string> data = Bytes(File(configuration, kProfileJournalName), error);
  if (!data)
    return std::nullopt;
  std::optional<json> object = Object(*data, error);
  if (!object)
    return std::nullopt;
  GroupTexts texts;
  for (const auto& [name, text] : object->items()) {
    if (!IsGroupMember(name) || !text.is_string()) {
      Bad(error, "配置事务损坏。");
      return std::nullopt;
    }
    texts[name] = text.get<std::string>();
  }
  return texts;
}

bool Publish(const path& configuration, const GroupTexts& files, platform::Error* error) {
  for (const auto& [name, text] : files) {
    if (!core::WriteFileAtomically(File(configuration, name), text, core::NewFile::kPrivate))
      return platform::FailPosix(error, errno);
    Observe(name);
  }
  if (files.empty())
    return true;
  std::error_code removal;
  std::filesystem::remove(File(configuration, kProfileJournalName), removal);
  if (removal)
    return platform::FailPosix(error, removal.value());
  Observe("done");
  return true;
}

// Reads one member of the group as the journal says it is.
std::optional<std::string> Member(const path& configuration, const GroupTexts& journal,
                                  std::string_view name, platform::Error* error) {
  if (auto entry = journal.find(std::string(name)); entry != journal.end())
    return entry->second;
  return Bytes(File(configuration, name), error);
}

std::span<const std::byte> AsBytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

bool IsLineEnd(char16_t unit) {
  return unit == u'\n' || unit == u'\r' || unit == u'\v' || unit == u'\f' || unit == u'\u0085' ||
         unit == u'\u2028' || unit == u'\u2029';
}

std::vector<std::u16string> SplitAtLineEnds(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsLineEnd(text[i])) {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

std::vector<std::string> SplitAtLf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// The value of a setting line: the rest after the key's separator, trimmed.
std::string LineValue(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  std::size_t separator = line.find_first_of("\t ,", start);
  return separator == std::string_view::npos ? std::string() : Trimmed(line.substr(separator + 1));
}

bool IsUuid(std::string_view text) {
  if (text.size() != 36)
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
      return false;
  }
  return true;
}

// The one skin name the import may resolve "SSF皮肤" to.
std::vector<std::string> OfferedSkins(const std::map<std::string, std::string>& noted,
                                      const json& trailer) {
  auto entry = noted.find("SSF皮肤");
  if (entry == noted.end())
    return {};
  std::string skin = entry->second;
  std::replace(skin.begin(), skin.end(), '\\', '/');
  if (skin.empty())
    return {};
  std::string user = "@user/" + skin;
  bool trailerUser = trailer.contains("skin") && trailer["skin"] == user;
  if (trailerUser || IsUuid(skin.substr(0, skin.find('/'))))
    return {user};
  return {skin};
}

// The schema name an identity stands for: "" for none, nothing when it names no schema.
std::optional<std::string> NameForId(const json& identity) {
  if (!identity.is_string())
    return std::nullopt;
  std::string text = identity.get<std::string>();
  if (text.empty())
    return text;
  if (text.starts_with("native:"))
    return text.substr(7);
  if (text.starts_with("rime:"))
    return TLRimeSchemaName(std::string_view(text).substr(5));
  return std::nullopt;
}

std::string Identity(const json& name) {
  if (!name.is_string() || name.get<std::string>().empty())
    return {};
  std::string text = name.get<std::string>();
  if (std::optional<std::string> id = TLRimeSchemaIdentifier(text))
    return "rime:" + *id;
  return "native:" + text;
}

// A file carried over from the Windows edition may begin with a byte-order mark, which must
// not become part of the first line's key.
std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// Reads the settings lines and trailer into `result`.
// The setting lines of "config.txt", as read before they are imported.
struct ConfigLines {
  json trailer = json::object();
  std::vector<std::string> kept;
  std::map<std::string, std::string> noted;  // upper-cased key to value
};

std::optional<ConfigLines> SplitConfig(std::string_view data, platform::Error* error) {
  std::optional<std::u16string> text =
      platform::DecodeStrictUtf8(AsBytes(WithoutByteOrderMark(data)));
  if (!text) {
    Bad(error, "config.txt 不是 UTF-8 文本。");
    return std::nullopt;
  }
  ConfigLines lines;
  for (const std::u16string& units : SplitAtLineEnds(*text)) {
    std::string line = U8(units);
    if (line.starts_with(kProfileTrailerPrefix)) {
      std::optional<json> object = Object(line.substr(kProfileTrailerPrefix.size()), error);
      if (!object)
        return std::nullopt;
      lines.trailer.update(*object);
      continue;
    }
    std::optional<std::string> key = TLWindowsLineKey(line);
    if (!key || key->empty() || line.starts_with("#"))
      continue;
    lines.kept.push_back(line);
    lines.noted[*key] = LineValue(line);
  }
  return lines;
}

// Imports the kept lines over the trailer's shortcuts and fonts.
WindowsImport ImportLines(const ConfigLines& lines) {
  WindowsImportRequest request;
  request.skinNames = OfferedSkins(lines.noted, lines.trailer);
  std::string joined;
  for (const std::string& line : lines.kept)
    joined += line + "\n";
  const auto skinSource = lines.noted.find("皮肤来源");
  if (!lines.noted.contains("主题") && skinSource != lines.noted.end() &&
      skinSource->second == "builtin")
    joined += "主题\t默认\n";
  const json& trailer = lines.trailer;
  request.shortcuts = trailer.contains("shortcuts") ? trailer["shortcuts"] : TLDefaultShortcuts();
  request.fontSequence = trailer.contains("fontSequence") ? trailer["fontSequence"]
                                                          : json::array({"#LXGWWenKaiGBScreen"});
  request.fontResolver = [](const std::string& name) -> std::optional<std::string> { return name; };
  request.fontRules = TLProfileFontRules();
  return TLImportWindowsSettingsWithFonts(AsBytes(joined), request);
}

std::string UpperKey(const std::string& key) {
  return TLWindowsLineKey(key + "\t").value_or(key);
}

// Sets aside the kept lines of the refused keys, into `refusals`; false when none was kept.
bool SetAsideRefused(ConfigLines& lines, const WindowsImport& imported, ProfileRefusals* refusals) {
  std::set<std::string> refused;
  for (const std::string& key : imported.invalidKeys)
    refused.insert(UpperKey(key));
  const std::size_t before = lines.kept.size();
  std::erase_if(lines.kept, [&](const std::string& line) {
    const std::string key = TLWindowsLineKey(line).value_or("");
    if (!refused.contains(key))
      return false;
    lines.noted.erase(key);
    if (refusals)
      refusals->lines.push_back(line);
    return true;
  });
  if (refusals && refusals->message.empty())
    refusals->message = imported.error.message;
  return lines.kept.size() != before;
}

// Reads the settings lines and trailer into `result`. A line whose value is refused is set
// aside and the others apply: one mistyped line must not cost the user every other setting.
// The line stays in the file (see PlanConfig) for the user to mend.
bool ReadConfigLines(std::string_view data, json& result, platform::Error* error,
                     ProfileRefusals* refusals) {
  std::optional<ConfigLines> lines = SplitConfig(data, error);
  if (!lines)
    return false;
  result.update(lines->trailer);
  if (lines->kept.empty())
    return true;
  WindowsImport imported = ImportLines(*lines);
  while (imported.failure == WindowsImportFailure::InvalidValue &&
         SetAsideRefused(*lines, imported, refusals)) {
    if (lines->kept.empty())
      return true;
    imported = ImportLines(*lines);
  }
  // Lines of which none is ours are no error; an oversized text is.
  if (imported.failure == WindowsImportFailure::NothingImportable)
    return true;
  if (imported.failure != WindowsImportFailure::None || !imported.document) {
    if (error)
      *error = imported.error;
    return false;
  }
  result.update(*imported.document);
  return true;
}

bool ReadSelection(std::string_view data, json& result, platform::Error* error) {
  std::optional<json> object = Object(data, error);
  if (!object)
    return false;
  if (object->empty())
    return true;
  json recentIdentity = object->contains("recent") ? (*object)["recent"] : json("");
  std::optional<std::string> schema =
      object->contains("schema") ? NameForId((*object)["schema"]) : std::nullopt;
  std::optional<std::string> recent = NameForId(recentIdentity);
  if (!schema || schema->empty() || !recent)
    return Bad(error, "selection.json 的方案标识无效。");
  result["schema"] = *schema;
  result["previousSchema"] = *recent;
  for (const char* key : {"ordinarySchema", "selectionRevision"})
    if (object->contains(key))
      result[key] = (*object)[key];
  return true;
}

std::optional<SettingsDocument> ReadGroup(const path& configuration, platform::Error* error,
                                          ProfileRefusals* refusals) {
  std::optional<GroupTexts> journal = Pending(configuration, error);
  if (!journal)
    return std::nullopt;
  json result = json::object();
  std::optional<std::string> config = Member(configuration, *journal, kProfileConfigName, error);
  if (!config || !ReadConfigLines(*config, result, error, refusals))
    return std::nullopt;
  std::optional<std::string> keys =
      Member(configuration, *journal, kProfileSelectionKeysName, error);
  if (!keys)
    return std::nullopt;
  if (!keys->empty()) {
    // Text that is not UTF-8 is refused as such, not read as replacement characters.
    std::optional<std::u16string> text = platform::DecodeStrictUtf8(AsBytes(*keys));
    std::optional<std::string> selection =
        TLImportSelectionText(text ? std::u16string_view(*text) : std::u16string_view(), error);
    if (!selection)
      return std::nullopt;
    result["ordinarySelectionKeys"] = *selection;
  }
  std::optional<std::string> selection =
      Member(configuration, *journal, kProfileSelectionName, error);
  if (!selection || !ReadSelection(*selection, result, error))
    return std::nullopt;
  return result;
}

// A number as the system writes it: whole numbers without a fraction.
std::string NumberText(const json& value) {
  if (value.is_number_integer())
    return value.dump();
  double number = value.get<double>();
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
    return std::to_string(static_cast<long long>(number));
  char buffer[64];
  auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, number);
  return code == std::errc() ? std::string(buffer, end) : value.dump();
}

// The line value of an option, or nothing when it has no line form.
std::optional<std::string> OptionLineValue(const json& value) {
  std::string text;
  if (value.is_boolean())
    text = value.get<bool>() ? "是" : "否";
  else if (value.is_number())
    text = NumberText(value);
  else if (value.is_string())
    text = value.get<std::string>();
  else
    return std::nullopt;
  // A line's value is read back trimmed; a value with white space at an end keeps its exact
  // form in the trailer instead.
  if (HasLineBreak(text) || U8(core::TrimText(U16(text))) != text)
    return std::nullopt;
  return text;
}

std::string EscapeFontName(std::string_view name) {
  std::string escaped;
  for (char c : name) {
    if (c == '\\' || c == '|')
      escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The new texts of the group, and the lines of "config.txt" this write manages. The check flags
// the implicit destructor: json's own destructor may allocate, and running out of memory there
// ends the process as it would anywhere.
struct PlannedWrite {  // NOLINT(bugprone-exception-escape)
  json trailer;
  std::map<std::string, std::string> lines;                 // key to value
  std::map<std::string, std::vector<std::string>> carried;  // line key to the document's keys
  std::set<std::string> managedKeys;  // upper-cased; old lines of these keys go
  GroupTexts texts;
};

void PlanOptionLines(const json& document, PlannedWrite& plan) {
  for (const WindowsOptionLine& entry : TLWindowsInputMapping()) {
    auto value = document.find(entry.optionKeys.front());
    if (value == document.end())
      continue;
    // A value without a line form stays in the trailer; its stale line must go, or it wins.
    plan.managedKeys.insert(UpperKey(entry.windowsKey));
    std::optional<std::string> text = OptionLineValue(*value);
    if (!text)
      continue;
    plan.lines[entry.windowsKey] = *text;
    plan.carried[entry.windowsKey] = entry.optionKeys;
    for (const std::string& key : entry.optionKeys)
      plan.trailer.erase(key);
  }
}

void PlanAppearanceLines(const json& document, PlannedWrite& plan) {
  static const std::pair<const char*, const char*> kPairs[] = {
      {"字体大小", "fontSize"},
      {"主题", "builtinTheme"},
      {"显示注释", "showAnnotations"},
      {"显示候选序号", "showCandidateIndex"}};
  for (const auto& [line, key] : kPairs) {
    auto value = document.find(key);
    if (value == document.end())
      continue;
    plan.managedKeys.insert(line);
    std::optional<std::string> text =
        std::string_view(key).starts_with("show")
            ? std::optional<std::string>(TruthValue(*value) ? "是" : "否")
            : OptionLineValue(*value);
    if (!text)
      continue;
    plan.lines[line] = *text;
    plan.carried[line] = {key};
    plan.trailer.erase(key);
  }
}

int LayoutNumber(bool vertical, bool showCode, bool hidden) {
  if (hidden)
    return showCode ? 5 : 0;
  if (showCode)
    return vertical ? 2 : 1;
  return vertical ? 4 : 3;
}

void PlanLayoutLine(const json& document, PlannedWrite& plan) {
  if (!document.contains("vertical") && !document.contains("showCode") &&
      !document.contains("hideCandidates"))
    return;
  json merged = TLDefaultInputOptions();
  merged.update(document);
  bool vertical = document.contains("vertical") ? TruthValue(document["vertical"]) : true;
  int number =
      LayoutNumber(vertical, TruthValue(merged["showCode"]), TruthValue(merged["hideCandidates"]));
  plan.managedKeys.insert("候选布局");
  if (number == 0)
    return;
  plan.lines["候选布局"] = std::to_string(number);
  plan.carried["候选布局"] = {"vertical", "showCode", "hideCandidates"};
  for (const char* key : {"vertical", "showCode", "hideCandidates"})
    plan.trailer.erase(key);
}

void PlanSkinLines(const json& document, PlannedWrite& plan) {
  auto skin = document.find("skin");
  if (skin == document.end() || !skin->is_string())
    return;
  std::string name = skin->get<std::string>();
  plan.managedKeys.insert("皮肤来源");
  if (HasLineBreak(name))
    return;
  plan.lines["皮肤来源"] = name.empty() ? "builtin" : "ssf";
  plan.carried["皮肤来源"] = {"skin"};
  bool user = name.starts_with("@user/");
  if (!name.empty()) {
    plan.lines["SSF皮肤"] = user ? name.substr(6) : name;
    plan.carried["SSF皮肤"] = {"skin"};
  }
  if (!user)
    plan.trailer.erase("skin");
}

void PlanFontLines(const json& document, PlannedWrite& plan) {
  auto sequence = document.find("fontSequence");
  if (sequence == document.end() || !sequence->is_array() || sequence->empty())
    return;
  std::vector<std::string> names;
  for (const json& name : *sequence) {
    if (!name.is_string() || HasLineBreak(name.get<std::string>()))
      return;
    names.push_back(name.get<std::string>());
  }
  plan.managedKeys.insert("字体");
  plan.managedKeys.insert("回退字体");
  std::string fallbacks;
  for (std::size_t i = 1; i < names.size(); ++i)
    fallbacks += (i > 1 ? "|" : "") + EscapeFontName(names[i]);
  // The lines hold Windows font names (at most 256 units, no repeats); a sequence they would
  // not give back unchanged, such as a long imported or variation name, stays in the trailer.
  std::u16string primary = U16(names.front());
  bool primaryFits = primary.size() <= 256 &&
                     std::none_of(primary.begin(), primary.end(),
                                  [](char16_t unit) { return unit < 0x20 || unit == 0x7F; });
  if (!primaryFits || TLProfileFontRules().parseFallbacks(fallbacks, names.front()) !=
                          std::vector<std::string>(names.begin() + 1, names.end()))
    return;
  plan.lines["字体"] = names.front();
  plan.lines["回退字体"] = fallbacks;
  plan.carried["字体"] = plan.carried["回退字体"] = {"fontSequence"};
  plan.trailer.erase("fontSequence");
}

void PlanSelectionKeys(const json& document, PlannedWrite& plan) {
  auto keys = document.find("ordinarySelectionKeys");
  if (keys == document.end())
    return;
  std::optional<std::u16string> text;
  if (keys->is_string())
    text = TLExportSelectionText(keys->get<std::string>(), nullptr);
  if (text) {
    std::vector<std::uint8_t> bytes = platform::EncodeUtf8Text(*text, false);
    plan.texts[std::string(kProfileSelectionKeysName)] = std::string(bytes.begin(), bytes.end());
    plan.trailer.erase("ordinarySelectionKeys");
  } else {
    plan.texts[std::string(kProfileSelectionKeysName)] = "";
  }
}

bool PlanSelection(const path& configuration, const json& document, PlannedWrite& plan,
                   platform::Error* error) {
  if (!document.contains("schema"))
    return true;
  std::optional<std::string> data = Bytes(File(configuration, kProfileSelectionName), error);
  if (!data)
    return false;
  std::optional<json> selection = Object(*data, error);
  if (!selection)
    return false;
  (*selection)["schema"] = Identity(document["schema"]);
  (*selection)["recent"] =
      document.contains("previousSchema") ? Identity(document["previousSchema"]) : "";
  for (const char* key : {"ordinarySchema", "selectionRevision"})
    if (document.contains(key))
      (*selection)[key] = document[key];
  plan.texts[std::string(kProfileSelectionName)] = Json(*selection);
  return true;
}

// Whether the write changes a setting the file's refused line names. A setting the read left
// out (the refused line was its only source) counts as changed when it is no longer the
// default; other values compare with what the file gave.
bool ChangesRefusedSetting(const json& before, const json& document,
                           const std::vector<std::string>& keys) {
  static const json defaults = TLDefaultInputOptions();
  return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
    if (!document.contains(key))
      return false;
    if (before.contains(key))
      return before[key] != document[key];
    return defaults.contains(key) && defaults[key] != document[key];
  });
}

// The current lines the user wrote with a refused value that this write keeps in place, so
// that the user can mend them: each stays while the write leaves its setting as it was read,
// and the setting's value then stays in the trailer instead of a line of its own.
std::set<std::string> KeepRefusedLines(const path& configuration, const json& document,
                                       PlannedWrite& plan) {
  ProfileRefusals refusals;
  std::optional<SettingsDocument> before = ReadGroup(configuration, nullptr, &refusals);
  std::set<std::string> kept;
  if (!before)
    return kept;
  for (const std::string& line : refusals.lines) {
    const std::string key = TLWindowsLineKey(line).value_or("");
    auto written = std::find_if(plan.lines.begin(), plan.lines.end(),
                                [&](const auto& entry) { return UpperKey(entry.first) == key; });
    if (written != plan.lines.end()) {
      const std::vector<std::string> carried = plan.carried[written->first];
      if (ChangesRefusedSetting(*before, document, carried))
        continue;
      for (const std::string& documentKey : carried)
        if (document.contains(documentKey))
          plan.trailer[documentKey] = document[documentKey];
      plan.lines.erase(written);
    }
    kept.insert(line);
  }
  return kept;
}

bool PlanConfig(const path& configuration, const json& document, PlannedWrite& plan,
                platform::Error* error) {
  std::optional<std::string> current = Bytes(configuration, error);
  if (!current)
    return false;
  if (auto shortcuts = document.find("shortcuts"); shortcuts != document.end())
    for (const auto& [key, value] : TLWindowsShortcutLines(*shortcuts, plan.managedKeys))
      if (!HasLineBreak(value)) {
        plan.lines[key] = value;
        plan.carried[key] = {"shortcuts"};
      }
  for (const auto& [key, value] : plan.lines)
    plan.managedKeys.insert(UpperKey(key));
  plan.managedKeys.insert("SSF皮肤");
  const std::set<std::string> refusedLines = KeepRefusedLines(configuration, document, plan);
  std::string text;
  for (const std::string& line : SplitAtLf(WithoutByteOrderMark(*current))) {
    if (line.empty() || line.starts_with(kProfileTrailerPrefix))
      continue;
    if (plan.managedKeys.contains(TLWindowsLineKey(line).value_or("")) &&
        !refusedLines.contains(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line))
      continue;
    text += line + "\n";
  }
  for (const auto& [key, value] : plan.lines)
    text += key + "\t" + value + "\n";
  text += std::string(kProfileTrailerPrefix) + Json(plan.trailer) + "\n";
  if (text.size() > kProfileFileLimit)
    return Bad(error, "配置超过 4 MiB。");
  plan.texts[std::string(kProfileConfigName)] = std::move(text);
  return true;
}

// Drops the texts equal to what the files hold now.
bool DropUnchanged(const path& configuration, GroupTexts& texts, platform::Error* error) {
  for (auto entry = texts.begin(); entry != texts.end();) {
    std::optional<std::string> current = Bytes(File(configuration, entry->first), error);
    if (!current)
      return false;
    entry = *current == entry->second ? texts.erase(entry) : std::next(entry);
  }
  return true;
}

bool WriteGroup(const path& configuration, const SettingsDocument& document,
                platform::Error* error) {
  std::optional<GroupTexts> journal = Pending(configuration, error);
  if (!journal || !Publish(configuration, *journal, error))
    return false;
  PlannedWrite plan;
  plan.trailer = document.is_object() ? document : json::object();
  PlanOptionLines(document, plan);
  PlanAppearanceLines(document, plan);
  PlanLayoutLine(document, plan);
  PlanSkinLines(document, plan);
  PlanFontLines(document, plan);
  PlanSelectionKeys(document, plan);
  for (const char* key : {"schema", "previousSchema", "ordinarySchema", "selectionRevision"})
    plan.trailer.erase(key);
  if (!PlanSelection(configuration, document, plan, error) ||
      !PlanConfig(configuration, document, plan, error) ||
      !DropUnchanged(configuration, plan.texts, error))
    return false;
  if (plan.texts.empty())
    return true;
  json pending = json::object();
  for (const auto& [name, text] : plan.texts)
    pending[name] = text;
  if (!core::WriteFileAtomically(File(configuration, kProfileJournalName), Json(pending),
                                 core::NewFile::kPrivate))
    return platform::FailPosix(error, errno);
  Observe("journal");
  return Publish(configuration, plan.texts, error);
}

std::optional<SettingsDocument> ReadOldForm(const path& configuration, platform::Error* error) {
  std::error_code status;
  bool exists = std::filesystem::exists(configuration, status);
  platform::Error readError;
  std::optional<std::string> data = Bytes(configuration, &readError);
  if (exists && (!data || data->empty())) {
    Bad(error, "配置文件为空或无法读取。");
    return std::nullopt;
  }
  if (!data) {
    if (error)
      *error = readError;
    return std::nullopt;
  }
  return Object(*data, error);
}

}  // namespace

std::optional<SettingsDocument> TLReadProfile(const path& configuration, platform::Error* error) {
  return TLReadProfile(configuration, error, nullptr);
}

std::optional<SettingsDocument> TLReadProfile(const path& configuration, platform::Error* error,
                                              ProfileRefusals* refusals) {
  if (configuration.filename() != path(std::u8string(u8"config.txt")))
    return ReadOldForm(configuration, error);
  return ReadGroup(configuration, error, refusals);
}

bool TLWriteProfile(const path& configuration, const SettingsDocument& document,
                    platform::Error* error) {
  if (configuration.filename() != path(std::u8string(u8"config.txt"))) {
    if (!core::WriteFileAtomically(configuration, document.dump(2) + "\n", core::NewFile::kPrivate))
      return platform::FailPosix(error, errno);
    return true;
  }
  return WriteGroup(configuration, document, error);
}

ProfileAccess TLProfileAccess() {
  return {[](const path& configuration, platform::Error* error) {
            return TLReadProfile(configuration, error);
          },
          TLWriteProfile};
}

void TLSetProfilePublishObserver(std::function<void(std::string_view step)> observer) {
  PublishObserver() = std::move(observer);
}

}  // namespace tolvane::catalog
