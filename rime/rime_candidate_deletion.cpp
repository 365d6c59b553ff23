#include "rime/rime_candidate_deletion.h"

#include "platform/key_symbols.h"

namespace tolvane::rime {
namespace {

struct PageHighlight {
  int highlighted = -1;
  int count = 0;
};

// The highlighted index and the number of candidates of the current page; none without a menu.
PageHighlight Highlight(RimeApi* api, RimeSessionId session) {
  PageHighlight page;
  RimeContext context{};
  RIME_STRUCT_INIT(RimeContext, context);
  if (!api->get_context(session, &context))
    return page;
  page = {context.menu.highlighted_candidate_index, context.menu.num_candidates};
  api->free_context(&context);
  return page;
}

}  // namespace

bool DeleteCandidateOnCurrentPage(RimeApi* api, RimeSessionId session, std::size_t index) {
  if (!api || !RIME_API_AVAILABLE(api, delete_candidate_on_current_page))
    return false;
  PageHighlight page = Highlight(api, session);
  if (index >= static_cast<std::size_t>(page.count))
    return false;
  const int target = static_cast<int>(index);
  // Each key moves the highlight by one; a page is short, so the walk is bounded by its length.
  for (int steps = page.count; steps > 0 && page.count > 0 && page.highlighted != target; --steps) {
    api->process_key(session,
                     page.highlighted < target ? platform::kKeySymDown : platform::kKeySymUp, 0);
    page = Highlight(api, session);
  }
  if (page.highlighted != target)
    return false;
  return api->delete_candidate_on_current_page(session, index);
}

}  // namespace tolvane::rime
