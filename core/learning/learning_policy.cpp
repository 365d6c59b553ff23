/*
 * Classes a policy by its leading text alone; one that matches no listed prefix is neither retired
 * nor current.
 */
#include "core/learning/learning_policy.h"

namespace tolvane::core {

bool IsRetiredLearningPolicy(std::u16string_view policy) {
  return policy.starts_with(u"fusion-v1|") || policy.starts_with(u"exact-correction-v1|");
}

bool IsCurrentLearningPolicy(std::u16string_view policy) {
  return policy.starts_with(u"macos-sentence-v1|") ||
         policy.starts_with(u"single-code-space-v1|macos-sentence-v1|");
}

}  // namespace tolvane::core
