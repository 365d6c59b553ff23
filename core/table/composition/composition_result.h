#pragma once

#include <string>

#include "core/table/output/post_process_result.h"

namespace tolvane::core {

// The result shapes shared by the table compositions (action 0, last flag false throughout).

// Handled; `commit` committed and `composition` still shown, composing while it is not empty.
inline PostProcessResult ShownResult(std::u16string commit, std::u16string composition) {
  PostProcessResult result;
  result.handled = true;
  result.composing = !composition.empty();
  result.commit = std::move(commit);
  result.composition = std::move(composition);
  return result;
}

// Handled; `commit` committed and nothing left composing.
inline PostProcessResult CommittedResult(std::u16string commit) {
  return ShownResult(std::move(commit), std::u16string());
}

// Not taken: the key goes to the application.
inline PostProcessResult UnhandledResult() {
  return PostProcessResult();
}

}  // namespace tolvane::core
