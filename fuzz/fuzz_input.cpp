/*
 * Shapes raw fuzzer bytes into text, lines, mode bytes, parts or damaged images, and ends the
 * process when a check fails. The helpers keep no state between calls. A target can take its mode
 * byte first, which shortens its span, and pass the rest on.
 */
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "core/table/lexicon/lexicon_text_format.h"

namespace tolvane::core::fuzz {

std::u16string DecodeText(std::span<const std::uint8_t> bytes) {
  return DecodeLexiconBytes(std::as_bytes(bytes), TextBomPolicy::Standard);
}

std::vector<std::u16string> DecodeLines(std::span<const std::uint8_t> bytes) {
  std::vector<std::u16string> lines;
  // Each line is copied because the decoded text is a temporary that dies with this statement.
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

std::vector<std::string> SplitParts(std::span<const std::uint8_t> bytes, std::string_view separator,
                                    std::size_t limit) {
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string> parts;
  // A limit of 0 or 1 skips the loop, so at least one part always comes back.
  while (parts.size() + 1 < limit) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos)
      break;
    parts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + separator.size());
  }
  parts.emplace_back(rest);
  return parts;
}

std::vector<std::uint8_t> DamagedCopy(std::span<const std::uint8_t> valid,
                                      std::span<const std::uint8_t> edits) {
  std::vector<std::uint8_t> image(valid.begin(), valid.end());
  std::size_t i = 0;
  for (; i + 2 < edits.size() && !image.empty(); i += 3) {
    // Bytes 1, 1, 9 give offset 257, which in a 100-byte image writes 9 at index 57.
    const std::size_t offset = edits[i] | std::size_t{edits[i + 1]} << 8;
    image[offset % image.size()] = edits[i + 2];
  }
  // Capping the cut at the current size keeps the subtraction from wrapping around.
  for (; i < edits.size(); ++i)
    image.resize(image.size() - std::min<std::size_t>(std::size_t{edits[i]} * 61, image.size()));
  return image;
}

void Check(bool condition) {
  // An abort, unlike an exception, cannot be swallowed by a target's catch block.
  if (!condition)
    std::abort();
}

void CheckRefusal(const std::exception& refusal, std::initializer_list<std::string_view> texts) {
  if (std::find(texts.begin(), texts.end(), std::string_view(refusal.what())) != texts.end())
    return;
  std::cerr << "unexpected refusal: " << refusal.what() << '\n';
  std::abort();
}

}  // namespace tolvane::core::fuzz
