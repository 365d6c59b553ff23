/*
 * Reads and writes a property list as one whole dictionary. A caller that changes one key must
 * read the dictionary, alter it and write all of it back, or the other keys are lost.
 */
#include "settings_window/model/user_defaults.h"

#include <cstdlib>
#include <system_error>

#include "catalog/settings/property_list_file.h"
#include "core/table/settings/atomic_file_write.h"
#include "platform/user_folders.h"

namespace tolvane::settings_window {

namespace fs = std::filesystem;

fs::path TLUserDefaultsFile() {
  return platform::CurrentUserFolders().configHome / "org.tolvane.inputmethod.Tolvane.plist";
}

platform::PropertyDictionary ReadUserDefaults(const fs::path& defaults) {
  try {
    platform::PropertyValue value = catalog::ReadPropertyListFile(defaults);
    // A readable list whose root is not a dictionary also ends up as an empty result.
    if (const auto* dictionary = value.Get<platform::PropertyDictionary>())
      return *dictionary;
  } catch (const std::exception&) {
    // A missing or damaged file holds no defaults.
  }
  return {};
}

bool WriteUserDefaults(const fs::path& defaults, platform::PropertyDictionary dictionary) {
  std::error_code error;
  // The error code only keeps this call from throwing; the result comes from the write that
  // follows.
  fs::create_directories(defaults.parent_path(), error);
  return core::WriteFileAtomically(
      defaults, platform::SerializePropertyList(platform::PropertyValue(std::move(dictionary))));
}

bool TestConfigurationSet() {
  return std::getenv("TOLVANE_TEST_CONFIG") != nullptr;
}

}  // namespace tolvane::settings_window
