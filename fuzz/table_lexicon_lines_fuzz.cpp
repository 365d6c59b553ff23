// Table text from outside bytes, decoded under either byte-order policy, read line by line by
// the table grammar (as ".txt" or as ".dict.yaml" by the first byte) and assembled into a
// lexicon. No content may fail; the primitives on the decoded text must agree with themselves.

#include <cstdint>
#include <cstdlib>

#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/text/text_primitives.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace tolvane::core;

void Check(bool condition) {
  if (!condition)
    std::abort();
}

void CheckPrimitives(std::u16string_view text) {
  Check(TextElementStarts(text).size() == TextElementCount(text));
  Check(LowerInvariant(text).size() == text.size());
  Check(FoldOrdinalCode(text).size() == text.size());
  StripInlineComment(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  const std::uint8_t mode = fuzz::TakeByte(bytes);
  const TextBomPolicy policy = mode & 1 ? TextBomPolicy::Utf32Aware : TextBomPolicy::Standard;
  const std::u16string text = DecodeLexiconBytes(std::as_bytes(bytes), policy);
  CheckPrimitives(text);

  LexiconLineParser parser((mode & 2) == 0, u"+", u"-");
  std::vector<LexiconRow> rows;
  SplitLexiconLines(text, [&](std::u16string_view line) {
    for (LexiconRow& row : parser.Parse(line))
      rows.push_back(std::move(row));
  });
  const std::vector<AssembledRow> assembled = AssembleCodedRows(rows);
  const CompactLexicon lexicon = CompactLexicon::Build(assembled);
  Check(lexicon.CodeCount() == assembled.size());
  for (const AssembledRow& row : assembled)
    Check(lexicon.Find(row.code).has_value());
  return 0;
}
