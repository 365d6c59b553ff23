/*
 * Supplies the wizard tests with two ways to run the tool. The fake runner only queues each
 * request in a FakeRuns shared with the test, which later completes the newest one through answer
 * or fail. Completing with no request waiting throws. The other way is a command line for the real
 * program, confined to a test home.
 */
#include "wizard_fixture.h"

#include <unistd.h>

#include <stdexcept>

namespace tolvane::maintenance::wizard::test {
namespace {

class FakeRunner final : public ToolRunner {
 public:
  explicit FakeRunner(std::shared_ptr<FakeRuns> runs) : runs_(std::move(runs)) {}
  void run(const std::vector<std::string>& arguments, std::function<void()> registering,
           std::function<void(RunResult)> done) override {
    runs_->calls.push_back({arguments, std::move(registering), std::move(done)});
  }
  bool interrupt() override {
    ++runs_->interrupts;
    return true;
  }

 private:
  std::shared_ptr<FakeRuns> runs_;
};

}  // namespace

void FakeRuns::answer(const Json& report) {
  if (calls.empty() || !calls.back().done)
    throw std::logic_error("no request is waiting");
  // Taken out and cleared before the call: the callback may start another run, which grows calls,
  // and a second answer to the same request must throw.
  auto done = std::move(calls.back().done);
  calls.back().done = nullptr;
  done({report, {}});
}

void FakeRuns::fail(const std::string& error) {
  if (calls.empty() || !calls.back().done)
    throw std::logic_error("no request is waiting");
  auto done = std::move(calls.back().done);
  calls.back().done = nullptr;
  done({std::nullopt, error});
}

std::unique_ptr<ToolRunner> MakeFakeRunner(std::shared_ptr<FakeRuns> runs) {
  return std::make_unique<FakeRunner>(std::move(runs));
}

ToolCommand RealToolOn(const std::string& home) {
  ToolCommand command;
  // setpriv goes in front of the tool and also drops the superuser's supplementary groups.
  if (geteuid() == 0)
    command.program = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  command.program.push_back(TOLVANE_MAINTENANCE_PROGRAM);
  command.trailing = {"--test-root", home};
  return command;
}

}  // namespace tolvane::maintenance::wizard::test
