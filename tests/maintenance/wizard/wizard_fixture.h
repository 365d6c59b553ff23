#pragma once

// A stand-in for the maintenance tool that records each request and answers when the test says,
// and the real tool run as an ordinary account on an isolated test home.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/wizard/tool_runner.h"

namespace tolvane::maintenance::wizard::test {

struct FakeRuns {
  struct Call {
    std::vector<std::string> arguments;
    std::function<void()> registering;
    std::function<void(RunResult)> done;
  };
  std::vector<Call> calls;
  int interrupts = 0;

  // The arguments of the request still waiting for an answer.
  const std::vector<std::string>& pending() const { return calls.back().arguments; }
  void answer(const Json& report);
  void fail(const std::string& error);
};

// A runner that forwards to `runs`, which the test keeps.
std::unique_ptr<ToolRunner> MakeFakeRunner(std::shared_ptr<FakeRuns> runs);

// The built tool on `home`: as "nobody" when the tests run as the superuser.
ToolCommand RealToolOn(const std::string& home);

}  // namespace tolvane::maintenance::wizard::test
