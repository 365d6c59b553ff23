#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/table/composition/mixed_composition.h"
#include "core/table/composition/ordinary_composition.h"
#include "core/table/composition/pinyin_composition.h"
#include "core/table/output/upper_case_composition.h"

namespace tolvane::core {

// The table compositions of one input context. Every key goes to the active one, in the order
// pinyin lookup, upper-case entry, mixed input, table code; an idle aggregate starts the one the
// key asks for.
class ChineseComposition {
 public:
  static constexpr std::int32_t kIdle = 1;
  static constexpr std::int32_t kTyping = 2;
  static constexpr std::int32_t kUpperCase = 3;
  static constexpr std::int32_t kPinyin = 4;

  explicit ChineseComposition(UpperCaseServices services);

  std::int32_t Mode() const;
  // The raw text of the active composition (the pinyin code keeps its marker).
  const std::u16string& Raw() const;
  // The code being typed: the open group of mixed input, else the active composition's code.
  const std::u16string& ActiveCode() const;
  // What is shown while composing.
  std::u16string Surface() const;

  void Clear();
  void RefreshAfterSchemaSwitch(const OrdinarySettings& settings);
  // Puts a raw text back, into mixed input when that is on or the text is longer than a code.
  // Throws std::logic_error when that needs a mixed composition that is not bound; the aggregate
  // is unchanged on failure.
  void ImportRaw(std::u16string_view raw, const OrdinarySettings& settings);

  CandidatePage Page(const SchemaLexicon& schema, const CompactLexicon& pinyinLexicon,
                     const OrdinarySettings& settings);
  // Always answers; a key no composition takes gives `handled` false.
  PostProcessResult KeyDown(std::int32_t key, bool shift, const SchemaLexicon& schema,
                            const CompactLexicon& pinyinLexicon, const OrdinarySettings& settings,
                            bool reverseLookup, const SelectionKeys& keys, OutputState& state,
                            SendHistory& history, const OutputContext& context);

  OrdinaryComposition& Ordinary() { return ordinary_; }
  const OrdinaryComposition& Ordinary() const { return ordinary_; }
  PinyinComposition& Pinyin() { return pinyin_; }
  const PinyinComposition& Pinyin() const { return pinyin_; }
  UpperCaseComposition& Upper() { return upper_; }
  const UpperCaseComposition& Upper() const { return upper_; }
  // Mixed input is present only once its owner binds one to the runtime lexicon.
  std::optional<MixedComposition>& Mixed() { return mixed_; }
  const std::optional<MixedComposition>& Mixed() const { return mixed_; }

 private:
  bool MixedHoldsInput() const { return mixed_ && !mixed_->Raw().empty(); }
  void RebuildMixedIfStale(const OrdinarySettings& settings);
  void ResetPages();
  PostProcessResult IdleKeyDown(std::int32_t key, bool shift, const SchemaLexicon& schema,
                                const CompactLexicon& pinyinLexicon,
                                const OrdinarySettings& settings, bool reverseLookup,
                                OutputState& state, SendHistory& history,
                                const OutputContext& context);

  OrdinaryComposition ordinary_;
  PinyinComposition pinyin_;
  UpperCaseComposition upper_;
  std::optional<MixedComposition> mixed_;
};

}  // namespace tolvane::core
