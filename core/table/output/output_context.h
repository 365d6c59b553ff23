#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tolvane::core {

// The local time as the output macros read it (Gregorian calendar, local time zone).
struct OutputClock {
  std::int32_t year = 0;
  std::int32_t month = 0;      // 1 to 12
  std::int32_t day = 0;        // 1 to 31
  std::int32_t hour = 0;       // 0 to 23
  std::int32_t minute = 0;     // 0 to 59
  std::int32_t second = 0;     // 0 to 59
  std::int32_t weekday = 0;    // 0 Sunday to 6 Saturday
  std::u16string weekdayName;  // the user's localised name of the weekday
};

// The random source and clock of the output macros, with the previous output they may refer to.
// `lastText` views text owned by the caller. The front end supplies the function objects;
// KeyPostProcessor::Process replaces `afterDigit` and `lastText` with its own state.
struct OutputContext {
  bool afterDigit = false;                               // the previous output ended with a digit
  std::u16string_view lastText;                          // the previous output
  std::function<std::size_t(std::size_t count)> random;  // an index in 0 .. count-1
  std::function<OutputClock()> clock;
};

}  // namespace tolvane::core
