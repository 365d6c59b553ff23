#include "core/table/output/output_action.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace tolvane::core {
namespace {

std::vector<std::u16string_view> randomPieces(std::u16string_view inner) {
  std::vector<std::u16string_view> pieces;
  while (true) {
    const std::size_t bar = inner.find(u'|');
    const std::u16string_view piece = inner.substr(0, bar);
    if (!piece.empty())
      pieces.push_back(piece);
    if (bar == std::u16string_view::npos)
      break;
    inner.remove_prefix(bar + 1);
  }
  return pieces;
}

bool isRandomChoice(std::u16string_view text) {
  return text.size() >= 4 && text.front() == u'{' && text.back() == u'}' &&
         text.find(u'|') != std::u16string_view::npos;
}

void appendNumber(std::u16string& out, std::int32_t value, int width) {
  std::u16string digits;
  for (; value > 0; value /= 10)
    digits.insert(digits.begin(), char16_t(u'0' + value % 10));
  if (digits.size() < std::size_t(width))
    digits.insert(0, std::size_t(width) - digits.size(), u'0');
  out += digits;
}

OutputClock checkedClock(const OutputContext& context) {
  OutputClock clock = context.clock();
  const bool valid = clock.year >= 1 && clock.year <= 9999 && clock.month >= 1 &&
                     clock.month <= 12 && clock.day >= 1 && clock.day <= 31 && clock.hour >= 0 &&
                     clock.hour < 24 && clock.minute >= 0 && clock.minute < 60 &&
                     clock.second >= 0 && clock.second < 60 && clock.weekday >= 0 &&
                     clock.weekday < 7;
  if (!valid)
    throw std::invalid_argument("Invalid output clock fields");
  return clock;
}

std::u16string formatDate(const OutputClock& clock, std::u16string_view first,
                          std::u16string_view second, std::u16string_view third) {
  std::u16string out;
  appendNumber(out, clock.year, 4);
  out += first;
  appendNumber(out, clock.month, 2);
  out += second;
  appendNumber(out, clock.day, 2);
  out += third;
  return out;
}

std::u16string formatTime(const OutputClock& clock, bool withSeconds) {
  std::u16string out;
  appendNumber(out, clock.hour, 2);
  out += u':';
  appendNumber(out, clock.minute, 2);
  if (withSeconds) {
    out += u':';
    appendNumber(out, clock.second, 2);
  }
  return out;
}

enum class ClockMacro {
  kNone,
  kDate,
  kDateDot,
  kDateDash,
  kDateSlash,
  kTime,
  kTimeSeconds,
  kWeekdayName,
  kWeekdayShort
};

ClockMacro clockMacroOf(std::u16string_view text) {
  static constexpr std::array<std::pair<std::u16string_view, ClockMacro>, 8> kMacros{{
      {u"{日期}", ClockMacro::kDate},
      {u"{日期.}", ClockMacro::kDateDot},
      {u"{日期-}", ClockMacro::kDateDash},
      {u"{日期/}", ClockMacro::kDateSlash},
      {u"{时分}", ClockMacro::kTime},
      {u"{时分秒}", ClockMacro::kTimeSeconds},
      {u"{星期}", ClockMacro::kWeekdayName},
      {u"{周}", ClockMacro::kWeekdayShort},
  }};
  for (const auto& [name, macro] : kMacros) {
    if (text == name)
      return macro;
  }
  return ClockMacro::kNone;
}

std::u16string expandClockMacro(ClockMacro macro, const OutputClock& clock) {
  switch (macro) {
    case ClockMacro::kDate:
      return formatDate(clock, u"年", u"月", u"日");
    case ClockMacro::kDateDot:
      return formatDate(clock, u".", u".", u"");
    case ClockMacro::kDateDash:
      return formatDate(clock, u"-", u"-", u"");
    case ClockMacro::kDateSlash:
      return formatDate(clock, u"/", u"/", u"");
    case ClockMacro::kTime:
      return formatTime(clock, false);
    case ClockMacro::kTimeSeconds:
      return formatTime(clock, true);
    case ClockMacro::kWeekdayName:
      return clock.weekdayName;
    case ClockMacro::kWeekdayShort:
      return std::u16string(u"周") + u"日一二三四五六"[clock.weekday];
    case ClockMacro::kNone:
      break;
  }
  return {};
}

}  // namespace

OutputAction NormalizeOutputAction(std::u16string_view text, const OutputContext& context) {
  if (text == u"{添加}" || text == u"{加词}")
    return {kOutputAddWord, {}};
  if (text == u"{隐藏候选}")
    return {kOutputHideCandidates, {}};
  if (isRandomChoice(text)) {
    const auto pieces = randomPieces(text.substr(1, text.size() - 2));
    if (!pieces.empty()) {
      const std::size_t index = context.random(pieces.size());
      if (index >= pieces.size())
        throw std::out_of_range("Random output index");
      return {kOutputText, std::u16string(pieces[index])};
    }
  }
  if (text.size() == 1) {
    if (text == u"。" && context.afterDigit)
      return {kOutputText, u"."};
    return {kOutputText, std::u16string(text)};
  }
  if (text == u"{重复上屏}")
    return {kOutputText, std::u16string(context.lastText)};
  if (const ClockMacro macro = clockMacroOf(text); macro != ClockMacro::kNone) {
    return {kOutputText, expandClockMacro(macro, checkedClock(context))};
  }
  return {kOutputText, std::u16string(text)};
}

}  // namespace tolvane::core
