#pragma once

// The options of whole-sentence input, filled from the configuration when a session starts.

#include <cstdint>
#include <string>

namespace tolvane::core {

struct RuntimeSentenceInputSettings {
  // What Backspace deletes: 0 one code unit, 1 the last whole character, 2 the last
  // character's code unit by unit and then the whole character.
  std::uint32_t backspaceUnit = 0;
  bool autoCommit = true;  // early commit of settled prefixes; asks for early evidence
  bool enterClear = false;
  bool tabClear = true;
  bool backquotePinyin = true;  // the backquote starts pinyin lookup inside the code
  bool oneCodeSpace = false;    // Space after a letter types "_"; Return commits the selection
  bool secondSemicolon = true;  // ";" is typed into the code as the rank-2 suffix
  bool thirdQuote = true;       // "'" is typed into the code as the rank-3 suffix
  std::int32_t pageSize = 5;
  std::u16string pageKeys = u"[ ]";
  std::uint64_t minimumTail = 0;  // code units that must follow an empty-code commit, 0 to 32
};

}  // namespace tolvane::core
