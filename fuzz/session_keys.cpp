/*
 * Maps one fuzzer byte to a key event, and separately scans the calls a fake client has recorded;
 * the two functions share no state.
 */
#include "fuzz/session_keys.h"

#include "fuzz/fuzz_input.h"

namespace tolvane::frontend::fuzz {

platform::KeyEvent SessionKey(std::uint8_t byte, std::u16string_view characters,
                              std::span<const std::uint16_t> codes) {
  const std::size_t pick = byte & 63;
  const std::uint32_t shift = byte & 64 ? platform::kModifierShift : 0;
  if (pick < characters.size())
    return testing::CharacterKey(characters[pick], shift);
  // `codes` must not be empty when `characters` holds fewer than 64 units, or the modulo divides
  // by zero. With 40 characters and 5 codes, pick 63 gives 23 % 5, so codes[3].
  return testing::CodeKey(codes[(pick - characters.size()) % codes.size()], shift);
}

void CheckCommitsPrintable(const testing::FakeTextClient& client) {
  for (const testing::FakeTextClient::Call& call : client.calls()) {
    // Text carried by other kinds of call is not checked.
    if (call.kind != testing::FakeTextClient::Call::kInsert)
      continue;
    for (char16_t unit : call.text)
      core::fuzz::Check(unit >= 0x20 && unit != 0x7f);
  }
}

}  // namespace tolvane::frontend::fuzz
