/*
 * Defines the input options in one table and derives both the default set and the validation from
 * it. Small builder functions fill the fields that matter for each kind, and
 * TLInputOptionDefinitions assembles the rows anew on every call. TLDefaultInputOptions copies the
 * defaults out by key, and TLValidateInputOption finds the row of a key and applies the rule of
 * its kind. A new row therefore takes part in defaults, validation and the title and value pairs
 * without further code, unless it needs a stricter rule.
 */
#include "catalog/settings/input_option_definitions.h"

#include <algorithm>

#include "catalog/settings/builtin_theme_names.h"
#include "catalog/settings/catalog_text.h"
#include "catalog/settings/selection_key_text.h"
#include "catalog/settings/stored_values.h"
#include "core/table/settings/config_defaults.h"

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;

constexpr std::size_t kFreeTextLimit = 65536;  // UTF-8 bytes

// The empty value list and the two zeros are fillers, since only choices read the list and only
// integers read the bounds.
InputOptionDefinition Boolean(std::string key, std::string title, bool value) {
  return {std::move(key), std::move(title), InputOptionKind::Boolean, value, {}, 0, 0};
}

InputOptionDefinition Integer(std::string key, std::string title, std::int64_t value,
                              std::int64_t minimum, std::int64_t maximum) {
  return {std::move(key), std::move(title), InputOptionKind::Integer, value, {}, minimum, maximum};
}

// Values are held as JSON so that one kind covers both text choices and numeric ones such as the
// page size.
InputOptionDefinition Choice(std::string key, std::string title, json value,
                             std::vector<json> values) {
  return {std::move(key),
          std::move(title),
          InputOptionKind::Choice,
          std::move(value),
          std::move(values),
          0,
          0};
}

InputOptionDefinition Text(std::string key, std::string title, std::string value) {
  return {std::move(key), std::move(title), InputOptionKind::Text, std::move(value), {}, 0, 0};
}

// Looks the default up in the core table by its title, so both layers start with the same
// whitelist. The text is empty if the title is not found there.
std::string DefaultWhitelist() {
  for (const auto& [key, value] : core::ConfigDefaults) {
    if (key == u"整句允许全码组句白名单")
      return U8(value);
  }
  return {};
}

std::vector<json> Strings(const std::vector<std::string>& names) {
  return std::vector<json>(names.begin(), names.end());
}

std::vector<json> PageSizes() {
  std::vector<json> sizes;
  for (int size = 1; size <= 10; ++size)
    sizes.emplace_back(size);
  return sizes;
}

// Text members need an exact match, and numeric members are compared as whole numbers. For the
// page size 1 to 10 pass and 11 fails.
bool ChoiceMember(const InputOptionDefinition& definition, const json& value) {
  return std::any_of(definition.values.begin(), definition.values.end(), [&](const json& member) {
    if (member.is_string())
      return value.is_string() && value.get<std::string>() == member.get<std::string>();
    std::optional<std::int64_t> number = WholeNumber(value);
    return number && *number == member.get<std::int64_t>();
  });
}

// Switches may be stored as true and false or as 1 and 0. Other numbers are refused, although the
// conversion to text would treat them as on.
bool BooleanValue(const json& value) {
  if (value.is_boolean())
    return true;
  std::optional<std::int64_t> number = WholeNumber(value);
  return number && (*number == 0 || *number == 1);
}

// Any text within the limit; one with a line break is stored in the trailer, not as a line.
bool FreeText(const json& value) {
  // The length counts bytes, not characters: 21845 Chinese characters of three bytes each take
  // 65535 and fit, while one more makes 65538 and is refused.
  return value.is_string() && value.get_ref<const std::string&>().size() <= kFreeTextLimit;
}

}  // namespace

// The row order is also the order of the pairs handed to the core loaders, and the title is the
// name each value carries there. Changing a title therefore changes what those loaders receive,
// while the key is what the settings document stores.
std::vector<InputOptionDefinition> TLInputOptionDefinitions() {
  // Both character-set options share this list, so a value valid for one is valid for the other.
  // The step that makes the two equal relies on this, as it validates only the leading one.
  const std::vector<json> characterSets = {"常用字集", "全字集"};
  return {
      Boolean("sentenceAutomatic", "自动启用整句模式", true),
      Text("sentenceFullCodeWhitelist", "整句允许全码组句白名单", DefaultWhitelist()),
      Integer("sentenceOptimalLimit", "高频字仅使用最优码组句", 1500, 0, 2147483647),
      Integer("sentenceAutoSelectMinimum", "自动选重最低码数", 3, 0, 128),
      Boolean("sentenceNeural", "整句神经重排（CPU）", true),
      Boolean("sentenceLearning", "整句Tab自学习", true),
      Boolean("sentenceAutoCommit", "整句自动提前上屏", true),
      Integer("sentenceMinimumRetained", "保留最少编码数量", 0, 0, 32),
      Boolean("reverseLookup", "`键拼音反查", true),
      Text("codeMask", "编码伪装（原生，留空关闭）", ""),
      Boolean("showCode", "候选窗显示编码", false),
      Boolean("showCandidateIndex", "显示候选序号", true),
      Choice("builtinTheme", "内置主题（未使用 SSF 时）", "默认",
             Strings(TLBuiltinCandidateThemeNames())),
      Integer("candidateDelayMs", "候选显示延迟（毫秒）", 0, 0, 60000),
      Integer("annotationDelayMs", "注释与拆分显示延迟（毫秒）", 0, 0, 60000),
      Boolean("hideCandidates", "隐藏候选（正延迟到时展开）", false),
      Boolean("shiftToggle", "Shift 切换中英文（原生方案）", true),
      Boolean("defaultChinese", "默认中文（原生方案）", true),
      Text("ordinarySelectionKeys", "选重键 1–10（整句仅数字）", "1234567890"),
      Choice("sentenceCharacterSet", "整句方案检索字集", "常用字集", characterSets),
      Choice("ordinaryCharacterSet", "普通方案检索字集", "常用字集", characterSets),
      Choice("pageSize", "每页候选个数", 5, PageSizes()),
      Choice("pageKeys", "翻页键", "[ ]", {"[ ]", "- =", "PageUp/PageDown", "Shift Tab/Tab"}),
      Boolean("mixedInput", "中英文不限长混合输入", false),
      Integer("maxCodeLength", "最大码长", 4, 1, 99),
      Boolean("maxCodeAutoCommit", "最大码长无重自动上屏", true),
      Boolean("clearOnNoCode", "空码自动清屏", true),
      Boolean("enterClear", "回车清屏", false),
      Boolean("tabClear", "TAB清屏", true),
      Boolean("englishPunctuation", "中文状态下使用英文标点", false),
      Boolean("slashIsDunhao", "/输出顿号", true),
      Boolean("secondSemicolon", "分号次选", true),
      Boolean("thirdQuote", "引号三选", true),
      Boolean("showSplits", "显示拆分", false),
      Choice("backspaceUnit", "回删单位", "编码", {"编码", "整字", "先编码后整字"}),
      Boolean("singleCodeSpace", "整句一码空格模式", false),
  };
}

// The result holds every key of the table, so looking a key up in it also tells whether it is an
// input option.
InputOptions TLDefaultInputOptions() {
  InputOptions options = json::object();
  for (const InputOptionDefinition& definition : TLInputOptionDefinitions())
    options[definition.key] = definition.defaultValue;
  return options;
}

bool TLValidateInputOption(std::string_view key, const json& value) {
  // Both are plain text rows, so this gives the same answer as the loop below without building the
  // table.
  if (key == "sentenceFullCodeWhitelist" || key == "codeMask")
    return FreeText(value);
  // The table lists this option as text, but it must also parse into selection key groups. It has
  // to be handled before the loop, where any text within the limit would pass.
  if (key == "ordinarySelectionKeys")
    return value.is_string() && TLSelectionKeyGroups(value.get_ref<const std::string&>());
  for (const InputOptionDefinition& definition : TLInputOptionDefinitions()) {
    if (definition.key != key)
      continue;
    switch (definition.kind) {
      case InputOptionKind::Integer: {
        std::optional<std::int64_t> number = WholeNumber(value);
        // Both bounds are included: for "sentenceMinimumRetained" 0 and 32 pass and 33 fails. A
        // value that is not a whole number fails before the range is looked at.
        return number && *number >= definition.minimum && *number <= definition.maximum;
      }
      case InputOptionKind::Choice:
        return ChoiceMember(definition, value);
      case InputOptionKind::Boolean:
        return BooleanValue(value);
      case InputOptionKind::Text:
        return FreeText(value);
    }
  }
  // A key without a definition is invalid whatever its value, so callers with other settings must
  // sort those out first, as ValidSetting does.
  return false;
}

}  // namespace tolvane::catalog
