#pragma once

// A window's frame kept across runs in the user defaults under its autosave name, as
// "WindowFrame <name>" = {"x", "y", "width", "height"} in desktop pixels. With the test
// configuration nothing is read or written.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tolvane::settings_window {

struct WindowFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowFrame&) const = default;
};

std::optional<WindowFrame> ReadWindowFrame(const std::filesystem::path& defaults,
                                           std::string_view name, bool testConfiguration);
// False when the defaults cannot be written; true (and nothing written) with the test
// configuration.
bool RememberWindowFrame(const std::filesystem::path& defaults, std::string_view name,
                         const WindowFrame& frame, bool testConfiguration);

// The remembered frame made to fit: at least the minimum size, at most the work area, and moved
// inside the work area so that the whole window can be reached.
WindowFrame FitWindowFrame(WindowFrame frame, const WindowFrame& workArea, int minimumWidth,
                           int minimumHeight);

}  // namespace tolvane::settings_window
