#pragma once

// Turning a fuzzer's bytes into the engine's inputs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tolvane::core::fuzz {

// The bytes decoded as a text file would be (byte-order mark, U+FFFD for ill-formed bytes).
std::u16string DecodeText(std::span<const std::uint8_t> bytes);

// The lines of the decoded bytes, split as text files are.
std::vector<std::u16string> DecodeLines(std::span<const std::uint8_t> bytes);

// Takes the first byte (0 when there is none) and returns it; the rest stays in `bytes`.
std::uint8_t TakeByte(std::span<const std::uint8_t>& bytes);

}  // namespace tolvane::core::fuzz
