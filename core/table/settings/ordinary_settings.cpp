#include "core/table/settings/ordinary_settings.h"

#include <algorithm>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/settings/config_defaults.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::u16string_view kDefaultPageKeys = u"[ ]";

// The value of the last pair with exactly this key; empty when no pair has it.
std::u16string_view LastValue(const ConfigPairs& pairs, std::u16string_view key) {
  for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
    if (pair->first == key) {
      return pair->second;
    }
  }
  return {};
}

struct IntegerField {
  std::int32_t low;
  std::int32_t high;
  std::int32_t fallback;
};

std::int32_t ReadClamped(std::u16string_view value, IntegerField field,
                         std::u16string_view positiveSign, std::u16string_view negativeSign) {
  std::int32_t number = 0;
  if (!ParseIntegerToken(value, number, positiveSign, negativeSign)) {
    return field.fallback;
  }
  return std::clamp(number, field.low, field.high);
}

}  // namespace

OrdinarySettings LoadOrdinarySettings(const ConfigPairs& pairs, std::int32_t mixedDecoderEpoch,
                                      std::u16string_view positiveSign,
                                      std::u16string_view negativeSign) {
  const OrdinarySettings defaults;
  const auto value = [&](std::u16string_view key) { return LastValue(pairs, key); };
  const auto flag = [&](std::u16string_view key, bool fallback) {
    return ParseConfigBool(value(key), fallback);
  };
  OrdinarySettings settings;
  settings.maxCodeLength =
      ReadClamped(value(u"最大码长"), {1, 99, defaults.maxCodeLength}, positiveSign, negativeSign);
  settings.pageSize =
      ReadClamped(value(u"每页候选个数"), {1, 10, defaults.pageSize}, positiveSign, negativeSign);
  settings.maxCodeAutoCommit = flag(u"最大码长无重自动上屏", defaults.maxCodeAutoCommit);
  settings.clearOnNoCode = flag(u"空码自动清屏", defaults.clearOnNoCode);
  settings.enterClear = flag(u"回车清屏", defaults.enterClear);
  settings.tabClear = flag(u"TAB清屏", defaults.tabClear);
  settings.englishPunctuation = flag(u"中文状态下使用英文标点", defaults.englishPunctuation);
  settings.slashIsDunhao = flag(u"/输出顿号", defaults.slashIsDunhao);
  settings.secondSemicolon = flag(u"分号次选", defaults.secondSemicolon);
  settings.thirdQuote = flag(u"引号三选", defaults.thirdQuote);
  const std::u16string_view pageKeys = TrimText(value(u"翻页键"));
  settings.pageKeys = pageKeys.empty() ? kDefaultPageKeys : pageKeys;
  settings.mixedInput = flag(u"中英文不限长混合输入", defaults.mixedInput);
  settings.mixedDecoderEpoch = mixedDecoderEpoch;
  return settings;
}

}  // namespace tolvane::core
