#pragma once

// The text form of selection bindings, the file "自定义选重键.txt": a commented header listing
// the key names, then one line per choice, "<n>选" followed by its keys ("0x31", "49", "VK_1").

#include <filesystem>
#include <span>
#include <string>

#include "core/table/settings/selection_keys.h"

namespace tolvane::core {

struct SelectionParseResult {
  bool valid = false;
  SelectionBindings bindings;
  std::u16string error;  // empty when valid
};

// Ten lines "1选 0x31" ... "10选 0x30", joined by CR LF, none after the last.
std::u16string BuildSelectionBindingsText(const SelectionBindings& bindings);

// The header, the key-name table as comments, an empty line, then the binding lines.
std::u16string BuildSelectionFileText(const SelectionBindings& bindings);

// Applies the lines over `defaults`; a line replaces its choice's keys. Stops at the first bad
// label ("自定义选重键存在无效标签：…") or key ("自定义选重键存在无效按键：…") with `valid` false
// and the bindings as the earlier lines left them. Never raises for content.
SelectionParseResult ParseSelectionBindings(std::span<const std::u16string> lines,
                                            const SelectionBindings& defaults);

// Replaces the file with BuildSelectionFileText, UTF-8 with a byte-order mark. Passes on
// "Embedded NUL in configuration path" and "Cannot write configuration".
void WriteSelectionBindingsFile(const std::filesystem::path& path,
                                const SelectionBindings& bindings);

// Writes the default file unless a regular file is there; creates no folder. Throws
// std::invalid_argument "Invalid selection configuration path" for an empty path or one
// holding a NUL, and the errors of WriteSelectionBindingsFile.
void EnsureSelectionBindingsFile(const std::filesystem::path& path);

// The file's bindings over the defaults; the defaults whenever the file cannot be read or does
// not parse. Never fails.
SelectionBindings ReadSelectionBindingsFile(const std::filesystem::path& path);

}  // namespace tolvane::core
