#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::core {

// One complete group of a mixed run: its letters and the text chosen or resolved for it (empty
// when the group has no candidate).
struct MixedSegment {
  std::u16string code;
  std::u16string text;
};

// One decode of a mixed run of letters.
struct MixedDecodeResult {
  std::u16string raw;
  // The complete groups' texts, each group's letters standing in for an empty text.
  std::u16string chinese;
  // The last group, complete or not; it stays open and shows its candidates.
  std::u16string openCode;
  // chinese followed by openCode: what is shown while composing.
  std::u16string surface;
  std::vector<MixedSegment> segments;

  // chinese + candidate + suffix, where an action macro joined to other text adds nothing.
  std::u16string ComposeChinese(std::u16string_view candidate, std::u16string_view suffix) const;
};

// Choices fixed for complete groups, by the group's offset in the run.
using MixedChoices = std::unordered_map<std::uint64_t, std::u16string>;

// Cuts a run into groups of a fixed length and resolves each complete group through two function
// objects, caching each folded code's text until the epoch changes.
class FixedLengthMixedDecoder {
 public:
  // Code -> its first candidate entry, empty when it has none.
  using CandidateResolver = std::function<std::u16string(std::u16string_view code)>;
  // Entry -> the text it commits.
  using TextResolver = std::function<std::u16string(std::u16string_view entry)>;

  // Throws std::invalid_argument when either resolver is empty.
  FixedLengthMixedDecoder(CandidateResolver candidate, TextResolver text);

  MixedDecodeResult Decode(std::u16string_view raw, std::int32_t groupLength, std::int32_t epoch,
                           const MixedChoices& choices);
  void ClearCache();

 private:
  const std::u16string& Resolve(std::u16string_view code);

  CandidateResolver candidate_;
  TextResolver text_;
  std::int64_t cacheEpoch_ = -1;
  std::unordered_map<std::u16string, std::u16string> cache_;
};

// A decoder bound to a schema's lexicon, which it keeps alive: a code resolves to the first entry
// of its first page, an entry to its commit text.
FixedLengthMixedDecoder MakeSchemaMixedDecoder(std::shared_ptr<const SchemaLexicon> schema);

}  // namespace tolvane::core
