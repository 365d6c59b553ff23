#pragma once

#include <string_view>

namespace tolvane::core {

// Policies of earlier learning rules: their rows are valid but carry no learning, and no event
// under one is ever written.
bool IsRetiredLearningPolicy(std::u16string_view policy);

// Policies of the present sentence learning; only snapshots holding events under one keep their
// events for remapping to a compatible policy.
bool IsCurrentLearningPolicy(std::u16string_view policy);

}  // namespace tolvane::core
