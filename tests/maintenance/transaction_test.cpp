/*
 * Checks file replacement that can be undone after the process making it is gone. A test changes
 * the tree through a Transaction, lets the object go out of scope and passes the journal's path to
 * Transaction::finish, which rolls the moves back or, once "committed" is set, makes them final.
 * The journal on disk is all that links the two steps, so some tests rewrite it in between to
 * imitate a crash or damage. When finish refuses, the journal and the files must both stay.
 */
#include "maintenance/tool/transaction.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "maintenance/tool/maintenance_failure.h"
#include "maintenance_fixture.h"
#include "platform/sha256.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;
using test::Snapshot;
using test::WriteFile;

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(home / "root/data/a.txt", "old a");
    WriteFile(home / "root/keep.txt", "keep");
    WriteFile(home / "new/a.txt", "new a");
    fs::create_directories(home / "state");
  }
  std::string journal() const { return home / "state/transaction.plist"; }
  // An empty result means that nothing was thrown, so a missing refusal shows up as a mismatch
  // with the expected message.
  std::string error(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::runtime_error& failure) {
      return failure.what();
    }
    return "";
  }
  test::TestHome home;
};

TEST_F(TransactionTest, RollbackRestoresTheTreeExactly) {
  // The snapshot spans the whole home apart from the journal's folder. Rollback must therefore
  // also bring new/a.txt back to where it was taken from, not just restore the files below root.
  const auto before = Snapshot(home.path(), {"state"});
  {
    Transaction transaction(journal(), {{"before", {{"registered", true}}}});
    transaction.replace(home / "new/a.txt", home / "root/data/a.txt");
    transaction.replace(std::nullopt, home / "root/keep.txt");
    // Nothing exists at this target, yet its parent folders are created. That gives rollback two
    // folders to remove, fresh and fresh/deeper, besides the files it puts back.
    transaction.replace(std::nullopt, home / "root/fresh/deeper/missing.txt");
    EXPECT_TRUE(fs::exists(home / "root/fresh/deeper"));
  }
  // Without a "committed" field finish rolls back. It returns the journal's content, so the state
  // stored under "before" is still at hand after the file itself has been deleted.
  const Json finished = Transaction::finish(journal());
  EXPECT_EQ(finished["before"]["registered"], true);
  EXPECT_EQ(Snapshot(home.path(), {"state"}), before);
  EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(TransactionTest, CommitMakesReplacementsFinalAndPrunesEmptyFolders) {
  WriteFile(home / "old/Models/m.bin", "model");
  WriteFile(home / "user/own.txt", "mine");
  {
    Transaction transaction(journal(), Json::object());
    transaction.replace(home / "new/a.txt", home / "root/data/a.txt");
    transaction.replace(std::nullopt, home / "old/Models/m.bin");
    // The inner folder is listed ahead of its parent, since old is empty only once Models has
    // gone. The folder user still holds own.txt and stays, and gone, which does not exist, is no
    // error.
    transaction.field("prune", {home / "old/Models", home / "old", home / "user", home / "gone"});
    transaction.field("committed", true);
  }
  Transaction::finish(journal());
  EXPECT_EQ(test::ReadFile(home / "root/data/a.txt"), "new a");
  // The exact listing of root also proves that no staging folder is left behind beside the
  // replaced files.
  EXPECT_EQ(Snapshot(home / "root"),
            (std::map<std::string, std::string>{{"data", "<dir>"},
                                                {"data/a.txt", platform::Sha256Hex("new a")},
                                                {"keep.txt", platform::Sha256Hex("keep")}}));
  EXPECT_FALSE(fs::exists(home / "old"));
  EXPECT_EQ(test::ReadFile(home / "user/own.txt"), "mine");
}

TEST_F(TransactionTest, RecoveryAcceptsARenameThatNeverHappened) {
  Json recorded;
  {
    Transaction transaction(journal(), Json::object());
    transaction.replace(std::nullopt, home / "root/keep.txt");
    recorded = transaction.journal();
  }
  // A crash after the journal named a second rename but before it ran.
  recorded["moves"].push_back({home / "new/a.txt", home / "root/data/b.txt"});
  // The added move has its source still in place and no file at its target, which finish has to
  // read as not begun. It skips that entry and undoes the first move, so keep.txt returns and
  // new/a.txt is untouched.
  WritePlist(recorded, journal());
  Transaction::finish(journal());
  EXPECT_EQ(test::ReadFile(home / "root/keep.txt"), "keep");
  EXPECT_EQ(test::ReadFile(home / "new/a.txt"), "new a");
}

TEST_F(TransactionTest, ChangedTreeKeepsJournalAndFiles) {
  {
    Transaction transaction(journal(), Json::object());
    transaction.replace(std::nullopt, home / "root/keep.txt");
  }
  // The original keep.txt has been moved aside, and a new file now occupies the place that
  // rollback needs. Restoring over it would destroy the new content.
  WriteFile(home / "root/keep.txt", "the user's new file");
  EXPECT_EQ(error([&] { Transaction::finish(journal()); }), "恢复时目录已改变，已保留文件。");
  EXPECT_TRUE(fs::exists(journal()));
  EXPECT_EQ(test::ReadFile(home / "root/keep.txt"), "the user's new file");
}

TEST_F(TransactionTest, ForeignStagingEntryIsRefusedBeforeAnythingIsDeleted) {
  WriteFile(home / "root/precious/file", "x");
  Json recorded;
  {
    Transaction transaction(journal(), Json::object());
    transaction.temp(home / "root");
    recorded = transaction.journal();
  }
  // The first entry of "temps" is a real staging folder, the added one an ordinary folder with a
  // file in it. Both must survive, which shows that the whole list is checked before the first
  // deletion.
  recorded["temps"].push_back(home / "root/precious");
  WritePlist(recorded, journal());
  EXPECT_EQ(error([&] { Transaction::finish(journal()); }), "暂存登记损坏");
  EXPECT_TRUE(fs::exists(home / "root/precious/file"));
  EXPECT_TRUE(fs::exists(recorded["temps"][0].get<std::string>()));
}

TEST_F(TransactionTest, DamagedJournalsAreKept) {
  // The first text cannot be parsed at all; the second is a property list that has an id but no
  // moves.
  for (const std::string& bytes :
       {std::string("not a plist"), std::string("<?xml version=\"1.0\"?><plist><dict><key>id"
                                                "</key><string>x</string></dict></plist>")}) {
    WriteFile(journal(), bytes);
    EXPECT_EQ(error([&] { Transaction::finish(journal()); }), "事务记录损坏，保留现场。");
    EXPECT_TRUE(fs::exists(journal()));
  }
}

TEST_F(TransactionTest, MoveChecksInterruptionAndBothEnds) {
  Transaction transaction(journal(), Json::object());
  EXPECT_EQ(error([&] { transaction.move(home / "missing", home / "root/x"); }),
            "维护目标已改变：" + (home / "root/x"));
  EXPECT_EQ(error([&] { transaction.move(home / "new/a.txt", home / "root/keep.txt"); }),
            "维护目标已改变：" + (home / "root/keep.txt"));
  // The flag is global and makes each move refuse, so it is reset before the symlink check below,
  // which would otherwise report the interruption.
  TLInterrupted = 1;
  EXPECT_EQ(error([&] { transaction.move(home / "new/a.txt", home / "root/b.txt"); }),
            "维护已停止。");
  TLInterrupted = 0;
  // None of the three refused moves may leave an entry, or a later finish would try to undo
  // something that was never done.
  EXPECT_TRUE(transaction.journal()["moves"].empty());
  fs::create_directory_symlink(home / "root", home / "link");
  EXPECT_EQ(error([&] { transaction.move(home / "new/a.txt", home / "link/b.txt"); }),
            "Refusing symlink path: " + (home / "link"));
}

TEST_F(TransactionTest, StagingFoldersAreNumberedAndNeverReused) {
  Transaction transaction(journal(), Json::object());
  const std::string id = transaction.journal()["id"];
  EXPECT_EQ(transaction.temp(home / "root"), home / ("root/.tolvane-stage-" + id + "-0"));
  EXPECT_EQ(transaction.temp(home / "root"), home / ("root/.tolvane-stage-" + id + "-1"));
  // Takes the next number in advance. The call then fails instead of using the folder found there
  // or going on to 3.
  fs::create_directory(home / ("root/.tolvane-stage-" + id + "-2"));
  EXPECT_EQ(error([&] { transaction.temp(home / "root"); }), "暂存位置已存在");
}

}  // namespace
}  // namespace tolvane::maintenance
