#pragma once

#include <cstdint>
#include <string_view>

#include "core/table/composition/ordinary_composition.h"
#include "core/table/composition/pinyin_composition.h"

namespace tolvane::core {

// Commits `prefix` and `candidate`, then what the punctuation key types next: a new short-symbol
// code, the key's Chinese symbol, or (backquote with `reverseLookup`) a new pinyin lookup. Both
// compositions are cleared first. Without a candidate a non-empty prefix still goes on (letters
// the user typed are never dropped); with neither, nothing is committed, except that the
// backquote may still enter lookup with `pinyinWithoutCandidate`.
// Throws std::invalid_argument for a key without a Chinese symbol.
PostProcessResult CommitCandidateThenSymbol(
    std::int32_t key, bool shift, std::u16string_view candidate, OrdinaryComposition& ordinary,
    PinyinComposition& pinyin, const SchemaLexicon& schema, const CompactLexicon& pinyinLexicon,
    const OrdinarySettings& settings, bool reverseLookup, OutputState& state,
    const OutputContext& context, std::u16string_view prefix, bool pinyinWithoutCandidate);

}  // namespace tolvane::core
