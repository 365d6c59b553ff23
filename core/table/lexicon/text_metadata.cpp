#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/table/lexicon/lexicon_metadata.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/regular_files.h"
#include "core/table/lexicon/shared_tables.h"
#include "core/table/text/regular_file.h"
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

using FileContents = std::vector<std::vector<std::byte>>;

// The bytes of the folder's side files of one kind, in listing order.
FileContents ReadSideFiles(const std::filesystem::path& folder, bool splits) {
  static constexpr RegularFileErrors kErrors = {
      "Cannot open lexicon file", "Cannot read lexicon file", "Cannot read lexicon file"};
  FileContents files;
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    return files;
  }
  const std::filesystem::path extension(splits ? u8".拆分" : u8".注释");
  for (const std::filesystem::path& file : ListRegularFiles(folder)) {
    if (file.extension() == extension) {
      files.push_back(ReadRegularFile(file, kErrors));
    }
  }
  return files;
}

using SideLines = std::vector<std::pair<std::u16string, std::u16string>>;

// One pair per text of `lines`, sorted by text: of lines of one text in file order, a later
// split replaces the earlier, a later note is appended after a space.
std::vector<FlatTextMap::Pair> JoinEqualTexts(SideLines& lines, bool splits) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FlatTextMap::Pair> pairs;
  std::size_t first = 0;
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i < lines.size() && lines[i].first == lines[first].first) {
      std::u16string& kept = lines[first].second;
      kept = splits ? std::move(lines[i].second) : kept + u' ' + lines[i].second;
      continue;
    }
    pairs.emplace_back(lines[first].first, lines[first].second);
    first = i;
  }
  return pairs;
}

TextMap ParseSideFiles(const FileContents& files, bool splits) {
  SideLines lines;
  std::u16string text;
  std::u16string value;
  const auto store = [&](std::u16string_view line) {
    if (ParseSideLine(line, text, value)) {
      lines.emplace_back(text, value);
    }
  };
  for (const std::vector<std::byte>& bytes : files) {
    SplitLexiconLines(DecodeLexiconBytes(bytes, TextBomPolicy::Standard), store);
  }
  return TextMap(JoinEqualTexts(lines, splits));
}

// The map is a function of the kind and the files' bytes in order; their names do not count.
SourceKey SideFilesKey(const FileContents& files, bool splits) {
  SourceDigest digest;
  digest.Add(splits ? u"splits" : u"notes").Add(std::uint64_t{files.size()});
  for (const std::vector<std::byte>& bytes : files) {
    digest.Add(std::uint64_t{bytes.size()}).Add(bytes);
  }
  return digest.Key();
}

}  // namespace

TextMap LoadTextMetadata(const std::filesystem::path& folder, bool splits) {
  return ParseSideFiles(ReadSideFiles(folder, splits), splits);
}

std::shared_ptr<const TextMap> LoadSharedTextMetadata(const std::filesystem::path& folder,
                                                      bool splits) {
  const FileContents files = ReadSideFiles(folder, splits);
  const SourceKey key = SideFilesKey(files, splits);
  if (std::shared_ptr<const TextMap> shared = FindSharedTable<const TextMap>(key)) {
    return shared;
  }
  return ShareEqualTable(std::make_shared<const TextMap>(ParseSideFiles(files, splits)), key);
}

}  // namespace tolvane::core
