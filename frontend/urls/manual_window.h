#pragma once

// The manual: the bundle's "说明书.txt" in a window of its own, made once and kept for the life
// of the process; closing it only hides it. Main thread only; needs GTK initialised.

#include <filesystem>
#include <string>

namespace Gtk {
class Window;
}

namespace tolvane::frontend {

// The manual's text from `resources` (the bundle's resource folder), or "无法读取随程序安装的
// 说明书。" when it is missing or not UTF-8.
std::string TLManualText(const std::filesystem::path& resources);

// The one manual window, titled "栖桐输入法说明书", made on first use.
Gtk::Window& TLManualWindow();
// Brings the manual window forward (its text is not read again).
void TLShowManual();

}  // namespace tolvane::frontend
