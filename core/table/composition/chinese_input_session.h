#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/table/composition/chinese_composition.h"
#include "core/table/composition/input_key_event.h"
#include "core/table/output/key_post_processor.h"

namespace tolvane::core {

// One ChineseComposition with the post-processor that shapes and records what it commits. Its
// send history and output state outlive every composition and every Clear.
class ChineseInputSession {
 public:
  explicit ChineseInputSession(UpperCaseServices services);

  ChineseComposition& Composition() { return composition_; }
  const ChineseComposition& Composition() const { return composition_; }
  KeyPostProcessor& PostProcessor() { return postProcessor_; }
  const KeyPostProcessor& PostProcessor() const { return postProcessor_; }

  PostProcessResult KeyDown(std::int32_t key, bool shift, const SchemaLexicon& schema,
                            const CompactLexicon& pinyinLexicon, const OrdinarySettings& settings,
                            bool reverseLookup, const SelectionKeys& keys, OutputContext context);
  // Finishes a key the sentence engine handled itself, with this session's history and state.
  PostProcessResult ProcessExternalResult(const InputKeyEvent& event, std::int32_t key,
                                          PostProcessResult result, OutputContext context);
  // The Chinese punctuation or quotation mark a key types after a sentence.
  std::optional<std::u16string> ResolveSentenceSuffix(std::int32_t key, bool shift,
                                                      const OrdinarySettings& settings);

 private:
  ChineseComposition composition_;
  KeyPostProcessor postProcessor_;
};

}  // namespace tolvane::core
