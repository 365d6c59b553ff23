#pragma once

// The one file writer behind the configuration and selection-keys files.

#include <cstdint>
#include <filesystem>
#include <span>

namespace tolvane::core {

// Replaces the file with `bytes` through WriteFileAtomically. Throws std::invalid_argument
// "Embedded NUL in configuration path" and std::runtime_error "Cannot write configuration".
void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace tolvane::core
