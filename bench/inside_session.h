#pragma once

// The private desktop session of scripts/run, in which a benchmark measures the running
// program: the benchmark starts itself again inside it with an argument that says so.

#include <string>
#include <vector>

namespace tolvane::bench {

// Runs `self` with `insideArgument`, then `more`, through scripts/run, with its own home and
// settings in a temporary folder and the program of the bundle this benchmark was built with;
// the exit status of the run, -1 when it could not run.
int RunInsideSession(const std::string& self, const char* insideArgument,
                     const std::vector<std::string>& more = {});

}  // namespace tolvane::bench
