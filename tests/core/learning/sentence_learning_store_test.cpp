/*
 * Drives a SentenceLearningStore against a journal in a temporary folder and checks both the bytes
 * on disk and the scores in the published snapshot. confirm() and undoLast() add rows and publish;
 * refresh() reads the journal and publishes without writing. Tests plant journals with seed(),
 * which bypasses the store, and compare results with rows built by the fixture's row(). Several
 * tests open two stores on one path, so that each has to learn of the other's rows through the
 * journal alone.
 */
#include "core/learning/sentence_learning_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "learning_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/ordinary_account.h"

namespace tolvane::core {
namespace {

namespace fs = std::filesystem;
using testing::kPolicy;
using testing::LearningEvent;
using testing::ReadWholeFile;
using Events = std::vector<SentenceLearningEvent>;

constexpr const char* kJournalName = "自学习-栖桐输入法.txt";

using test_support::ErrorOf;

class LearningStoreTest : public ::testing::Test {
 protected:
  // Two folder levels lie below the temporary folder, and neither exists until seed() or a
  // successful write makes it.
  fs::path journal() const { return folder.path() / "码表" / "五笔" / kJournalName; }
  std::string content() const { return ReadWholeFile(journal()); }
  // Uses the store's own formatter, so expected and written rows agree byte for byte. The last
  // field is empty for a learned row; an undo row carries the id of its target there.
  std::string row(const SentenceLearningEvent& e) const {
    return SentenceLearningStore::row("学习", e.id, e.time, e.fragment, e.code, e.context,
                                      e.increment, e.policy, "");
  }
  // Replaces the whole journal, so a store that is already open meets content it did not write
  // itself.
  void seed(std::string_view bytes) {
    fs::create_directories(journal().parent_path());
    testing::WriteWholeFile(journal(), bytes);
  }
  // Looks up with an empty context and reads the published snapshot, so it shows nothing of the
  // journal until the store has confirmed, undone or refreshed.
  double score(const SentenceLearningStore& store, std::u16string_view code,
               std::u16string_view fragment) const {
    return store.snapshot()->score(kPolicy, code, fragment, u"");
  }

  testing::TempFolder folder;
  const SentenceLearningEvent a = LearningEvent("id-a", u"khlg", u"中国");
  const SentenceLearningEvent b = LearningEvent("id-b", u"wq", u"你们");
};

// An empty list returns before any folder is created, which is why the parent folder is checked
// and not just the journal.
TEST_F(LearningStoreTest, EmptyConfirmTouchesNothing) {
  SentenceLearningStore store(journal());
  store.confirm({});
  EXPECT_FALSE(fs::exists(journal().parent_path()));
  EXPECT_TRUE(store.snapshot()->empty());
}

TEST_F(LearningStoreTest, FirstConfirmWritesHeaderAndRowsPrivately) {
  SentenceLearningStore store(journal());
  store.confirm({a, b, a});  // the repeated id gives one row
  // The header comes once, in front of the first rows, and the rows keep the order of the events
  // passed in.
  EXPECT_EQ(content(), std::string(SentenceLearningStore::header()) + row(a) + row(b));
  EXPECT_EQ(score(store, u"khlg", u"中国"), 9);
  EXPECT_EQ(score(store, u"wq", u"你们"), 9);
  // The lock's name is the journal's full name with ".lock" added. The += joins without a
  // separator and changes a temporary, as journal() returns by value.
  for (const fs::path& file : {journal(), fs::path(journal()) += ".lock"}) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }
  // Both levels are checked, since a store that restricted just the innermost folder would leave
  // the one above it open to others.
  for (const fs::path& made : {journal().parent_path(), journal().parent_path().parent_path()}) {
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
}

// Reading shares the lock and creates nothing, so a journal in a folder the program may not
// write to still gives its learning; a FIFO in the journal's place is refused, not waited on.
// The reader runs as an ordinary account, whom the folder's permissions hold.
TEST_F(LearningStoreTest, ReadingNeedsNoWriteAccess) {
  seed(std::string(SentenceLearningStore::header()) + row(a));
  const fs::path lock = fs::path(journal()) += ".lock";
  test_support::HandOverToOrdinaryAccount(folder.path());
  const auto read = [&] {
    SentenceLearningStore reader(journal());
    // Without the write permission no entry can be created in the folder, but the journal can
    // still be found and opened.
    fs::permissions(journal().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    reader.refresh();
    // Write permission has to come back before the journal is removed and the FIFO made in its
    // place below.
    fs::permissions(journal().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(score(reader, u"khlg", u"中国"), 9);
    EXPECT_FALSE(fs::exists(lock)) << "a reader creates no lock file";
  };
  EXPECT_TRUE(test_support::RunAsOrdinaryAccount(read));

  fs::remove(journal());
  // Opening a FIFO for reading normally blocks until a writer appears. None ever does here, so a
  // store that waited would hang the test.
  ASSERT_EQ(::mkfifo(journal().c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf([&] { SentenceLearningStore(journal()).refresh(); }), "Read learning journal");
}

// Each event differs from an acceptable one in a single property, so no refusal can hide behind
// another. Unfit events are dropped silently, and a batch with nothing left creates no journal.
// Malformed ids and times that are too late are treated differently: they throw.
TEST_F(LearningStoreTest, SkipsUnfitEventsWithoutError) {
  auto retired = LearningEvent("r1", u"k", u"中");
  retired.policy = u"fusion-v1|x";
  auto early = LearningEvent("r7", u"k", u"中");
  early.time = -1;
  auto badPolicy = LearningEvent("r9", u"k", u"中");
  // A lone high surrogate is not valid UTF-16 and has no UTF-8 form, so this policy could not be
  // written to the journal.
  badPolicy.policy = std::u16string(1, char16_t{0xD800});
  const Events unfit = {retired,
                        LearningEvent("r2", u"", u"中"),
                        LearningEvent("r3", u"k", std::u16string(17, u'中')),
                        LearningEvent("r4", u"k", u"中", u"一二三"),
                        LearningEvent("r5", u"k", u"中", u"", 4),
                        LearningEvent("", u"k", u"中"),
                        early,
                        LearningEvent("r\t8", u"k", u"中"),
                        badPolicy,
                        LearningEvent(std::string(129, 'i'), u"k", u"中")};
  SentenceLearningStore store(journal());
  store.confirm(unfit);
  EXPECT_FALSE(fs::exists(journal()));
  EXPECT_TRUE(store.snapshot()->empty());

  store.confirm({a});
  const std::string before = content();
  // The id holds bytes that are not valid UTF-8. The fit event b in the same call must not be
  // written either, so the batch is checked before the first byte goes out.
  EXPECT_THROW(store.confirm({b, LearningEvent("bad\xC0\x80", u"k", u"中")}),
               std::invalid_argument);
  EXPECT_EQ(content(), before);
  auto late = b;
  // A time too far ahead throws, whereas the negative time above was skipped without an error.
  late.time = 253402300800;
  EXPECT_EQ(ErrorOf([&] { store.confirm({late}); }), "Invalid learning timestamp");
  EXPECT_EQ(content(), before);
}

TEST_F(LearningStoreTest, RecordedIdsAreNotWrittenTwice) {
  SentenceLearningStore writer(journal());
  writer.confirm({a});
  const std::string before = content();
  // The second store starts with an empty snapshot and learns that id-a is recorded only by
  // reading the journal during confirm().
  SentenceLearningStore other(journal());
  other.confirm({a});
  EXPECT_EQ(content(), before);
  EXPECT_EQ(score(other, u"khlg", u"中国"), 9);  // republished from the journal
}

TEST_F(LearningStoreTest, ClosesALastRowWithoutLineFeed) {
  std::string sound = row(a);
  // Drops just the line feed, so the last row is whole but not closed. Appending directly would
  // run two rows together; the store has to add the line feed first and keep the row.
  sound.pop_back();
  seed(sound);
  SentenceLearningStore store(journal());
  store.confirm({b});
  EXPECT_EQ(content(), sound + "\n" + row(b));
  EXPECT_EQ(score(store, u"khlg", u"中国"), 9);
}

TEST_F(LearningStoreTest, RemovesATornLastRowBeforeAppending) {
  const std::string good = std::string(SentenceLearningStore::header()) + row(a);
  // The first 31 bytes end inside the row. Unlike a row that lacks just its line feed, this rest
  // cannot be read and is cut off before the next append.
  const std::string torn = row(b).substr(0, 31);
  seed(good + torn);
  SentenceLearningStore store(journal());
  store.refresh();  // the torn tail is ignored when reading
  EXPECT_EQ(score(store, u"khlg", u"中国"), 9);
  const auto c = LearningEvent("id-c", u"ab", u"一");
  store.confirm({c});
  EXPECT_EQ(content(), good + row(c));
  seed(torn);  // nothing but a torn first write: the header comes back
  SentenceLearningStore fresh(journal());
  fresh.confirm({c});
  EXPECT_EQ(content(), std::string(SentenceLearningStore::header()) + row(c));
}

TEST_F(LearningStoreTest, UnreadableJournalStaysAsItIs) {
  // The bad row is closed by a line feed and has a good row after it, so it does not count as a
  // torn tail. The store refuses the whole journal instead of dropping the row.
  const std::string broken = row(a) + "学习\tbad\n" + row(b);
  seed(broken);
  SentenceLearningStore store(journal());
  EXPECT_EQ(ErrorOf([&] { store.confirm({LearningEvent("id-c", u"k", u"中")}); }),
            "Invalid learning text row");
  EXPECT_EQ(ErrorOf([&] { store.undoLast(); }), "Invalid learning text row");
  EXPECT_EQ(ErrorOf([&] { store.refresh(); }), "Invalid learning text row");
  EXPECT_EQ(content(), broken);
  // Not even the sound rows a and b are published: reading a journal succeeds as a whole or leaves
  // the snapshot as it was.
  EXPECT_TRUE(store.snapshot()->empty());
}

TEST_F(LearningStoreTest, UndoWithdrawsTheLastRecordInEffect) {
  SentenceLearningStore store(journal());
  EXPECT_FALSE(store.undoLast());
  // Undo without a journal answers false before it makes a lock file.
  EXPECT_FALSE(fs::exists(fs::path(journal()) += ".lock"));

  const auto c = LearningEvent("id-c", u"ab", u"一");
  // The three events arrive in one call, yet each undo takes back a single event, newest first: c,
  // then b, then a.
  store.confirm({a, b, c});
  ASSERT_TRUE(store.undoLast());
  EXPECT_EQ(score(store, u"ab", u"一"), 0);
  EXPECT_EQ(score(store, u"wq", u"你们"), 9);
  ASSERT_TRUE(store.undoLast());
  EXPECT_EQ(score(store, u"wq", u"你们"), 0);
  EXPECT_EQ(score(store, u"khlg", u"中国"), 9);
  ASSERT_TRUE(store.undoLast());
  EXPECT_TRUE(store.snapshot()->empty());
  // Withdrawn rows are not up for undo again, so a fourth call finds nothing in effect and adds no
  // row.
  const std::string allUndone = content();
  EXPECT_FALSE(store.undoLast());
  EXPECT_EQ(content(), allUndone);
  // The undo rows name their targets.
  EXPECT_NE(allUndone.find("\tid-c\n"), std::string::npos);
  EXPECT_NE(allUndone.find("\tid-a\n"), std::string::npos);

  // The second row clears what was learned before it. Row a still stands in the journal but is no
  // longer in effect, so there is nothing to undo.
  seed(row(a) + "清空\t2024-01-02T03:04:05Z\t\t\t\t\t\tclear-1\t\n");
  SentenceLearningStore cleared(journal());
  EXPECT_FALSE(cleared.undoLast());
}

TEST_F(LearningStoreTest, RefreshRereadsOnlyAChangedJournal) {
  SentenceLearningStore writer(journal());
  writer.confirm({a});
  SentenceLearningStore reader(journal());
  reader.refresh();
  EXPECT_EQ(score(reader, u"khlg", u"中国"), 9);

  // Same size and time: within a minute the reader trusts what it published.
  const std::string same = content();
  const auto time = fs::last_write_time(journal());
  std::string swapped = same;
  // "khlz" is as long as "khlg", so the size stays the same, and with the time put back below
  // nothing tells the reader of the change.
  swapped.replace(swapped.find("khlg"), 4, "khlz");
  testing::WriteWholeFile(journal(), swapped);
  fs::last_write_time(journal(), time);
  reader.refresh();
  EXPECT_EQ(score(reader, u"khlg", u"中国"), 9);

  writer.confirm({b});  // size changes
  reader.refresh();
  // The old code is gone, not merely joined by the new one: a changed journal is read again from
  // the start and replaces the snapshot.
  EXPECT_EQ(score(reader, u"khlg", u"中国"), 0);
  EXPECT_EQ(score(reader, u"khlz", u"中国"), 9);
  EXPECT_EQ(score(reader, u"wq", u"你们"), 9);

  fs::remove(journal());
  // A journal that has vanished is no error; it empties the snapshot.
  reader.refresh();
  EXPECT_TRUE(reader.snapshot()->empty());
}

TEST_F(LearningStoreTest, SixteenMebibytesIsTheLimit) {
  const std::string body = std::string(SentenceLearningStore::header()) + row(a);
  const auto padTo = [&](std::size_t size) {
    // The 3 bytes are "# " before the filler and the line feed after it, so the result is exactly
    // size bytes long. A line starting with "#" adds no learning.
    const std::size_t fill = size - body.size() - 3;
    return body + "# " + std::string(fill, 'x') + "\n";
  };
  seed(padTo(SentenceLearningStore::kJournalLimit));
  SentenceLearningStore store(journal());
  store.refresh();
  EXPECT_EQ(score(store, u"khlg", u"中国"), 9);
  // A full journal can still be read, but one more row would pass the limit and is refused before
  // the size changes.
  EXPECT_EQ(ErrorOf([&] { store.confirm({b}); }),
            "Learning journal full; normal input remains available");
  EXPECT_EQ(fs::file_size(journal()), SentenceLearningStore::kJournalLimit);

  // Leaves exactly the room that b's row needs, which shows that the limit itself is still
  // allowed.
  seed(padTo(SentenceLearningStore::kJournalLimit - row(b).size()));
  store.confirm({b});  // reaches the limit exactly
  EXPECT_EQ(fs::file_size(journal()), SentenceLearningStore::kJournalLimit);

  // One byte over the limit and even reading is refused.
  seed(padTo(SentenceLearningStore::kJournalLimit + 1));
  SentenceLearningStore big(journal());
  EXPECT_EQ(ErrorOf([&] { big.refresh(); }),
            "Learning journal exceeds 16 MiB; export/clear it with the maintenance tool");
}

// Caps the size of files this process writes; a write past the cap fails instead of killing it.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, write() fails with EFBIG and the store can handle it.
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = saved;
    // Only the soft limit is lowered, because an unprivileged process can raise that again, up to
    // the hard limit. The cap holds for the whole process, so tests keep it in a small inner
    // block.
    capped.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &capped);
  }
  // Lifts the cap before the signal gets its old handling back, so at no moment is the cap in
  // force with the signal able to kill.
  ~FileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
  }

 private:
  rlimit saved{};
  void (*previous)(int) = nullptr;
};

TEST_F(LearningStoreTest, FailedWriteLosesNoEarlierRecord) {
  SentenceLearningStore store(journal());
  store.confirm({a});
  const std::string before = content();
  Events many;
  for (int i = 0; i < 20; ++i)
    many.push_back(LearningEvent("m" + std::to_string(i), u"k", u"中"));
  {
    const FileSizeCap cap(before.size() + 40);  // part of the rows would fit
    EXPECT_EQ(ErrorOf([&] { store.confirm(many); }), "Flush learning journal");
  }
  // Bytes that still fitted under the cap must be cut off again, or the journal would end in part
  // of the failed batch.
  EXPECT_EQ(content(), before);
  // Events whose write failed are not published either, so snapshot and journal stay in step.
  EXPECT_EQ(store.snapshot()->score(kPolicy, u"k", u"中", u""), 0);
  {
    const FileSizeCap cap(before.size());  // nothing fits
    EXPECT_EQ(ErrorOf([&] { store.undoLast(); }), "Flush learning journal");
  }
  EXPECT_EQ(content(), before);
  // Learning goes on once there is room again.
  store.confirm({b});
  EXPECT_EQ(content(), before + row(b));
  EXPECT_EQ(score(store, u"khlg", u"中国"), 9);
  EXPECT_EQ(score(store, u"wq", u"你们"), 9);
}

TEST_F(LearningStoreTest, KeepsTheLastTenThousandEvents) {
  std::string text(SentenceLearningStore::header());
  for (int i = 0; i < 10001; ++i) {
    // The codes run from ca to cz and repeat every 26 rows. Row 0 is the only one with 首; rows 26,
    // 52 and so on up to 9984 share its code ca but carry 中.
    text += row(LearningEvent("r" + std::to_string(i), u"c" + std::u16string(1, u'a' + i % 26),
                              i == 0 ? u"首" : u"中"));
  }
  seed(text);
  SentenceLearningStore store(journal());
  store.refresh();
  EXPECT_EQ(store.snapshot()->score(kPolicy, u"ca", u"首", u""), 0);  // the first fell out
  EXPECT_GT(store.snapshot()->score(kPolicy, u"ca", u"中", u""), 0);
}

}  // namespace
}  // namespace tolvane::core
