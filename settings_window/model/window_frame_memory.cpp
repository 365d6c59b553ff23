/*
 * Keeps window frames in the user defaults, one nested dictionary per window name, and fits a
 * frame into a work area. Reading gives a complete frame or nothing. It does no fitting, so a
 * caller passes the result through FitWindowFrame() itself.
 */
#include "settings_window/model/window_frame_memory.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "settings_window/model/user_defaults.h"

namespace tolvane::settings_window {
namespace {

std::string KeyOf(std::string_view name) {
  return "WindowFrame " + std::string(name);
}

std::optional<int> Whole(const platform::PropertyDictionary& frame, const char* key) {
  const auto found = frame.find(key);
  if (found == frame.end())
    return std::nullopt;
  const auto* value = found->second.Get<std::int64_t>();
  // The bound, inclusive at both ends, makes the cast to int exact.
  if (!value || *value < -1'000'000 || *value > 1'000'000)
    return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::optional<WindowFrame> ReadWindowFrame(const std::filesystem::path& defaults,
                                           std::string_view name, bool testConfiguration) {
  if (testConfiguration)
    return std::nullopt;
  const platform::PropertyDictionary values = ReadUserDefaults(defaults);
  const auto found = values.find(KeyOf(name));
  const auto* frame =
      found == values.end() ? nullptr : found->second.Get<platform::PropertyDictionary>();
  if (!frame)
    return std::nullopt;
  const auto x = Whole(*frame, "x");
  const auto y = Whole(*frame, "y");
  const auto width = Whole(*frame, "width");
  const auto height = Whole(*frame, "height");
  // Negative positions are accepted, but a size must be positive.
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
    return std::nullopt;
  return WindowFrame{*x, *y, *width, *height};
}

bool RememberWindowFrame(const std::filesystem::path& defaults, std::string_view name,
                         const WindowFrame& frame, bool testConfiguration) {
  // Reports success, so that a skipped write does not look like a failure.
  if (testConfiguration)
    return true;
  // Reading first preserves the other keys, since the write replaces the whole file.
  platform::PropertyDictionary values = ReadUserDefaults(defaults);
  values[KeyOf(name)] = platform::PropertyDictionary{
      {"x", std::int64_t{frame.x}},
      {"y", std::int64_t{frame.y}},
      {"width", std::int64_t{frame.width}},
      {"height", std::int64_t{frame.height}},
  };
  return WriteUserDefaults(defaults, std::move(values));
}

WindowFrame FitWindowFrame(WindowFrame frame, const WindowFrame& workArea, int minimumWidth,
                           int minimumHeight) {
  // The minimum is applied last and wins: a work area 800 wide with a minimum of 900 gives 900.
  frame.width = std::max(std::min(frame.width, workArea.width), minimumWidth);
  frame.height = std::max(std::min(frame.height, workArea.height), minimumHeight);
  // Uses the width just fitted. In an area from 0 to 1920, a frame 800 wide at x 1500 moves to
  // 1920 - 800 = 1120. For a frame wider than the area, the inner max keeps the upper limit from
  // falling below the lower one, as std::clamp requires, and the frame starts at the left edge.
  frame.x = std::clamp(frame.x, workArea.x,
                       std::max(workArea.x, workArea.x + workArea.width - frame.width));
  frame.y = std::clamp(frame.y, workArea.y,
                       std::max(workArea.y, workArea.y + workArea.height - frame.height));
  return frame;
}

}  // namespace tolvane::settings_window
