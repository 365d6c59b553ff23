#pragma once

// The table-input settings every table composition reads on every key.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/table/settings/config_defaults.h"

namespace tolvane::core {

struct OrdinarySettings {
  std::int32_t maxCodeLength = 4;  // "最大码长", always 1 to 99
  std::int32_t pageSize = 5;       // "每页候选个数", always 1 to 10
  bool maxCodeAutoCommit = true;  // "最大码长无重自动上屏": a full-length code's only candidate
  bool clearOnNoCode = true;        // "空码自动清屏": a code without candidates is cleared
  bool enterClear = false;          // "回车清屏": Enter clears the ordinary code
  bool tabClear = true;             // "TAB清屏": Tab clears the ordinary code
  bool englishPunctuation = false;  // "中文状态下使用英文标点"
  bool slashIsDunhao = true;        // "/输出顿号": the slash key gives "、"
  bool secondSemicolon = true;      // "分号次选": semicolon selects the second candidate
  bool thirdQuote = true;           // "引号三选": the quote key selects the third candidate
  std::u16string pageKeys;          // "翻页键", read by CandidatePageKeyDelta; "[ ]" once loaded
  bool mixedInput = false;          // "中英文不限长混合输入"
  std::int32_t mixedDecoderEpoch = 0;  // the mixed decoder drops its cache when this changes
};

// Reads each field from the last pair whose key matches exactly (case-sensitive). Integers read
// with ParseIntegerToken and the two signs and are clamped; unreadable values give the
// defaults; an empty "翻页键" gives "[ ]". Never fails.
OrdinarySettings LoadOrdinarySettings(const ConfigPairs& pairs, std::int32_t mixedDecoderEpoch,
                                      std::u16string_view positiveSign,
                                      std::u16string_view negativeSign);

}  // namespace tolvane::core
