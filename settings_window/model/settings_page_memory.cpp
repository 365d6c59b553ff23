/*
 * Reads and writes two entries of a property list that other defaults share. Pages are stored by
 * title and translated to and from an index through SettingsPages(), so reordering the pages does
 * not mislead an old file, while renaming one makes its stored title unknown. Writing reads the
 * whole dictionary first and puts it back with the two entries replaced.
 */
#include "settings_window/model/settings_page_memory.h"

#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <system_error>

#include "catalog/settings/property_list_file.h"
#include "core/table/settings/atomic_file_write.h"
#include "platform/property_list.h"
#include "settings_window/model/settings_pages.h"

namespace tolvane::settings_window {
namespace {

namespace fs = std::filesystem;

constexpr char kPageKey[] = "SettingsPage";
constexpr char kOffsetKey[] = "SettingsPageOffset";

// The result is a dictionary in every case, including a readable file with another root value.
// RememberPage relies on this when it dereferences Get() without a test.
platform::PropertyValue ReadDefaults(const fs::path& defaults) {
  try {
    platform::PropertyValue value = catalog::ReadPropertyListFile(defaults);
    if (value.Is<platform::PropertyDictionary>())
      return value;
  } catch (const std::exception&) {
    // A missing or damaged file holds no defaults.
  }
  return platform::PropertyDictionary{};
}

// Accepts the null pointer that a failed lookup gives. Integers are taken as well as reals, so an
// offset stored as 120 reads as 120.0.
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

fs::path TLUserDefaultsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path folder;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require. An unset or
  // empty HOME falls back to GLib's home directory.
  if (config && fs::path(config).is_absolute()) {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    folder = fs::path(home && *home ? home : g_get_home_dir()) / ".config";
  }
  return folder / "org.tolvane.inputmethod.Tolvane.plist";
}

bool TestConfigurationSet() {
  // Being set is enough; the variable's value is not looked at.
  return std::getenv("TOLVANE_TEST_CONFIG") != nullptr;
}

RememberedPage ReadRememberedPage(const fs::path& defaults, bool testConfiguration) {
  RememberedPage remembered;
  const platform::PropertyValue values = ReadDefaults(defaults);
  const platform::PropertyValue* title = values.Find(kPageKey);
  const std::string* text = title ? title->Get<std::string>() : nullptr;
  const std::optional<std::size_t> page = text ? PageNamed(*text) : std::nullopt;
  // Without a known title the stored offset is dropped too, since it would belong to some other
  // page.
  if (!page)
    return remembered;
  remembered.section = *page;
  if (!testConfiguration)
    remembered.offset = Number(values.Find(kOffsetKey));
  return remembered;
}

bool RememberPage(const fs::path& defaults, std::size_t section, double offset,
                  bool testConfiguration) {
  // A section outside the page list also counts as success, with nothing written; the test
  // protects the indexing below.
  if (testConfiguration || section >= SettingsPages().size())
    return true;
  platform::PropertyValue values = ReadDefaults(defaults);
  auto dictionary = *values.Get<platform::PropertyDictionary>();
  dictionary[kPageKey] = SettingsPages()[section].title;
  // A NaN or infinite offset is stored as 0, the top of the page.
  dictionary[kOffsetKey] = std::isfinite(offset) ? offset : 0.0;
  std::error_code error;
  fs::create_directories(defaults.parent_path(), error);
  return core::WriteFileAtomically(
      defaults, platform::SerializePropertyList(platform::PropertyValue(std::move(dictionary))));
}

}  // namespace tolvane::settings_window
