/*
 * Turns a whitelist text into a set of grapheme clusters; repeated clusters collapse into one and
 * white space between them is dropped.
 */
#include "core/sentence/runtime_sentence_settings.h"

#include <algorithm>
#include <vector>

#include "core/table/text/text_primitives.h"

namespace tolvane::core {

std::unordered_set<std::u16string> ParseSentenceWhitelist(std::u16string_view text) {
  const std::u16string_view trimmed = TrimText(text);
  const std::vector<std::uint64_t> starts = TextElementStarts(trimmed);
  std::unordered_set<std::u16string> members;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // The last cluster has no following start, so it runs to the end of the trimmed text.
    const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : trimmed.size();
    const std::u16string_view cluster = trimmed.substr(starts[i], end - starts[i]);
    if (!std::all_of(cluster.begin(), cluster.end(), IsDotNetWhiteSpace)) {
      members.emplace(cluster);
    }
  }
  return members;
}

}  // namespace tolvane::core
