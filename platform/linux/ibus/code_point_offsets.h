#pragma once

// The desktop counts surrounding text and deletions in code points; the controller counts
// UTF-16 units. These convert between the two for one text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_client.h"

namespace tolvane::platform::linux_ibus {

// UTF-16 offset of code point `points` in `text`, clamped to its end.
std::size_t UnitsForCodePoints(std::u16string_view text, std::size_t points);

// Code points in the first `units` units of `text`; nullopt when `units` splits a surrogate
// pair or lies past the end.
std::optional<std::size_t> CodePointsForUnits(std::u16string_view text, std::size_t units);

// Code points of a whole text (an unpaired surrogate counts as one).
std::size_t CountCodePoints(std::u16string_view text);

// The UTF-16 text of what IBus sends; empty when it is not well-formed UTF-8.
std::u16string Utf16FromUtf8(std::string_view text);

// The part of UTF-8 `text` that lies within `reach` code points of the caret and the anchor
// (code points into `text`), with both in UTF-16 units into that part. A field's whole text
// arrives after every commit; what the controller reads lies next to the caret.
SurroundingText SurroundingNear(std::string_view text, std::size_t caret, std::size_t anchor,
                                std::size_t reach);

}  // namespace tolvane::platform::linux_ibus
