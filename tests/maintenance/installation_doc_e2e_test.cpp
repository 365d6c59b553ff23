// Every command of docs/installation.md, run as the page gives it: the build step in the build
// folder, the rest in a login-like session of its own (login_session_fixture.h), from a folder
// laid out as a clone with its "build/". Only "scripts/install" is not run: it refuses the
// superuser, and as any other account it builds the whole project in a build folder of its own
// (it cannot write the tests' build folder, whose CMake cache pins its path), before it runs
// these same commands. With every Debian and npm package present it needs neither sudo nor the
// network.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "login_session_fixture.h"
#include "maintenance_fixture.h"

namespace tolvane::maintenance::test {
namespace {

namespace fs = std::filesystem;

const std::string kPackage = std::string(TOLVANE_PACKAGES) + "/栖桐输入法安装.app";
const std::string kTool = std::string(TOLVANE_BUILD_DIR) + "/TolvaneMaintenance";
const std::string kPage = std::string(TOLVANE_SOURCE_DIR) + "/docs/installation.md";

// The commands of the page's code blocks (lines indented by four spaces), a line ending in "\"
// joined with the next.
std::vector<std::string> DocumentedCommands(const std::string& page) {
  std::ifstream in(page);
  std::vector<std::string> commands;
  bool continued = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("    ")) {
      continued = false;
      continue;
    }
    line = line.substr(line.find_first_not_of(' '));
    if (continued)
      commands.back() += "\n" + line;
    else
      commands.push_back(line);
    continued = line.ends_with("\\");
  }
  return commands;
}

bool builds(const std::string& command) {
  return command.starts_with("cmake ");
}
bool needsRoot(const std::string& command) {
  return command.starts_with("scripts/install");
}

// A clone's layout whose "build/" holds what the commands use: copies (the tool refuses a path
// through a symbolic link) or, for the build step, a link to the build folder itself.
std::string clone(const std::string& folder,
                  const std::vector<std::pair<std::string, std::string>>& items, bool linked) {
  for (const auto& [relative, target] : items) {
    const fs::path place = fs::path(folder) / relative;
    fs::create_directories(place.parent_path());
    if (linked)
      fs::create_symlink(target, place);
    else
      fs::copy(target, place, fs::copy_options::recursive);
  }
  return folder;
}

// A command of the page as a line of the script; a window it opens is awaited, then closed.
std::string scriptLine(const std::string& command) {
  if (command.find("TolvaneInstaller") == std::string::npos)
    return command + "\n";
  return "{ " + command.substr(0, command.find('#')) +
         "& } ; window=$!\n"
         "timeout 60 xdotool search --sync --onlyvisible --pid \"$window\" >/dev/null\n"
         "kill \"$window\"; wait \"$window\" || true\n";
}

class InstallationDocE2E : public LoginSessionTest {};

TEST_F(InstallationDocE2E, EveryCommandOfThePageRunsAsWritten) {
  const std::vector<std::string> commands = DocumentedCommands(kPage);
  ASSERT_GE(commands.size(), 8u);
  // Carried paths differ from the originals only inside the session.
  if (Carried(kPage) == kPage) {
    // The build step, by the build folder's owner: the build is up to date, so it only checks.
    const test_support::TemporaryFolder folder(TOLVANE_BUILD_DIR);
    const std::string root = clone(folder.path().string(), {{"build", TOLVANE_BUILD_DIR}}, true);
    for (const std::string& command : commands) {
      if (!builds(command))
        continue;
      const ToolRun built = RunCommand({"bash", "-ec", "cd '" + root + "'; " + command}, {}, true);
      EXPECT_EQ(built.exitCode, 0) << command << "\n" << built.err;
    }
  }
  if (LoginSessionTest::rerunInsideSession({kPackage, kTool, kPage}, 900))
    return;
  firstLogin();
  const std::string root = clone(Home() + "/clone",
                                 {{"build/TolvaneMaintenance", Carried(kTool)},
                                  {"build/packages/栖桐输入法安装.app", Carried(kPackage)}},
                                 false);
  std::string script = "set -e\ncd '" + root + "'\n";
  int run = 0;
  for (const std::string& command : DocumentedCommands(Carried(kPage))) {
    if (builds(command) || needsRoot(command))
      continue;
    script += "echo " + std::to_string(++run) + " >&2\n" + scriptLine(command);
  }
  const ToolRun ran = RunCommand({"bash", "-c", script});
  EXPECT_EQ(ran.exitCode, 0) << script << "\n" << ran.err;
  EXPECT_GE(run, 7);
  const ToolRun status = RunCommand({root + "/build/TolvaneMaintenance", "component", "status"});
  const Json report = Json::parse(status.out, nullptr, false);
  EXPECT_EQ(report["base"].value("installed", false), true) << status.out << status.err;
  EXPECT_EQ(report["base"].value("intact", false), true) << status.out;
}

}  // namespace
}  // namespace tolvane::maintenance::test
