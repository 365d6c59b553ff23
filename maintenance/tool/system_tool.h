#pragma once

// Running a system tool: always an argument vector, never a shell line.

#include <string>
#include <vector>

namespace tolvane::maintenance {

// Starts `tool` with `arguments`, standard output and standard error joined into one pipe, reads
// it to its end and waits for the exit; returns the output. A start failure gives the system
// error's text; a non-zero exit the output ("System tool failed" when it is not UTF-8).
std::string Run(const std::string& tool, const std::vector<std::string>& arguments);

}  // namespace tolvane::maintenance
