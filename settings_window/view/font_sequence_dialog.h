#pragma once

// The fallback-font sheet: the candidate font first, then the fallbacks in the order missing
// characters are looked up, edited as a list.

#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvane::settings_window {

// The edited sequence of stored font names, or nothing when cancelled. `offered`: the names
// that can be added.
std::optional<std::vector<std::string>> TLEditFontSequence(Gtk::Window& parent,
                                                           std::vector<std::string> sequence,
                                                           const std::vector<std::string>& offered);

}  // namespace tolvane::settings_window
