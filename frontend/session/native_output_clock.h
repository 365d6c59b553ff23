#pragma once

// The clock of the output macros: the current local time.

#include "core/table/output/output_context.h"

namespace tolvane::frontend {

// The current local time in the Gregorian calendar, with the weekday counted from 0 = Sunday and
// its full name in the user's locale. Never fails.
core::OutputClock TLNativeOutputClock();

}  // namespace tolvane::frontend
