#pragma once

// Reading a client document exactly: the text of a range, and the text element (grapheme
// cluster) that ends at a position. Positions are UTF-16 units in the client's coordinates,
// which are those of its surrounding text.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/text_client.h"

namespace tolvane::frontend {

// The text of `range`, only when the client can give exactly that text; nullopt otherwise.
std::optional<std::u16string> TLExactDocumentText(const platform::TextClient& client,
                                                  platform::TextRange range);

// The range of the text element that ends at `position`, reading backwards in small exact
// chunks that never reach before the start of the document. {kTextNotFound, 0} at position 0
// or when the text cannot be read.
platform::TextRange TLPreviousGrapheme(const platform::TextClient& client, std::size_t position);

}  // namespace tolvane::frontend
