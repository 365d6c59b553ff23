/*
 * Checks how installation state is read back from disk, and how packages and file digests are
 * verified. The tests write small trees below a temporary home and, for receipts and status, ask a
 * newly made Installation after a change, so the answer reflects the files of that moment. Steps
 * within a test build on each other: a later check starts from the files an earlier one left. The
 * digest test raises a real signal and has to put the process-wide flag back.
 */
#include "maintenance/tool/installation.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/transaction.h"
#include "maintenance_fixture.h"
#include "platform/sha256.h"
#include "tests/support/home_folders.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;

class InstallationTest : public ::testing::Test {
 protected:
  // Made anew on each call, so a test can change files between two calls without keeping an object
  // up to date.
  Installation installation() const { return Installation(Json{{"test-root", home.path()}}); }
  std::string state(const std::string& name) const {
    return home / ((test_support::HomeRelative().state + "/") + name);
  }
  test::TestHome home;
};

TEST_F(InstallationTest, InvalidReceiptsReadAsDamagedAndFallBackToTheDefaultRoot) {
  // An absolute path. The case with the bare "Data" differs in being relative, and that is enough
  // to damage the receipt.
  const std::string root = home / "Data";
  const struct {
    Json receipt;
    bool damaged;
  } cases[] = {
      {{{"component", "base"}, {"root", root}, {"installed", true}}, false},
      {{{"component", "base"}, {"root", root}, {"installed", 1}}, false},
      {{{"component", "base"}, {"root", "Data"}, {"installed", true}}, true},
      {{{"component", "base"}, {"root", root}, {"installed", "yes"}}, true},
      {{{"component", "sentence"}, {"root", root}, {"installed", true}}, true},
      {{{"component", "base"}, {"installed", true}}, true},
  };
  fs::create_directories(state(""));
  // Each pass overwrites the same file, so the cases do not add up. The number 1 passes as an
  // installed flag where the text "yes" does not.
  for (const auto& c : cases) {
    WritePlist(c.receipt, state("base.plist"));
    const Json receipt = installation().receipt("base");
    // A damaged receipt equals exactly {"damaged": true}: none of its stored fields get through.
    // The inner parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(receipt == (Json{{"damaged", true}}), c.damaged) << c.receipt.dump();
    EXPECT_EQ(installation().root("base"),
              c.damaged ? home / test_support::HomeRelative().data : root);
  }
  test::WriteFile(state("base.plist"), "garbage");
  EXPECT_EQ(installation().status("base")["damaged"], true);
}

TEST_F(InstallationTest, StatusFollowsReceiptMarkerAndDisk) {
  const auto sentence = [&] { return installation().status("sentence"); };
  EXPECT_EQ(sentence()["damaged"], false);
  const std::string extension = home / (test_support::HomeRelative().data + "/整句扩展");
  test::WriteFile(extension + "/Models/sentence-fivegram-mobile.bin", "model");
  EXPECT_EQ(sentence()["installed"], false);
  EXPECT_EQ(sentence()["damaged"], true);  // files without a receipt

  fs::create_directories(state(""));
  // Written to two places below: the state folder, and the component's own root as its marker. The
  // status stays damaged until both are there.
  const Json receipt = {{"component", "sentence"},
                        {"root", extension},
                        {"installed", true},
                        {"id", "A"},
                        {"version", "3"}};
  WritePlist(receipt, state("sentence.plist"));
  EXPECT_EQ(sentence()["damaged"], true);  // no marker
  WritePlist(receipt, extension + "/.tolvane-component.plist");
  EXPECT_EQ(sentence()["damaged"], false);
  EXPECT_EQ(sentence()["version"], "3");
  // Both records stay; with the model gone, the receipt's word is not enough.
  fs::remove(extension + "/Models/sentence-fivegram-mobile.bin");
  EXPECT_EQ(sentence()["damaged"], true);  // installed but gone
}

TEST_F(InstallationTest, LegacyProgramCountsAsInstalledWithItsOwnVersion) {
  const std::string program = home / test_support::HomeRelative().program;
  test::MakeProgram(program, "0.9");
  EXPECT_EQ(installation().status("base")["installed"], false);
  // The program alone did not count as installed; the sentence model inside it makes the
  // difference.
  test::WriteFile(program + "/Contents/Resources/Models/sentence-fivegram-mobile.bin", "m");
  const Json status = installation().status("base");
  EXPECT_EQ(status["installed"], true);
  EXPECT_EQ(status["legacy"], true);
  EXPECT_EQ(status["damaged"], false);
  // No receipt was written here, so the version comes from the program bundle.
  EXPECT_EQ(status["version"], "0.9");
}

TEST_F(InstallationTest, DigestReadsInChunksAndStopsWhenInterrupted) {
  // 3145733 bytes, an odd length: a read buffer of even size cannot divide it, so the last read is
  // a partial one.
  const std::string big(3 * 1048576 + 5, 'z');
  test::WriteFile(home / "big", big);
  EXPECT_EQ(Digest(home / "big"), platform::Sha256Hex(big));
  InstallInterruptHandler();
  // The handler must be in place first, as SIGUSR1 ends a process by default. raise() returns
  // after the handler has run, so the flag can be checked at once.
  ASSERT_EQ(raise(SIGUSR1), 0);  // the wizard's Stop: only the flag is raised
  ASSERT_EQ(TLInterrupted, 1);
  // Stays empty when Digest does not throw, which fails the comparison at the end.
  std::string message;
  try {
    Digest(home / "big");
  } catch (const std::runtime_error& error) {
    message = error.what();
  }
  // The flag outlives this test; left at 1 it could stop digests in later tests of the same
  // process.
  TLInterrupted = 0;
  EXPECT_EQ(message, "维护已停止。");
}

TEST_F(InstallationTest, PackageChecksIdentityAndDescription) {
  test::MakeInstaller(home / "Base.app", "base", "1.0");
  EXPECT_EQ(Package(home / "Base.app", "base")["version"], "1.0");
  const struct {
    std::string kind;
    std::string message;
  } cases[] = {{"sentence", "不是栖桐安装与维护程序。"}};
  for (const auto& c : cases) {
    try {
      Package(home / "Base.app", c.kind);
      ADD_FAILURE() << c.kind;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // Component and version stay as MakeInstaller wrote them; the format goes from 1 to 2, and the
  // package accepted above is now refused.
  WritePlist({{"component", "base"}, {"version", "1.0"}, {"format", 2}},
             home / "Base.app/Contents/Resources/Payload/Package.plist");
  try {
    Package(home / "Base.app", "base");
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "此安装程序没有所选组件的离线载荷。");
  }
}

}  // namespace
}  // namespace tolvane::maintenance
