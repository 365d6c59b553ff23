#pragma once

// One run of the maintenance tool at a time, as a child process: "component" and the request's
// arguments, "TL_MAINTENANCE_PROGRESS=1" in its environment. Standard output carries only the
// report, so it is read apart from standard error: whatever a library prints there can never
// spoil a committed run's report. A "TL_REGISTER_INPUT" line on standard error is stripped and
// announced; on exit status 0 standard output is the one JSON report, any other outcome shows
// both outputs as the error text.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::maintenance::wizard {

using Json = nlohmann::json;

inline constexpr std::string_view kRegisterMarker = "TL_REGISTER_INPUT\n";

// Exactly one of the two is meaningful: a report, or an error text (which may be empty).
struct RunResult {
  std::optional<Json> report;
  std::string error;
};

// Removes the first whole line of standard error that is the marker; true when it did.
bool StripRegisterMarker(std::string& err);
// The result of a finished run from its outputs (marker already stripped) and exit status.
RunResult ReadToolOutput(const std::string& out, const std::string& err, int exitStatus);

// How the tool is started: the program words (the tool, or a launcher and the tool), then
// "component", the request, then `trailing` (for instance an isolated test home).
struct ToolCommand {
  std::vector<std::string> program;
  std::vector<std::string> trailing;
};

// Starts and follows runs; the wizard's model talks only to this interface.
class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // Starts one run; `registering` is called when the marker arrives, `done` once at the end.
  // Both are called on the main queue.
  virtual void run(const std::vector<std::string>& arguments, std::function<void()> registering,
                   std::function<void(RunResult)> done) = 0;
  // Asks the running tool to stop (SIGUSR1); false when no run is in progress.
  virtual bool interrupt() = 0;
};

// The real runner: a child process read on a worker thread, results posted to the main queue.
std::unique_ptr<ToolRunner> MakeProcessToolRunner(ToolCommand command);

// Runs a system tool to its end with one pipe for both outputs: empty on exit status 0, else
// its output (or "系统工具执行失败。" when that is not UTF-8, or the launch error).
std::string TaskOutput(const std::vector<std::string>& command, std::string* output = nullptr);

}  // namespace tolvane::maintenance::wizard
