#pragma once

// The output context the front end hands to the table engine's output macros.

#include "core/table/output/output_context.h"

namespace tolvane::frontend {

// A context whose random source is a linear-congruential engine it holds (seeded from the
// system's random device) and whose clock is TLNativeOutputClock. `afterDigit` and `lastText`
// are left empty: the engine's post-processor fills them in. Never fails.
core::OutputContext TLNativeOutputContext();

}  // namespace tolvane::frontend
