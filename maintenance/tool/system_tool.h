#pragma once

// Running a system tool: always an argument vector, never a shell line.

#include <optional>
#include <string>
#include <vector>

namespace tolvane::maintenance {

struct ToolOutput {
  int exitStatus = -1;  // -1 when the tool did not exit normally
  std::string output;
};

// Starts `tool` with `arguments`, its standard output (with `withErrors` its standard error as
// well) into one pipe, reads it to its end and waits for the exit. Nothing when it cannot start;
// `startError`, when given, then holds the errno.
std::optional<ToolOutput> Capture(const std::string& tool,
                                  const std::vector<std::string>& arguments, bool withErrors,
                                  int* startError = nullptr);

// Starts `tool` with `arguments`, standard output and standard error joined into one pipe, reads
// it to its end and waits for the exit; returns the output. A start failure gives the system
// error's text; a non-zero exit the output ("System tool failed" when it is not UTF-8).
std::string Run(const std::string& tool, const std::vector<std::string>& arguments);

}  // namespace tolvane::maintenance
