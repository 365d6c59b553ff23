// Every command of docs/installation.md, run as the page gives it: the build step in the build
// folder and "scripts/install" from the source folder, by the build folder's owner, the rest in
// a login-like session of its own (login_session_fixture.h), from a folder laid out as a clone
// with its "build/". "scripts/install" is given a home of its own (--home), whose owner
// installs: the superuser may build but not install, and no other account may write the build
// folder. With every Debian and npm package present it needs neither sudo nor the network.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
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
constexpr std::string_view kInstall = "scripts/install";
bool installs(const std::string& command) {
  return command.starts_with(kInstall);
}
// The same command for the account that owns `home`, installing there.
std::string forHome(const std::string& command, const std::string& home) {
  return std::string(kInstall) + " --home '" + home + "'" + command.substr(kInstall.size());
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
  if (command.find("TolvaneInstaller") == std::string::npos &&
      command.find("--wizard") == std::string::npos)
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
    // scripts/install, on a display of its own that the home's owner may use.
    const test_support::TemporaryFolder home("/tmp");
    HandOver(home.path().string());
    std::string script = "set -e\ncd '" + std::string(TOLVANE_SOURCE_DIR) +
                         "'\nexport TOLVANE_BUILD='" + TOLVANE_BUILD_DIR + "'\n";
    int run = 0;
    for (const std::string& command : commands) {
      if (!installs(command))
        continue;
      script += scriptLine(forHome(command, home.path().string()));
      ++run;
    }
    const ToolRun installed = RunCommand(
        {"xvfb-run", "-a", "-s", "-ac -screen 0 1280x800x24", "bash", "-c", script}, {}, true);
    EXPECT_EQ(installed.exitCode, 0) << script << "\n" << installed.err;
    EXPECT_EQ(run, 2);
    const ToolRun status =
        RunCommand({"env", "HOME=" + home.path().string(), kTool, "component", "status"});
    const Json report = Json::parse(status.out, nullptr, false);
    EXPECT_EQ(report["base"].value("installed", false), true) << status.out << status.err;
    EXPECT_EQ(report["base"].value("intact", false), true) << status.out;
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
    if (builds(command) || installs(command))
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
