/*
 * Parses, converts and merges the ten-group selection-key text. One token table serves both
 * directions: a token is looked up by exact text, and a key is written with the first token listed
 * for it. TLSelectionKeyGroups is the single judge of validity; import and merge pass their own
 * results through it again before returning them, and export refuses input that it rejects. Import
 * and export leave the Windows file format to the core functions and add the rules for the Command
 * keys.
 */
#include "catalog/settings/selection_key_text.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "catalog/settings/catalog_text.h"
#include "catalog/settings/input_option_conversions.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/settings/selection_bindings_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::catalog {
namespace {

struct Token {
  std::string text;
  int key;
};

// The tokens with names of their own, first in writing order.
std::vector<Token> NamedTokens() {
  // The order matters if two entries share a key: the earlier one is written, and the later one is
  // still accepted when reading.
  return {
      {"Space", core::kVirtualKeySpace},
      {"Tab", core::kVirtualKeyTab},
      {"Enter", core::kVirtualKeyReturn},
      {"Backspace", core::kVirtualKeyBackspace},
      {"Escape", core::kVirtualKeyEscape},
      {"CapsLock", core::kVirtualKeyCapsLock},
      {"Shift", core::kVirtualKeyShift},
      {"Ctrl", core::kVirtualKeyControl},
      {"Alt", core::kVirtualKeyAlt},
      {"LShift", core::kVirtualKeyLeftShift},
      {"RShift", core::kVirtualKeyRightShift},
      {"LCtrl", core::kVirtualKeyLeftControl},
      {"RCtrl", core::kVirtualKeyRightControl},
      {"LAlt", core::kVirtualKeyLeftAlt},
      {"RAlt", core::kVirtualKeyRightAlt},
      {"LCmd", core::kVirtualKeyLeftWindows},
      {"RCmd", core::kVirtualKeyRightWindows},
      {"LButton", core::kVirtualKeyLeftButton},
      {"RButton", core::kVirtualKeyRightButton},
      {"MButton", core::kVirtualKeyMiddleButton},
      {"XButton1", core::kVirtualKeyXButton1},
      {"XButton2", core::kVirtualKeyXButton2},
      {"NMultiply", core::kVirtualKeyMultiply},
      {"NAdd", core::kVirtualKeyAdd},
      {"NSubtract", core::kVirtualKeySubtract},
      {"NDecimal", core::kVirtualKeyDecimal},
      {"NDivide", core::kVirtualKeyDivide},
      {"Home", core::kVirtualKeyHome},
      {"End", core::kVirtualKeyEnd},
      {"PageUp", core::kVirtualKeyPageUp},
      {"PageDown", core::kVirtualKeyPageDown},
      {"Left", core::kVirtualKeyLeft},
      {"Right", core::kVirtualKeyRight},
      {"Up", core::kVirtualKeyUp},
      {"Down", core::kVirtualKeyDown},
      {"ForwardDelete", core::kVirtualKeyDelete},
  };
}

// The digits, letters, punctuation marks, function keys and number-pad digits, in writing order.
void AppendGeneratedTokens(std::vector<Token>& list) {
  for (int digit = 0; digit <= 9; ++digit)
    list.push_back({std::string(1, static_cast<char>('0' + digit)), core::kVirtualKey0 + digit});
  for (int letter = 0; letter < 26; ++letter)
    list.push_back({std::string(1, static_cast<char>('a' + letter)), core::kVirtualKeyA + letter});
  const std::pair<char, int> punctuation[] = {
      {';', core::kVirtualKeySemicolon},  {'=', core::kVirtualKeyEquals},
      {',', core::kVirtualKeyComma},      {'-', core::kVirtualKeyMinus},
      {'.', core::kVirtualKeyPeriod},     {'/', core::kVirtualKeySlash},
      {'`', core::kVirtualKeyGrave},      {'[', core::kVirtualKeyLeftBracket},
      {'\\', core::kVirtualKeyBackslash}, {']', core::kVirtualKeyRightBracket},
      {'\'', core::kVirtualKeyQuote}};
  for (auto [mark, key] : punctuation)
    list.push_back({std::string(1, mark), key});
  for (int f = 1; f <= 24; ++f)
    list.push_back({"F" + std::to_string(f), core::kVirtualKeyF1 + f - 1});
  for (int digit = 0; digit <= 9; ++digit)
    list.push_back({"N" + std::to_string(digit), core::kVirtualKeyNumpad0 + digit});
}

// Every token in the order in which a key's token is chosen for writing.
const std::vector<Token>& Tokens() {
  // Built on the first call and kept, so lookups can return to the same list without building it
  // again.
  static const std::vector<Token> tokens = [] {
    std::vector<Token> list = NamedTokens();
    AppendGeneratedTokens(list);
    return list;
  }();
  return tokens;
}

bool Separator(char16_t unit) {
  return unit == u'|' || core::IsDotNetWhiteSpace(unit);
}

// Keeps empty parts: "1||2" gives "1", "" and "2". The empty part matches no token, so the caller
// refuses a stray bar.
std::vector<std::string_view> SplitBars(std::string_view group) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t bar = group.find('|');
    parts.push_back(group.substr(0, bar));
    if (bar == std::string_view::npos)
      return parts;
    group.remove_prefix(bar + 1);
  }
}

// Puts one space between groups. An empty group would add no piece and leave fewer than ten, which
// is why callers write "None" for a candidate without keys.
std::string Join(const SelectionKeyGroups& groups) {
  std::string text;
  for (const std::string& group : groups)
    text += (text.empty() ? "" : " ") + group;
  return text;
}

template <typename T>
std::optional<T> Fail(platform::Error* error, std::string_view domain, std::string message) {
  platform::Fail(error, domain, std::move(message));
  return std::nullopt;
}

}  // namespace

int TLSelectionToken(std::string_view token) {
  for (const Token& entry : Tokens()) {
    if (entry.text == token)
      return entry.key;
  }
  return 0;
}

std::optional<std::string> TLSelectionTokenForKey(int virtualKey) {
  for (const Token& entry : Tokens()) {
    if (entry.key == virtualKey)
      return entry.text;
  }
  return std::nullopt;
}

// Splits the text into ten pieces, then resolves every token of every piece. The groups keep their
// spelling and token order, so comparing two results compares text: "1|N1" and "N1|1" differ
// although they bind the same keys.
std::optional<SelectionKeyGroups> TLSelectionKeyGroups(std::string_view text) {
  std::u16string units = U16(text);
  if (units.size() > kSelectionTextLimit)
    return std::nullopt;
  std::vector<std::u16string> pieces;
  // The compact form needs exactly ten UTF-16 units with no white space or bar. It cannot be
  // mistaken for the spaced form, because without white space that form would have just one piece.
  if (units.size() == 10 && std::none_of(units.begin(), units.end(), Separator)) {
    for (char16_t unit : units)
      pieces.emplace_back(1, unit);
  } else {
    std::u16string piece;
    // The added space ends the last piece, which would otherwise never be stored. Runs of white
    // space give no empty pieces.
    for (char16_t unit : units + u' ') {
      if (!core::IsDotNetWhiteSpace(unit)) {
        piece += unit;
      } else if (!piece.empty()) {
        pieces.push_back(std::exchange(piece, {}));
      }
    }
  }
  if (pieces.size() != 10)
    return std::nullopt;
  SelectionKeyGroups groups;
  std::set<int> seen;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i] = U8(pieces[i]);
    // "None" skips the duplicate check, so several candidates may be without keys. It is accepted
    // only as a whole group; in "1|None" it is looked up as a token and refused.
    if (groups[i] == "None")
      continue;
    for (std::string_view token : SplitBars(groups[i])) {
      int key = TLSelectionToken(token);
      // The set spans all ten groups, so a key may occur once in the whole text. "1|N1" passes
      // because its keys are 49 and 97; "1|1" fails, as does "1" in two groups.
      if (key == 0 || !seen.insert(key).second)
        return std::nullopt;
    }
  }
  return groups;
}

std::optional<std::string> TLImportSelectionText(std::u16string_view fileText,
                                                 platform::Error* error) {
  if (fileText.empty() || fileText.size() > kSelectionTextLimit)
    return Fail<std::string>(error, kSelectionErrorDomain,
                             "选重文件为空、编码无效或超过 64K 字符。");
  // The mark goes before the lines are split, or it would become part of the first line. It still
  // counts towards the size limit above.
  if (fileText.front() == u'\uFEFF')
    fileText.remove_prefix(1);
  std::vector<std::u16string> lines(1);
  for (char16_t unit : fileText) {
    // Each of these units ends a line by itself, so a CR LF pair yields an additional empty line.
    if (unit == u'\n' || unit == u'\r' || unit == u'\u0085' || unit == u'\u2028' ||
        unit == u'\u2029' || unit == u'\v' || unit == u'\f')
      lines.emplace_back();
    else
      lines.back() += unit;
  }
  core::SelectionParseResult parsed =
      core::ParseSelectionBindings(lines, core::DefaultSelectionBindings());
  if (!parsed.valid)
    return Fail<std::string>(error, kSelectionErrorDomain, U8(parsed.error));
  // Found before any group is written, because a left Command of an early candidate must not claim
  // the right Command that a later candidate binds explicitly.
  bool rightCommandBound = false;
  for (const auto& [choice, keys] : parsed.bindings)
    rightCommandBound |=
        choice >= 1 && choice <= 10 &&
        std::find(keys.begin(), keys.end(), core::kVirtualKeyRightWindows) != keys.end();
  SelectionKeyGroups groups;
  std::set<int> used;
  for (int choice = 1; choice <= 10; ++choice) {
    std::string group;
    auto write = [&](const std::string& token) { group += (group.empty() ? "" : "|") + token; };
    auto keys = parsed.bindings.find(choice);
    for (int key : keys == parsed.bindings.end() ? std::vector<int>{} : keys->second) {
      std::optional<std::string> token = TLSelectionTokenForKey(key);
      // A key without a token stops the whole import, even if only one candidate has it, so no
      // binding is dropped silently.
      if (!token) {
        char message[128];
        std::snprintf(message, sizeof message, "第 %d 选包含 Mac 尚未支持的键 0x%X，未修改草稿。",
                      choice, static_cast<unsigned>(key));
        return Fail<std::string>(error, kSelectionErrorDomain, message);
      }
      // Candidates are visited from 1 to 10, so a repeated key stays with the lowest one and is
      // skipped afterwards.
      if (!used.insert(key).second)
        continue;
      write(*token);
      // With no right Command bound for candidates 1 to 10, a candidate holding just the left one
      // becomes "LCmd|RCmd". Recording the added key in the set keeps it from being written twice.
      if (key == core::kVirtualKeyLeftWindows && !rightCommandBound &&
          used.insert(core::kVirtualKeyRightWindows).second)
        write("RCmd");
    }
    groups[static_cast<std::size_t>(choice - 1)] = group.empty() ? "None" : group;
  }
  std::string text = Join(groups);
  if (!TLSelectionKeyGroups(text))
    return Fail<std::string>(error, kSelectionErrorDomain, "转换后的选重设置无效，未修改草稿。");
  return text;
}

// Validates the text first, then builds the bindings from an options object holding just this
// entry. The right Command alone may be exported; the left alone may not.
std::optional<std::u16string> TLExportSelectionText(std::string_view text, platform::Error* error) {
  if (!TLSelectionKeyGroups(text))
    return Fail<std::u16string>(error, kSelectionErrorDomain, "选重草稿无效，请先修正。");
  core::SelectionBindings bindings =
      TLSelectionOptions({{"ordinarySelectionKeys", std::string(text)}});
  auto bound = [&](int key) {
    return std::any_of(bindings.begin(), bindings.end(), [&](const auto& entry) {
      return std::find(entry.second.begin(), entry.second.end(), key) != entry.second.end();
    });
  };
  if (bound(core::kVirtualKeyLeftWindows) && !bound(core::kVirtualKeyRightWindows))
    return Fail<std::u16string>(
        error, kSelectionErrorDomain,
        "仅绑定左 Command 的规则无法等价导出：Windows 会让右 Win 回退到左 Win。请明确绑定右 "
        "Command 后再导出。");
  return core::BuildSelectionFileText(bindings);
}

// Merges by candidate, not by key: a group that the draft changed replaces the latest one
// entirely, even if the latest was changed too.
std::optional<std::string> TLMergeSelectionKeyChanges(std::string_view baseline,
                                                      std::string_view draft,
                                                      std::string_view latest,
                                                      platform::Error* error) {
  std::optional<SelectionKeyGroups> base = TLSelectionKeyGroups(baseline);
  std::optional<SelectionKeyGroups> mine = TLSelectionKeyGroups(draft);
  std::optional<SelectionKeyGroups> theirs = TLSelectionKeyGroups(latest);
  if (!base || !mine || !theirs)
    return Fail<std::string>(error, kSelectionErrorDomain,
                             "选重原值、草稿或最新配置无效；未保存，请检查配置并重载。 ");
  // With baseline "1234567890", draft "a234567890" and latest "1b34567890", the result is "a b 3 4
  // 5 6 7 8 9 0".
  SelectionKeyGroups merged = *theirs;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if ((*mine)[i] != (*base)[i])
      merged[i] = (*mine)[i];
  }
  std::string text = Join(merged);
  // Valid inputs can still clash once merged. Draft "a234567890" and latest "1a34567890" would
  // bind "a" to candidates 1 and 2, so the merge fails instead of choosing a side.
  if (!TLSelectionKeyGroups(text))
    return Fail<std::string>(
        error, kSelectionErrorDomain,
        "另一窗口的选重修改与本次编辑合并后存在重复绑定；原文件和草稿已保留，请重载并调整。 ");
  return text;
}

}  // namespace tolvane::catalog
