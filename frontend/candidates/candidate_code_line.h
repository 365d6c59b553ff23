#pragma once

// What the candidate window shows on its code line and in place of the candidates, from the
// typed code, the session's status and the display options.

#include <string>

namespace tolvane {

struct CandidateCodeLineInput {
  std::u16string code;    // the display code, masked and bracketed as shown
  std::u16string status;  // a table session's status message; empty for none
  bool hasCandidates = false;
  bool showCode = false;
  bool vertical = false;
  bool hideCandidates = false;
};

struct CandidateCodeLine {
  std::u16string codeText;
  std::u16string placeholder;  // shown where the candidates would be
  bool showCode = false;
  bool vertical = false;
  bool hideByOption = false;  // the code alone, by the hideCandidates option
  bool showsSomething = false;
};

// Without candidates, the code stands in for them unless a horizontal code line already shows
// it; a status message replaces the code and turns the code line on; with hideCandidates and a
// code line, the window is one horizontal line of code.
CandidateCodeLine composeCandidateCodeLine(const CandidateCodeLineInput& input);

}  // namespace tolvane
