/*
 * These tests run the component tool end to end against a temporary home: an install, uninstall,
 * clean or recover is planned in a dry run, then applied with that plan as `--expected-plan`. The
 * fixture supplies the services the tool calls out to, and its flags inject an interruption or a
 * write in the middle of a run. Most checks compare a snapshot of the home before and after, plus
 * the receipts and the journal in the state folder. The derived live fixture drops the test root
 * and records the calls made to the desktop's input source services.
 */
#include "maintenance/tool/component_operation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "maintenance/tool/bundle_manifest.h"
#include "maintenance/tool/component_install.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/model_install.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/transaction.h"
#include "maintenance_fixture.h"
#include "platform/sha256.h"
#include "tests/support/home_folders.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::Snapshot;
using test::WriteFile;

using test::kState;
const std::string kData = test_support::HomeRelative().data;

// A stand-in for the model installer: copies the models and pairs receipt and marker.
void stageModels(const Installation& installation, Transaction& transaction,
                 const ModelInstall& models) {
  // The copy is built in the transaction's temporary place for this destination and then swapped
  // in by `replace`, so the destination does not hold half-copied models and the swap belongs to
  // the transaction.
  const std::string staged = Join(transaction.temp(models.destination), "Models");
  VerifiedCopy(models.models, staged);
  transaction.replace(staged, Join(models.destination, "Models"));
  // `Mark` returns the receipt, which gains the digests and the model format before `save` stores
  // it in the same transaction. The digest is taken from the package's own model.
  Json receipt = Mark(transaction, models.destination, "sentence", models.version,
                      installation.receipt("sentence"));
  receipt["files"] = {{"sentence-fivegram-mobile.bin",
                       Digest(Join(models.models, "sentence-fivegram-mobile.bin"))}};
  receipt["model_format"] = models.modelFormat;
  installation.save(transaction, "sentence", receipt);
}

// Holds one test home and the services handed to the tool. The members below are set by a test
// before `run`, which reads them at each call; they stay set until the test resets them.
class ComponentOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeInstaller(home / "pkg/Base.app", "base", "1.0");
    fs::create_directories(home / kState);  // the tool's own folder, made by any earlier run
    // Stands in for data preparation. It returns true even after raising the interrupt flag, so a
    // stop has to come from the tool's own check of that flag. The configuration is written only
    // when missing, which leaves a file already there as it is.
    services.prepareData = [this](const std::string&, const std::string& configuration,
                                  std::string*) {
      if (interruptDuringPreparation)
        TLInterrupted = 1;
      if (duringPreparation)
        duringPreparation();
      if (!fs::exists(configuration))
        WriteFile(configuration, "schema\t桐码单字\n");
      return true;
    };
  }

  std::vector<std::string> with(std::vector<std::string> arguments) const {
    if (!live)
      arguments.insert(arguments.end(), {"--test-root", home.path()});
    return arguments;
  }
  // Isolated runs name the test home as their root; a live run finds it as the account's home.
  Outcome run(const std::vector<std::string>& arguments) {
    // Ownership is handed over before each run because tests write files between runs and the tool
    // then works on them as the user.
    home.handOver();
    return test::AsUser([&] {
      if (live)
        setenv("HOME", home.path().c_str(), 1);
      // Set afresh on each run, so a stop from an earlier run does not carry over into the next.
      TLInterrupted = interruptAtStart ? 1 : 0;
      return TLComponentOperation(with(arguments), services);
    });
  }
  // A dry run, then the same arguments applied with its plan.
  Outcome confirmAndApply(std::vector<std::string> arguments) {
    const Outcome plan = run(arguments);
    // A refused dry run is returned as it is. Callers that compare `error` therefore accept a
    // refusal from either step; a test that cares which one refuses calls `run` itself.
    if (!plan.ok)
      return plan;
    arguments.insert(arguments.end(), {"--apply", "--expected-plan", plan.report.dump()});
    return run(arguments);
  }
  Outcome installBase(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {"install", "--package", home / "pkg/Base.app"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return confirmAndApply(arguments);
  }
  // The test's base package made again for `version`, its program carrying `programVersion`.
  void remakePackage(const std::string& version, const std::string& programVersion = "") const {
    // Removing the old package first keeps leftovers of an earlier case out of the new one.
    // Passing "2.0" and "1.9" gives a package whose description and program disagree.
    fs::remove_all(home / "pkg/Base.app");
    test::MakeInstaller(home / "pkg/Base.app", "base", version, programVersion);
  }
  Json receipt() const { return ReadPlist(home / (std::string(kState) + "/base.plist")); }
  std::map<std::string, std::string> tree() const {
    // The state folder is left out because locks and logs there may change even in a refused run.
    // Tests that need the journal to be gone check `transaction.plist` separately.
    return Snapshot(home.path(), {std::string(kState), "pkg"});
  }

  test::TestHome home;
  MaintenanceServices services;
  // Changes how `run` names the home: false appends `--test-root`, true sets `HOME` instead.
  bool live = false;
  // Raises the interrupt flag before the operation begins.
  bool interruptAtStart = false;
  // Raises the flag inside `prepareData`, when an apply is already under way.
  bool interruptDuringPreparation = false;
  // Runs inside `prepareData` before the configuration is written; empty means nothing extra
  // happens.
  std::function<void()> duringPreparation;
};

TEST(FingerprintTest, NamesEveryItemItCannotFingerprint) {
  test::TestHome home;
  const std::string tree = Join(home.path(), "data");
  WriteFile(Join(tree, "a.txt"), "a");
  WriteFile(Join(tree, "sub/b.txt"), "b");
  // One pipe lies at the top and one in a subfolder, so a walk that stops at its first failure
  // could not name both.
  for (const char* pipe : {"first.fifo", "sub/second.fifo"})
    ASSERT_EQ(mkfifo(Join(tree, pipe).c_str(), 0600), 0);
  Json fingerprint = Json::object();
  try {
    Fingerprint(tree, "", fingerprint);
    ADD_FAILURE() << "a tree with pipes fingerprinted";
  } catch (const std::runtime_error& failure) {
    const std::string message = failure.what();
    EXPECT_NE(message.find(Join(tree, "first.fifo")), std::string::npos) << message;
    EXPECT_NE(message.find(Join(tree, "sub/second.fifo")), std::string::npos) << message;
  }
  // The fingerprint is filled in place, so the entries gathered before the exception can still be
  // inspected here.
  EXPECT_TRUE(fingerprint.contains("sub/b.txt")) << "the walk went on past the first pipe";
}

TEST_F(ComponentOperationTest, InstallUninstallReinstallKeepsTheUsersData) {
  const Outcome installed = installBase();
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(installed.report["applied"], true);
  EXPECT_TRUE(fs::exists(installed.report["log"].get<std::string>()));
  const Json first = receipt();
  EXPECT_EQ(first["installed"], true);
  EXPECT_EQ(first["root"], home / kData);
  // The marker in the data folder and the receipt in the state folder carry the same id; this
  // pairing is how an installation recognises its own root.
  EXPECT_EQ(ReadPlist(home / (std::string(kData) + "/.tolvane-component.plist"))["id"],
            first["id"]);
  EXPECT_TRUE(
      fs::exists(home / (test_support::HomeRelative().program + "/Contents/MacOS/Tolvane")));
  EXPECT_TRUE(fs::exists(
      home / (test_support::HomeRelative().programs + "/栖桐输入法维护.app/Contents/Info.plist")));
  EXPECT_FALSE(
      fs::exists(home / (test_support::HomeRelative().programs + "/栖桐整句扩展维护.app")));

  WriteFile(home / (std::string(kData) + "/码表/我的/我的.txt"), "a\t啊\n");
  WriteFile(home / (std::string(kData) + "/notes.txt"), "not ours");
  const Outcome removed = confirmAndApply({"uninstall"});
  ASSERT_TRUE(removed.ok) << removed.error;
  EXPECT_FALSE(fs::exists(home / test_support::HomeRelative().program));
  EXPECT_FALSE(fs::exists(home / (test_support::HomeRelative().programs + "/栖桐输入法维护.app")));
  // The base receipt survives the uninstall with `installed` set to false instead of being
  // deleted. The next install finds it and keeps the same id, which is checked below.
  EXPECT_EQ(receipt()["installed"], false);
  EXPECT_EQ(test::ReadFile(home / (std::string(kData) + "/码表/我的/我的.txt")), "a\t啊\n");

  const Outcome again = installBase();
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(receipt()["id"], first["id"]);
  EXPECT_EQ(test::ReadFile(home / (std::string(kData) + "/码表/我的/我的.txt")), "a\t啊\n");
  EXPECT_EQ(test::ReadFile(home / (std::string(kData) + "/notes.txt")), "not ours");
  // The applied report still carries the state found when the run began: the base was uninstalled
  // at that point, so this is false although the install succeeded.
  EXPECT_EQ(again.report["base"]["installed"], false);
}

TEST_F(ComponentOperationTest, ALogThatCannotBeWrittenIsAWarningNotAFailure) {
  // A plain file where the log folder belongs makes the log's path fail with ENOTDIR. The install
  // is committed all the same, and the report has `warning` in place of `log`.
  WriteFile(home / (std::string(kState) + "/Logs"), "in the folder's place");
  const Outcome installed = installBase();
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(installed.report["applied"], true);
  EXPECT_FALSE(installed.report.contains("log"));
  EXPECT_EQ(installed.report["warning"], std::strerror(ENOTDIR));
  EXPECT_EQ(receipt()["installed"], true);
}

// The program ships the five-gram model for use without the extension; an update replaces it
// with the program instead of taking it for the models of a program from before receipts.
TEST_F(ComponentOperationTest, AnUpdateReplacesTheModelTheProgramShips) {
  ASSERT_TRUE(installBase().ok);
  WriteFile(home / (test_support::HomeRelative().program +
                    "/Contents/Resources/Models/sentence-fivegram-mobile.bin"),
            "shipped");
  const Outcome updated = installBase();
  ASSERT_TRUE(updated.ok) << updated.error;
  // Neither a sentence receipt nor a sentence folder may appear, since either would mean the
  // shipped file had been taken over as an installed extension.
  EXPECT_FALSE(fs::exists(home / (std::string(kState) + "/sentence.plist")));
  EXPECT_FALSE(fs::exists(home / (std::string(kData) + "/整句扩展")));
}

// Each update keeps the replaced program as the one backup, says so in its plan with the size,
// and removes the backups made before it; status counts them and a purge removes them.
TEST_F(ComponentOperationTest, UpdatesKeepOneProgramBackupThatPurgeRemoves) {
  const std::string backups = home / test_support::HomeRelative().backups;
  const std::string program = home / test_support::HomeRelative().program;
  ASSERT_TRUE(installBase().ok);
  EXPECT_FALSE(fs::exists(backups)) << "a first install replaces nothing";
  // This folder has another name than the `base` folder used for the new backup, so the update has
  // to list it for removal.
  WriteFile(backups + "/0d4e7a/Tolvane.app/Contents/old", "an earlier backup");

  const Outcome plan = run({"install", "--package", home / "pkg/Base.app"});
  ASSERT_TRUE(plan.ok) << plan.error;
  // The size is that of the program now installed, because that is what the update will move into
  // the backup.
  EXPECT_EQ(
      plan.report["backups"],
      Json::array({{{"path", backups + "/base/Tolvane.app"}, {"bytes", TreeBytes(program)}}}));
  EXPECT_EQ(plan.report["backups_removed"], Json::array({backups + "/0d4e7a"}));
  // The first round clears the older `0d4e7a` folder; the second has to replace the `base` backup
  // that the first one made. Both must end with one backup.
  for (int update = 0; update < 2; ++update) {
    const Outcome updated = installBase();
    ASSERT_TRUE(updated.ok) << updated.error;
    EXPECT_EQ(Children(backups), std::vector<std::string>{"base"});
    // Each round installs the same package, so the replaced program and the new one have equal
    // content.
    EXPECT_EQ(test::Snapshot(backups + "/base/Tolvane.app", {}), test::Snapshot(program, {}));
  }
  const Outcome status = run({"status"});
  ASSERT_TRUE(status.ok) << status.error;
  EXPECT_EQ(status.report["backups_bytes"], TreeBytes(backups));
  // Without this check, two sizes of zero would satisfy the comparison above.
  EXPECT_GT(TreeBytes(backups), 0u);

  const Outcome purged = confirmAndApply({"uninstall", "--purge"});
  ASSERT_TRUE(purged.ok) << purged.error;
  EXPECT_FALSE(fs::exists(backups));
}

// A purge of an account's only installation leaves nothing of it in the home: no program,
// backup, maintenance entry, log or empty folder it made.
TEST_F(ComponentOperationTest, APurgeLeavesNothingInTheHome) {
  ASSERT_TRUE(installBase().ok);
  ASSERT_TRUE(installBase().ok);  // an update: a backup and a second log
  const Outcome purged = confirmAndApply({"uninstall", "--purge"});
  ASSERT_TRUE(purged.ok) << purged.error;
  // Unlike `tree()`, this snapshot includes the state folder, so a left receipt, log or journal
  // would show up here.
  EXPECT_EQ(Snapshot(home.path(), {"pkg"}), (std::map<std::string, std::string>{}));
}

TEST_F(ComponentOperationTest, PurgeSparesBackupsAndForeignFiles) {
  ASSERT_TRUE(installBase().ok);
  const std::string data = home / kData;
  WriteFile(data + "/备份/old.txt", "backup");
  WriteFile(data + "/mine.txt", "foreign");
  const Outcome purged = confirmAndApply({"uninstall", "--purge"});
  ASSERT_TRUE(purged.ok) << purged.error;
  // `config.txt` was created through the install and goes with the purge, while the files below
  // were put in the same data folder by the test and must stay.
  EXPECT_FALSE(fs::exists(data + "/config.txt"));
  EXPECT_FALSE(fs::exists(home / (std::string(kState) + "/base.plist")));
  EXPECT_EQ(test::ReadFile(data + "/备份/old.txt"), "backup");
  EXPECT_EQ(test::ReadFile(data + "/mine.txt"), "foreign");
}

TEST_F(ComponentOperationTest, AnInterruptedInstallLeavesNothingAndCanBeRetried) {
  // The parent folder exists with a file of its own, so undoing the install must remove what it
  // made below `Data` without touching `Data` itself.
  WriteFile(home / "Data/keep.txt", "x");
  const std::vector<std::string> arguments = {"install", "--package", home / "pkg/Base.app",
                                              "--directory", home / "Data/Tolvane"};
  const Outcome plan = run(arguments);
  ASSERT_TRUE(plan.ok) << plan.error;
  auto applying = arguments;
  applying.insert(applying.end(), {"--apply", "--expected-plan", plan.report.dump()});
  const auto before = tree();
  interruptDuringPreparation = true;
  // The stub raised the flag and reported success, so this error comes from the tool noticing the
  // flag after preparation.
  EXPECT_EQ(run(applying).error, "维护已停止。");
  EXPECT_EQ(tree(), before);
  EXPECT_FALSE(fs::exists(home / (std::string(kState) + "/transaction.plist")));
  interruptDuringPreparation = false;
  // The same plan is applied a second time. It is still accepted only because the rollback brought
  // back the state it was made from.
  const Outcome retried = run(applying);
  ASSERT_TRUE(retried.ok) << retried.error;
  EXPECT_TRUE(fs::exists(home / "Data/Tolvane/config.txt"));
}

TEST_F(ComponentOperationTest, RefusedApplicationsChangeNothing) {
  const std::vector<std::string> install = {"install", "--package", home / "pkg/Base.app"};
  const Outcome plan = run(install);
  ASSERT_TRUE(plan.ok) << plan.error;
  auto applying = install;
  applying.insert(applying.end(), {"--apply", "--expected-plan", plan.report.dump()});
  const auto before = tree();

  // A stale plan: the package changed after it was confirmed.
  WritePlist({{"component", "base"}, {"version", "1.0"}, {"format", 1}, {"notes", "changed"}},
             home / "pkg/Base.app/Contents/Resources/Payload/Package.plist");
  // The extra `notes` entry alone is enough: the apply works out its plan again and compares it
  // with the confirmed one.
  EXPECT_EQ(run(applying).error, "安装或清理范围已改变，请重新检测并确认。");
  EXPECT_EQ(tree(), before);

  // A tampered package with a fresh plan.
  WritePlist({{"component", "base"}, {"version", "1.0"}, {"format", 1}},
             home / "pkg/Base.app/Contents/Resources/Payload/Package.plist");
  // The file goes into the packaged program after its manifest was written. `installBase` plans
  // anew, so the refusal cannot come from a stale plan and has to come from the manifest check.
  WriteFile(home / "pkg/Base.app/Contents/Resources/Payload/Tolvane.app/Contents/Resources/x",
            "added");
  const Outcome tampered = installBase();
  EXPECT_NE(tampered.error.find("file added"), std::string::npos) << tampered.error;
  EXPECT_EQ(tree(), before);
  EXPECT_FALSE(fs::exists(home / (std::string(kState) + "/transaction.plist")));
}

TEST_F(ComponentOperationTest, ASymbolicLinkInTheDestinationIsRefused) {
  fs::create_directories(home / "elsewhere");
  fs::create_directory_symlink(home / "elsewhere", home / "linked");
  const Outcome refused = installBase({"--directory", home / "linked/Tolvane"});
  // The error names the link itself, not the full destination `linked/Tolvane` that was asked for.
  EXPECT_EQ(refused.error, "Refusing symlink path: " + (home / "linked"));
  EXPECT_TRUE(fs::is_empty(home / "elsewhere"));
}

// Shows how a chosen folder becomes a destination. `Documents` holds other files, so the base goes
// to `Documents/Tolvane`; `Old/tolvane` already has the name in another letter case and is taken
// as it is. The sentence component adds its own folder name to `Models` but does not add it twice,
// and inside the base data it may use just that one subfolder.
TEST_F(ComponentOperationTest, DestinationRules) {
  test::MakeInstaller(home / "pkg/Sentence.app", "sentence", "1.0");
  WriteFile(home / "Documents/letter.txt", "x");
  WriteFile(home / "Old/tolvane/x.txt", "x");
  // The content "x" is no valid record of this installation, so the marker counts as belonging to
  // another one.
  WriteFile(home / "Other/Tolvane/.tolvane-component.plist", "x");
  WriteFile(home / "Full/Tolvane/x", "x");
  WriteFile(home / "Full/y", "x");
  const struct {
    std::string component, package, directory, destination, error;
  } cases[] = {
      {"base", "Base.app", home / "Documents", home / "Documents/Tolvane", ""},
      {"base", "Base.app", home / "Old/tolvane", home / "Old/tolvane", ""},
      {"base", "Base.app", home / "Other/Tolvane", "", "目标目录包含其他安装记录。"},
      {"base", "Base.app", home / "Full", "", "Tolvane 子目录已有文件，请选择其他空目录。"},
      {"base", "Base.app", home / ".local/share", "", "请选择用户目录或已挂载卷内的独立数据目录。"},
      {"sentence", "Sentence.app", home / "Models", home / "Models/整句扩展", ""},
      {"sentence", "Sentence.app", home / "Models/整句扩展", home / "Models/整句扩展", ""},
      {"sentence", "Sentence.app", home / kData, home / (std::string(kData) + "/整句扩展"), ""},
      {"sentence", "Sentence.app", home / (std::string(kData) + "/sub"), "",
       "整句扩展与基础数据目录重叠。"},
  };
  for (const auto& c : cases) {
    const Outcome plan = run({"install", "--component", c.component, "--package",
                              home / ("pkg/" + c.package), "--directory", c.directory});
    // An empty expected error stands for a plan that must succeed.
    EXPECT_EQ(plan.error, c.error) << c.directory;
    if (plan.ok) {
      EXPECT_EQ(plan.report["destination"], c.destination) << c.directory;
    }
  }
  const Outcome confirm =
      run({"install", "--package", home / "pkg/Base.app", "--directory", home / "Old/tolvane"});
  // A folder with entries does not fail the dry run. The plan lists what is in it, so that the
  // user can confirm it.
  EXPECT_EQ(confirm.report["needs_directory_confirmation"], true);
  EXPECT_EQ(confirm.report["directory_entries"], Json::array({"x.txt"}));
  // The plan matches, yet the apply is refused: `--expected-plan` does not replace
  // `--confirmed-directory`.
  EXPECT_EQ(run({"install", "--package", home / "pkg/Base.app", "--directory", home / "Old/tolvane",
                 "--apply", "--expected-plan", confirm.report.dump()})
                .error,
            "请先确认该非空目录。");
}

TEST_F(ComponentOperationTest, ALeftJournalAsksForRecoverUntilRecovered) {
  ASSERT_TRUE(installBase().ok);
  const std::string program = home / test_support::HomeRelative().program;
  {
    // The transaction goes out of scope without a commit or rollback, which leaves its journal on
    // disk and the program moved away, as the checks after the block show.
    Transaction transaction(home / (std::string(kState) + "/transaction.plist"), Json::object());
    transaction.replace(std::nullopt, program);  // a run that crashed half-way
  }
  EXPECT_FALSE(fs::exists(program));
  const Outcome plan = run({"uninstall"});
  EXPECT_EQ(plan.report["required_action"], "recover");
  // With a journal left behind the plan carries the request to recover and no inventory, since the
  // files on disk are in a half-changed state.
  EXPECT_FALSE(plan.report.contains("inventory"));
  EXPECT_FALSE(run({"status"}).report.contains("required_action"));
  // An apply ends without an `applied` entry as well, so the install does not start on top of the
  // unfinished change.
  EXPECT_EQ(run({"install", "--package", home / "pkg/Base.app", "--apply"}).report["applied"],
            nullptr);
  // A journal write killed before its rename leaves its temporary; recover sweeps it and
  // nothing of another name.
  const std::string state = home / kState;
  // The numeric ending follows the naming of the tool's temporaries, while `mine` below does not.
  // Recovery has to match the full pattern and not just the common prefix.
  WriteFile(state + "/.transaction.plist.tmp-4242-0-17", "<plist");
  WriteFile(state + "/.transaction.plist.tmp-mine", "kept");
  const Outcome recovered = run({"recover", "--apply"});
  EXPECT_EQ(recovered.report, (Json{{"action", "recover"}, {"applied", true}}));
  EXPECT_TRUE(fs::exists(program / fs::path("Contents/MacOS/Tolvane")));
  EXPECT_FALSE(fs::exists(state + "/.transaction.plist.tmp-4242-0-17"));
  EXPECT_TRUE(fs::exists(state + "/.transaction.plist.tmp-mine"));
  EXPECT_FALSE(run({"uninstall"}).report.contains("required_action"));
}

TEST_F(ComponentOperationTest, ASecondApplyingRunIsRefusedWhileDryRunsProceed) {
  const std::string state = home / kState;
  fs::create_directories(state);
  WriteFile(state + "/maintenance.lock", "");
  home.handOver();
  const int held = open((state + "/maintenance.lock").c_str(), O_RDWR);
  // `flock` ties the lock to this open file, so the tool's own open of the same path conflicts
  // with it. Closing `held` further down releases it.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(run({"clean", "--apply"}).error, "另一个维护操作正在进行。");
  // The lock is still held here, so a dry run must not need it.
  EXPECT_TRUE(run({"clean"}).ok);
  close(held);
  EXPECT_TRUE(run({"clean", "--apply"}).ok);
}

TEST_F(ComponentOperationTest, WholeMachineCleanReportsPartialAndCleansTheOthers) {
  // The folders under `Users` in the test home play the machine's accounts; each gets a
  // maintenance entry that a clean has to find.
  for (const std::string account : {"alice", "bob"}) {
    WriteFile(
        home / ("Users/" + account +
                ("/" + test_support::HomeRelative().programs + "/栖桐输入法维护.app/Contents/x")),
        "x");
    test::MakeBundle(home / ("Users/" + account +
                             ("/" + test_support::HomeRelative().programs + "/栖桐输入法维护.app")),
                     "org.tolvane.maintenance.base", "1.0");
  }
  const std::vector<std::string> clean = {"clean", "--scope", "all", "--component", "both"};
  const Outcome scan = run(clean);
  ASSERT_TRUE(scan.ok) << scan.error;
  EXPECT_EQ(scan.report["accounts"], (Json{{"alice", "alice"}, {"bob", "bob"}}));
  Json confirmed = scan.report;
  // The confirmed plan now has a report for alice alone. Bob's account was not confirmed, so he
  // gets an error entry and keeps his files, while alice is cleaned and the whole result is marked
  // partial.
  confirmed["reports"].erase("bob");
  auto applying = clean;
  applying.insert(applying.end(), {"--apply", "--expected-plan", confirmed.dump()});
  const Outcome applied = run(applying);
  ASSERT_TRUE(applied.ok) << applied.error;
  EXPECT_EQ(applied.report["partial"], true);
  EXPECT_EQ(applied.report["reports"]["bob"], (Json{{"error", "缺少该账户清单"}}));
  EXPECT_EQ(applied.report["reports"]["alice"]["applied"], true);
  EXPECT_FALSE(fs::exists(
      home / ("Users/alice/" + test_support::HomeRelative().programs + "/栖桐输入法维护.app")));
  EXPECT_TRUE(fs::exists(
      home / ("Users/bob/" + test_support::HomeRelative().programs + "/栖桐输入法维护.app")));

  Json otherScope = scan.report;
  // Here the plan was made for another scope than the arguments ask for, since they hold no
  // `--purge`. That refuses the whole run instead of a single account.
  otherScope["purge"] = true;
  auto refused = clean;
  refused.insert(refused.end(), {"--apply", "--expected-plan", otherScope.dump()});
  EXPECT_EQ(run(refused).error, "整机清理必须先扫描并确认当前账户范围。");
}

TEST_F(ComponentOperationTest, WholeMachineCleanNeedsAccountsAndStopsBeforeEachOne) {
  const std::vector<std::string> clean = {"clean", "--scope", "all"};
  // An isolated run without a `Users` folder is an error, so it cannot fall back to the machine's
  // real accounts.
  EXPECT_EQ(run(clean).error, "隔离整机扫描需要测试账户目录。");
  fs::create_directories(home / "Users/alice");
  fs::create_directories(home / "Users/bob");
  interruptAtStart = true;  // as SIGUSR1 before the first account
  const Outcome stopped = run(clean);
  // A stop is not a failure of the run: each untouched account is reported with its own error and
  // `partial` tells the caller that work remains.
  ASSERT_TRUE(stopped.ok) << stopped.error;
  const Json notDone = {{"error", "已停止，未处理此账户。"}};
  EXPECT_EQ(stopped.report["reports"], (Json{{"alice", notDone}, {"bob", notDone}}));
  EXPECT_EQ(stopped.report["partial"], true);
}

// What would fail an apply half-way fails its dry run already, with nothing changed.
TEST_F(ComponentOperationTest, TheDryRunFindsWhatWouldFailTheApply) {
  const std::string programs = home / test_support::HomeRelative().programs;
  const struct {
    const char* name;
    std::function<void()> setUp;
    std::string error;
  } cases[] = {
      {"payload version", [&] { remakePackage("2.0", "1.9"); }, "基础包版本不匹配。"},
      {"unwritable program folder",
       [&] {
         fs::create_directories(programs);
         // Mode 0555 takes the write permission away from an ordinary user, which is how `run`
         // performs the operation.
         fs::permissions(programs, fs::perms(0555));
       },
       "没有写入权限：" + programs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    const auto before = tree();
    // No `--apply` is given, so the error below comes from the dry run itself.
    const Outcome plan = run({"install", "--package", home / "pkg/Base.app"});
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(plan.error, c.error);
    EXPECT_EQ(tree(), before);
    remakePackage("1.0");
    // Also clears the read-only folder, which would otherwise make later cases fail for the wrong
    // reason.
    fs::remove_all(programs);
  }
}

// status tells an installation whose program lost, changed or gained a file from a whole one.
TEST_F(ComponentOperationTest, StatusFindsAChangedProgram) {
  ASSERT_TRUE(installBase().ok);
  const std::string program = home / test_support::HomeRelative().program;
  const std::string resource = program + "/Contents/Info.plist";
  const std::string saved = test::ReadFile(resource);
  const struct {
    const char* name;
    std::function<void()> change, undo;
  } cases[] = {
      {"deleted", [&] { fs::remove(resource); }, [&] { WriteFile(resource, saved); }},
      {"changed", [&] { WriteFile(resource, saved + " "); }, [&] { WriteFile(resource, saved); }},
      {"added", [&] { WriteFile(program + "/Contents/extra", "x"); },
       [&] { fs::remove(program + "/Contents/extra"); }},
  };
  // The whole program must pass first, or the false results in the loop would prove nothing.
  ASSERT_EQ(run({"status"}).report["base"]["intact"], true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const Outcome status = run({"status"});
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(status.report["base"]["intact"], false);
    EXPECT_TRUE(status.report["base"]["problem"].is_string());
    // Puts the program back, so each case is tested with one difference at a time.
    c.undo();
  }
}

TEST_F(ComponentOperationTest, RefusedUpdatesLeaveTheInstallationAsItWas) {
  ASSERT_TRUE(installBase().ok);
  const std::string data = home / kData;
  fs::create_directories(data + "/码表");
  fs::create_directories(data + "/字体");
  const std::string entry = home / (test_support::HomeRelative().programs + "/栖桐输入法维护.app");
  const struct {
    const char* name;
    std::function<void()> setUp;
    std::string error;
  } cases[] = {
      {"payload version", [&] { remakePackage("2.0", "1.9"); }, "基础包版本不匹配。"},
      {"occupied entry",
       [&] {
         fs::remove_all(entry);
         // A bundle with a foreign identifier sits at the path of the maintenance entry. The
         // update must refuse to replace it even though the path is the expected one.
         test::MakeBundle(entry, "org.example.other", "1");
       },
       "维护入口已被其他应用占用：" + entry},
      {"link in data", [&] { fs::create_directory_symlink(home / "pkg", data + "/码表/link"); },
       "Refusing symlink path: " + data + "/码表/link"},
      {"special file in data", [&] { ASSERT_EQ(mkfifo((data + "/字体/pipe").c_str(), 0600), 0); },
       "目录内有不支持迁移的文件：" + data + "/字体/pipe"},
      {"data written meanwhile",
       [&] {
         // The write happens inside `prepareData`, after the update has begun, and imitates the
         // input method saving its settings while the data is being migrated. This case comes last
         // because its changed `config.txt` stays.
         duringPreparation = [&] {
           WriteFile(data + "/config.txt", "changed by the input method");
         };
       },
       "数据在迁移期间发生变化，请重试：" + data + "/config.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    remakePackage("1.0");
    duringPreparation = nullptr;
    c.setUp();
    // Taken after `setUp`, so the prepared obstacle is part of the expected state. Backups are
    // left out of the comparison along with state and package.
    const auto before =
        Snapshot(home.path(), {std::string(kState), "pkg", test_support::HomeRelative().backups});
    const Outcome refused = installBase();
    EXPECT_EQ(refused.error, c.error);
    auto after =
        Snapshot(home.path(), {std::string(kState), "pkg", test_support::HomeRelative().backups});
    if (duringPreparation) {  // the input method's own write is kept, not rolled back
      const std::string written = std::string(kData) + "/config.txt";
      EXPECT_EQ(after[written], platform::Sha256Hex("changed by the input method"));
      // The snapshot holds a SHA-256 digest for each file. Once the outside write is checked, its
      // old digest is put back in the map so that the remaining files can be compared as a whole.
      after[written] = before.at(written);
    }
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(home / (std::string(kState) + "/transaction.plist")));
    fs::remove_all(data + "/码表/link");
    fs::remove_all(data + "/字体/pipe");
    // An installed entry carries a bundle manifest, so one without it is a bundle made by the
    // test. It is replaced by one with the expected identifier, which keeps the following cases
    // from failing on the occupied entry.
    if (fs::exists(entry) && !fs::exists(entry + "/Contents/bundle-manifest.json")) {
      fs::remove_all(entry);
      test::MakeBundle(entry, "org.tolvane.maintenance.base", "1.0");
    }
  }
}

// The data kept by an uninstall moves with the next install; it never overwrites the user's own.
TEST_F(ComponentOperationTest, MovingTheDataOntoAFolderWithTheSameItemIsRefused) {
  ASSERT_TRUE(installBase().ok);
  // The uninstall keeps the data, so the old root still has the `config.txt` that the install
  // created.
  ASSERT_TRUE(confirmAndApply({"uninstall"}).ok);
  const std::string folder = home / "Moved/Tolvane";
  WriteFile(folder + "/config.txt", "schema\t五笔86\n");
  const auto before = tree();
  // The folder is passed as confirmed too, which gets past the non-empty check and leaves the
  // clash of names as the reason for the refusal.
  const Outcome refused = confirmAndApply({"install", "--package", home / "pkg/Base.app",
                                           "--directory", folder, "--confirmed-directory", folder});
  EXPECT_EQ(refused.error, "原目录与所选目录有同名项目：config.txt");
  EXPECT_EQ(tree(), before);
}

// The package's "model_format" reaches the receipt as a whole number, or refuses the install.
TEST_F(ComponentOperationTest, ThePackagesModelFormatIsAWholeNumberAboveZero) {
  services.installModels = InstallModels;
  const std::string package = home / "pkg/Sentence.app";
  const std::string payload = package + "/Contents/Resources/Payload";
  const struct {
    Json format;  // null: the package does not say
    Json stored;  // null: refused
  } cases[] = {{nullptr, 1}, {3, 3}, {2.0, 2}, {0, nullptr}, {"2", nullptr}};
  // A missing format is stored as 1, 3 stays 3, and 2.0 is accepted as the whole number 2. Zero
  // and the string "2" are refused, so text is not converted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.dump());
    fs::remove_all(package);
    test::MakeInstaller(package, "sentence", "1.0");
    Json files = Json::object();
    for (const std::string name : {"sentence-fivegram-mobile.bin", "sentence-qwen-q8.gguf"}) {
      // `MakeInstaller` already supplies the five-gram model, so just the second model is written
      // here; both get their digest in the package description.
      if (name != "sentence-fivegram-mobile.bin")
        WriteFile(payload + "/Models/" + name, "re-ranking model");
      files[name] = platform::Sha256Hex(test::ReadFile(payload + "/Models/" + name));
    }
    for (const std::string name : {"Qwen3-LICENSE.txt", "llama.cpp-LICENSE.txt"})
      WriteFile(payload + "/Licenses/" + name, name);
    Json description = {
        {"component", "sentence"}, {"version", "1.0"}, {"format", 1}, {"files", files}};
    if (!c.format.is_null())
      description["model_format"] = c.format;
    WritePlist(description, payload + "/Package.plist");
    // The models, licences and description were written after `MakeInstaller` finished, so the
    // manifest has to be made again or the package would be refused as changed.
    WriteBundleManifest(package);
    const Outcome installed =
        confirmAndApply({"install", "--component", "sentence", "--package", package});
    if (c.stored.is_null()) {
      EXPECT_EQ(installed.error, "模型格式声明无效。");
      continue;
    }
    ASSERT_TRUE(installed.ok) << installed.error;
    EXPECT_EQ(ReadPlist(home / (std::string(kState) + "/sentence.plist"))["model_format"],
              c.stored);
  }
}

TEST_F(ComponentOperationTest, AConfirmedFolderKeepsTheUsersOwnVersions) {
  const std::string folder = home / "Data/Tolvane";
  // This schema differs from the one the `prepareData` stub writes, so an overwritten file would
  // show.
  WriteFile(folder + "/config.txt", "schema\t五笔86\n");
  // The CRLF ending has to come back unchanged, which shows that the file is kept byte for byte.
  WriteFile(folder + "/码表/五笔86/用户调整.txt", "{添加}a\t工\r\n");
  WriteFile(folder + "/readme.txt", "mine");
  const std::vector<std::string> arguments = {"install",     "--package", home / "pkg/Base.app",
                                              "--directory", folder,      "--confirmed-directory",
                                              folder};
  const Outcome installed = confirmAndApply(arguments);
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(test::ReadFile(folder + "/config.txt"), "schema\t五笔86\n");
  EXPECT_EQ(test::ReadFile(folder + "/码表/五笔86/用户调整.txt"), "{添加}a\t工\r\n");
  EXPECT_EQ(test::ReadFile(folder + "/readme.txt"), "mine");
  EXPECT_EQ(receipt()["root"], folder);
}

TEST_F(ComponentOperationTest, SentenceInventoryConfirmsModelsByDigest) {
  const std::string root = home / (std::string(kData) + "/整句扩展");
  const std::string model = root + "/Models/sentence-fivegram-mobile.bin";
  WriteFile(model, "model bytes");
  fs::create_directories(home / kState);
  // The recorded digest "0000" cannot match the model on disk, so ownership has to be decided from
  // the marker while the digest decides whether the file is the one installed.
  const Json receipt = {{"component", "sentence"},
                        {"version", "1"},
                        {"root", root},
                        {"id", "ID"},
                        {"installed", true},
                        {"files", {{"sentence-fivegram-mobile.bin", "0000"}}}};
  WritePlist(receipt, home / (std::string(kState) + "/sentence.plist"));
  const auto inventory = [&](const char* action) {
    return run({action, "--component", "sentence"}).report["inventory"];
  };
  // Without a matching marker the root is not ours: uninstall asks for a clean, which leaves the
  // unconfirmed model alone.
  EXPECT_EQ(run({"uninstall", "--component", "sentence"}).report["required_action"], "clean");
  EXPECT_EQ(inventory("clean")["unconfirmed"], Json::array({model}));
  // Now the marker has the same id and root as the receipt, so the folder counts as this
  // installation's own.
  WritePlist({{"component", "sentence"},
              {"version", "1"},
              {"root", root},
              {"id", "ID"},
              {"installed", true}},
             root + "/.tolvane-component.plist");
  EXPECT_EQ(inventory("uninstall")["keep"], Json::array({model}));  // ours, but another file
  // With the root confirmed, a clean lists the same model for removal although its digest differs,
  // where an uninstall keeps it.
  EXPECT_EQ(inventory("clean")["remove"][0], model);
}

TEST_F(ComponentOperationTest, EachInstallRefreshesOnlyItsOwnMaintenanceEntry) {
  services.installModels = stageModels;
  test::MakeInstaller(home / "pkg/Sentence.app", "sentence", "1.0");
  ASSERT_TRUE(installBase().ok);
  const std::vector<std::string> sentence = {"install", "--component", "sentence", "--package",
                                             home / "pkg/Sentence.app"};
  const Outcome installed = confirmAndApply(sentence);
  ASSERT_TRUE(installed.ok) << installed.error;
  const std::string entry =
      home / (test_support::HomeRelative().programs + "/栖桐整句扩展维护.app");
  const std::string mark = entry + "/Contents/user-mark";
  // The mark is no part of the package, so it survives as long as the entry is left alone and
  // vanishes when the entry is replaced.
  WriteFile(mark, "x");
  ASSERT_TRUE(installBase().ok);
  EXPECT_TRUE(fs::exists(mark));  // the other component's entry stays as it is
  ASSERT_TRUE(confirmAndApply(sentence).ok);
  EXPECT_FALSE(fs::exists(mark));  // its own entry is refreshed
  EXPECT_TRUE(fs::exists(entry + "/Contents/bundle-manifest.json"));

  const std::string root = home / (std::string(kData) + "/整句扩展");
  const Outcome removed = confirmAndApply({"uninstall", "--component", "sentence"});
  ASSERT_TRUE(removed.ok) << removed.error;
  // The sentence folder lies inside the base data folder, so pruning has to stop at the parent,
  // whose `config.txt` is checked below.
  EXPECT_FALSE(fs::exists(root));  // models gone, then the emptied folders pruned
  EXPECT_FALSE(fs::exists(entry));
  // The sentence receipt is deleted, while an uninstall of the base keeps its receipt marked as
  // not installed.
  EXPECT_FALSE(fs::exists(home / (std::string(kState) + "/sentence.plist")));
  EXPECT_TRUE(fs::exists(home / (std::string(kData) + "/config.txt")));
}

// The account's own installation: the running program is stopped before the change and its input
// source registered after the commit, or put back as it was when the change fails.
class LiveOperationTest : public ComponentOperationTest {
 protected:
  void SetUp() override {
    ComponentOperationTest::SetUp();
    live = true;
    services.installModels = stageModels;
    services.sourceState = [] { return kBefore; };
    services.stopInput = [this](const std::string& program, const std::string& configuration,
                                bool disable, bool force,
                                const std::function<void(const std::string&)>& selectedInstead) {
      // Reports the input source chosen in place of the one being stopped. The journal is read
      // straight afterwards, so the recorded value shows that the choice was already on disk
      // before the stop returned, where a later recovery could find it.
      selectedInstead("xkb:us::eng");
      const Json journal = ReadPlist(home / (std::string(kState) + "/transaction.plist"));
      record({"stop", program, configuration, disable, force, journal["temporary"]});
    };
    services.registerInput = [this](const std::string& program, const Json& before,
                                    const std::string& temporary, bool fresh) {
      record({"register", program, before, temporary, fresh});
      return Json{{"registered", true}, {"selected", true}};
    };
    services.restoreInput = [this](const std::string& program, const Json& before,
                                   const std::string& temporary) {
      record({"restore", program, before, temporary});
    };
    services.sourceStateAfterRemoval = [this] {
      record({"after removal"});
      return Json{{"registered", true}, {"enabled", false}};
    };
    services.postModelsChanged = [this](const std::string& configuration) {
      record({"models changed", configuration});
    };
  }

  // What the run asked of the desktop, in order, as the child recorded it; the record is emptied.
  Json calls() {
    Json all = Json::array();
    // A missing file means that no service was called and gives an empty array.
    std::istringstream lines(fs::exists(log()) ? test::ReadFile(log()) : "");
    for (std::string line; std::getline(lines, line);)
      all.push_back(Json::parse(line));
    // Each call to `calls()` starts a new record, so a test can drop the calls of its preparation
    // by ignoring the result.
    fs::remove(log());
    return all;
  }

  std::string program() const { return home / test_support::HomeRelative().program; }
  std::string configuration() const { return home / (std::string(kData) + "/config.txt"); }

  // The state before the change; a failed install must hand exactly this back to `restoreInput`.
  static inline const Json kBefore = {{"registered", true},
                                      {"enabled", true},
                                      {"selected", true},
                                      {"current", "org.tolvane.inputmethod.Tolvane"}};

 private:
  std::string log() const { return home / "calls.jsonl"; }
  void record(const Json& call) const {
    // The services run in the child, so their calls pass through a file, one JSON array per line
    // and appended to keep their order.
    std::ofstream(log(), std::ios::app) << call.dump() << "\n";
  }
};

TEST_F(LiveOperationTest, AnInstallStopsFirstAndRegistersAfterTheCommit) {
  const Outcome installed = installBase();
  ASSERT_TRUE(installed.ok) << installed.error;
  // Both flags of the stop are false: an install does not disable the source, and `--force` was
  // not given. The temporary source reaches `register`, and the final true marks a first
  // registration.
  EXPECT_EQ(calls(), Json::array({
                         {"stop", program(), configuration(), false, false, "xkb:us::eng"},
                         {"register", program(), kBefore, "xkb:us::eng", true},
                     }));
  EXPECT_EQ(installed.report["input_source"], (Json{{"registered", true}, {"selected", true}}));
  ASSERT_TRUE(installBase().ok);
  // Index 1 is the `register` call after `stop`, and index 4 is its `fresh` value.
  EXPECT_EQ(calls()[1][4], false);  // an update is not a fresh registration
}

TEST_F(LiveOperationTest, AFailedInstallPutsTheInputSourceBack) {
  // Replaces the fixture's stub with one that fails with its own message, which has to reach the
  // user unchanged.
  services.prepareData = [](const std::string&, const std::string&, std::string* error) {
    *error = "无法锁定数据目录。";
    return false;
  };
  EXPECT_EQ(installBase().error, "无法锁定数据目录。");
  // The program was already stopped when preparation failed, so the run has to restore the earlier
  // state and must not register anything.
  EXPECT_EQ(calls(), Json::array({
                         {"stop", program(), configuration(), false, false, "xkb:us::eng"},
                         {"restore", program(), kBefore, "xkb:us::eng"},
                     }));
  EXPECT_FALSE(fs::exists(program()));
  EXPECT_FALSE(fs::exists(home / (std::string(kState) + "/transaction.plist")));
}

TEST_F(LiveOperationTest, ARemovalDisablesAndWaitsForTheNextLoginWhileStillRegistered) {
  ASSERT_TRUE(installBase({"--force"}).ok);
  // Throws away the calls of the install, so the list below holds those of the removal alone.
  calls();
  const Outcome removed = confirmAndApply({"uninstall", "--force"});
  ASSERT_TRUE(removed.ok) << removed.error;
  // The two true values are `disable`, which a removal sets, and `force`, passed on from the
  // command line. No `register` or `restore` may follow.
  EXPECT_EQ(calls(), Json::array({
                         {"stop", program(), configuration(), true, true, "xkb:us::eng"},
                         {"after removal"},
                     }));
  EXPECT_EQ(removed.report["input_source"], (Json{{"registered", true}, {"enabled", false}}));
  // The source is still registered after the removal, so the report says that a new login is
  // needed to finish it.
  EXPECT_EQ(removed.report["pending_login"], true);
}

TEST_F(LiveOperationTest, ASentenceChangeTellsRunningInputMethods) {
  test::MakeInstaller(home / "pkg/Sentence.app", "sentence", "1.0");
  const Outcome installed = confirmAndApply(
      {"install", "--component", "sentence", "--package", home / "pkg/Sentence.app"});
  ASSERT_TRUE(installed.ok) << installed.error;
  // The program itself does not change, so it is neither stopped nor registered again; the one
  // call announces the new models under the base configuration's path.
  EXPECT_EQ(calls(), Json::array({{"models changed", configuration()}}));
  EXPECT_FALSE(installed.report.contains("input_source"));
}

}  // namespace
}  // namespace tolvane::maintenance
