/*
 * Checks that desktop actions reach the services that carry them out, and that what cannot be done
 * comes back as false. The fixture installs recording services: folders passed for opening land in
 * opened_ and requested windows in shown_. The tests compare these lists as well as the results,
 * so an action that succeeds at the wrong place is noticed too. The manual's text is checked apart
 * from the fixture, with a folder of its own.
 */
#include "frontend/urls/management_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/urls/manual_window.h"
#include "skins/library/skin_library.h"
#include "urls_fixture.h"

namespace tolvane::frontend {
namespace {

namespace fs = std::filesystem;

// Without a catalog the data root is the skin library's; folders "open" into a list.
class ManagementURLs : public ::testing::Test {
 protected:
  ManagementURLs() {
    skin::TLConfigureSkinLibrary({.bundleResources = [] { return fs::path(); },
                                  .dataRoot = [this] { return root(); },
                                  .newUuid = {},
                                  .displayOrder = {}});
    DesktopServices services;
    services.openFolder = [this](const fs::path& folder) {
      // Recorded before the answer is given, so a refused opening is counted as well.
      opened_.push_back(folder);
      return opens_;
    };
    services.showSettings = [this] { shown_.push_back("settings"); };
    services.showSkinResources = [this] { shown_.push_back("support"); };
    TLSetDesktopServices(std::move(services));
  }
  ~ManagementURLs() override {
    // The installed callbacks capture this fixture, so both sets are replaced before its members
    // are destroyed.
    TLSetDesktopServices({});
    skin::TLConfigureSkinLibrary({});
  }

  // The fixture does not create this folder, so opening it has to make the root as well.
  fs::path root() const { return temp_.path() / "data root"; }

  testing::TempDir temp_;
  std::vector<fs::path> opened_;
  std::vector<std::string> shown_;
  // The answer of the openFolder service; false plays a file manager that refuses.
  bool opens_ = true;
};

TEST_F(ManagementURLs, GlobalFoldersAreCreatedAndShown) {
  const std::vector<std::pair<const char*, fs::path>> cases = {
      {"folder", root()},
      {"tables-folder", root() / "码表"},
      {"rime-folder", root() / "码表/Rime"},
  };
  for (const auto& [action, folder] : cases) {
    // Emptied for each case, so the comparison below also proves that the folder was opened
    // exactly once.
    opened_.clear();
    platform::Error error;
    EXPECT_TRUE(TLOpenDesktopFolder(action, std::nullopt, &error)) << action << error.message;
    EXPECT_TRUE(fs::is_directory(folder)) << action;
    EXPECT_EQ(opened_, std::vector<fs::path>{folder}) << action;
  }
}

TEST_F(ManagementURLs, FailuresAreReportedNotShown) {
  // The file manager refuses.
  opens_ = false;
  // The folder reaches the service once, yet the result is false because the service's answer
  // decides it. A null error pointer is accepted here.
  EXPECT_FALSE(TLOpenDesktopFolder("tables-folder", std::nullopt, nullptr));
  EXPECT_EQ(opened_.size(), 1u);
  // The folder cannot be made: a file stands where it belongs.
  opens_ = true;
  opened_.clear();
  // A file under the folder's own name keeps the directory from being created. The call must then
  // explain itself in the error and must not reach the file manager.
  testing::WriteText(root() / "码表/Rime", "not a folder");
  platform::Error error;
  EXPECT_FALSE(TLOpenDesktopFolder("rime-folder", std::nullopt, &error));
  EXPECT_FALSE(error.message.empty());
  EXPECT_TRUE(opened_.empty());
  // Actions that are no folders, and a schema folder without a catalog.
  for (const char* action : {"settings", "manual", "bogus", "native-folder"})
    EXPECT_FALSE(TLOpenDesktopFolder(action, "桐码单字", nullptr)) << action;
  // None of the refused actions may have reached the service on its way to failing.
  EXPECT_TRUE(opened_.empty());
}

TEST_F(ManagementURLs, RequestsReachTheirWindowsAndUnknownOnesFail) {
  struct Case {
    DesktopRequest request;
    bool performed;
    std::vector<std::string> shown;
  };
  // Only requests whose window service is installed succeed; the others must fail without showing
  // anything.
  const std::vector<Case> cases = {
      {{"settings", {}}, true, {"settings"}},
      {{"support", {}}, true, {"support"}},
      {{"bogus", {}}, false, {}},
      // Schema actions need the catalog to list the schema.
      {{"add-word", "五笔86"}, false, {}},
      {{"export-table", "五笔86"}, false, {}},
      {{"native-folder", "五笔86"}, false, {}},
  };
  for (const Case& c : cases) {
    shown_.clear();
    EXPECT_EQ(TLPerformDesktopRequest(c.request), c.performed) << c.request.action;
    EXPECT_EQ(shown_, c.shown) << c.request.action;
  }
  // The export-table request that failed above must not leave an export marked as running.
  EXPECT_FALSE(TLDesktopExportRunning());
  // A window that the program does not hold is a failed request.
  TLSetDesktopServices({});
  EXPECT_FALSE(TLPerformDesktopAction("settings"));
}

TEST(ManualText, IsTheBundledManualOrANotice) {
  testing::TempDir temp;
  const std::string unreadable = "无法读取随程序安装的说明书。";
  EXPECT_EQ(TLManualText(temp.path()), unreadable);
  testing::WriteText(temp.path() / "说明书.txt", "栖桐\n");
  // The text comes back unchanged, its final newline included.
  EXPECT_EQ(TLManualText(temp.path()), "栖桐\n");
  // The bytes FF and FE cannot occur in UTF-8, so a file that exists but is not valid text gives
  // the same notice as a missing one.
  testing::WriteText(temp.path() / "说明书.txt", "\xff\xfe");
  EXPECT_EQ(TLManualText(temp.path()), unreadable);
}

}  // namespace
}  // namespace tolvane::frontend
