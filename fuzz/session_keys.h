#pragma once

// What the key-stream targets of the front end's sessions share: a fuzzer byte as a key of a US
// keyboard, and the check that the document never receives a control character.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/key_event.h"
#include "session_fixture.h"

namespace tolvane::frontend::fuzz {

// The low six bits pick a character of `characters` (typed with CharacterKey) or, past them, a
// key code of `codes` (cycling); bit 6 adds Shift. The caller keeps the other bits.
platform::KeyEvent SessionKey(std::uint8_t byte, std::u16string_view characters,
                              std::span<const std::uint16_t> codes);

// Aborts when text inserted into the document holds a unit below Space or DEL: the separator of
// an entry's display and commit is one of them.
void CheckCommitsPrintable(const testing::FakeTextClient& client);

}  // namespace tolvane::frontend::fuzz
