/*
 * Converts text between UTF-8 and UTF-16 and detects line-ending characters.
 */
#include "catalog/settings/catalog_text.h"

#include <cstddef>
#include <span>

#include "core/table/lexicon/lexicon_text_format.h"
#include "platform/text/utf8.h"

namespace tolvane::catalog {

std::u16string U16(std::string_view text) {
  auto bytes = std::as_bytes(std::span(text.data(), text.size()));
  // Without a byte-order mark the decoder reads UTF-8; a leading U+FEFF must survive.
  std::u16string prefix;
  // The decoder would consume a leading mark, so its three bytes are cut off and U+FEFF is put
  // back in front of the result.
  if (text.starts_with("\xEF\xBB\xBF")) {
    prefix = u"\uFEFF";
    bytes = bytes.subspan(3);
  }
  return prefix + core::DecodeLexiconBytes(bytes, core::TextBomPolicy::Standard);
}

std::string U8(std::u16string_view text) {
  return platform::Utf8String(text);
}

bool HasLineBreak(std::string_view text) {
  if (text.find_first_of("\n\v\f\r") != std::string_view::npos)
    return true;
  // These are searched as whole sequences, because their single bytes also occur inside other
  // characters.
  return text.find("\xC2\x85") != std::string_view::npos ||
         text.find("\xE2\x80\xA8") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}

}  // namespace tolvane::catalog
