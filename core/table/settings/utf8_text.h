#pragma once

// The one UTF-16 to UTF-8 encoder of the engines, and the UTF-8 text-file writer built on it.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace tolvane::core {

// UTF-8 bytes of `text`, led by EF BB BF when asked. A surrogate pair becomes one four-byte
// sequence; any lone surrogate unit becomes U+FFFD. Never fails.
std::vector<std::uint8_t> EncodeUtf8Text(std::u16string_view text, bool withByteOrderMark);

// Replaces the file with EncodeUtf8Text(text, withByteOrderMark), through a temporary file, so a
// failed write leaves the old file whole. Throws std::invalid_argument "Embedded NUL in
// configuration path" and std::runtime_error "Cannot write configuration".
void WriteUtf8TextFile(const std::filesystem::path& path, std::u16string_view text,
                       bool withByteOrderMark);

}  // namespace tolvane::core
