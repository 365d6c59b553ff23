#pragma once

// The 83 virtual-key names of the selection-keys text ("VK_BACK" 8 ... "VK_OEM_7" 222).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane::core {

struct SelectionKeyName {
  std::u16string name;
  std::int32_t code = 0;
};

// Sorted by code, then by name; built once, thread-safely, and read-only afterwards.
std::span<const SelectionKeyName> KeyNames();

// The code of a name as written in the table (exact comparison).
std::optional<std::int32_t> KeyCodeOfName(std::u16string_view name);

}  // namespace tolvane::core
