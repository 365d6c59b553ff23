#include "settings_window/model/settings_page_memory.h"

#include <cmath>

#include "platform/property_list.h"
#include "settings_window/model/settings_pages.h"
#include "settings_window/model/user_defaults.h"

namespace tolvane::settings_window {
namespace {

namespace fs = std::filesystem;

constexpr char kPageKey[] = "SettingsPage";
constexpr char kOffsetKey[] = "SettingsPageOffset";

std::optional<double> Number(const platform::PropertyValue* value) {
  if (!value)
    return std::nullopt;
  if (const auto* real = value->Get<double>())
    return std::isfinite(*real) ? std::optional<double>(*real) : std::nullopt;
  if (const auto* whole = value->Get<std::int64_t>())
    return static_cast<double>(*whole);
  return std::nullopt;
}

}  // namespace

RememberedPage ReadRememberedPage(const fs::path& defaults, bool testConfiguration) {
  RememberedPage remembered;
  const platform::PropertyValue values(ReadUserDefaults(defaults));
  const platform::PropertyValue* title = values.Find(kPageKey);
  const std::string* text = title ? title->Get<std::string>() : nullptr;
  const std::optional<std::size_t> page = text ? PageNamed(*text) : std::nullopt;
  if (!page)
    return remembered;
  remembered.section = *page;
  if (!testConfiguration)
    remembered.offset = Number(values.Find(kOffsetKey));
  return remembered;
}

bool RememberPage(const fs::path& defaults, std::size_t section, double offset,
                  bool testConfiguration) {
  if (testConfiguration || section >= SettingsPages().size())
    return true;
  platform::PropertyDictionary dictionary = ReadUserDefaults(defaults);
  dictionary[kPageKey] = SettingsPages()[section].title;
  dictionary[kOffsetKey] = std::isfinite(offset) ? offset : 0.0;
  return WriteUserDefaults(defaults, std::move(dictionary));
}

}  // namespace tolvane::settings_window
