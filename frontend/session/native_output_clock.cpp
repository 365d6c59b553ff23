#include "frontend/session/native_output_clock.h"

#include <locale.h>

#include <ctime>

#include "platform/text/utf8.h"

namespace tolvane::frontend {
namespace {

// The weekday's full name in the locale the user's environment names; the C locale's when that
// locale cannot be made.
std::u16string weekdayName(const std::tm& local) {
  char name[128] = {};
  std::size_t length = 0;
  if (locale_t user = newlocale(LC_TIME_MASK, "", nullptr)) {
    length = strftime_l(name, sizeof name, "%A", &local, user);
    freelocale(user);
  } else {
    length = std::strftime(name, sizeof name, "%A", &local);
  }
  return platform::DecodeStrictUtf8(std::string_view(name, length)).value_or(u"");
}

}  // namespace

core::OutputClock TLNativeOutputClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  core::OutputClock clock;
  clock.year = local.tm_year + 1900;
  clock.month = local.tm_mon + 1;
  clock.day = local.tm_mday;
  clock.hour = local.tm_hour;
  clock.minute = local.tm_min;
  clock.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  clock.weekday = local.tm_wday;
  clock.weekdayName = weekdayName(local);
  return clock;
}

}  // namespace tolvane::frontend
