// TolvaneMaintenance: installs, inspects, repairs and removes the base program and the sentence
// extension. Success is exit 0 with one JSON object on standard output and nothing else there;
// whatever libraries print on standard error never changes that.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "maintenance/tool/component_operation.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/system_services.h"

namespace {

using tolvane::maintenance::Json;

int printJson(const Json& value, bool lineEnd) {
  const std::string text = value.dump() + (lineEnd ? "\n" : "");
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int run(const std::vector<std::string>& arguments) {
  namespace m = tolvane::maintenance;
  const m::MaintenanceServices services = m::SystemMaintenanceServices();
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::printf("%s\n", m::kUsageLine);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--input-source-state") {
    return printJson(m::Require(services.sourceState, "输入源查询")(), false);
  }
  if (arguments.size() == 2 && arguments[0] == "--select-enabled-source") {
    return printJson(m::Require(services.selectEnabledSource, "输入源选择")(arguments[1]), false);
  }
  if (!arguments.empty() && arguments[0] == "component") {
    m::InstallInterruptHandler();
    const Json report = m::TLComponentOperation({arguments.begin() + 1, arguments.end()}, services);
    return printJson(report, true);
  }
  m::Fail("请使用双包维护命令 component，或打开对应组件的维护程序。");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Maintenance failed: %s\n", error.what());
    return 1;
  }
}
