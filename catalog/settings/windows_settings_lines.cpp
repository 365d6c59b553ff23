/*
 * Reads a settings text of the Windows edition into a settings document, and turns stored
 * shortcuts back into such lines. The whole-file entry points fill a WindowsImportRequest and meet
 * in TLImportWindowsSettingsWithFonts, which decodes the bytes and passes them to
 * ImportSelectionObject for a JSON record, or through ParseFields to an Importer. Fields map a
 * case-folded key to its trimmed value; the set of handled keys, shared with the font and shortcut
 * imports, decides which lines are reported as ignored. An import is all or nothing: after one
 * refused value the result carries no document.
 */
#include "catalog/settings/windows_settings_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "catalog/settings/builtin_theme_names.h"
#include "catalog/settings/catalog_text.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/stored_values.h"
#include "catalog/settings/windows_key_map.h"
#include "core/table/output/shortcut_gesture.h"
#include "core/table/text/text_primitives.h"
#include "platform/text/utf8.h"

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;

// One action's lines; "language" has no gesture line and always means Control+Space.
struct ShortcutLine {
  std::string_view action;
  // Matched as text only: the "Ctrl+m" or "Ctrl+空格" inside such a key sets no combination.
  std::string_view enableKey;
  std::string_view gestureKey;
};

// There is no row for "sentence", so its shortcut is neither read from nor written to Windows
// lines, yet an imported combination can still clash with it. Rows are applied in this order, and
// the first that fails supplies the message.
constexpr ShortcutLine kShortcutLines[] = {
    {"charset", "启用字集切换快捷键", "切换字集快捷键"},
    {"recent", "Ctrl+m切换最近码表", "切换最近码表快捷键"},
    {"addWord", "Ctrl+等号手动加词", "手动加词快捷键"},
    {"language", "Ctrl+空格切换中英文", ""},
};
constexpr std::string_view kLanguageGesture = "Ctrl+VK_SPACE";

// Field keys, lookups and handled keys all go through this folding; a key that skipped it would be
// missed by a lookup or wrongly listed as ignored.
std::string Upper(std::string_view text) {
  return U8(core::FoldOrdinalCode(U16(text)));
}

// Nothing means that the word is no switch value, which callers must keep apart from false. Case
// does not count, so "on" and "On" both give true.
std::optional<bool> SwitchWord(std::string_view value) {
  std::string word = Upper(value);
  if (word == "是" || word == "TRUE" || word == "ON" || word == "1")
    return true;
  if (word == "否" || word == "FALSE" || word == "OFF" || word == "0")
    return false;
  return std::nullopt;
}

// Replaces the first "%@" only and does not scan the argument, so a "%@" inside a value from the
// file stays as it is.
std::string Format(std::string_view pattern, std::string_view argument) {
  std::string text(pattern);
  if (std::size_t at = text.find("%@"); at != std::string::npos)
    text.replace(at, 2, argument);
  return text;
}

void Fill(platform::Error* error, std::string_view domain, std::string message) {
  platform::Fail(error, domain, std::move(message));
}

// Strict decoding of BOM-led UTF-16; nothing for an odd length or a lone surrogate.
std::optional<std::u16string> DecodeUtf16(std::span<const std::byte> bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0)
    return std::nullopt;
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    // The bytes 2C 67 give 0x672C in little-endian order, where the second byte is the high one,
    // and 0x2C67 in big-endian order.
    auto high = std::to_integer<unsigned>(bytes[bigEndian ? i : i + 1]);
    auto low = std::to_integer<unsigned>(bytes[bigEndian ? i + 1 : i]);
    text += static_cast<char16_t>(high << 8 | low);
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool lead = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    bool trail = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    // A trail unit met here has no lead before it, because a valid pair is stepped over as a whole
    // below.
    if (trail || (lead && (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)))
      return std::nullopt;
    i += lead ? 1 : 0;
  }
  return text;
}

std::optional<std::u16string> DecodeSettings(std::span<const std::byte> data) {
  auto first = [&](unsigned a, unsigned b) {
    return data.size() >= 2 && std::to_integer<unsigned>(data[0]) == a &&
           std::to_integer<unsigned>(data[1]) == b;
  };
  // The byte order mark picks the decoder and is cut off before decoding; without a UTF-16 mark
  // the data must be valid UTF-8.
  std::optional<std::u16string> text = first(0xFF, 0xFE)   ? DecodeUtf16(data.subspan(2), false)
                                       : first(0xFE, 0xFF) ? DecodeUtf16(data.subspan(2), true)
                                                           : platform::DecodeStrictUtf8(data);
  // A mark left at the front would become part of the first line's key, and that line would match
  // no setting.
  if (text && !text->empty() && text->front() == u'\uFEFF')
    text->erase(0, 1);
  return text;
}

bool LineEnd(char16_t unit) {
  return unit == u'\n' || unit == u'\r' || unit == u'\v' || unit == u'\f' || unit == u'\u0085' ||
         unit == u'\u2028' || unit == u'\u2029';
}

// A key that occurs twice keeps its last value. Lines that are blank, start with "#" or hold no
// separator yield no key, so they do not show up among the ignored keys either.
WindowsFields ParseFields(std::u16string_view text) {
  WindowsFields fields;
  while (!text.empty()) {
    std::size_t end = std::find_if(text.begin(), text.end(), LineEnd) - text.begin();
    std::u16string_view line = text.substr(0, end);
    // The last line may lack a terminator; end then equals the text's size, and the minimum keeps
    // remove_prefix within bounds. A CR LF pair ends two lines, the second one empty and skipped.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (std::optional<std::string> key = TLWindowsLineKey(U8(line))) {
      std::string whole = U8(line);
      // Must find the same start and separator as TLWindowsLineKey, whose success means that both
      // exist. Only the first separator divides, so "字体 A, B" has the value "A, B".
      std::size_t start = whole.find_first_not_of(" \t");
      std::size_t separator = whole.find_first_of("\t ,", start);
      fields[*key] = U8(core::TrimText(U16(whole.substr(separator + 1))));
    }
  }
  return fields;
}

// The pointer leads into the map and holds only as long as the fields do. Null means that the line
// is absent; a line with an empty value gives a pointer to an empty string.
const std::string* Field(const WindowsFields& fields, std::string_view key) {
  auto found = fields.find(Upper(key));
  return found == fields.end() ? nullptr : &found->second;
}

// The entire text must be a decimal number: "12" and "+12" pass, while "12ms", "1.5", an empty
// text and a value beyond 64 bits do not. The plus sign is removed because from_chars does not
// accept one.
std::optional<std::int64_t> WholeInteger(std::string_view text) {
  if (text.starts_with('+'))
    text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

std::optional<double> FontSize(std::string_view text) {
  double value = 0;
  if (text.starts_with('+'))
    text.remove_prefix(1);
  // The fixed format takes no exponent, so "12.5" is a size and "1e2" is not. Both ends of the
  // range, 3 and 200, are allowed.
  auto [end, failure] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (failure != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isfinite(value) || value < 3 || value > 200)
    return std::nullopt;
  return value;
}

// One pass over the fields; records every refused value, keeps the first message.
class Importer {
 public:
  // Keeps references, so the fields and the request must outlive the importer.
  Importer(const WindowsFields& fields, const WindowsImportRequest& request)
      : fields_(fields), request_(request) {}

  // Runs once per object, since Finish moves the result out. The order of the steps decides which
  // refusal supplies the message.
  WindowsImport Run() {
    Layout();
    Appearance();
    Skin();
    Switches();
    if (request_.includeInputRules) {
      InputRules();
      if (request_.schemaNames)
        Schemas(*request_.schemaNames);
      Fonts();
      Shortcuts();
    }
    return Finish();
  }

 private:
  void Refuse(std::string_view key, std::string message) {
    // Tested before the key is added, or no message would ever be set. Refusing does not stop the
    // run, so one import can name several bad lines.
    if (result_.invalidKeys.empty())
      Fill(&result_.error, kAppearanceImportErrorDomain, std::move(message));
    result_.invalidKeys.emplace_back(key);
  }

  // Marks the key as handled even if its value is refused later, so a bad line is listed as
  // invalid and not as ignored too.
  const std::string* Take(std::string_view key) {
    const std::string* value = Field(fields_, key);
    if (value)
      handled_.insert(Upper(key));
    return value;
  }

  void Layout() {
    const std::string* value = Take("候选布局");
    if (!value)
      return;
    if (value->size() != 1 || (*value)[0] < '1' || (*value)[0] > '5')
      return Refuse("候选布局", "候选布局必须为 1–5。");
    int preset = (*value)[0] - '0';
    // All three settings are written for every preset, so 3, which is in none of these lists,
    // switches them off instead of leaving them unset.
    document_["vertical"] = preset == 2 || preset == 4;
    document_["showCode"] = preset == 1 || preset == 2 || preset == 5;
    document_["hideCandidates"] = preset == 5;
  }

  void Appearance() {
    if (const std::string* size = Take("字体大小")) {
      if (std::optional<double> points = FontSize(*size))
        document_["fontSize"] = *points;
      else
        Refuse("字体大小", "字体大小必须为 3–200。");
    }
    if (const std::string* theme = Take("主题")) {
      std::vector<std::string> names = TLBuiltinCandidateThemeNames();
      if (std::find(names.begin(), names.end(), *theme) != names.end())
        document_["builtinTheme"] = *theme;
      else
        Refuse("主题", "不认识该 Windows 内置主题。");
    }
  }

  void Switches() {
    for (auto [windowsKey, documentKey] : {std::pair{"显示候选序号", "showCandidateIndex"},
                                           std::pair{"显示注释", "showAnnotations"}}) {
      if (const std::string* value = Take(windowsKey)) {
        if (std::optional<bool> on = SwitchWord(*value))
          document_[documentKey] = *on;
        else
          Refuse(windowsKey, Format("%@ 的开关值无效。", windowsKey));
      }
    }
  }

  // Two passes, so a full name that matches without regard to case wins over a user skin. The
  // second lets a bare "foo.ssf" find "@user/foo.ssf", but there the case must match. The result
  // has the spelling of the offered name, not that of the file.
  std::optional<std::string> OfferedSkin(const std::string& path) const {
    std::string folded = Upper(path);
    for (const std::string& name : request_.skinNames) {
      if (Upper(name) == folded)
        return name;
    }
    for (const std::string& name : request_.skinNames) {
      if (name.starts_with("@user/") && name.substr(6) == path)
        return name;
    }
    return std::nullopt;
  }

  // A theme line counts even without a source line and then sets the skin to empty. The source is
  // compared exactly, so "SSF" is refused.
  void Skin() {
    const std::string* source = Take("皮肤来源");
    bool theme = Field(fields_, "主题") != nullptr;
    if (source && *source != "ssf" && *source != "builtin")
      return Refuse("皮肤来源", "皮肤来源必须为 ssf 或 builtin。");
    if (source && *source == "ssf") {
      // Read with Field and not Take: the line is marked as handled only once its skin is found,
      // and with any other source it stays among the ignored keys.
      const std::string* file = Field(fields_, "SSF皮肤");
      if (!file || file->empty())
        return Refuse("SSF皮肤", "SSF 来源缺少皮肤文件名。");
      std::string path = *file;
      std::replace(path.begin(), path.end(), '\\', '/');
      std::optional<std::string> found = OfferedSkin(path);
      if (!found)
        return Refuse("SSF皮肤", Format("本机没有皮肤“%@”。请先导入对应 SSF，再导入配置。", path));
      document_["skin"] = *found;
      handled_.insert(Upper("SSF皮肤"));
      return;
    }
    // Only "builtin" can be left as a source here, and it needs a theme line to say what to show.
    if (source && !theme)
      return Refuse("皮肤来源", "内置来源缺少主题名称。");
    if (theme)
      document_["skin"] = "";
  }

  // A string default makes an option textual whatever its kind. Nothing means that the text does
  // not convert; whether a converted value is allowed is left to TLValidateInputOption.
  std::optional<json> OptionValue(const InputOptionDefinition& definition,
                                  const std::string& text) const {
    if (definition.kind == InputOptionKind::Text || definition.defaultValue.is_string())
      return json(text);
    if (definition.kind == InputOptionKind::Boolean) {
      std::optional<bool> on = SwitchWord(text);
      return on ? std::optional<json>(*on) : std::nullopt;
    }
    std::optional<std::int64_t> number = WholeInteger(text);
    return number ? std::optional<json>(*number) : std::nullopt;
  }

  void InputRules() {
    std::vector<InputOptionDefinition> definitions = TLInputOptionDefinitions();
    for (const WindowsOptionLine& line : TLWindowsInputMapping()) {
      const std::string* value = Take(line.windowsKey);
      if (!value)
        continue;
      for (const std::string& key : line.optionKeys) {
        // Each option key in TLWindowsInputMapping needs a row in the definitions, as the row
        // found is used directly.
        auto definition = std::find_if(definitions.begin(), definitions.end(),
                                       [&](const auto& row) { return row.key == key; });
        std::optional<json> converted = OptionValue(*definition, *value);
        if (!converted || !TLValidateInputOption(key, *converted)) {
          Refuse(line.windowsKey,
                 Format("%@ 的值不在 Mac 支持范围内，未导入任何项目。", line.windowsKey));
          // One line can feed two options, as "检索字集" does; stopping here lists its key once. An
          // option already written does not get out, since Finish drops the document.
          break;
        }
        document_[key] = *converted;
      }
    }
  }

  // Needs request_.schemaNames to be set; Run calls Schemas only then.
  std::optional<std::string> Schema(const json& identity) const {
    return TLWindowsSchema(identity, *request_.schemaNames, request_.rimeSchemaName);
  }

  void Schemas(const std::vector<std::string>& names) {
    if (const std::string* current = Take("当前码表")) {
      std::optional<std::string> name = Schema(*current);
      // Returning here skips the pair line, which is resolved against the current schema; it then
      // counts as ignored.
      if (!name)
        return Refuse("当前码表",
                      "当前码表无法匹配 Mac 已有方案，请先准备对应方案；未导入任何项目。");
      document_["schema"] = *name;
    }
    const std::string* pair = Take("最近码表对");
    if (!pair)
      return;
    std::vector<std::string> natives;
    // Names with the "Rime · " prefix are left out, so the position and the wrap-around in
    // Previous count native schemas only.
    std::copy_if(names.begin(), names.end(), std::back_inserter(natives),
                 [](const std::string& name) { return !name.starts_with("Rime · "); });
    // Order without regard to case, with the plain order as tie-break, so the schema that follows
    // the current one does not depend on the order the names came in.
    std::sort(natives.begin(), natives.end(), [](const std::string& a, const std::string& b) {
      return Upper(a) < Upper(b) || (Upper(a) == Upper(b) && a < b);
    });
    // The schema stored just above if the file named one, else the default name. If it is not
    // among the native schemas, the pair is refused.
    std::string current = document_.value("schema", std::string("桐码字词"));
    auto position = std::find(natives.begin(), natives.end(), current);
    if (position == natives.end())
      return Refuse("最近码表对",
                    "旧版最近码表对仅适用于原生码表；请使用 selection.json 迁移跨引擎历史。");
    document_["previousSchema"] = Previous(*pair, current, natives, position - natives.begin());
  }

  // The first named native schema other than the current one, else the next one in order.
  static std::string Previous(std::string_view value, const std::string& current,
                              const std::vector<std::string>& natives, std::ptrdiff_t index) {
    std::vector<std::string> parts;
    // Collects at most two different names; empty parts and repeats do not count, so "A|a||B"
    // gives A and B.
    while (parts.size() < 2) {
      std::size_t bar = value.find('|');
      std::string part = U8(core::TrimText(U16(value.substr(0, bar))));
      bool repeat = std::any_of(parts.begin(), parts.end(), [&](const std::string& kept) {
        return Upper(kept) == Upper(part);
      });
      if (!part.empty() && !repeat)
        parts.push_back(part);
      if (bar == std::string_view::npos)
        break;
      value.remove_prefix(bar + 1);
    }
    // With the natives A, B and C and the current schema C, "C|A" gives A, since C is passed over.
    // The result has the spelling of the schema list, not that of the file.
    for (const std::string& part : parts) {
      if (Upper(part) == Upper(current))
        continue;
      for (const std::string& native : natives) {
        if (Upper(native) == Upper(part))
          return native;
      }
    }
    // With a single native schema the next one would be the current schema itself.
    if (natives.size() < 2)
      return "";
    // Wraps at the end: with three schemas and the current one at index 2, (2 + 1) % 3 is 0, the
    // first.
    return natives[static_cast<std::size_t>(index + 1) % natives.size()];
  }

  void Fonts() {
    if (!request_.fontSequence)
      return;
    platform::Error failure;
    std::optional<json> fonts =
        TLImportWindowsFontFields(fields_, *request_.fontSequence, request_.fontResolver,
                                  request_.fontRules, handled_, &failure);
    // Neither fonts nor a message means that the file has no font lines, which is no error. A
    // message goes to the main font's line when there is one, even if a fallback font caused it.
    if (fonts)
      document_["fontSequence"] = *fonts;
    else if (!failure.message.empty())
      Refuse(Field(fields_, "字体") ? "字体" : "回退字体", failure.message);
  }

  void Shortcuts() {
    if (!request_.shortcuts)
      return;
    platform::Error failure;
    std::optional<json> shortcuts =
        TLImportWindowsShortcutFields(fields_, *request_.shortcuts, handled_, &failure);
    if (shortcuts)
      document_["shortcuts"] = *shortcuts;
    else if (!failure.message.empty())
      RefuseShortcutLines(failure.message);
  }

  // The shortcut lines are checked together, so each of them present is named.
  void RefuseShortcutLines(const std::string& message) {
    bool first = true;
    for (const ShortcutLine& row : kShortcutLines) {
      for (std::string_view key : {row.enableKey, row.gestureKey}) {
        // The "language" row has an empty gesture key, which stands for no line.
        if (key.empty() || !Field(fields_, key))
          continue;
        if (first)
          Refuse(key, message);
        else
          result_.invalidKeys.emplace_back(key);
        first = false;
      }
    }
  }

  // Keys come out in their folded form, so an ignored "foo" is reported as "FOO".
  WindowsImport Finish() {
    std::vector<std::u16string> ignored;
    for (const auto& [key, value] : fields_) {
      if (!handled_.contains(key))
        ignored.push_back(U16(key));
    }
    // Sorted as UTF-16 units; UTF-8 byte order would differ for characters above U+FFFF.
    std::sort(ignored.begin(), ignored.end());
    for (const std::u16string& key : ignored)
      result_.ignoredKeys.push_back(U8(key));
    // A refusal outweighs whatever else was read: the document stays behind, and only the message
    // and the invalid and ignored keys go out.
    if (!result_.invalidKeys.empty()) {
      result_.failure = WindowsImportFailure::InvalidValue;
    } else if (document_.empty()) {
      result_.failure = WindowsImportFailure::NothingImportable;
      Fill(&result_.error, kAppearanceImportErrorDomain,
           request_.includeInputRules ? "未找到可导入的外观或输入规则。"
                                      : "未找到可导入的外观配置。");
    } else {
      result_.document = std::move(document_);
    }
    return std::move(result_);
  }

  const WindowsFields& fields_;
  const WindowsImportRequest& request_;
  // Folded like the keys of fields_, so that Finish can compare the two directly.
  std::set<std::string> handled_;
  // Starts as an object because Schemas may call value() before anything is written, which throws
  // on a JSON null.
  SettingsDocument document_ = json::object();
  WindowsImport result_;
};

// A selection record in place of settings lines.
WindowsImport ImportSelectionObject(std::u16string_view text, const WindowsImportRequest& request) {
  WindowsImport result;
  // Unlike in Importer, the first refusal ends the import, before the ignored keys are collected.
  auto refuse = [&](std::string key, std::string message) {
    result.failure = WindowsImportFailure::InvalidValue;
    result.invalidKeys.push_back(std::move(key));
    Fill(&result.error, kAppearanceImportErrorDomain, std::move(message));
    return result;
  };
  // With exceptions off, a syntax error gives a discarded value, which is no object and is refused
  // below like an array or a number.
  json object = json::parse(U8(text), nullptr, false);
  if (!object.is_object())
    return refuse("selection", "selection.json 格式无效。");
  auto schema = [&](const json& identity) {
    return TLWindowsSchema(identity, *request.schemaNames, request.rimeSchemaName);
  };
  // A missing "schema" becomes null, which TLWindowsSchema turns down as it does any non-string.
  std::optional<std::string> current = schema(object.value("schema", json()));
  if (!current)
    return refuse("schema", "selection.json 中的方案身份无效或 Mac 尚未提供该方案；草稿未改变。");
  SettingsDocument document = {{"schema", *current}};
  if (auto recent = object.find("recent"); recent != object.end()) {
    if (!recent->is_string())
      return refuse("recent", "recent 必须为方案身份字符串，或空字符串。");
    std::optional<std::string> previous;
    if (!recent->get_ref<const std::string&>().empty()) {
      previous = schema(*recent);
      if (!previous)
        return refuse("recent", "最近方案无法匹配 Mac 已有方案；草稿未改变。");
    }
    // An empty "recent", or one that equals the current schema, clears the previous schema; an
    // absent one leaves the setting out of the document.
    document["previousSchema"] = previous && *previous != *current ? *previous : "";
  }
  for (const auto& [key, value] : object.items()) {
    if (key != "schema" && key != "recent")
      result.ignoredKeys.push_back(key);
  }
  std::sort(result.ignoredKeys.begin(), result.ignoredKeys.end());
  result.document = std::move(document);
  return result;
}

// A stored shortcut the Windows lines can carry, as its gesture text.
std::optional<std::string> WindowsGesture(const ShortcutBinding& binding) {
  // Command, or any flag besides these three, has no form in the lines, so such a binding is not
  // written without it but left out.
  if ((binding.flags & ~(kShiftFlag | kControlFlag | kOptionFlag)) != 0)
    return std::nullopt;
  std::optional<std::string> name = WindowsKeyNameOfMacKey(binding.code);
  if (!name)
    return std::nullopt;
  std::string gesture;
  if (binding.flags & kControlFlag)
    gesture += "Ctrl+";
  if (binding.flags & kOptionFlag)
    gesture += "Alt+";
  if (binding.flags & kShiftFlag)
    gesture += "Shift+";
  gesture += *name;
  // Reading the text back drops a gesture that the import itself would refuse.
  if (!TLWindowsShortcutBinding(gesture, binding.enabled))
    return std::nullopt;
  return gesture;
}

}  // namespace

// Each row gives a line's key and the options its value is stored under. A new row needs options
// that TLInputOptionDefinitions knows; layout, skin, schema, font and shortcut lines are handled
// elsewhere by name.
std::vector<WindowsOptionLine> TLWindowsInputMapping() {
  return {
      {"自动启用整句模式", {"sentenceAutomatic"}},
      {"整句允许全码组句白名单", {"sentenceFullCodeWhitelist"}},
      {"高频字仅使用最优码组句", {"sentenceOptimalLimit"}},
      {"自动选重最低码数", {"sentenceAutoSelectMinimum"}},
      {"整句神经重排", {"sentenceNeural"}},
      {"整句Tab自学习", {"sentenceLearning"}},
      {"整句自动提前上屏", {"sentenceAutoCommit"}},
      {"保留最少编码数量", {"sentenceMinimumRetained"}},
      {"`键拼音反查", {"reverseLookup"}},
      {"编码伪装", {"codeMask"}},
      {"延时显示候选(毫秒)", {"candidateDelayMs"}},
      {"延时展开注释和拆分(毫秒)", {"annotationDelayMs"}},
      {"shift切换中英文", {"shiftToggle"}},
      {"默认中文", {"defaultChinese"}},
      {"检索字集", {"ordinaryCharacterSet", "sentenceCharacterSet"}},
      {"每页候选个数", {"pageSize"}},
      {"翻页键", {"pageKeys"}},
      {"中英文不限长混合输入", {"mixedInput"}},
      {"最大码长", {"maxCodeLength"}},
      {"最大码长无重自动上屏", {"maxCodeAutoCommit"}},
      {"空码自动清屏", {"clearOnNoCode"}},
      {"回车清屏", {"enterClear"}},
      {"TAB清屏", {"tabClear"}},
      {"中文状态下使用英文标点", {"englishPunctuation"}},
      {"/输出顿号", {"slashIsDunhao"}},
      {"分号次选", {"secondSemicolon"}},
      {"引号三选", {"thirdQuote"}},
      {"显示拆分", {"showSplits"}},
      {"回删单位", {"backspaceUnit"}},
      {"整句一码空格模式", {"singleCodeSpace"}},
  };
}

// Blanks before the key are skipped, also in front of "#". A line with no separator after its
// first word has no value and gives no key.
std::optional<std::string> TLWindowsLineKey(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line[start] == '#')
    return std::nullopt;
  std::size_t separator = line.find_first_of("\t ,", start);
  if (separator == std::string_view::npos)
    return std::nullopt;
  return Upper(line.substr(start, separator - start));
}

WindowsImport TLImportWindowsSettingsWithFonts(std::span<const std::byte> data,
                                               const WindowsImportRequest& request) {
  WindowsImport unreadable;
  unreadable.failure = WindowsImportFailure::Unreadable;
  if (data.empty() || data.size() > kWindowsSettingsLimit) {
    Fill(&unreadable.error, kAppearanceImportErrorDomain, "配置为空或超过 1 MiB。");
    return unreadable;
  }
  std::optional<std::u16string> text = DecodeSettings(data);
  if (!text) {
    Fill(&unreadable.error, kAppearanceImportErrorDomain, "配置必须为 UTF-8 或带 BOM 的 UTF-16。");
    return unreadable;
  }
  // A null character decodes without error, so it needs a test of its own.
  if (text->find(u'\0') != std::u16string::npos) {
    Fill(&unreadable.error, kAppearanceImportErrorDomain, "配置包含无效的空字符。");
    return unreadable;
  }
  // Only an import that knows the schema names takes a JSON record, as ImportSelectionObject
  // relies on them; otherwise a text that starts with "{" is read as lines.
  if (request.schemaNames && core::TrimText(*text).starts_with(u'{'))
    return ImportSelectionObject(*text, request);
  WindowsFields fields = ParseFields(*text);
  return Importer(fields, request).Run();
}

WindowsImport TLImportWindowsAppearance(std::span<const std::byte> data,
                                        const std::vector<std::string>& skinNames) {
  WindowsImportRequest request;
  request.skinNames = skinNames;
  // Lines for input rules, schemas, fonts and shortcuts are then not read and end up among the
  // ignored keys.
  request.includeInputRules = false;
  return TLImportWindowsSettingsWithFonts(data, request);
}

WindowsImport TLImportWindowsSettings(std::span<const std::byte> data,
                                      const std::vector<std::string>& skinNames) {
  // Shortcuts, schema names and the font sequence stay unset, so their lines count as ignored.
  WindowsImportRequest request;
  request.skinNames = skinNames;
  return TLImportWindowsSettingsWithFonts(data, request);
}

WindowsImport TLImportWindowsSettingsWithShortcuts(std::span<const std::byte> data,
                                                   const std::vector<std::string>& skinNames,
                                                   const nlohmann::json& shortcuts) {
  WindowsImportRequest request;
  request.skinNames = skinNames;
  request.shortcuts = shortcuts;
  return TLImportWindowsSettingsWithFonts(data, request);
}

WindowsImport TLImportWindowsSettingsForSchemas(
    std::span<const std::byte> data, const std::vector<std::string>& skinNames,
    const nlohmann::json& shortcuts, const std::vector<std::string>& schemaNames,
    std::function<std::optional<std::string>(std::string_view)> rimeSchemaName) {
  WindowsImportRequest request;
  request.skinNames = skinNames;
  request.shortcuts = shortcuts;
  request.schemaNames = schemaNames;
  request.rimeSchemaName = std::move(rimeSchemaName);
  return TLImportWindowsSettingsWithFonts(data, request);
}

std::optional<std::string> TLWindowsSchema(
    const json& identity, const std::vector<std::string>& names,
    const std::function<std::optional<std::string>(std::string_view)>& rimeSchemaName) {
  if (!identity.is_string())
    return std::nullopt;
  std::string_view text = identity.get_ref<const std::string&>();
  // Counted in UTF-16 units over the whole identity, prefix included.
  std::size_t length = platform::Utf16LengthOfUtf8(text);
  if (length < 1 || length > 1024)
    return std::nullopt;
  std::optional<std::string> name;
  // "rime:abc" asks the callback for "abc"; without a callback it names nothing.
  if (text.starts_with("rime:")) {
    if (rimeSchemaName)
      name = rimeSchemaName(text.substr(5));
  } else {
    std::string_view plain = text.starts_with("native:") ? text.substr(7) : text;
    // "native:abc" and "abc" mean the same. Another prefix, as in "x:abc", names nothing, and a
    // name starting "Rime · " is not accepted as a native one.
    if (plain.find(':') == std::string_view::npos && !plain.starts_with("Rime · "))
      name = std::string(plain);
  }
  if (!name || std::find(names.begin(), names.end(), *name) == names.end())
    return std::nullopt;
  return name;
}

// Does not look for reserved or repeated combinations, which TLValidShortcuts checks on the whole
// dictionary. "Ctrl+Shift+VK_J" gives the code kKeyCodeJ, the flags 0x40000 | 0x20000 = 0x60000
// and the label "J".
std::optional<ShortcutBinding> TLWindowsShortcutBinding(std::string_view gesture, bool enabled) {
  std::optional<core::ShortcutGesture> parsed = core::ShortcutGesture::Parse(U16(gesture));
  if (!parsed)
    return std::nullopt;
  std::optional<MacKey> key = MacKeyOfWindowsKey(parsed->virtualKey);
  if (!key || key->code > kShortcutKeyF24)
    return std::nullopt;
  std::uint64_t flags = (parsed->control ? kControlFlag : 0) | (parsed->alt ? kOptionFlag : 0) |
                        (parsed->shift ? kShiftFlag : 0);
  return ShortcutBinding{enabled, key->code, flags, key->label};
}

std::optional<json> TLImportWindowsShortcutFields(const WindowsFields& fields,
                                                  const json& shortcuts,
                                                  std::set<std::string>& handled,
                                                  platform::Error* error) {
  // Starting from the full dictionary lets actions without lines keep their stored or default
  // binding, and the check at the end sees them all.
  json result = TLExpandedShortcuts(shortcuts);
  // Tells a file without shortcut lines from a failure: both return nothing, but only a failure
  // fills the error.
  bool applied = false;
  for (const ShortcutLine& row : kShortcutLines) {
    const std::string* enable = Field(fields, row.enableKey);
    const std::string* gestureValue =
        row.gestureKey.empty() ? nullptr : Field(fields, row.gestureKey);
    if (!enable && !gestureValue)
      continue;
    applied = true;
    json binding = result[std::string(row.action)];
    // The switch comes first because the mapped binding below takes its enabled state from it.
    if (enable) {
      std::optional<bool> on = SwitchWord(*enable);
      if (!on || !binding.is_object()) {
        Fill(error, kShortcutImportErrorDomain, Format("%@ 的启用值无效。", row.enableKey));
        return std::nullopt;
      }
      binding["enabled"] = *on;
      handled.insert(Upper(row.enableKey));
    }
    // "language" gets Control+Space whatever was stored. For the other rows a missing or empty
    // gesture line keeps the stored combination and lets the switch alone change.
    std::string gesture = row.gestureKey.empty() ? std::string(kLanguageGesture)
                          : gestureValue         ? *gestureValue
                                                 : "";
    if (!gesture.empty()) {
      std::optional<ShortcutBinding> mapped =
          TLWindowsShortcutBinding(gesture, binding.is_object() && TruthValue(binding["enabled"]));
      if (!mapped) {
        Fill(error, kShortcutImportErrorDomain,
             Format("%@ 无法等价映射到 Mac 快捷键，请在快捷键编辑器重新录制。", gesture));
        return std::nullopt;
      }
      binding = mapped->ToJson();
      if (gestureValue)
        handled.insert(Upper(row.gestureKey));
    }
    result[std::string(row.action)] = binding;
  }
  if (!applied)
    return std::nullopt;
  // Checked once after all rows, so two actions can swap combinations in one import. Giving
  // "charset" Control+Shift+J while "sentence" has it enabled fails the whole import.
  if (!TLValidShortcuts(result)) {
    Fill(
        error, kShortcutImportErrorDomain,
        "导入的快捷键与草稿已有快捷键重复，或占用 Control/Option+1–9 候选调整键；未导入任何项目。");
    return std::nullopt;
  }
  return result;
}

std::map<std::string, std::string> TLWindowsShortcutLines(const json& shortcuts,
                                                          std::set<std::string>& managedKeys) {
  std::map<std::string, std::string> lines;
  if (!shortcuts.is_object())
    return lines;
  for (const ShortcutLine& row : kShortcutLines) {
    auto entry = shortcuts.find(row.action);
    if (entry == shortcuts.end())
      continue;
    // Added before the binding is looked at, so a row whose shortcut cannot be written still
    // reports its keys as managed, with no line to go with them.
    managedKeys.insert(Upper(row.enableKey));
    if (!row.gestureKey.empty())
      managedKeys.insert(Upper(row.gestureKey));
    std::optional<ShortcutBinding> binding = ShortcutBinding::FromJson(*entry);
    std::optional<std::string> gesture = binding ? WindowsGesture(*binding) : std::nullopt;
    // The "language" line can only switch Control+Space on or off, so a binding with another
    // combination gets no line.
    if (!gesture || (row.gestureKey.empty() && *gesture != kLanguageGesture))
      continue;
    lines[std::string(row.enableKey)] = binding->enabled ? "是" : "否";
    if (!row.gestureKey.empty())
      lines[std::string(row.gestureKey)] = *gesture;
  }
  return lines;
}

std::optional<json> TLImportWindowsFontFields(const WindowsFields& fields, const json& fontSequence,
                                              const WindowsFontResolver& resolver,
                                              const WindowsFontRules& rules,
                                              std::set<std::string>& handled,
                                              platform::Error* error) {
  const std::string* primaryName = Field(fields, "字体");
  const std::string* fallbackList = Field(fields, "回退字体");
  if (!primaryName && !fallbackList)
    return std::nullopt;
  auto fail = [&](std::string message) {
    Fill(error, kFontImportErrorDomain, std::move(message));
    return std::nullopt;
  };
  bool names = fontSequence.is_array() && !fontSequence.empty() &&
               std::all_of(fontSequence.begin(), fontSequence.end(),
                           [](const json& name) { return name.is_string(); });
  // The order matters: validSequence is called only after it is known to be set and the sequence
  // to be a non-empty array of strings.
  if (!names || !resolver || !rules.validSequence || !rules.parseFallbacks ||
      !rules.validSequence(fontSequence))
    return fail("当前字体草稿无效，请先在字体编辑器修正。");
  if (primaryName) {
    std::u16string units = U16(*primaryName);
    bool control = std::any_of(units.begin(), units.end(),
                               [](char16_t unit) { return unit < 0x20 || unit == 0x7F; });
    if (units.empty() || units.size() > 256 || control)
      return fail("Windows 主字体名称无效。");
  }
  // With only a fallback line, the present main font stays in front.
  std::optional<std::string> primary =
      primaryName ? resolver(*primaryName) : fontSequence.at(0).get<std::string>();
  if (!primary)
    return fail(
        Format("字体“%@”在 Mac 上缺失或对应多个字面。请先导入字体并在字体编辑器确认；未修改草稿。",
               primaryName ? *primaryName : ""));
  if (primaryName)
    handled.insert(Upper("字体"));
  json sequence = json::array({*primary});
  // A font keeps its first place and repeats are dropped, so the main font cannot return as a
  // fallback.
  auto append = [&](const std::string& name) {
    if (std::find(sequence.begin(), sequence.end(), name) == sequence.end())
      sequence.push_back(name);
  };
  if (fallbackList) {
    for (const std::string& name :
         rules.parseFallbacks(*fallbackList, primaryName ? *primaryName : "")) {
      std::optional<std::string> stored = resolver(name);
      if (!stored)
        return fail(Format("回退字体“%@”缺失或对应多个字面，未导入任何项目。", name));
      append(*stored);
    }
    handled.insert(Upper("回退字体"));
  } else {
    // Without a fallback line the old fallbacks stay. With A, B, C stored and a new main font that
    // resolves to B, the result is B, C: the old main font A goes, and B is not repeated.
    for (std::size_t i = 1; i < fontSequence.size(); ++i)
      append(fontSequence[i].get<std::string>());
  }
  // The new order mixes names from the file and the draft, so the check passed by the old sequence
  // does not cover it.
  if (!rules.validSequence(sequence))
    return fail("导入后的字体顺序无效。");
  return sequence;
}

}  // namespace tolvane::catalog
