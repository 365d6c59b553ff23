#pragma once

// The page the settings window shows when it opens again, kept across runs of the program in
// the program's user defaults: "SettingsPage" holds the page's title and "SettingsPageOffset" its
// vertical scroll offset. With "TOLVANE_TEST_CONFIG" set nothing is written and no offset is
// restored, so that test and development runs leave the user's window alone.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "settings_window/model/user_defaults.h"

namespace tolvane::settings_window {

struct RememberedPage {
  std::size_t section = 0;       // page 0 when the title is absent or names no page
  std::optional<double> offset;  // only for a found title and without the test configuration
};

RememberedPage ReadRememberedPage(const std::filesystem::path& defaults, bool testConfiguration);
// Stores the page's title and offset, keeping the other defaults of the file; false when it
// cannot be written. Does nothing (true) with the test configuration.
bool RememberPage(const std::filesystem::path& defaults, std::size_t section, double offset,
                  bool testConfiguration);

}  // namespace tolvane::settings_window
