#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/table/output/upper_case_command.h"

namespace tolvane::core {
namespace {

constexpr std::u16string_view kFormatError = u"数字格式错误!";
constexpr std::u16string_view kCapitalDigits = u"零壹贰叁肆伍陆柒捌玖";
constexpr std::array<std::u16string_view, 4> kDigitUnits{u"", u"拾", u"佰", u"仟"};
constexpr std::array<std::u16string_view, 8> kGroupUnits{u"",   u"万", u"亿", u"兆",
                                                         u"京", u"垓", u"秭", u"穰"};
// The largest mantissa the amount may have, at any scale.
constexpr std::u16string_view kMaxMantissa = u"79228162514264337593543950335";
constexpr std::size_t kMaxScale = 28;

// A decimal number as its digits and the count of those that are fraction digits.
struct Decimal {
  std::string digits;
  std::size_t scale = 0;
};

void stripLeadingZeros(std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  digits.erase(0, first == std::string::npos ? digits.size() - 1 : first);
  if (digits.empty())
    digits = "0";
}

void incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Drops `count` trailing digits, rounding half to even or half up.
std::string dropDigits(std::string digits, std::size_t count, bool halfToEven) {
  if (count == 0)
    return digits;
  if (digits.size() <= count)
    digits.insert(0, count + 1 - digits.size(), '0');
  const std::string dropped = digits.substr(digits.size() - count);
  digits.resize(digits.size() - count);
  bool up = dropped[0] > '5';
  if (dropped[0] == '5') {
    const bool exactHalf = dropped.find_first_not_of('0', 1) == std::string::npos;
    up = !halfToEven || !exactHalf || (digits.back() - '0') % 2 == 1;
  }
  if (up)
    incrementDigits(digits);
  stripLeadingZeros(digits);
  return digits;
}

bool fitsMantissa(const std::string& digits) {
  if (digits.size() != kMaxMantissa.size())
    return digits.size() < kMaxMantissa.size();
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (char16_t(digits[i]) != kMaxMantissa[i])
      return char16_t(digits[i]) < kMaxMantissa[i];
  }
  return true;
}

Decimal readAmount(std::u16string_view body) {
  Decimal amount;
  bool afterDot = false;
  for (const char16_t unit : body) {
    if (unit == u'.') {
      afterDot = true;
    } else if (unit >= u'0' && unit <= u'9') {
      amount.digits += char(unit);
      if (afterDot)
        ++amount.scale;
    }
  }
  stripLeadingZeros(amount.digits);
  return amount;
}

// The amount at the largest scale whose mantissa the amount may hold, as two-decimal fen.
std::optional<std::string> toFen(const Decimal& amount) {
  for (std::size_t scale = std::min(amount.scale, kMaxScale) + 1; scale-- > 0;) {
    const std::string rounded = dropDigits(amount.digits, amount.scale - scale, true);
    if (!fitsMantissa(rounded))
      continue;
    if (scale < 2)
      return rounded + std::string(2 - scale, '0');
    return dropDigits(rounded, scale - 2, false);
  }
  return std::nullopt;
}

void appendCapital(std::u16string& out, char digit) {
  out += kCapitalDigits[digit - '0'];
}

std::u16string writeYuan(const std::string& yuan) {
  std::u16string out;
  bool previousZero = false;
  for (std::size_t i = 0; i < yuan.size(); ++i) {
    const std::size_t place = yuan.size() - 1 - i;
    if (yuan[i] != '0') {
      if (previousZero && !out.empty())
        out += u"零";
      appendCapital(out, yuan[i]);
      out += kDigitUnits[place % 4];
      previousZero = false;
    } else {
      previousZero = true;
    }
    if (place > 0 && place % 4 == 0) {
      const std::size_t groupStart = i >= 3 ? i - 3 : 0;
      const std::string_view group = std::string_view(yuan).substr(groupStart, i + 1 - groupStart);
      if (group.find_first_not_of('0') != std::string_view::npos) {
        out += kGroupUnits[place / 4];
        previousZero = false;
      }
    }
  }
  return out;
}

}  // namespace

std::u16string ConvertUpperCaseCurrency(std::u16string_view text) {
  if (ClassifyUpperCaseCommand(text) != kUpperCaseAmount)
    return std::u16string(kFormatError);
  const auto fen = toFen(readAmount(text.substr(1)));
  if (!fen)
    return std::u16string(kFormatError);
  std::string digits = *fen;
  if (digits.size() < 3)
    digits.insert(0, 3 - digits.size(), '0');
  const char fenDigit = digits[digits.size() - 1];
  const char jiaoDigit = digits[digits.size() - 2];
  std::string yuan = digits.substr(0, digits.size() - 2);
  stripLeadingZeros(yuan);

  std::u16string out;
  const bool yuanWritten = yuan != "0";
  if (yuanWritten)
    out = writeYuan(yuan) + u"元";
  if (jiaoDigit != '0') {
    appendCapital(out, jiaoDigit);
    out += u"角";
    if (fenDigit != '0') {
      appendCapital(out, fenDigit);
      out += u"分";
    }
  } else if (fenDigit != '0') {
    if (yuanWritten)
      out += u"零";
    appendCapital(out, fenDigit);
    out += u"分";
  } else if (yuanWritten) {
    out += u"整";
  }
  return out;
}

}  // namespace tolvane::core
