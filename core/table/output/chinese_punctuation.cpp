#include "core/table/output/chinese_punctuation.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/table/output/pass_through_text.h"

namespace tolvane::core {
namespace {

struct KeySymbol {
  std::int32_t key;
  std::u16string_view symbol;
};

constexpr std::int32_t kFullStopKey = 190;
constexpr std::int32_t kSlashKey = 191;
constexpr std::int32_t kQuoteKey = 222;

constexpr std::array<KeySymbol, 20> kShiftSymbols{{
    {48, u"）"},  {49, u"！"},  {50, u"@"},  {51, u"#"},  {52, u"￥"},  {53, u"%"},   {54, u"……"},
    {55, u"&"},   {56, u"*"},   {57, u"（"}, {187, u"+"}, {188, u"《"}, {189, u"——"}, {190, u"》"},
    {191, u"？"}, {186, u"："}, {192, u"~"}, {219, u"{"}, {220, u"|"},  {221, u"}"},
}};

// The full stop and the slash depend on the state and the settings; see ResolveChineseSymbol.
constexpr std::array<KeySymbol, 8> kPlainSymbols{{
    {186, u"；"},
    {187, u"="},
    {188, u"，"},
    {189, u"-"},
    {192, u"·"},
    {219, u"【"},
    {220, u"、"},
    {221, u"】"},
}};

bool isPlainPunctuationKey(std::int32_t key) {
  return (key >= 186 && key <= 192) || (key >= 219 && key <= 221);
}

std::optional<std::u16string_view> lookup(std::span<const KeySymbol> table, std::int32_t key) {
  for (const KeySymbol& entry : table) {
    if (entry.key == key)
      return entry.symbol;
  }
  return std::nullopt;
}

}  // namespace

bool IsChinesePunctuationKey(std::int32_t virtualKey, bool shift) {
  if (virtualKey == kQuoteKey)
    return true;
  if (shift && lookup(kShiftSymbols, virtualKey))
    return true;
  return isPlainPunctuationKey(virtualKey);
}

std::optional<std::u16string> ResolveShiftChineseSymbol(std::int32_t virtualKey,
                                                        bool englishPunctuation) {
  const auto symbol = lookup(kShiftSymbols, virtualKey);
  if (!symbol)
    return std::nullopt;
  if (englishPunctuation)
    return GuessPassThroughText(virtualKey, true, false);
  return std::u16string(*symbol);
}

std::optional<std::u16string> ResolveChineseSymbol(std::int32_t virtualKey, bool englishPunctuation,
                                                   bool slashIsDunhao, OutputState& state) {
  if (!isPlainPunctuationKey(virtualKey))
    return std::nullopt;
  if (virtualKey == kFullStopKey) {
    const bool afterDigit = state.endsWithDigit;
    state.endsWithDigit = false;
    return std::u16string(englishPunctuation || afterDigit ? u"." : u"。");
  }
  if (englishPunctuation)
    return GuessPassThroughText(virtualKey, false, false);
  if (virtualKey == kSlashKey)
    return std::u16string(slashIsDunhao ? u"、" : u"/");
  return std::u16string(*lookup(kPlainSymbols, virtualKey));
}

}  // namespace tolvane::core
