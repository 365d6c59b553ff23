#pragma once

// A login-like desktop session of the tests' own, for tests of the installed product: a fresh
// home outside the build folder, an X server, a window manager and a message bus, and IBus
// started the way a systemd user session starts it at login, with the environment of
// "environment.d". Installs and removals run the package's own maintenance tool, confirmed as
// the wizard confirms them.
//
// Run outside such a session, a test starts itself again inside one, as the account "nobody"
// when the tests run as the superuser (the tool refuses the superuser). What that account must
// run or read (the test itself, packages, helper programs) is carried into the session's home,
// as links to the same files, since the build folder may lie where it cannot reach.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "maintenance_fixture.h"

namespace tolvane::maintenance::test {

inline constexpr const char* kEngineName = "org.tolvane.inputmethod.Tolvane.Hans";

std::string Home();
// Where `path`, carried into the session, lies there.
std::string Carried(const std::string& path);
// The installed program and its executable in the session's home.
std::string InstalledProgram();
std::string InstalledExecutable();

std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> CurrentEnvironment();
// Starts `words` with `environment`, both output streams appended to `log`.
pid_t Spawn(std::vector<std::string> words, const std::vector<std::string>& environment,
            const std::string& log);
// Ends a child started by Spawn and waits for it.
void Stop(pid_t& child);

// The processes running the installed program.
std::vector<int> RunningPrograms();
// Those of them that serve (each kept by another, which serves nothing).
std::vector<int> RunningServices();

// A confirmed run of `package`'s own tool for `action`, as the wizard makes it: the plan, then
// the apply with that plan expected, `extra` added to both. The apply's report.
Json ApplyWithPackage(const std::string& package, const std::string& action,
                      const std::vector<std::string>& extra = {});

class LoginSessionTest : public ::testing::Test {
 protected:
  // Outside a session: this very test again inside one, in a fresh home outside the build,
  // with `carried` brought along, ended after `seconds`; returns true. Inside: returns false.
  bool rerunInsideSession(const std::vector<std::string>& carried, int seconds = 600);

  void SetUp() override;
  void TearDown() override;

  std::string log(const std::string& name) const;
  // IBus as the systemd user manager starts it: its service's command line, in the manager's
  // environment extended by the user's "environment.d" files.
  void login();
  // The account's first login: its own keyboard is its only input method, then login().
  void firstLogin();
  // The end of the session, as the user manager ends it: IBus ends, then every program of the
  // session is asked to end, and killed when it does not.
  void logout();

  pid_t windowManager_ = -1;
  pid_t daemon_ = -1;
};

}  // namespace tolvane::maintenance::test
