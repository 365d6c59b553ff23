/*
 * Turns a run of letters into text by cutting it into equal groups and resolving all but the last,
 * which stays open. A choice fixed for a group's offset wins over the resolved text. Resolved
 * texts are cached by folded code and dropped when the epoch changes, so a caller whose lexicon
 * changes must pass a new epoch or clear the cache.
 */
#include "core/table/composition/fixed_length_mixed_decoder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/table/composition/candidate_output.h"
#include "core/table/composition/candidate_pages.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {

std::u16string MixedDecodeResult::ComposeChinese(std::u16string_view candidate,
                                                 std::u16string_view suffix) const {
  return JoinOutputTexts(chinese, candidate, suffix);
}

FixedLengthMixedDecoder::FixedLengthMixedDecoder(CandidateResolver candidate, TextResolver text)
    : candidate_(std::move(candidate)), text_(std::move(text)) {
  if (!candidate_ || !text_) {
    throw std::invalid_argument("Mixed decoder resolvers are required");
  }
}

void FixedLengthMixedDecoder::ClearCache() {
  cache_.clear();
  cacheEpoch_ = -1;
}

// Codes that fold alike share one entry, filled from the spelling seen first. Empty results are
// cached too, so a code without a candidate is not looked up again. The reference stays valid
// until the cache is cleared, since inserting into an unordered_map does not move its elements.
const std::u16string& FixedLengthMixedDecoder::Resolve(std::u16string_view code) {
  std::u16string folded = FoldOrdinalCode(code);
  if (auto hit = cache_.find(folded); hit != cache_.end()) {
    return hit->second;
  }
  const std::u16string entry = candidate_(code);
  std::u16string text = entry.empty() ? std::u16string() : text_(entry);
  return cache_.emplace(std::move(folded), std::move(text)).first->second;
}

MixedDecodeResult FixedLengthMixedDecoder::Decode(std::u16string_view raw, std::int32_t groupLength,
                                                  std::int32_t epoch, const MixedChoices& choices) {
  if (epoch != cacheEpoch_) {
    cache_.clear();
    cacheEpoch_ = epoch;
  }
  MixedDecodeResult result;
  result.raw = raw;
  // Must come before the group count, where size - 1 would wrap around for an empty run.
  if (raw.empty()) {
    return result;
  }
  const std::size_t group = static_cast<std::size_t>(std::max(groupLength, 1));
  // The last group stays open even when full: with groups of four, eight letters give one closed
  // group and four open letters, and nine give two closed groups and one open letter.
  const std::size_t complete = (raw.size() - 1) / group;
  result.segments.reserve(complete);
  for (std::size_t i = 0; i < complete; ++i) {
    const std::size_t offset = group * i;
    const std::u16string_view code = raw.substr(offset, group);
    const auto choice = choices.find(offset);
    const std::u16string& text =
        choice != choices.end() && !choice->second.empty() ? choice->second : Resolve(code);
    if (text.empty()) {
      result.chinese += code;
    } else if (!IsOutputActionMacro(text)) {
      // An action macro among the decoded groups types nothing.
      result.chinese += text;
    }
    // The segment keeps the text as resolved, even when it is empty or a macro that added nothing
    // to `chinese`.
    result.segments.push_back(MixedSegment{std::u16string(code), text});
  }
  result.openCode = raw.substr(group * complete);
  result.surface = result.chinese + result.openCode;
  return result;
}

FixedLengthMixedDecoder MakeSchemaMixedDecoder(std::shared_ptr<const SchemaLexicon> schema) {
  // The schema must not be null: it is dereferenced when a code is resolved, not here. Copies of
  // the decoder share its ownership.
  auto candidate = [schema = std::move(schema)](std::u16string_view code) {
    CandidatePage page = ReadCandidatePage(schema->lexicon, code, 0, 1);
    return page.candidates.empty() ? std::u16string() : std::move(page.candidates.front());
  };
  auto text = [](std::u16string_view entry) { return std::u16string(CandidateCommitText(entry)); };
  return FixedLengthMixedDecoder(std::move(candidate), std::move(text));
}

}  // namespace tolvane::core
