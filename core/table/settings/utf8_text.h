#pragma once

// The UTF-8 text-file writer of the engines, built on their one encoder.

#include <filesystem>
#include <string_view>

#include "platform/text/utf8.h"

namespace tolvane::core {

// Replaces the file with platform::EncodeUtf8Text(text, withByteOrderMark), through a temporary
// file, so a failed write leaves the old file whole. Throws std::invalid_argument "Embedded NUL in
// configuration path" and std::runtime_error "Cannot write configuration".
void WriteUtf8TextFile(const std::filesystem::path& path, std::u16string_view text,
                       bool withByteOrderMark);

}  // namespace tolvane::core
