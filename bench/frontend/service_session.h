#pragma once

// The measures of the running program, taken inside the private desktop session that
// scripts/run gives a command: the service's resident memory once its built-in schemas are
// prepared, its CPU time per key, and the characters lost or doubled when keys arrive through
// IBus at full speed.

namespace tolvane::bench {

// Inside the session: measures and prints lost_without_input_method (the same keys typed into
// the window with IBus bypassed: what X itself drops), service_resident_mib and
// service_peak_mib (the service's resident memory once its built-in schemas and sentence data
// are prepared, and the most it held until then), lost_or_doubled_table, then cpu_per_key_ms
// (the service's CPU time over a burst of 10,000 table keys, per key), daemon_cpu_per_key_ms
// (the IBus daemon's over the same keys, which it only routes) and
// burst_10000_lost_or_garbled (the characters that burst lost, doubled or put out of order),
// lost_or_doubled_sentence and the sum lost_or_doubled of the two 5,000-key runs, then
// key_round_trip_p50_ms and _p99_ms (see key_round_trip.h) and the same
// key_round_trip_without_engine_ figures; the exit status of the measuring.
int MeasureService();

}  // namespace tolvane::bench
