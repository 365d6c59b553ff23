// The engine lifecycle on real librime: first deployment from an empty data root, on-demand
// preparation of a dropped-in schema, a broken patch, the lease and busy sessions.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <semaphore>

#include "rime/rime_bridge.h"
#include "rime/rime_candidate_deletion.h"
#include "rime/rime_diagnostics.h"
#include "rime/rime_live_session.h"
#include "rime/rime_maintenance_operations.h"
#include "rime/rime_schema_catalog.h"
#include "rime_fixture.h"

namespace tolvane::rime::testing {
namespace {
namespace fs = std::filesystem;

// Types `keys` into a fresh engine session of `schema`; answers the first candidate and the text
// committed by Space.
struct Typed {
  std::string firstCandidate;
  std::string committed;
};

// Talks to librime directly, past the bridge's own session handling. Both strings stay empty when
// the session, the schema selection or the key sequence fails, so a caller's comparison fails
// instead of crashing.
Typed TypeInRawSession(const std::string& schema, const std::string& keys) {
  RimeApi* api = TLRimeApi();
  RimeSessionId session = api->create_session();
  Typed typed;
  if (!session)
    return typed;
  if (api->select_schema(session, schema.c_str()) &&
      api->simulate_key_sequence(session, keys.c_str())) {
    RimeContext context{};
    // RIME_STRUCT_INIT records the struct's size, from which librime tells which fields the caller
    // knows; a merely zeroed struct lacks it.
    RIME_STRUCT_INIT(RimeContext, context);
    if (api->get_context(session, &context)) {
      if (context.menu.num_candidates > 0)
        typed.firstCandidate = context.menu.candidates[0].text;
      // The candidate text belongs to the context, so it has to be copied into the std::string
      // before this call.
      api->free_context(&context);
    }
    api->process_key(session, ' ', 0);
    RimeCommit commit{};
    RIME_STRUCT_INIT(RimeCommit, commit);
    if (api->get_commit(session, &commit)) {
      // A null text must not reach std::string.
      typed.committed = commit.text ? commit.text : "";
      api->free_commit(&commit);
    }
  }
  api->destroy_session(session);
  return typed;
}

// Matches the end of a line after two spaces, so whatever precedes the message in the record does
// not matter, but the message must be complete up to the line's end.
bool RecordContains(const std::string& text) {
  for (const auto& line : TLRimeMaintenanceRecord()) {
    if (line.ends_with("  " + text))
      return true;
  }
  return false;
}

// A live session whose three busy signals are set by the test and whose counters show how often
// maintenance released and resumed it. With the defaults it counts as idle.
class FakeSession : public RimeLiveSession {
 public:
  std::u16string raw() const override { return raw_; }
  bool compositionMenuActive() const override { return menu_; }
  bool maintenanceBlocked() const override { return blocked_; }
  void releaseIdleRimeSession() override { ++released_; }
  void resumeAfterMaintenance() override { ++resumed_; }

  std::u16string raw_;
  bool menu_ = false;
  bool blocked_ = false;
  int released_ = 0;
  int resumed_ = 0;
};

// Lists the current page only, so positions in the result match the indices that the
// on-current-page calls take.
std::vector<std::string> CandidatesOf(RimeApi* api, RimeSessionId session) {
  std::vector<std::string> texts;
  RimeContext context{};
  RIME_STRUCT_INIT(RimeContext, context);
  if (api->get_context(session, &context)) {
    for (int i = 0; i < context.menu.num_candidates; ++i)
      texts.push_back(context.menu.candidates[i].text);
    api->free_context(&context);
  }
  return texts;
}

using RimeLifecycleTest = RimeBridgeTest;

TEST_F(RimeLifecycleTest, FirstDeploymentFromEmptyRootTypesPinyin) {
  // Guards the premise: the fixture itself must not have created the folder, or this would not be
  // a first deployment.
  ASSERT_FALSE(fs::exists(root() / "码表"));
  StartAndWait();

  auto names = TLRimeSchemaNames();
  ASSERT_EQ(names, (std::vector<std::string>{"Rime · 拼音", "Rime · 桐码", "Rime · 桐码字词"}));
  for (const auto& name : names)
    EXPECT_TRUE(TLRimeSchemaAvailable(name)) << name;
  EXPECT_TRUE(fs::is_regular_file(user() / "pinyin_simp.schema.yaml"));
  EXPECT_TRUE(fs::exists(user() / ".tolvane-editable-sources-v1"));
  EXPECT_FALSE(fs::exists(user() / ".tolvane-editable-sources-pending"));
  EXPECT_TRUE(fs::is_regular_file(root() / "码表" / "Rime.runtime.lock"));
  // Masking with perms::all drops the file type bits and leaves the mode, which has to be exactly
  // 0700.
  EXPECT_EQ(fs::status(root() / "Logs").permissions() & fs::perms::all, fs::perms::owner_all);
  // The Rime user folder holds what the user types, whatever the umask.
  for (const fs::path& folder : {root() / "码表", user()})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  EXPECT_TRUE(RecordContains("开始首次部署"));
  EXPECT_TRUE(RecordContains("引擎维护完成"));

  Typed typed = TypeInRawSession("pinyin_simp", "nihao");
  EXPECT_EQ(typed.firstCandidate, "你好");
  EXPECT_EQ(typed.committed, "你好");
  EXPECT_EQ(TypeInRawSession("tung", "a").firstCandidate, "工");

  std::vector<RimeDictionaryTarget> expected{
      {"pinyin_simp", "translator", "Rime · 拼音", "Rime · 拼音"},
      {"tung", "translator", "Rime · 桐码", "Rime · 桐码"},
      {"tungci", "translator", "Rime · 桐码字词", "Rime · 桐码字词"}};
  EXPECT_EQ(TLRimeUserDictionaryTargets(), expected);
  auto sync = TLRimeUserSyncDirectory();
  ASSERT_TRUE(sync);
  // Only the first component below the user folder is fixed: a path such as sync/x relative to it
  // passes, whatever x is.
  EXPECT_EQ(sync->lexically_relative(user()).begin()->string(), "sync") << *sync;
  auto summary = TLRimeDiagnosticSummary();
  EXPECT_NE(summary.find("状态：Rime 已就绪\n"), std::string::npos);
  EXPECT_NE(summary.find("Rime · 拼音 [pinyin_simp] — 已就绪\n"), std::string::npos);
}

TEST_F(RimeLifecycleTest, DeletingACandidateUnlearnsTheChosenWordNotTheHighlightedOne) {
  StartAndWait();
  RimeApi* api = TLRimeApi();
  RimeSessionId session = api->create_session();
  ASSERT_TRUE(api->select_schema(session, "pinyin_simp"));
  // Learn two words of "ni" so that both rise above the dictionary's own order.
  std::vector<std::string> learned;
  // With candidates w0 to w4, the first pass picks w3. Once learned, w3 moves to the front and
  // pushes w0 to w2 back by one, so index 4 still holds w4 and the second pass learns a different
  // word. The page therefore needs at least five candidates; at() throws on a shorter one.
  for (std::size_t pick : {3u, 4u}) {
    api->simulate_key_sequence(session, "ni");
    learned.push_back(CandidatesOf(api, session).at(pick));
    ASSERT_TRUE(api->select_candidate_on_current_page(session, pick));
    // Drops what is left of the composition so that the next "ni" starts from nothing.
    api->clear_composition(session);
  }
  api->simulate_key_sequence(session, "ni");
  auto before = CandidatesOf(api, session);
  // The word learned last comes first, hence learned[1] before learned[0].
  ASSERT_EQ(std::vector<std::string>(before.begin(), before.begin() + 2),
            (std::vector<std::string>{learned[1], learned[0]}));

  // The highlight is on index 0; the user asks to delete index 1.
  ASSERT_TRUE(DeleteCandidateOnCurrentPage(api, session, 1));
  api->clear_composition(session);
  api->simulate_key_sequence(session, "ni");
  auto after = CandidatesOf(api, session);
  EXPECT_EQ(after.at(0), learned[1]);
  // The deleted word may still be offered from the dictionary, but it has lost the place that
  // learning gave it.
  EXPECT_NE(after.at(1), learned[0]);
  // The size is one past the last valid index, so the call must refuse it.
  EXPECT_FALSE(DeleteCandidateOnCurrentPage(api, session, after.size()));
  api->destroy_session(session);
}

TEST_F(RimeLifecycleTest, DroppedInSchemaIsListedThenDeployedOnDemand) {
  StartAndWait();
  const std::string name = "Rime · 自定义 · cangjie5";
  // The dictionary goes in before the schema, so it is already there when the new schema source is
  // noticed.
  fs::copy_file(SystemRimeData() / "cangjie5.dict.yaml", user() / "cangjie5.dict.yaml");
  fs::copy_file(SystemRimeData() / "cangjie5.schema.yaml", user() / "cangjie5.schema.yaml");

  // The folder watch notices the new source and refreshes the catalog.
  ASSERT_TRUE(WaitFor([&] { return TLRimeSchemaCanPrepare(name); }));
  EXPECT_EQ(TLRimeSchemaDisplayName(name), "Rime · 倉頡五代（cangjie5）");
  EXPECT_FALSE(TLRimeSchemaAvailable(name));

  // Three states are needed: empty until the callback runs, then true or false. A plain bool could
  // not tell a failure from a callback still to come.
  std::optional<bool> prepared;
  std::string error;
  ASSERT_TRUE(TLPrepareRimeSchema(
      name, [&](bool ok, const std::string&) { prepared = ok; }, &error))
      << error;
  ASSERT_TRUE(WaitFor([&] { return prepared.has_value(); }));
  EXPECT_TRUE(*prepared);
  EXPECT_TRUE(TLRimeSchemaAvailable(name));
  EXPECT_EQ(TypeInRawSession("cangjie5", "a").firstCandidate, "日");
}

TEST_F(RimeLifecycleTest, ImportedSourcePackageIsListedAndARepeatChangesNothing) {
  StartAndWait();
  fs::path package = root() / "package";
  // The schema borrows the deployed tung dictionary, so the package needs no dictionary file of
  // its own.
  WriteText(package / "mine.schema.yaml",
            "schema:\n  schema_id: mine\n  name: 我的\ntranslator:\n  dictionary: tung\n");
  struct Imported {
    bool done = false;
    std::vector<std::string> names;
    std::string error;
  };
  // Returns true once the callback has run, even if the import itself failed; the outcome is in
  // `result`. The checks between start and wait rely on the main loop not having run yet: the
  // import is still pending, and meanwhile not even a bundled schema can be prepared.
  auto import = [&](Imported& result) {
    std::string refusal;
    bool started = TLImportRimeSourceDirectory(
        package,
        [&result](const std::vector<std::string>& names, const platform::Error& failure) {
          result = {true, names, failure.message};
        },
        &refusal);
    EXPECT_TRUE(started) << refusal;
    EXPECT_TRUE(TLRimeImportingSources());
    EXPECT_FALSE(TLRimeSchemaCanPrepare("Rime · 拼音"));
    return started && WaitFor([&] { return result.done; });
  };
  Imported first, second;
  ASSERT_TRUE(import(first));
  EXPECT_EQ(first.names, std::vector<std::string>{"Rime · 自定义 · mine"});
  ASSERT_TRUE(WaitFor([] { return TLRimeSchemaCanPrepare("Rime · 自定义 · mine"); }));
  EXPECT_EQ(TLRimeSchemaDisplayName("Rime · 自定义 · mine"), "Rime · 我的（mine）");

  ASSERT_TRUE(import(second));
  // The second run meets the file that the first one copied. It must report the name clash and
  // list nothing as imported, instead of overwriting.
  EXPECT_TRUE(second.names.empty());
  EXPECT_EQ(second.error, "文件 mine.schema.yaml 已存在于用户或随包目录，未覆盖。");
  EXPECT_FALSE(TLRimeImportingSources());
}

TEST_F(RimeLifecycleTest, BrokenPatchFailsWithStatusAndRecoversOnceMended) {
  StartAndWait();
  // The bracket is never closed, which makes the whole file invalid YAML.
  WriteText(user() / "pinyin_simp.custom.yaml", "patch:\n  menu/page_size: [9\n");
  std::string error;
  // Success here only says that a deployment has begun. The broken patch shows up in the status
  // after the wait.
  ASSERT_TRUE(TLRedeployRime(&error)) << error;
  ASSERT_TRUE(WaitWhileWorking());
  EXPECT_EQ(TLRimeStatus(),
            "Rime 准备失败：自定义补丁 pinyin_simp.custom.yaml 的 YAML 无效，已保留原文件；"
            "请修正后重新部署。");
  EXPECT_FALSE(TLRimeSchemaAvailable("Rime · 拼音"));
  EXPECT_FALSE(TLSyncRimeUserData(&error));
  EXPECT_EQ(error, "请先完成 Rime 部署或重启，再同步用户词典。");

  // Replaces the same file, so the next deployment differs from the failed one in nothing but the
  // closed value.
  WriteText(user() / "pinyin_simp.custom.yaml", "patch:\n  menu/page_size: 9\n");
  ASSERT_TRUE(TLRedeployRime(&error)) << error;
  ASSERT_TRUE(WaitWhileWorking());
  EXPECT_EQ(TLRimeStatus(), "Rime 已就绪");
  EXPECT_EQ(TypeInRawSession("pinyin_simp", "nihao").committed, "你好");
}

TEST_F(RimeLifecycleTest, SecondProcessIsRefusedByTheLease) {
  // Creating the user folder also creates its parent, where the child opens the lock file.
  fs::create_directories(user());
  std::string lock = (root() / "码表" / "Rime.runtime.lock").string();
  // The child reports through `locked`, then blocks reading `release` until the parent closes its
  // end, which keeps the lease held for as long as the parent needs it.
  int locked[2], release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls here: take the lease, report, wait to be released.
    ::close(release[1]);
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a lease already taken come back as 'n' at once instead of blocking the child
    // and, with it, the parent's read.
    char byte = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
    (void)!::write(locked[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  ::close(locked[1]);
  ::close(release[0]);
  char byte = 0;
  // The parent has closed its own write end, so a child that dies before reporting gives end of
  // file and a result of 0 here, not a hang.
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  TLStartRime(BundleRimeFolder(), user());
  ASSERT_TRUE(WaitWhileWorking());
  EXPECT_EQ(TLRimeStatus(),
            "Rime 准备失败：此 Rime 数据目录正由另一个栖桐进程使用。退出该进程后，选择“重新部署 "
            "Rime”重试。");
  // The failed attempt left the user folder empty: it still counts as new.
  EXPECT_TRUE(fs::is_empty(user()));

  ::close(release[1]);
  // The child closed its copy of the write end, so the parent's close gives it end of file and it
  // exits, which drops the lock. Waiting for it here ensures the lease is free before the
  // redeployment asks for it.
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(locked[0]);
  std::string error;
  ASSERT_TRUE(TLRedeployRime(&error)) << error;
  ASSERT_TRUE(WaitWhileWorking());
  EXPECT_EQ(TLRimeStatus(), "Rime 已就绪");
  EXPECT_TRUE(fs::is_regular_file(user() / "pinyin_simp.schema.yaml"));
}

TEST_F(RimeLifecycleTest, BusySessionsRefuseEveryWindowAndIdleOnesAreReleasedAndResumed) {
  StartAndWait();
  struct Case {
    const char* what;
    std::u16string raw;
    bool menu;
    bool blocked;
  };
  // Each row sets exactly one of the three signals, so every one of them has to be enough on its
  // own to refuse maintenance.
  const Case busy[] = {
      {"composing", u"nihao", false, false},
      {"composition menu", u"", true, false},
      {"delivering input", u"", false, true},
  };
  const std::string refusal = "有 Rime 文档仍在组字或正在交付输入，请先完成该文档的输入再维护。";
  auto idle = std::make_shared<FakeSession>();
  TLRegisterRimeSession(idle);
  for (const auto& c : busy) {
    // This pointer ends with the iteration. The window opened after the loop depends on that:
    // registration must not keep a closed session counted as busy.
    auto session = std::make_shared<FakeSession>();
    session->raw_ = c.raw;
    session->menu_ = c.menu;
    session->blocked_ = c.blocked;
    TLRegisterRimeSession(session);
    std::string error;
    EXPECT_FALSE(TLRedeployRime(&error)) << c.what;
    EXPECT_EQ(error, refusal) << c.what;
    // The work finishes the maintenance itself, so a window opened by mistake would still close
    // and only this expectation would fail.
    EXPECT_FALSE(MaintainRime(false, &error, false, "", [] { TLFinishRimeMaintenance(true, ""); }))
        << c.what;
    EXPECT_FALSE(TLSyncRimeUserData(&error)) << c.what;
    EXPECT_EQ(error, refusal) << c.what;
    EXPECT_EQ(TLRimeStatus(), "Rime 已就绪") << c.what;
  }
  // Three refusals in each of three rounds must leave the idle session untouched: the busy check
  // comes before any release.
  EXPECT_EQ(idle->released_, 0);

  // Once the busy sessions are gone, a window opens and a second one is refused meanwhile.
  std::string error;
  // Holds the maintenance work until the test releases it, so the state inside the open window can
  // be checked without a race.
  std::binary_semaphore finish(0);
  ASSERT_TRUE(MaintainRime(false, &error, false, "", [&finish] {
    finish.acquire();
    TLFinishRimeMaintenance(true, "");
  })) << error;
  EXPECT_EQ(TLRimeStatus(), "Rime 正在部署词典…");
  EXPECT_FALSE(TLRestartRime(&error));
  EXPECT_EQ(error, "Rime 尚未启动或正在部署，请稍后再试。");
  EXPECT_EQ(idle->released_, 1);
  finish.release();
  ASSERT_TRUE(WaitWhileWorking());
  EXPECT_EQ(idle->resumed_, 1);
  EXPECT_TRUE(RecordContains("开始文件维护"));

  ASSERT_TRUE(TLSyncRimeUserData(&error)) << error;
  EXPECT_EQ(TLRimeStatus(), "Rime 正在同步用户词典…");
  ASSERT_TRUE(WaitWhileWorking());
  EXPECT_EQ(TLRimeStatus(), "Rime 已就绪");
  // The sync is a maintenance window of its own, so the count goes from 1 to 2.
  EXPECT_EQ(idle->resumed_, 2);
}

}  // namespace
}  // namespace tolvane::rime::testing
