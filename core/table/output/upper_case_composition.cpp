#include "core/table/output/upper_case_composition.h"

#include <stdexcept>
#include <utility>

#include "core/table/keys/virtual_keys.h"
#include "core/table/output/pass_through_text.h"
#include "core/table/output/upper_case_command.h"

namespace tolvane::core {
namespace {

bool isDigitKey(std::int32_t key) {
  return IsDigitVirtualKey(key);
}
bool isLetterKey(std::int32_t key) {
  return IsLetterVirtualKey(key);
}
bool isPunctuationKey(std::int32_t key) {
  return (key >= kVirtualKeySemicolon && key <= kVirtualKeyGrave) ||
         (key >= kVirtualKeyLeftBracket && key <= kVirtualKeyQuote);
}

}  // namespace

UpperCaseServices MakeUpperCaseServices(std::function<std::u16string(std::u16string_view)> convert,
                                        std::function<void(std::u16string_view)> command) {
  if (!convert || !command) {
    throw std::invalid_argument("Uppercase command services are required");
  }
  UpperCaseServices services;
  services.commit = [convert = std::move(convert),
                     command = std::move(command)](std::u16string_view text) -> std::u16string {
    switch (ClassifyUpperCaseCommand(text)) {
      case kUpperCaseTimer:
        command(text);
        return {};
      case kUpperCaseAmount:
        return convert(text);
      default:
        return std::u16string(text);
    }
  };
  services.numericPrefix = IsUpperCaseNumericPrefix;
  return services;
}

UpperCaseServices MakeUpperCaseServices(std::function<void(std::u16string_view)> command) {
  return MakeUpperCaseServices(ConvertUpperCaseCurrency, std::move(command));
}

UpperCaseComposition::UpperCaseComposition(UpperCaseServices services)
    : services_(std::move(services)) {
  if (!services_.commit || !services_.numericPrefix) {
    throw std::invalid_argument(
        "Uppercase composition requires commit and numeric-prefix services");
  }
}

PostProcessResult UpperCaseComposition::Start(char16_t letter) {
  if (letter < u'A' || letter > u'Z') {
    throw std::invalid_argument("Uppercase entry requires an uppercase ASCII letter");
  }
  buffer_.assign(1, letter);
  return State({});
}

PostProcessResult UpperCaseComposition::KeyDown(std::int32_t virtualKey, bool shift,
                                                bool tabClear) {
  if (buffer_.empty())
    throw std::logic_error("Uppercase composition is not active");
  if (virtualKey == kVirtualKeyTab) {
    if (!tabClear)
      return {};
    buffer_.clear();
    return State({});
  }
  if (virtualKey == kVirtualKeyReturn || virtualKey == kVirtualKeySpace)
    return Complete({});
  if (shift && (isDigitKey(virtualKey) || isPunctuationKey(virtualKey))) {
    return Complete(*GuessPassThroughText(virtualKey, true, false));
  }
  if (!shift && isPunctuationKey(virtualKey)) {
    const std::u16string symbol = *GuessPassThroughText(virtualKey, false, false);
    const bool continuesNumber = virtualKey == kVirtualKeyComma || virtualKey == kVirtualKeyPeriod;
    if (continuesNumber && services_.numericPrefix(buffer_)) {
      buffer_ += symbol;
      return State({});
    }
    return Complete(symbol);
  }
  if (isDigitKey(virtualKey)) {
    buffer_ += char16_t(virtualKey);
  } else if (isLetterKey(virtualKey)) {
    buffer_ += shift ? char16_t(virtualKey) : LetterOfVirtualKey(virtualKey);
  } else if (virtualKey == kVirtualKeyEscape) {
    buffer_.clear();
  } else if (virtualKey == kVirtualKeyBackspace) {
    buffer_.pop_back();
  } else {
    return {};
  }
  return State({});
}

PostProcessResult UpperCaseComposition::Complete(std::u16string_view suffix) {
  PostProcessResult result;
  result.handled = true;
  result.commit = services_.commit(buffer_);
  result.commit += suffix;
  buffer_.clear();
  return result;
}

PostProcessResult UpperCaseComposition::State(std::u16string commit) const {
  PostProcessResult result;
  result.handled = true;
  result.commit = std::move(commit);
  result.composition = buffer_;
  result.composing = !buffer_.empty();
  return result;
}

}  // namespace tolvane::core
