#pragma once

// Unlearning one candidate of the current page. The engine's delete_candidate_on_current_page
// of librime 1.8 removes the highlighted candidate whatever index it is given, so the highlight
// is first moved onto the chosen candidate and checked there.

#include <rime_api.h>

#include <cstddef>

namespace tolvane::rime {

// Moves the highlight to `index` of the current page with the Up and Down keys, confirms it in
// the context and deletes that candidate from the user dictionary. False (nothing deleted)
// when the entry is unavailable, the highlight cannot be placed there, or the engine refuses.
bool DeleteCandidateOnCurrentPage(RimeApi* api, RimeSessionId session, std::size_t index);

}  // namespace tolvane::rime
