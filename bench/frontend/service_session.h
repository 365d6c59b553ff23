#pragma once

// The measures of the running program, taken inside the private desktop session that
// scripts/run gives a command: the service's resident memory once its built-in schemas are
// prepared, and the characters lost or doubled when keys arrive through IBus at full speed.

#include <optional>

namespace tolvane::bench {

struct ServiceFigures {
  std::optional<double> residentMib;
  std::optional<long> lostOrDoubled;
};

// Runs this program again through scripts/run with `insideArgument`, with its own home and
// settings in a temporary folder; the exit status of the run.
int RunInsideSession(const char* self, const char* insideArgument);

// Inside the session: measures and prints service_resident_mib, then lost_or_doubled; the exit
// status of the measuring.
int MeasureService();

}  // namespace tolvane::bench
