// Import texts and snapshots of the engine's user dictionaries, and learned words carried over
// to a fresh data root by a snapshot backup and restore on real librime.

#include <fstream>
#include <nlohmann/json.hpp>

#include "rime/rime_bridge.h"
#include "rime/rime_maintenance_operations.h"
#include "rime/rime_user_dictionary_tools.h"
#include "rime_fixture.h"

namespace tolvane::rime::testing {
namespace {
namespace fs = std::filesystem;

// Checks the two text formats for user dictionaries, first as plain parsing and then through a
// running engine. The parsing tests turn either preparing function's result or exception into one
// comparable outcome. The engine tests start the bridge, run an export, restore or import that
// reports through a callback, and then type keys in a new session to see which candidate comes
// first. Sessions are closed before a restore and opened again after it.
struct Outcome {
  std::string error;  // empty when accepted
  std::uint64_t count = 0;
  std::uint64_t deletions = 0;
};

// Works for any preparing function whose result has count and deletions. On failure both numbers
// keep their default of 0, so an expected row for a refusal needs only its message. Exceptions
// other than runtime_error are not caught and fail the test.
template <typename Prepare>
Outcome Check(Prepare prepare, const std::string& text) {
  try {
    auto prepared = prepare(text);
    return {"", prepared.count, prepared.deletions};
  } catch (const std::runtime_error& failure) {
    return {failure.what()};
  }
}

TEST(RimeUserDictionaryTextTest, ImportTexts) {
  const std::string shape = "须为词条、Tab、编码及可选整数次数。";
  struct Case {
    std::string text;
    Outcome expected;
  };
  const Case cases[] = {
      {"# comment\n#井\tjing\n你好\tni hao\t3\n", {"", 1, 0}},
      {"# no comment\n#井\tjing\n", {"", 1, 0}},
      {"\xEF\xBB\xBF词\t ci \t\r\n", {"", 1, 0}},
      {"词\tci\t-2147483647\n", {"", 1, 1}},
      {"词\tci\t-2147483648\n", {"第 1 行次数须为 32 位整数。"}},
      {"词\tci\t12x\n", {"第 1 行次数须为 32 位整数。"}},
      {"\n\n词\tci\t1\t2\n", {"第 3 行" + shape}},
      {"词\n", {"第 1 行" + shape}},
      {"词\t \t1\n", {"词条或编码为空或含控制字符。"}},
      {"词\x01\tci\n", {"词条或编码为空或含控制字符。"}},
      {"# only a comment\n", {"文件没有可导入的词条。"}},
      {"", {"请选择不超过 32 MiB 的非空 Rime 用户词典文本。"}},
      {std::string("词\tci\0", 7), {"用户词典须为无 NUL 的 UTF-8 文本。"}},
  };
  for (const auto& c : cases) {
    Outcome got = Check(PrepareRimeUserDictionaryText, c.text);
    EXPECT_EQ(got.error, c.expected.error) << c.text;
    EXPECT_EQ(got.count, c.expected.count) << c.text;
    EXPECT_EQ(got.deletions, c.expected.deletions) << c.text;
  }
  // The prepared text is normalised: byte order mark and carriage return are gone, the code is
  // trimmed, and the empty count field becomes 0. The directive written at the top keeps a word
  // beginning with # from being read as a comment.
  EXPECT_EQ(PrepareRimeUserDictionaryText("\xEF\xBB\xBF词\t ci \t\r\n").data,
            "# no comment\n词\tci\t0\n");
}

TEST(RimeUserDictionaryTextTest, Snapshots) {
  const std::string head =
      "# Rime user dictionary\n#@/db_name\tluna.userdb\n#@/db_type\tuserdb\n# no comment\n";
  const std::string range = "快照学习数值越界。";
  struct Case {
    std::string text;
    Outcome expected;
  };
  // Snapshot records put the code before the word, the reverse of import texts. A header without
  // records is accepted with a count of 0, whereas an import text without entries is refused. For
  // the field d, -0 passes and -1 does not, and 1e999 is too large for a double. The c value
  // 2147483648 is one above the 32-bit maximum.
  const Case cases[] = {
      {head + "ni hao \t你好\tc=2 d=0.5 t=3\nni\t你\tc=-1 d=-0 t=1\n", {"", 2, 1}},
      {head, {"", 0, 0}},
      {head + "ni\t你\tc=1 d=1e999 t=1\n", {range}},
      {head + "ni\t你\tc=1 d=-1 t=1\n", {range}},
      {head + "ni\t你\tc=2147483648 d=0 t=1\n", {range}},
      {head + "ni\t你\tc=1 d=0\n", {"快照学习字段不完整或无效。"}},
      {head + "ni\t你\n", {"快照记录必须包含编码、词条和学习字段。"}},
      {"# Rime user dictionary\n#@/db_type\tuserdb\n#@/db_type\tuserdb\n",
       {"快照元数据无效或重复。"}},
      {"# Rime user dictionary\n#@/db_name\tluna\n#@/db_type\ttabledb\n",
       {"快照词典类型或目标名称无效。"}},
      {"# Rime user dictionary\n#@/db_name\t.x.userdb\n#@/db_type\tuserdb\n",
       {"快照词典类型或目标名称无效。"}},
      {"# Something else\n", {"这不是 Rime 用户词典快照；普通导出文本请使用导入入口。"}},
  };
  for (const auto& c : cases) {
    Outcome got = Check(PrepareRimeUserSnapshot, c.text);
    EXPECT_EQ(got.error, c.expected.error) << c.text;
    EXPECT_EQ(got.count, c.expected.count) << c.text;
    EXPECT_EQ(got.deletions, c.expected.deletions) << c.text;
  }
  EXPECT_EQ(PrepareRimeUserSnapshot(head).dictionary, "luna");
}

TEST(RimeUserDictionaryTextTest, BatchesAreBoundedAndTargetDistinctDictionaries) {
  TempFolder folder;
  platform::Error error;
  EXPECT_FALSE(TLReadRimeSnapshotBatch({}, &error));
  EXPECT_EQ(error.message, "一次请选择1至64份 Rime 快照。");
  // The 65 paths lead to a file that does not exist, yet the message is about the number, so the
  // count is checked before anything is read.
  EXPECT_FALSE(
      TLReadRimeSnapshotBatch(std::vector<fs::path>(65, folder.path() / "missing"), &error));
  EXPECT_EQ(error.message, "一次请选择1至64份 Rime 快照。");
  const std::string snapshot =
      "# Rime user dictionary\n#@/db_name\tluna.userdb\n#@/db_type\tuserdb\n";
  WriteText(folder.path() / "a.txt", snapshot);
  WriteText(folder.path() / "b.txt", snapshot);
  auto one = TLReadRimeSnapshotBatch({folder.path() / "a.txt"}, &error);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->at(0).source, "a.txt");
  // Each file is valid alone. Both name luna, and the batch is refused as a whole because a
  // dictionary may be the target of only one snapshot.
  EXPECT_FALSE(TLReadRimeSnapshotBatch({folder.path() / "a.txt", folder.path() / "b.txt"}, &error));
  EXPECT_EQ(error.message, "多份快照指向同一词典，请每次只选一份：luna");
}

// Clears what an earlier call typed, since new keys would otherwise extend that composition. An
// empty answer means there was no context or no candidate.
std::string FirstCandidate(RimeApi* api, RimeSessionId session, const char* keys) {
  api->clear_composition(session);
  api->simulate_key_sequence(session, keys);
  std::string first;
  RimeContext context{};
  // The macro fills in the structure's size field, which the API relies on to know the caller's
  // layout. Candidate texts belong to the context, so the word is copied into a string before
  // free_context.
  RIME_STRUCT_INIT(RimeContext, context);
  if (api->get_context(session, &context)) {
    if (context.menu.num_candidates > 0)
      first = context.menu.candidates[0].text;
    api->free_context(&context);
  }
  return first;
}

// Learns the fifth candidate of "ni"; answers it.
std::string LearnOne(RimeApi* api) {
  RimeSessionId session = api->create_session();
  api->select_schema(session, "pinyin_simp");
  api->simulate_key_sequence(session, "ni");
  std::string word;
  RimeContext context{};
  RIME_STRUCT_INIT(RimeContext, context);
  if (api->get_context(session, &context)) {
    // Index 4 is the fifth candidate, so at least five are needed; with fewer the answer stays
    // empty and the calling test stops there.
    if (context.menu.num_candidates > 4)
      word = context.menu.candidates[4].text;
    api->free_context(&context);
  }
  // Choosing the candidate is what teaches the engine. The word has to be read before this,
  // because selecting changes the composition and its menu.
  api->select_candidate_on_current_page(session, 4);
  api->destroy_session(session);
  return word;
}

// Adds the waiting for operations that return at once and deliver their result later. The result
// comes back through a parameter because ASSERT macros need a function returning void. They leave
// only that function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
class RimeUserDictionaryTest : public RimeBridgeTest {
 protected:
  // Starts an operation that hands its result to a callback, and waits for the result.
  template <typename Result, typename Start>
  void RunAndWait(const Start& start, std::optional<Result>& result) {
    bool done = false;
    std::string error;
    // A false return means the operation was refused at once and its reason is in the error text;
    // the callback's own failure lands in the same string. The done flag is set last, when result
    // and error are already stored.
    ASSERT_TRUE(start(
        [&](const auto& value, const platform::Error& failure) {
          result = value;
          error = failure.message;
          done = true;
        },
        &error))
        << error;
    ASSERT_TRUE(WaitFor([&] { return done; }));
    ASSERT_TRUE(result) << error;
  }
};

// The staging folders of snapshot imports left in `folder`.
std::size_t ImportLeftovers(const fs::path& folder) {
  std::size_t leftovers = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    leftovers += entry.path().filename().string().starts_with(".snapshot-import-");
  }
  return leftovers;
}

TEST_F(RimeUserDictionaryTest, LearnedWordsSurviveSnapshotExportAndRestoreIntoAFreshRoot) {
  StartAndWait();
  // The fifth candidate is learned because the word must not already come first without learning;
  // otherwise the restore could not be seen to have any effect.
  std::string learned = LearnOne(TLRimeApi());
  ASSERT_FALSE(learned.empty());

  fs::path exports = root() / "exports";
  fs::create_directories(exports);
  std::optional<fs::path> backup;
  // A folder named with a trailing separator, as a file chooser gives it.
  ASSERT_NO_FATAL_FAILURE(RunAndWait(
      [&](auto done, std::string* error) {
        return TLBackupRimeUserDictionaries(exports / "", done, error, true);
      },
      backup));
  EXPECT_EQ(TLRimeStatus(), "Rime 已就绪");
  auto manifest = nlohmann::json::parse(ReadText(*backup / "备份清单.json"));
  EXPECT_EQ(manifest["kind"], "rime-user-dictionary-snapshot");
  ASSERT_EQ(manifest["dictionaries"].size(), 1u);
  EXPECT_EQ(manifest["dictionaries"][0]["file"], "pinyin_simp.userdb.txt");
  platform::Error readError;
  // Read into memory through the same check a user's file would pass, and it is this checked text
  // that is restored below.
  auto snapshot = TLReadRimeUserSnapshot(*backup / "pinyin_simp.userdb.txt", &readError);
  ASSERT_TRUE(snapshot) << readError.message;
  EXPECT_EQ(snapshot->dictionary, "pinyin_simp");
  EXPECT_GE(snapshot->count, 1u);

  // A fresh data root has never seen the word; the restore teaches it.
  TLStopRime();
  fs::path fresh = root() / "fresh" / "码表" / "Rime";
  TLStartRime(BundleRimeFolder(), fresh);
  ASSERT_TRUE(WaitWhileWorking());
  RimeApi* api = TLRimeApi();
  RimeSessionId session = api->create_session();
  api->select_schema(session, "pinyin_simp");
  // Proves the starting point: if the fresh root already offered the word first, the final
  // comparison would show nothing.
  ASSERT_NE(FirstCandidate(api, session, "ni"), learned);
  api->destroy_session(session);

  std::optional<PreparedSnapshot> restored;
  ASSERT_NO_FATAL_FAILURE(RunAndWait(
      [&](auto done, std::string* error) {
        return TLRestoreRimeSnapshot(snapshot->data, done, error);
      },
      restored));
  EXPECT_EQ(restored->dictionary, "pinyin_simp");
  EXPECT_TRUE(restored->backup.has_value());  // the fresh root's own dictionary, saved first
  // A new session is opened after the restore, so the candidate comes from the restored dictionary
  // and not from the state of the earlier session.
  session = api->create_session();
  api->select_schema(session, "pinyin_simp");
  EXPECT_EQ(FirstCandidate(api, session, "ni"), learned);
  api->destroy_session(session);
  EXPECT_EQ(ImportLeftovers(fresh), 0u);
}

TEST_F(RimeUserDictionaryTest, TextImportMergesAfterABackupAndRefusesBadNames) {
  StartAndWait();
  std::string error;
  // The engine is ready here, so the name alone causes the refusal: "../x" contains a slash and
  // starts with a dot. Both reasons share one message.
  EXPECT_FALSE(TLImportRimeUserDictionary("../x", "词\tci\n", nullptr, &error));
  EXPECT_EQ(error, "请等待 Rime 就绪并填写有效的目标词典标识。");

  std::optional<MergedImport> merged;
  ASSERT_NO_FATAL_FAILURE(RunAndWait(
      [](auto done, std::string* failure) {
        return TLImportRimeUserDictionary("pinyin_simp", "栖桐\tqi tong\t9\n你\tni\t3\n", done,
                                          failure);
      },
      merged));
  EXPECT_EQ(merged->count, 2u);
  RimeApi* api = TLRimeApi();
  RimeSessionId session = api->create_session();
  api->select_schema(session, "pinyin_simp");
  // The code was imported as two syllables, "qi tong", and is found when typed without the space.
  EXPECT_EQ(FirstCandidate(api, session, "qitong"), "栖桐");
  api->destroy_session(session);
}

}  // namespace
}  // namespace tolvane::rime::testing
