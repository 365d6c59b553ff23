#pragma once

// Turning a fuzzer's bytes into the readers' inputs, and the checks the targets share.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace tolvane::core::fuzz {

// The bytes decoded as a text file would be (byte-order mark, U+FFFD for ill-formed bytes).
std::u16string DecodeText(std::span<const std::uint8_t> bytes);

// The lines of the decoded bytes, split as text files are.
std::vector<std::u16string> DecodeLines(std::span<const std::uint8_t> bytes);

// Takes the first byte (0 when there is none) and returns it; the rest stays in `bytes`.
std::uint8_t TakeByte(std::span<const std::uint8_t>& bytes);

// Splits the bytes at every occurrence of `separator` (at most `limit` parts; the last part
// keeps the rest).
std::vector<std::string> SplitParts(std::span<const std::uint8_t> bytes, std::string_view separator,
                                    std::size_t limit);

// A copy of `valid` damaged by `edits`: each three bytes are a little-endian offset (taken
// modulo the size) and the byte written there; one or two bytes left over cut that many
// times 61 bytes (at most all) off the end. Lets a fuzzer reach deep into a valid image.
std::vector<std::uint8_t> DamagedCopy(std::span<const std::uint8_t> valid,
                                      std::span<const std::uint8_t> edits);

// Aborts, so that the fuzzer reports the input, when a reader broke its contract.
void Check(bool condition);

// Aborts unless the refusal's text is one of `texts`: a reader refuses bad input with its own
// clear errors, never with whatever the standard library happened to throw inside it.
void CheckRefusal(const std::exception& refusal, std::initializer_list<std::string_view> texts);

// A folder of this process below the temporary folder, emptied for each input and removed at
// exit.
using ScratchFolder = test_support::TemporaryFolder;

}  // namespace tolvane::core::fuzz
