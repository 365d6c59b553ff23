// Strict UTF-8 for the learning journal, with the journal's own error text.
#include <stdexcept>

#include "core/learning/learning_text.h"
#include "platform/text/utf8.h"

namespace tolvane::core {

std::u16string learningUtf16(std::string_view text) {
  std::optional<std::u16string> decoded = platform::DecodeStrictUtf8(text);
  if (!decoded) {
    throw std::invalid_argument("Invalid learning UTF-8");
  }
  return std::move(*decoded);
}

}  // namespace tolvane::core
