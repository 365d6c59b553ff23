#pragma once

// The time an application waits for the answer to one key when its input module asks the IBus
// daemon and waits, as GTK's does in the session: measured with an input context of our own,
// once with the focus (the daemon asks the current engine) and once without (no engine: the
// daemon answers itself, the floor under any engine's figure).

#include <optional>

namespace tolvane::bench {

struct RoundTrip {
  double p50Ms = 0;
  double p99Ms = 0;
};

// Press and release of a short code and Space, `keys` times over; none without a daemon.
std::optional<RoundTrip> MeasureKeyRoundTrip(bool focused, int keys);

}  // namespace tolvane::bench
