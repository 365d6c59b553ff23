// The plan of each action on an isolated home: where an install goes and what it refuses, and
// which paths a removal takes, keeps or cannot confirm.

#include "maintenance/tool/maintenance_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "maintenance/tool/component_operation.h"
#include "maintenance/tool/transaction.h"
#include "maintenance_fixture.h"
#include "tests/support/home_folders.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

using test::kState;

// The state an earlier install would leave is written here by hand, as receipts, markers and
// bundles, so a test can set up cases a normal run would not produce, such as a receipt without
// its marker.
class PlanTest : public ::testing::Test {
 protected:
  // `installed` makes the root it is given but not the state folder its receipt goes to, so that
  // folder has to exist beforehand. The package is the one `install` names.
  void SetUp() override {
    test::MakeInstaller(home / "pkg/Base.app", "base", "1.0");
    fs::create_directories(home / kState);
  }

  // The plan of `arguments` (the words after "component"), or the refusal's text.
  Json plan(std::vector<std::string> arguments, std::string* error = nullptr) const {
    // The isolated home is added to every list, so no plan made through this helper looks at the
    // home of the account running the tests.
    arguments.insert(arguments.end(), {"--test-root", home.path()});
    // Parsing stands outside the `try`: a mistyped option throws out of the helper and fails the
    // test instead of passing for a refusal. Only what `Installation` or `Plan` throws becomes
    // refusal text.
    const Json options = ParseOptions(arguments);
    try {
      return Plan(Installation(options), options, MaintenanceServices());
    } catch (const std::exception& failure) {
      // Without `error` the text is dropped and the caller sees only a null Json.
      if (error != nullptr)
        *error = failure.what();
      return Json();
    }
  }
  // The result is empty when the plan was made, so comparing it with an expected message also
  // catches a plan that should have been refused.
  std::string refusal(const std::vector<std::string>& arguments) const {
    std::string error;
    plan(arguments, &error);
    return error;
  }
  // A receipt of `kind` with the root and its marker, as an install leaves them.
  void installed(const std::string& kind, const std::string& root, bool marker = true) const {
    // Receipt and marker carry the same component, root and id, for instance "ID-base" in both.
    // With `marker` false the root folder is still made, but only the receipt ties it to the
    // component.
    const Json receipt = {{"component", kind},
                          {"version", "1.0"},
                          {"root", root},
                          {"id", "ID-" + kind},
                          {"installed", true}};
    WritePlist(receipt, home / (std::string(kState) + "/" + kind + ".plist"));
    fs::create_directories(root);
    if (marker) {
      WritePlist({{"component", kind}, {"root", root}, {"id", "ID-" + kind}},
                 root + "/.tolvane-component.plist");
    }
  }
  // No component is named; the tests expect the base's plan from these words.
  std::vector<std::string> install(const std::string& directory) const {
    return {"install", "--package", home / "pkg/Base.app", "--directory", directory};
  }

  test::TestHome home;
};

TEST_F(PlanTest, InstallRefusals) {
  const std::string data = home / "Data/Tolvane";
  WriteFile(data + "/config.txt", "");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {"no package", {"install"}, "请选择对应组件的栖桐安装程序。"},
      {"inside the extension", install(home / "Ext/整句扩展/base"), "基础数据不能放在整句扩展内。"},
      {"inside the old root", install(data + "/sub"), "新旧目录不能相互包含。"},
      {"around the old root", install(home / "Data"), "新旧目录不能相互包含。"},
      {"full folder for an update", install(home / "Full"), "目标目录已有文件，请选择空目录。"},
  };
  // The table above holds only words and paths, so the state can be laid down after it; it must be
  // complete before the loop makes the first plan. With the base registered at Data/Tolvane, the
  // target Data/Tolvane/sub lies inside the old root and the target Data lies around it.
  installed("sentence", home / "Ext/整句扩展");
  installed("base", data);
  // Full is neither inside nor around a registered root, so the file in it is what gets it
  // refused.
  WriteFile(home / "Full/x", "x");
  for (const auto& c : cases)
    EXPECT_EQ(refusal(c.arguments), c.error) << c.what;
}

TEST_F(PlanTest, AForeignProgramInThePlaceOfOursIsRefused) {
  // The bundle stands exactly where the program goes, but its identifier is another's. The target
  // folder New does not exist, so it gives no reason of its own for a refusal.
  test::MakeBundle(home / test_support::HomeRelative().program, "org.example.other", "1");
  EXPECT_EQ(refusal(install(home / "New")), "程序位置包含身份不明的应用。");
}

// A folder with files in it is refused as a new target, but this one is the root the base's
// receipt still names, even with `installed` false. There is no marker in it, so the receipt alone
// is enough to take it back.
TEST_F(PlanTest, AKeptRootIsTakenBackWithoutConfirmation) {
  const std::string kept = home / "Kept";
  WriteFile(kept + "/config.txt", "mine");
  WritePlist({{"component", "base"}, {"version", "1.0"}, {"root", kept}, {"installed", false}},
             home / (std::string(kState) + "/base.plist"));
  const Json planned = plan(install(kept));
  EXPECT_EQ(planned["destination"], kept);
  EXPECT_FALSE(planned.contains("needs_directory_confirmation"));
  EXPECT_TRUE(planned["payload_hash"].is_string());
}

TEST_F(PlanTest, AMovedBaseListsWhatStaysBehindInOrder) {
  const std::string old = home / "Old";
  installed("base", old);
  // Five items go in and three are expected back: config.txt and 码表 are left out, as is the marker
  // `installed` wrote. The names are created out of order on purpose of the check below, which
  // wants byte order, capitals first: Notes, aa.txt, zz.txt.
  for (const std::string name : {"zz.txt", "码表", "config.txt", "Notes", "aa.txt"})
    WriteFile(old + "/" + name, "x");
  const Json planned = plan(install(home / "New/Tolvane"));
  EXPECT_EQ(planned["destination"], home / "New/Tolvane");
  EXPECT_EQ(planned["left_at_previous_root"],
            Json::array({old + "/Notes", old + "/aa.txt", old + "/zz.txt"}));
}

TEST_F(PlanTest, BaseInventoryKeepsBackupsAndForeignFilesAndSkipsTheExtension) {
  const std::string data = home / "Data";
  installed("base", data);
  // The extension's root lies inside the base's data folder. The lists below are compared whole,
  // so its path turning up in either would fail the test.
  installed("sentence", data + "/整句扩展");
  for (const std::string name : {"config.txt", "mine.txt", "备份/old.txt", "码表/a.txt"})
    WriteFile(data + "/" + name, "x");
  const std::string marker = data + "/.tolvane-component.plist";
  const std::string receipt = home / (std::string(kState) + "/base.plist");
  const std::string entry = home / (test_support::HomeRelative().programs + "/栖桐输入法维护.app");
  test::MakeBundle(entry, "org.tolvane.maintenance.base", "1.0");
  // `--purge` moves just the purgeable paths from one list to the other: 3 removed and 4 kept
  // without it, 5 removed and 2 kept with it. The file mine.txt and the backups are kept both
  // times.
  for (const bool purge : {false, true}) {
    std::vector<std::string> arguments = {"clean"};
    if (purge)
      arguments.push_back("--purge");
    const Json inventory = plan(arguments)["inventory"];
    const Json purgeable = {data + "/config.txt", data + "/码表"};
    // The purgeable list is the same whether or not a purge was asked for, and it is compared in
    // its own order.
    EXPECT_EQ(inventory["purgeable"], purgeable);
    Json remove = {entry, marker, receipt};
    Json keep = {data + "/mine.txt", data + "/备份"};
    for (const auto& path : purgeable)
      (purge ? remove : keep).push_back(path);
    // Sorting both sides compares these two lists by content, whatever order the plan gives them
    // in.
    std::sort(remove.begin(), remove.end());
    std::sort(keep.begin(), keep.end());
    Json removed = inventory["remove"], kept = inventory["keep"];
    std::sort(removed.begin(), removed.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(removed, remove) << purge;
    EXPECT_EQ(kept, keep) << purge;
    EXPECT_EQ(inventory["unconfirmed"], Json::array()) << purge;
  }
}

TEST_F(PlanTest, AnUninstallListsTheReceiptEvenWhenTheRootIsGone) {
  for (const std::string kind : {"base", "sentence"}) {
    const std::string receipt = home / (std::string(kState) + "/" + kind + ".plist");
    // The root under Gone is never created, so the receipt is the one thing left to remove, and
    // the plan must list it without asking for another action first.
    WritePlist({{"component", kind},
                {"version", "1.0"},
                {"root", home / ("Gone/" + kind)},
                {"installed", false}},
               receipt);
    const Json planned = plan({"uninstall", "--component", kind});
    EXPECT_FALSE(planned.contains("required_action")) << kind;
    EXPECT_EQ(planned["inventory"]["remove"], Json::array({receipt})) << kind;
  }
}

TEST_F(PlanTest, CleanTakesOurStagesAndTheInstallerOnlyWhenNothingElseNeedsIt) {
  const std::string stages =
      home / (test_support::HomeRelative().programs + "/.TolvaneMaintenance");
  // Ownership goes by the bundle's identifier, not by its place: stage-1 carries one of ours,
  // stage-2 another's, and notes is no bundle at all. Only the first may be removed.
  test::MakeBundle(stages + "/stage-1", "org.tolvane.inputmethod.Tolvane", "1");
  test::MakeBundle(stages + "/stage-2", "org.example.other", "1");
  WriteFile(stages + "/notes", "x");
  const std::string backups = home / test_support::HomeRelative().backups;
  fs::create_directories(backups);
  const std::string installer =
      home / (test_support::HomeRelative().programs + "/栖桐安装与维护.app");
  test::MakeBundle(installer, "org.tolvane.installer", "1");
  // This looks for one exact path, so other entries may stand in the list beside it.
  const auto listed = [&](const Json& inventory, const char* list, const std::string& path) {
    const Json& paths = inventory[list];
    return std::find(paths.begin(), paths.end(), Json(path)) != paths.end();
  };

  Json inventory = plan({"clean"})["inventory"];
  EXPECT_TRUE(listed(inventory, "remove", stages + "/stage-1"));
  EXPECT_TRUE(listed(inventory, "keep", stages + "/stage-2"));
  EXPECT_TRUE(listed(inventory, "keep", stages + "/notes"));
  EXPECT_TRUE(listed(inventory, "remove", backups));
  EXPECT_TRUE(listed(inventory, "remove", installer));
  EXPECT_FALSE(listed(plan({"uninstall"})["inventory"], "remove", stages + "/stage-1"))
      << "stages are a clean's alone";

  // A receipt without a marker already counts as an extension that needs the installer. Cleaning
  // the base alone must then keep it, while cleaning both with the full scope leaves nothing that
  // needs it.
  installed("sentence", home / (test_support::HomeRelative().data + "/整句扩展"), false);
  EXPECT_TRUE(listed(plan({"clean"})["inventory"], "keep", installer)) << "the extension needs it";
  EXPECT_TRUE(listed(plan({"clean", "--component", "both", "--scope", "all"})["inventory"],
                     "remove", installer));
  // The same request listed this path for removal a moment ago; with a foreign bundle there, it
  // must be kept.
  fs::remove_all(installer);
  test::MakeBundle(installer, "org.example.other", "1");
  EXPECT_TRUE(listed(plan({"clean", "--component", "both", "--scope", "all"})["inventory"], "keep",
                     installer));
}

}  // namespace
}  // namespace tolvane::maintenance
