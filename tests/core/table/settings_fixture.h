#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::core::testing {

// The whole file as bytes; empty when it cannot be opened.
std::string ReadFileBytes(const std::filesystem::path& path);

// Lines of a text split at CR LF, as the settings parsers receive them.
std::vector<std::u16string> SplitCrLf(std::u16string_view text);

// Deterministic lines of random units, biased towards separators, digits, "选", "#", "0x" and
// surrogates, for checking that parsers survive any input.
std::vector<std::u16string> GarbageLines(std::uint32_t seed, std::size_t count);

}  // namespace tolvane::core::testing
