// User adjustment records from outside bytes, applied to a few rows as "用户调整.txt" or as
// custom rows by the first byte. Malformed lines are ignored, and the adjusted rows still make
// a valid lexicon: no record may leave two codes equal under the code order.

#include <cstdint>

#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/user_adjustment.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane::core;
  std::span<const std::uint8_t> bytes(data, size);
  const bool custom = fuzz::TakeByte(bytes) & 1;
  const std::vector<std::u16string> lines = fuzz::DecodeLines(bytes);
  std::vector<AssembledRow> rows = {
      {u"a", {u"工", u"戈"}},
      {u"aa", {u"式", u"工\u001E戈"}},
      {u"ab", {}},
      {u"\u00e9", {u"é"}},
  };
  if (custom) {
    ApplyCustomRows(rows, lines);
  } else {
    ApplyAdjustments(rows, lines);
  }
  CompactLexicon::Build(rows);
  return 0;
}
