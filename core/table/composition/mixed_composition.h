#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/table/composition/candidate_pages.h"
#include "core/table/composition/fixed_length_mixed_decoder.h"
#include "core/table/composition/ordinary_composition.h"
#include "core/table/composition/pinyin_composition.h"

namespace tolvane::core {

// Mixed Chinese and English input: one run of letters of any length, cut into groups of the
// maximum code length. Complete groups become the text of their best (or chosen) candidate, or
// stay letters; the last group stays open and shows its candidates. A commit sends the decoded
// text together with the open group's choice; typed letters are never dropped.
class MixedComposition {
 public:
  explicit MixedComposition(FixedLengthMixedDecoder decoder);

  const std::u16string& Raw() const { return raw_; }
  const MixedDecodeResult& Decoded() const { return decoded_; }
  std::uint64_t Revision() const { return revision_; }
  std::int32_t DecodedLength() const { return decodedLength_; }
  std::int32_t DecodedEpoch() const { return decodedEpoch_; }
  // True when the last rebuild used another group length (after clamping) or epoch.
  bool NeedsRebuild(std::int32_t maxCodeLength, std::int32_t epoch) const;
  void ResetPage() { tracker_.Reset(); }

  void Start(char16_t letter, std::int32_t maxCodeLength, std::int32_t epoch);
  // Appends a letter; when the open group is complete, `choice` becomes its fixed text.
  void Append(char16_t letter, std::int32_t maxCodeLength, std::int32_t epoch,
              std::optional<std::u16string> choice);
  void Rebuild(std::int32_t maxCodeLength, std::int32_t epoch);
  void Import(std::u16string_view raw, std::int32_t maxCodeLength, std::int32_t epoch);
  // Exchanges the decoder and keeps the current page.
  void ReplaceDecoder(FixedLengthMixedDecoder decoder, std::int32_t maxCodeLength,
                      std::int32_t epoch);
  void Clear();

  PostProcessResult AppendLetter(char16_t letter, const CompactLexicon& lexicon,
                                 const OrdinarySettings& settings, std::int32_t epoch,
                                 const OutputContext& context);
  // The current page of the open group; moves the tracker.
  CandidatePage Page(const CompactLexicon& lexicon, const OrdinarySettings& settings);
  PostProcessResult State(std::u16string commit) const;
  PostProcessResult CompleteChinese(std::u16string_view candidate, std::u16string_view suffix);
  static std::u16string Output(std::u16string_view entry, const OutputContext& context);

  std::optional<PostProcessResult> EditKey(std::int32_t key, bool shift,
                                           const CompactLexicon& lexicon,
                                           const OrdinarySettings& settings, std::int32_t epoch,
                                           const SelectionKeys& keys, const OutputContext& context);
  // None only for an empty run; a key it does not take gives `handled` false.
  std::optional<PostProcessResult> KeyDown(
      std::int32_t key, bool shift, const SchemaLexicon& schema,
      const CompactLexicon& pinyinLexicon, const OrdinarySettings& settings, std::int32_t epoch,
      const SelectionKeys& keys, OrdinaryComposition& ordinary, PinyinComposition& pinyin,
      bool reverseLookup, OutputState& state, SendHistory& history, const OutputContext& context);

 private:
  // The same steps on the page already read for this key.
  PostProcessResult AppendLetterOn(const CandidatePage& page, char16_t letter,
                                   const OrdinarySettings& settings, std::int32_t epoch,
                                   const OutputContext& context);
  std::optional<PostProcessResult> EditKeyOn(const CandidatePage& page, std::int32_t key,
                                             bool shift, const OrdinarySettings& settings,
                                             std::int32_t epoch, const SelectionKeys& keys,
                                             const OutputContext& context);
  // What a commit writes for the open group: its first candidate, or without one its letters
  // as typed.
  std::u16string OpenText(const CandidatePage& page, const OutputContext& context) const;
  std::size_t OpenOffset() const { return raw_.size() - decoded_.openCode.size(); }

  CandidatePageTracker tracker_;
  FixedLengthMixedDecoder decoder_;
  std::u16string raw_;
  MixedDecodeResult decoded_;
  MixedChoices choices_;
  std::uint64_t revision_ = 0;
  std::int32_t decodedLength_ = -1;
  std::int32_t decodedEpoch_ = -1;
};

}  // namespace tolvane::core
