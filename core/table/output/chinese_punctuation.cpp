#include "core/table/output/chinese_punctuation.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/table/keys/virtual_keys.h"
#include "core/table/output/pass_through_text.h"

namespace tolvane::core {
namespace {

struct KeySymbol {
  std::int32_t key;
  std::u16string_view symbol;
};

constexpr std::array<KeySymbol, 20> kShiftSymbols{{
    {'0', u"）"},
    {'1', u"！"},
    {'2', u"@"},
    {'3', u"#"},
    {'4', u"￥"},
    {'5', u"%"},
    {'6', u"……"},
    {'7', u"&"},
    {'8', u"*"},
    {'9', u"（"},
    {kVirtualKeyEquals, u"+"},
    {kVirtualKeyComma, u"《"},
    {kVirtualKeyMinus, u"——"},
    {kVirtualKeyPeriod, u"》"},
    {kVirtualKeySlash, u"？"},
    {kVirtualKeySemicolon, u"："},
    {kVirtualKeyGrave, u"~"},
    {kVirtualKeyLeftBracket, u"{"},
    {kVirtualKeyBackslash, u"|"},
    {kVirtualKeyRightBracket, u"}"},
}};

// The full stop and the slash depend on the state and the settings; see ResolveChineseSymbol.
constexpr std::array<KeySymbol, 8> kPlainSymbols{{
    {kVirtualKeySemicolon, u"；"},
    {kVirtualKeyEquals, u"="},
    {kVirtualKeyComma, u"，"},
    {kVirtualKeyMinus, u"-"},
    {kVirtualKeyGrave, u"·"},
    {kVirtualKeyLeftBracket, u"【"},
    {kVirtualKeyBackslash, u"、"},
    {kVirtualKeyRightBracket, u"】"},
}};

bool isPlainPunctuationKey(std::int32_t key) {
  return (key >= kVirtualKeySemicolon && key <= kVirtualKeyGrave) ||
         (key >= kVirtualKeyLeftBracket && key <= kVirtualKeyRightBracket);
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
  if (virtualKey == kVirtualKeyQuote)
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
  if (virtualKey == kVirtualKeyPeriod) {
    const bool afterDigit = state.endsWithDigit;
    state.endsWithDigit = false;
    return std::u16string(englishPunctuation || afterDigit ? u"." : u"。");
  }
  if (englishPunctuation)
    return GuessPassThroughText(virtualKey, false, false);
  if (virtualKey == kVirtualKeySlash)
    return std::u16string(slashIsDunhao ? u"、" : u"/");
  return std::u16string(*lookup(kPlainSymbols, virtualKey));
}

}  // namespace tolvane::core
