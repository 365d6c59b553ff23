/*
 * Computes scroll measures: a visible height of 5 still allows 1, and offset 50 with content 120
 * in a clip of 100 becomes 20.
 */
#include "frontend/candidates/candidate_viewport.h"

#include <algorithm>

namespace tolvane {

double candidateViewportLimit(double visibleHeight) {
  return std::max(visibleHeight - kCandidateViewportMargin, 1.0);
}

double restoredScrollOffset(double offset, double contentHeight, double clipHeight) {
  double room = std::max(contentHeight - clipHeight, 0.0);
  return std::min(std::max(offset, 0.0), room);
}

}  // namespace tolvane
