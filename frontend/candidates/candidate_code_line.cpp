/*
 * Decides which text goes on the code line and which replaces the candidates; later steps override
 * earlier ones, so their order matters.
 */
#include "frontend/candidates/candidate_code_line.h"

#include <utility>

namespace tolvane {

CandidateCodeLine composeCandidateCodeLine(const CandidateCodeLineInput& input) {
  CandidateCodeLine line;
  line.showCode = input.showCode;
  if (!input.hasCandidates && !(input.showCode && !input.vertical))
    line.placeholder = input.code;
  if (input.showCode)
    line.codeText = input.code;
  if (!input.status.empty()) {
    line.codeText = input.status;
    line.showCode = true;
  }
  line.showsSomething = !line.placeholder.empty() || !line.codeText.empty();
  line.vertical = input.vertical;
  // Runs last so that a status message, which has already replaced the code, moves into the
  // placeholder too.
  if (input.hideCandidates && line.showCode) {
    line.placeholder = std::exchange(line.codeText, std::u16string());
    line.vertical = false;
    line.hideByOption = true;
  }
  return line;
}

}  // namespace tolvane
