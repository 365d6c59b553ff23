#pragma once

// The constant sentence data compiled into the program, generated at build time from open
// word-frequency data.

#include <cstddef>
#include <span>

namespace tolvane::core {

// The "NRSLEX01" image of the lexical prior.
std::span<const std::byte> EmbeddedLexicalPriorImage();

// The UTF-8 rank text: a comment line, then one character a line, most frequent first.
std::span<const std::byte> EmbeddedCharacterRankText();

}  // namespace tolvane::core
