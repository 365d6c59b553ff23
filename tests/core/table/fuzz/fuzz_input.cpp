/*
 * Decodes a fuzzer's raw bytes with the lexicon's own text reader and line splitter, so that
 * fuzzed input takes the route of real files.
 */
#include "tests/core/table/fuzz/fuzz_input.h"

#include "core/table/lexicon/lexicon_text_format.h"

namespace tolvane::core::fuzz {

std::u16string DecodeText(std::span<const std::uint8_t> bytes) {
  return DecodeLexiconBytes(std::as_bytes(bytes), TextBomPolicy::Standard);
}

std::vector<std::u16string> DecodeLines(std::span<const std::uint8_t> bytes) {
  std::vector<std::u16string> lines;
  SplitLexiconLines(DecodeText(bytes),
                    [&lines](std::u16string_view line) { lines.emplace_back(line); });
  return lines;
}

std::uint8_t TakeByte(std::span<const std::uint8_t>& bytes) {
  if (bytes.empty())
    return 0;
  const std::uint8_t first = bytes.front();
  bytes = bytes.subspan(1);
  return first;
}

}  // namespace tolvane::core::fuzz
