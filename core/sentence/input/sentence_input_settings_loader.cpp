/*
 * Builds the sentence options in two layers: fields shared with ordinary input are copied from
 * LoadOrdinarySettings, then the sentence-only fields get defaults that matching pairs overwrite.
 */
#include "core/sentence/input/sentence_input_settings_loader.h"

#include <algorithm>
#include <cstdint>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// Any text other than the two known ones gives 0, the same as a missing key.
std::uint32_t BackspaceUnit(std::u16string_view value) {
  const std::u16string_view trimmed = TrimText(value);
  if (trimmed == u"整字") {
    return 1;
  }
  return trimmed == u"先编码后整字" ? 2 : 0;
}

// Unparsable text gives 0 and parsed numbers are clamped to 0..32, so -5 becomes 0 and 40 becomes
// 32. Clamping before the cast matters, since a negative number would turn into a huge unsigned
// tail.
std::uint64_t MinimumRetained(std::u16string_view value, std::u16string_view positiveSign,
                              std::u16string_view negativeSign) {
  std::int32_t parsed = 0;
  if (!ParseIntegerToken(value, parsed, positiveSign, negativeSign)) {
    return 0;
  }
  return static_cast<std::uint64_t>(std::clamp<std::int32_t>(parsed, 0, 32));
}

}  // namespace

RuntimeSentenceInputSettings LoadSentenceInputSettings(const ConfigPairs& pairs,
                                                       std::u16string_view positiveSign,
                                                       std::u16string_view negativeSign) {
  const OrdinarySettings ordinary = LoadOrdinarySettings(pairs, 0, positiveSign, negativeSign);
  RuntimeSentenceInputSettings settings;
  settings.enterClear = ordinary.enterClear;
  settings.tabClear = ordinary.tabClear;
  settings.secondSemicolon = ordinary.secondSemicolon;
  settings.thirdQuote = ordinary.thirdQuote;
  settings.pageSize = ordinary.pageSize;
  settings.pageKeys = ordinary.pageKeys;
  settings.backspaceUnit = 0;
  settings.autoCommit = true;
  settings.backquotePinyin = true;
  settings.oneCodeSpace = false;
  settings.minimumTail = 0;
  // Later pairs overwrite earlier ones even when their value is unusable: a valid "保留最少编码数量"
  // followed by an unparsable one ends at 0, not at the earlier number.
  for (const auto& [key, value] : pairs) {
    if (key == u"回删单位") {
      settings.backspaceUnit = BackspaceUnit(value);
    } else if (key == u"整句自动提前上屏") {
      settings.autoCommit = ParseConfigBool(value, true);
    } else if (key == u"`键拼音反查") {
      settings.backquotePinyin = ParseConfigBool(value, true);
    } else if (key == u"整句一码空格模式") {
      settings.oneCodeSpace = ParseConfigBool(value, false);
    } else if (key == u"保留最少编码数量") {
      settings.minimumTail = MinimumRetained(value, positiveSign, negativeSign);
    }
  }
  return settings;
}

}  // namespace tolvane::core
