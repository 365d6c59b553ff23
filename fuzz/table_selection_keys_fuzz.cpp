// Selection-key text from outside bytes: parsing never raises, a rejected text names its fault,
// and the text form of the parsed bindings parses back to the same bindings.

#include <cstdint>
#include <cstdlib>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/settings/selection_bindings_text.h"
#include "core/table/settings/selection_keys.h"
#include "fuzz/fuzz_input.h"

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane::core;
  const SelectionBindings defaults = DefaultSelectionBindings();
  const SelectionParseResult parsed =
      ParseSelectionBindings(fuzz::DecodeLines({data, size}), defaults);
  Check(parsed.valid == parsed.error.empty());
  const SelectionKeys keys(parsed.bindings);

  const std::u16string text = BuildSelectionBindingsText(parsed.bindings);
  std::vector<std::u16string> lines;
  SplitLexiconLines(text, [&lines](std::u16string_view line) { lines.emplace_back(line); });
  const SelectionParseResult again = ParseSelectionBindings(lines, defaults);
  Check(again.valid && again.bindings == parsed.bindings);
  return 0;
}
