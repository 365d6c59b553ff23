/*
 * Helpers that read files unchanged, split text into lines and generate hostile parser input.
 */
#include "settings_fixture.h"

#include <fstream>
#include <iterator>
#include <random>

namespace tolvane::core::testing {

std::string ReadFileBytes(const std::filesystem::path& path) {
  // Binary mode keeps CR LF intact on platforms that translate line ends.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::u16string> SplitCrLf(std::u16string_view text) {
  std::vector<std::u16string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(u"\r\n", start);
    // Without a further break, end is npos and the count becomes huge; substr cuts it to the rest.
    // A text ending in CR LF therefore yields a final empty line.
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::u16string_view::npos) {
      return lines;
    }
    start = end + 2;
  }
}

std::vector<std::u16string> GarbageLines(std::uint32_t seed, std::size_t count) {
  static constexpr char16_t kFragments[] = u"\t ,#0xX9选-+\r\n\u3000\u001E{}VK_aZ";
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<int> kind(0, 3);
  // The bounds are inclusive, so 2 is subtracted to leave out the literal's terminating null.
  std::uniform_int_distribution<std::size_t> fragment(0, std::size(kFragments) - 2);
  std::uniform_int_distribution<unsigned> unit(0, 0xFFFF);
  std::vector<std::u16string> lines(count);
  for (auto& line : lines) {
    for (int n = length(random); n > 0; --n) {
      // About a quarter of the units are drawn from the full 16-bit range, unpaired surrogates
      // included.
      line += kind(random) == 0 ? char16_t(unit(random)) : kFragments[fragment(random)];
    }
  }
  return lines;
}

}  // namespace tolvane::core::testing
