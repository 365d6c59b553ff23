#include "maintenance/tool/model_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "maintenance/tool/path_rules.h"
#include "maintenance_fixture.h"
#include "platform/sha256.h"
#include "tests/support/home_folders.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;

const std::string kFivegram = "sentence-fivegram-mobile.bin";
const std::string kQwen = "sentence-qwen-q8.gguf";

class ModelInstallTest : public ::testing::Test {
 protected:
  ModelInstallTest() { writePackage(); }
  // This is apart from the constructor because the refusal test empties the home before each case
  // and needs the package and the state folder back.
  void writePackage() {
    Make(installation().stateFolder());
    test::WriteFile(home / ("pkg/Models/" + kFivegram), "five-gram model");
    test::WriteFile(home / ("pkg/Models/" + kQwen), "re-ranking model");
    test::WriteFile(home / "pkg/Licenses/Qwen3-LICENSE.txt", "qwen licence");
    test::WriteFile(home / "pkg/Licenses/llama.cpp-LICENSE.txt", "llama licence");
  }
  // A new object for each call means no test relies on what an earlier one may have read before
  // the receipt changed.
  Installation installation() const { return Installation(Json{{"test-root", home.path()}}); }
  std::string defaultRoot() const {
    return home / (test_support::HomeRelative().data + "/整句扩展");
  }
  ModelInstall package(const std::string& destination) const {
    Json files = Json::object();
    for (const auto& name : {kFivegram, kQwen})
      files[name] = platform::Sha256Hex(test::ReadFile(home / ("pkg/Models/" + name)));
    // In order: the models' folder, their digests by file name, the model format, the licences'
    // folder, the destination and the version.
    return {home / "pkg/Models", files, 1, home / "pkg/Licenses", destination, "2.0"};
  }
  // One committed run, or the refusal after its rollback.
  std::string install(const ModelInstall& models) {
    const Installation place = installation();
    // The old root has to be read before the install, after which the receipt names the new one.
    const std::string previous = place.root("sentence");
    Make(place.stateFolder());
    std::string error;
    {
      // The inner block ends the transaction object before `finish` takes up the same journal.
      Transaction transaction(place.journal(), Json::object());
      try {
        InstallModels(place, transaction, models);
        // The subfolders come before the root that holds them, so a removal going down the list
        // can find the root already empty. When the destination has not changed, these are the
        // folders in use, and their files must survive.
        transaction.field(
            "prune", Json::array({Join(previous, "Models"), Join(previous, "Licenses"), previous}));
        // This is set last: an exception from any step before it leaves the run uncommitted, and
        // `finish` then undoes it.
        transaction.field("committed", true);
      } catch (const std::exception& failure) {
        error = failure.what();
      }
    }
    Transaction::finish(place.journal());
    return error;
  }
  test::TestHome home;
};

TEST_F(ModelInstallTest, InstallsModelsLicencesAndAReceiptListingTheDigests) {
  const ModelInstall models = package(defaultRoot());
  ASSERT_EQ(install(models), "");
  const std::string root = defaultRoot();
  EXPECT_EQ(test::ReadFile(root + "/Models/" + kQwen), "re-ranking model");
  EXPECT_EQ(test::ReadFile(root + "/Licenses/Qwen3-LICENSE.txt"), "qwen licence");
  const Json receipt = installation().receipt("sentence");
  EXPECT_EQ(receipt["files"], models.files);
  EXPECT_EQ(receipt["model_format"], 1);
  EXPECT_EQ(receipt["root"], root);
  EXPECT_EQ(installation().status("sentence")["installed"], true);
  EXPECT_EQ(installation().status("sentence")["damaged"], false);
}

TEST_F(ModelInstallTest, ASecondInstallLeavesModelsInPlaceButRewritesTheRest) {
  ASSERT_EQ(install(package(defaultRoot())), "");
  struct stat first {};
  ASSERT_EQ(stat((defaultRoot() + "/Models/" + kQwen).c_str(), &first), 0);
  test::WriteFile(home / "pkg/Licenses/Qwen3-LICENSE.txt", "qwen licence, revised");
  ModelInstall again = package(defaultRoot());
  again.version = "2.1";
  ASSERT_EQ(install(again), "");
  struct stat second {};
  ASSERT_EQ(stat((defaultRoot() + "/Models/" + kQwen).c_str(), &second), 0);
  // An equal inode shows that the model is still the same file. Comparing contents could not tell
  // that from a fresh copy of the same bytes.
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(test::ReadFile(defaultRoot() + "/Licenses/Qwen3-LICENSE.txt"), "qwen licence, revised");
  EXPECT_EQ(installation().receipt("sentence")["version"], "2.1");
}

TEST_F(ModelInstallTest, RefusalsChangeNothing) {
  const struct {
    const char* what;
    std::function<void(ModelInstall&)> spoil;
    std::string error;
  } cases[] = {
      {"tampered model",
       [&](ModelInstall&) { test::WriteFile(home / ("pkg/Models/" + kQwen), "x"); },
       "模型校验失败：" + kQwen},
      {"digest missing", [](ModelInstall& m) { m.files.erase(kFivegram); },
       "模型校验失败：" + kFivegram},
      {"foreign model",
       [&](ModelInstall&) { test::WriteFile(defaultRoot() + "/Models/" + kQwen, "someone's"); },
       "已有未登记的模型：" + defaultRoot() + "/Models/" + kQwen},
      {"licence missing",
       [&](ModelInstall&) { fs::remove(home / "pkg/Licenses/llama.cpp-LICENSE.txt"); },
       "缺少模型许可：llama.cpp-LICENSE.txt"},
      {"format", [](ModelInstall& m) { m.modelFormat = 0; }, "模型格式声明无效。"},
      {"damaged receipt",
       [&](ModelInstall&) { test::WriteFile(installation().receiptPath("sentence"), "garbage"); },
       "整句扩展收据损坏，请先清理。"},
  };
  for (const auto& c : cases) {
    for (const auto& entry : fs::directory_iterator(home.path()))
      fs::remove_all(entry.path());
    writePackage();
    // The package is described before it is spoiled, so the digests belong to the intact files and
    // the tampered "x" no longer matches.
    ModelInstall models = package(defaultRoot());
    c.spoil(models);
    // The snapshot is taken after the spoiling, so the foreign model counts as part of what a
    // refusal must leave as it was.
    const auto before = test::Snapshot(home.path(), {test_support::HomeRelative().state});
    EXPECT_EQ(install(models), c.error) << c.what;
    EXPECT_EQ(test::Snapshot(home.path(), {test_support::HomeRelative().state}), before) << c.what;
  }
}

TEST_F(ModelInstallTest, MovingTheExtensionEmptiesTheOldRootAtTheCommit) {
  ASSERT_EQ(install(package(defaultRoot())), "");
  const std::string moved = home / "Documents/整句";
  ASSERT_EQ(install(package(moved)), "");
  EXPECT_EQ(test::ReadFile(moved + "/Models/" + kFivegram), "five-gram model");
  EXPECT_EQ(installation().receipt("sentence")["root"], moved);
  EXPECT_FALSE(fs::exists(defaultRoot() + "/Models/" + kQwen));
  EXPECT_FALSE(fs::exists(defaultRoot() + "/.tolvane-component.plist"));
  // The emptied folder itself has to go as well, which is what the `prune` list in `install` is
  // for.
  EXPECT_FALSE(fs::exists(defaultRoot()));
}

}  // namespace
}  // namespace tolvane::maintenance
