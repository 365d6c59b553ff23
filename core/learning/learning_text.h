#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::core {

// Strict UTF-8 to UTF-16: only Unicode's well-formed byte sequences are accepted (no overlong
// forms, no encoded surrogates, nothing above U+10FFFF). A leading byte-order mark is ordinary
// text (U+FEFF). Throws std::invalid_argument "Invalid learning UTF-8" otherwise.
std::u16string learningUtf16(std::string_view text);

// Escaped form of a journal text column, in UTF-8: backslash, TAB, LF and CR get two-character
// escapes; other controls and unpaired surrogates become \uXXXX (lower-case hex).
std::string editableField(std::u16string_view text);

// Inverse of editableField. Throws learningUtf16's error, or std::runtime_error
// "Incomplete text escape", "Incomplete Unicode escape", "Invalid Unicode escape" or
// "Unknown text escape".
std::u16string editableValue(std::string_view text);

// A new record id, unique in this process: hexadecimal nonce, "-", decimal sequence number.
// Thread-safe; never fails.
std::string learningId();

// A fragment fit to be learned: 1 to 16 code points of well-formed UTF-16 without controls,
// braces, DEL or private-use units (U+E000..U+F8FF).
bool learningStaticText(std::u16string_view text);

// Number of code points; 0 for an empty text or one holding an unpaired surrogate.
std::uint64_t learningCharacters(std::u16string_view text);

// The last two code points of a text (the whole text when shorter).
std::u16string learningContext(std::u16string_view text);

// True when the text holds no unpaired surrogate.
bool learningWellFormed(std::u16string_view text);

}  // namespace tolvane::core
