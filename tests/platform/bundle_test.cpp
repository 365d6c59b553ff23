/*
 * Checks how a program finds its own bundle and how messages reach the system log. The bundle
 * tests go from pure path matching to the running process and then to an override that replaces
 * its bundle. The log tests install a capture, log through it and compare what arrived. Override
 * and capture both outlast the call that sets them, so each test clears what it set.
 */
#include "platform/bundle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_log.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(BundleTest, TheBundleIsFoundAroundItsProgram) {
  // The program must sit in Contents/MacOS inside the bundle; a path lacking either folder gives
  // an empty result.
  struct Case {
    const char* executable;
    const char* bundle;
  } cases[] = {
      {"/opt/x/Tolvane.app/Contents/MacOS/Tolvane", "/opt/x/Tolvane.app"},
      {"/opt/栖桐安装与维护.app/Contents/MacOS/TolvaneInstaller", "/opt/栖桐安装与维护.app"},
      {"/usr/bin/Tolvane", ""},
      {"/opt/x/Contents/Tolvane", ""},
      {"/opt/x/MacOS/Tolvane", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BundlePathForExecutable(c.executable), fs::path(c.bundle)) << c.executable;
  }
}

TEST(BundleTest, TheOverrideStandsInForTheRunningProgramsBundle) {
  EXPECT_EQ(ExecutablePath().filename(), "platform_bundle_test");
  EXPECT_EQ(ExecutablePathOfProcess(static_cast<int>(::getpid())), ExecutablePath());
  // An id that belongs to no process yields an empty path.
  EXPECT_TRUE(ExecutablePathOfProcess(-1).empty());
  EXPECT_TRUE(BundlePath().empty()) << "tests do not run inside a bundle";
  EXPECT_TRUE(BundleResourcesPath().empty());

  SetBundlePathOverride("/build/Tolvane.app");
  EXPECT_EQ(BundleResourcesPath(), fs::path("/build/Tolvane.app/Contents/Resources"));
  EXPECT_EQ(BundleInfoPath(), fs::path("/build/Tolvane.app/Contents/Info.plist"));
  SetBundlePathOverride({});
  EXPECT_TRUE(BundlePath().empty());
}

TEST(SystemLogTest, ACaptureReceivesMessagesFromAnyThread) {
  std::mutex mutex;
  std::vector<std::string> captured;
  SetSystemLogCapture([&](const std::string& message) {
    // The capture can be entered from the worker's thread as well as this one, so the vector needs
    // the lock.
    std::lock_guard lock(mutex);
    captured.push_back(message);
  });
  LogToSystem("Tolvane pinyin table preparation failed");
  std::thread worker([] { LogToSystem("Tolvane: a bundled schema is unavailable"); });
  // Joining first ensures the second message has arrived before the capture is removed and the
  // vector is read.
  worker.join();
  SetSystemLogCapture({});
  EXPECT_EQ(captured, (std::vector<std::string>{"Tolvane pinyin table preparation failed",
                                                "Tolvane: a bundled schema is unavailable"}));
}

// A swallowed exception is logged with its message, whatever its type.
TEST(SystemLogTest, ACaughtExceptionIsLoggedWithItsMessage) {
  struct Case {
    std::function<void()> fail;
    std::string logged;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("disk full"); }, "Tolvane: saving failed: disk full"},
      {[] { throw 7; }, "Tolvane: saving failed: an exception of no standard type"},
  };
  for (const Case& expected : cases) {
    std::vector<std::string> captured;
    SetSystemLogCapture([&](const std::string& message) { captured.push_back(message); });
    try {
      expected.fail();
    } catch (...) {
      // Receives only the prefix, so it has to be called inside the handler, while the exception
      // is still current.
      LogCaughtException("Tolvane: saving failed");
    }
    // The capture refers to this iteration's vector and must go before that vector does.
    SetSystemLogCapture({});
    EXPECT_EQ(captured, std::vector<std::string>{expected.logged});
  }
}

}  // namespace
}  // namespace tolvane::platform
