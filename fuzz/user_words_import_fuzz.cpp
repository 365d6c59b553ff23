// Outside text imported as user words: the first byte picks record validation, native table
// conversion or Rime dictionary conversion. Each either fails with one message and no result,
// or gives record text that validation accepts unchanged (the output is already normal form).

#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "user_words/word_import.h"

namespace {

namespace fuzz = tolvane::core::fuzz;
using namespace tolvane::user_words;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  const std::uint8_t mode = fuzz::TakeByte(bytes) % 3;
  const std::u16string text = fuzz::DecodeText(bytes);
  tolvane::platform::Error error;
  const std::optional<std::u16string> records =
      mode == 0 ? TLValidateUserWordImport(text, &error)
                : TLConvertLexiconImport(text, mode == 2, &error);
  if (!records) {
    fuzz::Check(!error.message.empty());
    return 0;
  }
  fuzz::Check(!records->empty() && records->size() <= kImportTextLimit);
  const std::optional<std::u16string> again = TLValidateUserWordImport(*records, &error);
  fuzz::Check(again && *again == *records);
  return 0;
}
