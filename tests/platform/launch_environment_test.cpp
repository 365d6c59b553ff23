// The service takes the session's IBUS_ENABLE_SYNC_MODE out of its own environment; the
// programs it starts, each way it starts them, get it back.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/default_applications.h"
#include "platform/detached_program.h"
#include "platform/input_method_server.h"
#include "platform_fixture.h"

namespace tolvane::platform::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Holds "true" before the service prepares itself, so a probe that writes "unset" was started
// without the variable being given back.
constexpr const char* kVariable = "IBUS_ENABLE_SYNC_MODE";
constexpr const char* kScheme = "x-tolvane-environment-probe";

// One way of starting a program. The start function tells whether the launch was accepted; what
// the program received is checked from its output file.
struct Launch {
  const char* name;
  std::function<bool(const fs::path& program)> start;
};

// A program that writes the variable as it got it, and a desktop entry that runs it for the
// probe's URL scheme.
fs::path WriteProbe(const TempDir& home, const std::string& name) {
  const fs::path out = home.path() / (name + ".out");
  // The script writes to a .part file and renames it, so the .out file appears with its content
  // complete. The ${NAME-unset} form gives "unset" when the variable does not exist, but an empty
  // text when it is set and empty.
  const fs::path program =
      home.write(name + ".sh", "#!/bin/sh\nprintf '%s' \"${" + std::string(kVariable) +
                                   "-unset}\" > '" + out.string() + ".part' && mv '" +
                                   out.string() + ".part' '" + out.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  // The entry lies under the folder that the test sets as XDG_DATA_HOME, where the lookup of
  // applications finds it. Its file name must be the program's stem plus .desktop, as the "url"
  // launch builds it that way.
  home.write("data/applications/" + name + ".desktop",
             "[Desktop Entry]\nType=Application\nName=probe\nExec=" + program.string() +
                 " %u\nMimeType=x-scheme-handler/" + kScheme + ";\n");
  return program;
}

// Waits for the file to exist, for at most 20 seconds. A program that never ran gives "no output",
// which fails the comparison with a readable text.
std::string WaitForOutput(const fs::path& program) {
  fs::path out = program;
  out.replace_extension(".out");
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(out) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  return fs::exists(out) ? ReadText(out) : "no output";
}

TEST(LaunchEnvironment, WhatTheServiceStartsGetsTheSessionsSyncMode) {
  const TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  ::setenv(kVariable, "true", 1);
  // Must come after the variable is set and before any launch, since this call takes the value out
  // of the environment.
  InputMethodServer::PrepareProcess();
  EXPECT_EQ(std::getenv(kVariable), nullptr) << "the service itself must not wait for itself";

  const Launch launches[] = {
      {"detached", [](const fs::path& program) { return StartDetachedProgram(program.string()); }},
      {"url",
       [](const fs::path& program) {
         // The probe has to be the scheme's default before the address is opened; the && keeps
         // that order and skips the opening if registering fails.
         return SetDefaultApplication((std::string("x-scheme-handler/") + kScheme).c_str(),
                                      (program.stem().string() + ".desktop").c_str()) &&
                OpenWithDefaultApplication(std::string(kScheme) + ":page");
       }},
  };
  for (const Launch& launch : launches) {
    SCOPED_TRACE(launch.name);
    // The launch name goes into the file names, so one launch cannot pass on the output of
    // another.
    const fs::path program = WriteProbe(home, launch.name);
    ASSERT_TRUE(launch.start(program));
    EXPECT_EQ(WaitForOutput(program), "true");
  }
}

}  // namespace
}  // namespace tolvane::platform::testing
