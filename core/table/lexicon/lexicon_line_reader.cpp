/*
 * Reads a lexicon file whole, decodes it, cuts it into lines and feeds them to one parser, handing
 * on each row in file order. The callbacks run synchronously, and each line is a view into the
 * decoded text, so a callback that keeps one must copy it.
 */
#include <algorithm>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/text/regular_file.h"

namespace tolvane::core {

void SplitLexiconLines(std::u16string_view text,
                       const std::function<void(std::u16string_view)>& line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n' && text[i] != u'\r')
      continue;
    line(text.substr(start, i - start));
    // CR LF counts as one break; without this skip every such line would be followed by an empty
    // one.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
      ++i;
    start = i + 1;
  }
  // Text after the last break is still a line, but a final break adds none: "a\n" gives just "a",
  // and "a\n\nb" gives "a", "" and "b".
  if (start < text.size())
    line(text.substr(start));
}

void ReadLexiconLines(const std::filesystem::path& path,
                      const std::function<void(std::u16string_view)>& line, TextBomPolicy policy) {
  static constexpr RegularFileErrors kErrors = {
      "Cannot open lexicon file", "Cannot read lexicon file", "Cannot read lexicon file"};
  SplitLexiconLines(DecodeLexiconBytes(ReadRegularFile(path, kErrors), policy), line);
}

bool IsYamlLexiconFile(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return name.ends_with(".dict.yaml");
}

void ReadLexiconFile(const std::filesystem::path& path, const std::function<void(LexiconRow)>& row,
                     const std::u16string& plusSign, const std::u16string& minusSign) {
  // The parser is created once per file because it must remember whether the "..." line ending a
  // YAML header has gone by.
  LexiconLineParser parser(!IsYamlLexiconFile(path), plusSign, minusSign);
  ReadLexiconLines(
      path,
      [&](std::u16string_view line) {
        for (LexiconRow& parsed : parser.Parse(line))
          row(std::move(parsed));
      },
      TextBomPolicy::Standard);
}

}  // namespace tolvane::core
