#pragma once

// What the Rime bridge tests share: a temporary data root, file writing, the catalog's
// naming installed into the bridge, and waiting for the engine to leave the working state.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/temporary_folder.h"

namespace tolvane::rime::testing {

using TempFolder = test_support::TemporaryFolder;

void WriteText(const std::filesystem::path& path, std::string_view text);
std::string ReadText(const std::filesystem::path& path);
// The bundle's Rime folder made by the build.
std::filesystem::path BundleRimeFolder();
// Debian's shared Rime data (third-party schemas dropped in by the tests).
std::filesystem::path SystemRimeData();

// Runs the main loop until the engine is no longer working; false on timeout.
bool WaitWhileWorking();
// Runs the main loop until `condition` holds (at most a minute).
bool WaitFor(const std::function<bool()>& condition);

// A started bridge over a fresh data root: "<root>/码表/Rime" beside the bundle's Rime folder.
class RimeBridgeTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Starts the engine and waits for the first deployment to end.
  void StartAndWait();
  std::filesystem::path user() const { return root_.path() / "码表" / "Rime"; }
  const std::filesystem::path& root() const { return root_.path(); }

 private:
  TempFolder root_;
};

}  // namespace tolvane::rime::testing
