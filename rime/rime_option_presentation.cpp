/*
 * Turns one schema switch into display text: a title, a label for each choice and, for a plain
 * on/off pair, a single toggle. presentRimeOption widens the choice titles and then passes one
 * result through the helpers, each of which builds on what the earlier ones left. A fixed title
 * rules out toggle detection, and a detected toggle returns early without state text. Otherwise a
 * shared prefix is moved into the title, short labels are expanded, and the current state is
 * appended last.
 */
#include "rime/rime_option_presentation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tolvane::tsf {
namespace {

// Separators left behind once a word or prefix is removed: "标点：开" without "开" leaves "标点：", which
// trims to "标点".
constexpr std::wstring_view kTrimSet = L" \t\uFF1A:";

struct WordPair {
  std::wstring_view off;
  std::wstring_view on;
};
constexpr std::array<WordPair, 5> kWordPairs = {{
    {L"关闭", L"开启"},
    {L"禁用", L"启用"},
    {L"关", L"开"},
    {L"Off", L"On"},
    {L"off", L"on"},
}};

constexpr std::array<std::pair<std::string_view, std::wstring_view>, 4> kSpecialTitles = {{
    {"ascii_mode", L"输入模式"},
    {"ascii_punct", L"标点"},
    {"full_shape", L"字宽"},
    {"tung_sentence_early_commit_to_preedit", L"上屏位置"},
}};
constexpr std::string_view kEarlyCommitOption = "tung_sentence_early_commit_to_preedit";

std::wstring Trim(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(kTrimSet);
  if (first == std::wstring_view::npos)
    return {};
  const std::size_t last = text.find_last_not_of(kTrimSet);
  return std::wstring(text.substr(first, last - first + 1));
}

// The trimmed rest of `text` once `word` is taken off its end (or start).
std::optional<std::wstring> StripAffix(std::wstring_view text, std::wstring_view word, bool atEnd) {
  if (atEnd ? !text.ends_with(word) : !text.starts_with(word))
    return std::nullopt;
  // An empty result differs from none: the label consisted of the word alone, apart from
  // separators.
  return Trim(atEnd ? text.substr(0, text.size() - word.size()) : text.substr(word.size()));
}

bool IsHighSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool HasIdeograph(std::wstring_view text) {
  // Punctuation such as "。" (U+3002) lies below this range, and surrogate units lie above it, so
  // neither counts as an ideograph.
  return std::any_of(text.begin(), text.end(),
                     [](wchar_t unit) { return unit >= 0x3400 && unit <= 0x9FFF; });
}

void ApplySpecialTitle(const rime::SchemaSwitch& schemaSwitch, RimeOptionPresentation& result) {
  const std::string& option = schemaSwitch.choices.front().option;
  for (const auto& [name, title] : kSpecialTitles) {
    if (option == name)
      result.title = title;
  }
  // Replaces labels made only of punctuation marks, and only when both match exactly; a schema
  // with its own wording keeps it.
  if (option == "ascii_punct" && result.labels == std::vector<std::wstring>{L"。，", L"．，"})
    result.labels = {L"中文标点", L"西文标点"};
}

// A plain switch of two labels that differ only by an off/on word becomes one toggle item.
bool DetectToggle(const std::wstring& optionName, RimeOptionPresentation& result) {
  for (const WordPair& pair : kWordPairs) {
    // Either label may be the "on" one, so both orders are tried. For "简体关" and "简体开" the match
    // comes at position 1, which gives the title "启用简体" and index 1.
    for (std::size_t onPosition : {0u, 1u}) {
      const std::wstring& onLabel = result.labels[onPosition];
      const std::wstring& offLabel = result.labels[1 - onPosition];
      for (bool atEnd : {true, false}) {
        const auto offRest = StripAffix(offLabel, pair.off, atEnd);
        const auto onRest = StripAffix(onLabel, pair.on, atEnd);
        if (!offRest || !onRest || *offRest != *onRest)
          continue;
        // Labels that are just "关" and "开" leave no stem, so the option's own name is used.
        const std::wstring stem = offRest->empty() ? optionName : *offRest;
        // A stem that starts with an ASCII character gets a space after "启用", as in "启用 Emoji".
        const bool ascii = !stem.empty() && static_cast<unsigned>(stem.front()) <= 0x7F;
        result.title = (ascii ? L"启用 " : L"启用") + stem;
        result.index = onPosition;
        result.toggle = true;
        return true;
      }
    }
  }
  return false;
}

// A Chinese prefix all labels share becomes the title; the labels keep their rests. The prefix
// never ends inside a surrogate pair.
void TakeCommonPrefix(RimeOptionPresentation& result) {
  std::wstring_view prefix = result.labels.front();
  for (const std::wstring& label : result.labels) {
    // Stops at the end of the shorter text, so a label shorter than the prefix is not overrun.
    const auto mismatch = std::mismatch(prefix.begin(), prefix.end(), label.begin(), label.end());
    prefix = prefix.substr(0, static_cast<std::size_t>(mismatch.first - prefix.begin()));
  }
  if (!prefix.empty() && IsHighSurrogate(prefix.back()))
    prefix.remove_suffix(1);
  // A single shared character or a purely Latin beginning is too weak to serve as a title.
  if (prefix.size() < 2 || !HasIdeograph(prefix))
    return;
  for (const std::wstring& label : result.labels) {
    // One label equal to the prefix would become blank, so in that case all labels stay whole.
    if (label.size() <= prefix.size())
      return;
  }
  if (result.title.empty())
    result.title = Trim(prefix);
  // The prefix is a view into the first label, which the loop overwrites, so its length is kept
  // beforehand. "标点：全角" and "标点：半角" share three units and become "全角" and "半角" under the title
  // "标点".
  const std::size_t cut = prefix.size();
  for (std::wstring& label : result.labels)
    label = Trim(std::wstring_view(label).substr(cut));
}

void ExpandLabels(const std::string& option, std::vector<std::wstring>& labels) {
  // Runs after the prefix is cut, so a bare "关" left by that cut is expanded too.
  for (std::wstring& label : labels) {
    if (label == L"关")
      label = L"关闭";
    else if (label == L"开")
      label = L"开启";
    else if (label == L"编码" && option == kEarlyCommitOption)
      label = L"编码区";
  }
}

std::wstring StateText(const rime::SchemaSwitch& schemaSwitch,
                       const std::vector<std::wstring>& labels) {
  std::size_t selected = 0;
  std::size_t last = 0;
  for (std::size_t i = 0; i < schemaSwitch.choices.size(); ++i) {
    if (schemaSwitch.choices[i].selected) {
      ++selected;
      last = i;
    }
  }
  if (selected == 0)
    return L"未选择";
  // Labels and choices share their positions, so `last` picks the label of the one selected
  // choice.
  return selected == 1 ? labels[last] : L"多项已启用";
}

}  // namespace

// Copies unit by unit without decoding, so a surrogate pair stays two units and NarrowUnits
// restores the same text.
std::wstring WidenUnits(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::u16string NarrowUnits(std::wstring_view text) {
  std::u16string narrow;
  narrow.reserve(text.size());
  for (wchar_t unit : text)
    narrow.push_back(static_cast<char16_t>(unit));
  return narrow;
}

RimeOptionPresentation presentRimeOption(const rime::SchemaSwitch& schemaSwitch,
                                         const std::wstring& optionName) {
  RimeOptionPresentation result;
  // The helpers call front() on the choices and labels, so an empty switch must leave here with an
  // empty result.
  if (schemaSwitch.choices.empty())
    return result;
  for (const rime::SwitchChoice& choice : schemaSwitch.choices)
    result.labels.push_back(WidenUnits(choice.title));
  if (!schemaSwitch.radio) {
    ApplySpecialTitle(schemaSwitch, result);
    if (result.title.empty() && result.labels.size() == 2 && DetectToggle(optionName, result))
      return result;
  }
  TakeCommonPrefix(result);
  ExpandLabels(schemaSwitch.choices.front().option, result.labels);
  if (result.title.empty())
    result.title = L"选项" + std::to_wstring(schemaSwitch.group + 1);
  result.title += L"：" + StateText(schemaSwitch, result.labels);
  return result;
}

}  // namespace tolvane::tsf
