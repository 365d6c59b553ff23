#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/table/output/post_process_result.h"

namespace tolvane::core {

// What the owner of an upper-case composition provides. Both are required.
struct UpperCaseServices {
  // The text to commit for a collected text.
  std::function<std::u16string(std::u16string_view collected)> commit;
  // Whether the collected text is a number that may go on with "," or ".".
  std::function<bool(std::u16string_view collected)> numericPrefix;
};

// Services whose commit runs `command` for a timer command (committing nothing), commits
// `convert` of an amount and any other text unchanged. Throws std::invalid_argument
// "Uppercase command services are required" when either is missing.
UpperCaseServices MakeUpperCaseServices(std::function<std::u16string(std::u16string_view)> convert,
                                        std::function<void(std::u16string_view)> command);
// The same with ConvertUpperCaseCurrency as `convert`.
UpperCaseServices MakeUpperCaseServices(std::function<void(std::u16string_view)> command);

// Upper-case entry: a capital letter opens it, letters, digits and a few punctuation marks are
// collected, and the collected text is committed through the services when the entry ends.
class UpperCaseComposition {
 public:
  // Throws std::invalid_argument when a service is missing.
  explicit UpperCaseComposition(UpperCaseServices services);

  // `letter` must be "A" to "Z" (std::invalid_argument otherwise).
  PostProcessResult Start(char16_t letter);
  // One key while active (std::logic_error when not); `tabClear` lets Tab drop the entry.
  // A key it does not take gives a result with every field false or empty.
  PostProcessResult KeyDown(std::int32_t virtualKey, bool shift, bool tabClear);
  // Commits the collected text followed by `suffix` and ends the entry.
  PostProcessResult Complete(std::u16string_view suffix);
  // The current state with a given commit text.
  PostProcessResult State(std::u16string commit) const;

  const std::u16string& Buffer() const { return buffer_; }
  bool Active() const { return !buffer_.empty(); }
  // Ends the entry without committing; the services stay.
  void Clear() { buffer_.clear(); }

 private:
  UpperCaseServices services_;
  std::u16string buffer_;  // empty when upper-case entry is not active
};

}  // namespace tolvane::core
