// An installation of the earlier layout (its folders at the macOS places) is moved once to the
// XDG folders with nothing lost, its receipts rewritten; a move killed at any step finishes at
// the next start; a run of the earlier tool that died is undone first; a target that already
// holds something is never overwritten.

#include "maintenance/tool/earlier_layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "catalog/data_directory/install_receipts.h"
#include "maintenance/tool/bundle_manifest.h"
#include "maintenance/tool/component_operation.h"
#include "maintenance/tool/folder_move.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/model_install.h"
#include "maintenance/tool/transaction.h"
#include "maintenance_fixture.h"
#include "platform/sha256.h"
#include "platform/user_folders.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

// Relative to the data root: two files of the user's, and the component that already lies in the
// new root before the move.
constexpr const char* kWords = "码表/五笔86/用户调整.txt";
constexpr const char* kLearning = "码表/五笔86/自学习-栖桐输入法.txt";
constexpr const char* kComponent = "ibus-component/org.tolvane.inputmethod.Tolvane.xml";

// Rewrites the "root" of a property list from one folder to another, as the layout that wrote it
// would have named it.
void renameRoot(const fs::path& file, const fs::path& from, const fs::path& to) {
  // The old root must begin with `from`; if it doesn't, the assertion returns from this helper and
  // the file stays as it was.
  Json value = ReadPlist(file);
  const std::string root = value["root"];
  ASSERT_EQ(root.rfind(from.string(), 0), 0u) << root;
  // Only the prefix changes: with `from` /h/new and `to` /h/old, a root of /h/new/x becomes
  // /h/old/x.
  value["root"] = to.string() + root.substr(from.string().size());
  WritePlist(value, file);
}

// Builds an earlier installation by installing both packages with the present tool and then
// carrying the result back to the old places. `data` and `program` record what the move must
// preserve; `saved` holds the whole home so that a test can start over many times.
class EarlierLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.prepareData = test::PrepareDefaultData;
    services.installModels = InstallModels;
    test::MakeInstaller(home / "pkg/Base.app", "base", "1.0");
    test::MakeInstaller(home / "pkg/Sentence.app", "sentence", "1.0");
    // Changes the payload, so the bundle manifest has to be written again after it.
    describeModels(home / "pkg/Sentence.app/Contents/Resources/Payload");
    WriteBundleManifest(home / "pkg/Sentence.app");
    for (const auto& [kind, package] :
         {std::pair{"base", "Base.app"}, {"sentence", "Sentence.app"}}) {
      const Outcome installed = apply(
          {"install", "--component", kind, "--package", home / ("pkg/" + std::string(package))});
      ASSERT_TRUE(installed.ok) << installed.error;
    }
    // Written while the data is still at the new places, so these files travel back with it and
    // are part of the `data` snapshot.
    test::WriteFile(now.data / kWords, "{添加}a\t工\r\n");
    test::WriteFile(now.data / kLearning, "学习\t工\n");
    writeEarlierLayout();
    // The two marker files are left out because the move rewrites the root they name; expectMoved
    // checks them separately.
    data = test::Snapshot(old.data, {kMarkerName.data(), "整句扩展/.tolvane-component.plist"});
    program = test::Snapshot(old.programs / "Tolvane.app");
    fs::copy(home.path(), saved.path(), fs::copy_options::recursive);
  }

  // The sentence package's description with the digests of its models, and their licences.
  static void describeModels(const std::string& payload) {
    // The files are written before their digests are taken. The other model is only read here, so
    // the payload must already hold it.
    test::WriteFile(payload + "/Models/sentence-qwen-q8.gguf", "re-ranking model");
    Json files = Json::object();
    for (const std::string name : {"sentence-fivegram-mobile.bin", "sentence-qwen-q8.gguf"})
      files[name] = platform::Sha256Hex(test::ReadFile(payload + "/Models/" + name));
    for (const std::string name : {"Qwen3-LICENSE.txt", "llama.cpp-LICENSE.txt"})
      test::WriteFile(payload + "/Licenses/" + name, name);
    WritePlist({{"component", "sentence"}, {"version", "1.0"}, {"format", 1}, {"files", files}},
               payload + "/Package.plist");
  }

  // What the earlier layout's tool left: the same installation at the macOS places, its records
  // naming them, and the input-method component it registered in the new default data root.
  void writeEarlierLayout() {
    for (const char* kind : {"base", "sentence"}) {
      const fs::path receipt = now.maintenanceState / (std::string(kind) + ".plist");
      // The marker goes first, because its path comes from the receipt's root. Were the receipt
      // rewritten before it, that path would point to the old place, where nothing lies yet.
      renameRoot(ReadPlist(receipt)["root"].get<std::string>() + "/" + std::string(kMarkerName),
                 now.data, old.data);
      renameRoot(receipt, now.data, old.data);
    }
    const std::pair<fs::path, fs::path> moves[] = {
        {now.maintenanceState, old.maintenanceState},
        {now.program, old.programs / "Tolvane.app"},
        {now.programs / "栖桐输入法维护.app", old.entries / "栖桐输入法维护.app"},
        {now.programs / "栖桐整句扩展维护.app", old.entries / "栖桐整句扩展维护.app"},
        {now.data, old.data}};
    for (const auto& [from, to] : moves) {
      // A rename does not create the folders above its target.
      fs::create_directories(to.parent_path());
      fs::rename(from, to);
    }
    // Removes only an empty folder and throws otherwise, so this also confirms that nothing was
    // left in it.
    fs::remove(now.programs);
    // The data folder was just renamed away, so this makes a new one holding the component alone.
    // The move therefore meets a target that exists and still has to be accepted.
    test::WriteFile(now.data / kComponent, "<component/>");
  }

  Outcome run(const std::vector<std::string>& words) {
    home.handOver();
    std::vector<std::string> arguments = words;
    arguments.insert(arguments.end(), {"--test-root", home.path()});
    return test::AsUser([&] { return TLComponentOperation(arguments, services); });
  }
  // A failed plan is returned as it is, so the caller's message shows its error and nothing is
  // applied.
  Outcome apply(const std::vector<std::string>& words) {
    const Outcome plan = run(words);
    if (!plan.ok)
      return plan;
    auto applying = words;
    applying.insert(applying.end(), {"--apply", "--expected-plan", plan.report.dump()});
    return run(applying);
  }
  // Empties the home but keeps the folder itself, then copies the saved state back; a second file
  // system used by a test has to be cleared separately.
  void restore() {
    for (const auto& entry : fs::directory_iterator(home.path()))
      fs::remove_all(entry.path());
    fs::copy(saved.path(), home.path(), fs::copy_options::recursive);
  }

  // Everything of the installation is at the new places and nothing at the old ones.
  void expectMoved(const platform::UserFolders& folders) {
    // The component is left out here because the snapshot was taken of the old root, which never
    // held it; its content is compared on its own below.
    EXPECT_EQ(test::Snapshot(folders.data, {kMarkerName.data(), "整句扩展/.tolvane-component.plist",
                                            "ibus-component"}),
              data);
    EXPECT_EQ(test::ReadFile(folders.data / kComponent), "<component/>");
    EXPECT_EQ(test::Snapshot(folders.program), program);
    EXPECT_TRUE(fs::is_directory(folders.programs / "栖桐输入法维护.app"));
    for (const char* kind : {"base", "sentence"}) {
      const Json receipt = ReadPlist(folders.maintenanceState / (std::string(kind) + ".plist"));
      const std::string root = receipt["root"];
      // The receipt and the marker must agree: the root named by the receipt lies in the new data
      // folder, and the marker found there names that same root.
      EXPECT_EQ(root.rfind(folders.data.string(), 0), 0u) << root;
      EXPECT_EQ(ReadPlist(root + "/" + std::string(kMarkerName))["root"], root);
    }
    // The old parent folders must be gone too, not merely emptied.
    EXPECT_FALSE(fs::exists(home / "Library"));
    EXPECT_FALSE(fs::exists(home / "Applications"));
  }

  test::TestHome home;
  test::TestHome saved;
  MaintenanceServices services;
  // Both sets of paths are computed from `home`, so `home` has to stay declared above them:
  // members are initialised in the order of their declaration.
  const platform::UserFolders now = platform::DefaultUserFoldersOf(home.path());
  const platform::LegacyUserFolders old = platform::LegacyUserFoldersOf(home.path());
  std::map<std::string, std::string> data;
  std::map<std::string, std::string> program;
};

TEST_F(EarlierLayoutTest, TheToolsStartMovesItOnceAndTheProgramFindsItsData) {
  // A command that only reports is enough to set off the move, as it happens when the tool starts.
  const Outcome status = run({"status"});
  ASSERT_TRUE(status.ok) << status.error;
  for (const char* kind : {"base", "sentence"}) {
    EXPECT_EQ(status.report[kind]["installed"], true) << kind;
    EXPECT_EQ(status.report[kind]["damaged"], false) << kind;
    EXPECT_EQ(status.report[kind]["intact"], true) << status.report.dump();
  }
  expectMoved(now);
  // The program's own lookup of its data, in that home.
  const Outcome found = test::AsUser([&] {
    ::setenv("HOME", home.path().c_str(), 1);
    // Unset so that the lookup depends on HOME alone and not on the environment the tests run in.
    // The changes end with the child process.
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "TOLVANE_TEST_CONFIG"})
      ::unsetenv(name);
    return Json(catalog::TLActiveDataRoot().string());
  });
  EXPECT_EQ(found.report, Json(now.data.string())) << found.error;
  EXPECT_EQ(status.report["earlier_layout_left"], Json::array());
  // Once: a second start changes nothing.
  const auto after = test::Snapshot(home.path(), {test::kState + "/Logs"});
  ASSERT_TRUE(run({"status"}).ok);
  EXPECT_EQ(test::Snapshot(home.path(), {test::kState + "/Logs"}), after);
}

TEST_F(EarlierLayoutTest, AMoveKilledAtAnyStepFinishesAtTheNextStart) {
  // The data and the state on another file system as well, where each folder is copied.
  test_support::TemporaryFolder elsewhere("/dev/shm");
  // A rename cannot cross file systems, so the second layout takes the copying path, which has
  // more steps at which it can be killed.
  const struct {
    const char* what;
    platform::UserFolders folders;
  } layouts[] = {
      {"one file system", now},
      {"two file systems",
       platform::UserFoldersOf(home.path(),
                               [&](const char* name) -> std::optional<std::string> {
                                 // Each variable but the cache one gets a folder of its own name:
                                 // XDG_DATA_HOME becomes `elsewhere`/XDG_DATA_HOME. The cache
                                 // variable counts as unset.
                                 if (std::string_view(name) == "XDG_CACHE_HOME")
                                   return std::nullopt;
                                 return (elsewhere.path() / name).string();
                               })},
  };
  for (const auto& layout : layouts) {
    int kills = 0;
    // Each round starts from the saved home and an empty second folder, and kills the move one
    // step later than the round before. The first round that completes ends the loop.
    for (int step = 1;; ++step) {
      SCOPED_TRACE(std::string(layout.what) + ", killed at step " + std::to_string(step));
      ASSERT_LT(step, 100);
      restore();
      elsewhere.clear();
      // The fixture put the component in the default data root. It is copied and then removed, not
      // renamed, because the target may be on the other file system.
      if (layout.folders.data != now.data) {  // the component the earlier tool registered
        fs::create_directories(layout.folders.data);
        fs::copy(now.data, layout.folders.data, fs::copy_options::recursive);
        fs::remove_all(now.data);
      }
      home.handOver();
      test::HandOver(elsewhere.path());
      const Outcome killed = test::AsUser([&] {
        // Counts in its own copy from 0 in each child: with step 4, three calls pass and the
        // fourth ends the process, with no destructor run.
        SetFolderMoveObserver([step, count = 0](std::string_view) mutable {
          if (++count == step)
            _exit(137);
        });
        MoveEarlierLayout(layout.folders, false);
        return Json();
      });
      const bool finished = killed.ok;
      EXPECT_TRUE(finished || killed.error == test::kCrashed) << killed.error;
      kills += finished ? 0 : 1;
      // Stands for the next start, with no observer set. It also runs after a move that completed,
      // where it must succeed and leave the result as it is.
      const Outcome next = test::AsUser([&] {
        MoveEarlierLayout(layout.folders, false);
        return Json();
      });
      ASSERT_TRUE(next.ok) << next.error;
      expectMoved(layout.folders);
      for (const std::string& top : {home.path(), elsewhere.path().string()}) {
        // Names with these endings must not remain on either file system, whichever step the move
        // was killed at.
        for (const auto& item : fs::recursive_directory_iterator(top)) {
          const std::string name = item.path().filename().string();
          EXPECT_TRUE(!name.ends_with(".moving") && !name.ends_with(".moved")) << item.path();
        }
      }
      if (finished)
        break;
    }
    // A lower bound on the steps hit, so the loop cannot pass because the move reported hardly
    // any; the layout on two file systems must give at least twice as many.
    EXPECT_GE(kills, layout.folders.data == now.data ? 6 : 12) << layout.what;
  }
}

TEST_F(EarlierLayoutTest, AnEarlierRunThatDiedIsUndoneWhereItRanBeforeTheMove) {
  const std::string config = test::ReadFile(old.data / "config.txt");
  home.handOver();
  // Leaves a half-done transaction at the old places: the replacement takes config.txt away, and
  // _exit skips the destructor, so the journal stays behind.
  const Outcome died = test::AsUser([&] {
    Transaction transaction((old.maintenanceState / "transaction.plist").string(), Json::object());
    transaction.replace(std::nullopt, (old.data / "config.txt").string());
    _exit(137);
    return Json();
  });
  ASSERT_EQ(died.error, test::kCrashed);
  ASSERT_FALSE(fs::exists(old.data / "config.txt"));
  // The undoing has to come before the move, since the transaction was given paths at the old
  // places. The file must then arrive at the new place with its former content.
  const Outcome status = run({"status"});
  ASSERT_TRUE(status.ok) << status.error;
  EXPECT_EQ(test::ReadFile(now.data / "config.txt"), config);
  EXPECT_FALSE(fs::exists(now.maintenanceState / "transaction.plist"));
  expectMoved(now);
}

TEST_F(EarlierLayoutTest, ATargetThatHoldsSomethingIsNeverOverwritten) {
  // Unlike the component alone, which the other tests have in the new root, a config.txt makes the
  // data folder count as taken. The program's target is taken in the same way.
  test::WriteFile(now.data / "config.txt", "mine");
  test::WriteFile(now.program / "Contents/Info.plist", "mine");
  // Taken without leaving anything out: as the data stays, its marker files must not be rewritten
  // either.
  const auto earlierData = test::Snapshot(old.data);
  const Outcome status = run({"status"});
  ASSERT_TRUE(status.ok) << status.error;
  EXPECT_EQ(test::ReadFile(now.data / "config.txt"), "mine");
  EXPECT_EQ(test::ReadFile(now.program / "Contents/Info.plist"), "mine");
  // Left where they were, untouched; the receipts name the earlier data root still.
  EXPECT_EQ(test::Snapshot(old.data), earlierData);
  EXPECT_TRUE(fs::is_directory(old.programs / "Tolvane.app"));
  // The receipt is read from the new state folder: that target was free, so the state moved
  // although the data and the program did not. Its root has to follow where the data really is.
  EXPECT_EQ(ReadPlist(now.maintenanceState / "base.plist")["root"], old.data.string());
  // status says what stayed where, and that the new places were left as they were.
  const Json left = {
      {{"earlier", (old.programs / "Tolvane.app").string()},
       {"current", now.program.string()},
       {"current_taken", true}},
      {{"earlier", old.data.string()}, {"current", now.data.string()}, {"current_taken", true}}};
  // The order counts as well: the program's entry comes before the data's. The state folder has no
  // entry because it was moved.
  EXPECT_EQ(status.report["earlier_layout_left"], left);
}

}  // namespace
}  // namespace tolvane::maintenance
