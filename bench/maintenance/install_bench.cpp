// The assembled base installer, installed and updated into a test home by the tool it carries.
// program_mib: the ELF executables and libraries installed in the home (target at most 20);
// installer_mib: the installer application (target at most 100); install_s and update_s: the
// dry run and the apply of a first install and of an update over it.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "maintenance/tool/path_rules.h"
#include "maintenance_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace mt = tolvane::maintenance::test;
using mt::Json;

constexpr double kMiB = 1024.0 * 1024.0;

std::string Installer() {
  const std::string command = std::string("\"") + TOLVANE_CMAKE + "\" --build \"" +
                              TOLVANE_BUILD_DIR + "\" --target tolvane_packages >&2";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("the packages could not be assembled");
  return std::string(TOLVANE_BUILD_DIR) + "/packages/栖桐输入法安装.app";
}

bool IsElf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[4] = {};
  return file.read(magic, 4) && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' &&
         magic[3] == 'F';
}

double ElfMib(const std::string& root) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink() && IsElf(entry.path()))
      bytes += entry.file_size();
  }
  return static_cast<double>(bytes) / kMiB;
}

// Seconds for a dry run and its apply with the installer's own tool.
double InstallSeconds(const std::string& installer, const mt::TestHome& home) {
  const std::string tool = installer + "/Contents/Helpers/TolvaneMaintenance";
  const std::vector<std::string> dry = {tool,      "component",   "install",  "--package",
                                        installer, "--test-root", home.path()};
  const auto start = std::chrono::steady_clock::now();
  home.handOver();
  const mt::ToolRun plan = mt::RunCommand(dry);
  if (plan.exitCode != 0)
    throw std::runtime_error("dry run failed: " + plan.err);
  std::vector<std::string> apply = dry;
  apply.insert(apply.end(), {"--apply", "--expected-plan", Json::parse(plan.out).dump()});
  const mt::ToolRun applied = mt::RunCommand(apply);
  if (applied.exitCode != 0)
    throw std::runtime_error("install failed: " + applied.err);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  try {
    const std::string installer = Installer();
    mt::TestHome home;
    const double install = InstallSeconds(installer, home);
    const double program = ElfMib(home.path());  // before an update adds its backup
    const double update = InstallSeconds(installer, home);
    std::printf("program_mib %.1f\n", program);
    std::printf("installer_mib %.1f\n",
                static_cast<double>(tolvane::maintenance::TreeBytes(installer)) / kMiB);
    std::printf("install_s %.2f\n", install);
    std::printf("update_s %.2f\n", update);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_install: %s\n", error.what());
    return 1;
  }
}
