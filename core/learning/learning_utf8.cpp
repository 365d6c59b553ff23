// Strict UTF-8 for the learning journal, composed from the engines' lenient decoder and their one
// encoder: a text is well-formed exactly when decoding and encoding it again gives its bytes back.
#include <cstring>
#include <span>
#include <stdexcept>

#include "core/learning/learning_text.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/settings/utf8_text.h"

namespace tolvane::core {

std::u16string learningUtf16(std::string_view text) {
  // The leading "x" keeps the decoder from taking EF BB BF as a byte-order mark.
  std::string marked;
  marked.reserve(text.size() + 1);
  marked += 'x';
  marked += text;
  std::u16string decoded = DecodeLexiconBytes(
      std::as_bytes(std::span(marked.data(), marked.size())), TextBomPolicy::Standard);
  decoded.erase(0, 1);
  const std::vector<std::uint8_t> encoded = EncodeUtf8Text(decoded, false);
  if (encoded.size() != text.size() ||
      (!text.empty() && std::memcmp(encoded.data(), text.data(), text.size()) != 0)) {
    throw std::invalid_argument("Invalid learning UTF-8");
  }
  return decoded;
}

std::string learningUtf8(std::u16string_view text) {
  const std::vector<std::uint8_t> encoded = EncodeUtf8Text(text, false);
  return std::string(encoded.begin(), encoded.end());
}

}  // namespace tolvane::core
