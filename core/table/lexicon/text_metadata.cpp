#include <array>
#include <system_error>

#include "core/table/lexicon/lexicon_metadata.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/regular_files.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// "text value ...": pieces cut at TAB and space, both escapes decoded; false for other lines.
bool ParseSideLine(std::u16string_view line, std::u16string& text, std::u16string& value) {
  line = TrimText(line);
  if (line.empty() || line.front() == u'#') {
    return false;
  }
  std::array<std::u16string_view, 2> pieces;
  std::size_t count = 0;
  std::size_t at = 0;
  while (count < pieces.size() && at < line.size()) {
    const std::size_t end = line.find_first_of(u"\t ", at);
    const std::size_t stop = end == std::u16string_view::npos ? line.size() : end;
    if (stop > at) {
      pieces[count++] = line.substr(at, stop - at);
    }
    at = stop + 1;
  }
  if (count < 2) {
    return false;
  }
  text = DecodeLexiconEscapes(pieces[0]);
  value = DecodeLexiconEscapes(pieces[1]);
  return !text.empty() && !value.empty();
}

}  // namespace

TextMap LoadTextMetadata(const std::filesystem::path& folder, bool splits) {
  TextMap map;
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    return map;
  }
  const std::filesystem::path extension(splits ? u8".拆分" : u8".注释");
  for (const std::filesystem::path& file : ListRegularFiles(folder)) {
    if (file.extension() != extension) {
      continue;
    }
    std::u16string text;
    std::u16string value;
    const auto store = [&](std::u16string_view line) {
      if (!ParseSideLine(line, text, value)) {
        return;
      }
      auto [stored, inserted] = map.try_emplace(text, value);
      if (inserted) {
        return;
      }
      if (splits) {
        stored->second = value;
      } else {
        stored->second += u' ';
        stored->second += value;
      }
    };
    ReadLexiconLines(file, store, TextBomPolicy::Standard);
  }
  return map;
}

}  // namespace tolvane::core
