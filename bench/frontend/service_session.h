#pragma once

// The measures of the running program, taken inside the private desktop session that
// scripts/run gives a command: the service's resident memory once its built-in schemas are
// prepared, and the characters lost or doubled when keys arrive through IBus at full speed.

namespace tolvane::bench {

// Inside the session: measures and prints lost_without_input_method (the same keys typed into
// the window with IBus bypassed: what X itself drops), service_resident_mib, then
// lost_or_doubled_table, lost_or_doubled_sentence and their sum lost_or_doubled; the exit
// status of the measuring.
int MeasureService();

}  // namespace tolvane::bench
