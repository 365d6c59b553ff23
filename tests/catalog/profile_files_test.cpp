/*
 * Drives TLReadProfile and TLWriteProfile against real files in a temporary folder and checks both
 * what reads back and the text left on disk. Under the name config.txt a profile is a group: lines
 * of key and value, one JSON trailer line for what a line cannot carry, selection.json and a file
 * of selection keys. Many tests write through one side and inspect the raw text on the other, so
 * that an error made alike by reader and writer still shows. A pending journal, when present,
 * takes part in reads and is finished by the next write.
 */
#include "catalog/profile/profile_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "catalog/profile/rime_schema_names.h"
#include "catalog_fixture.h"
#include "profile_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ReadText;
using testing::TemporaryFolder;
using testing::Utf8Path;
using testing::WriteText;

class ProfileFiles : public ::testing::Test {
 protected:
  fs::path Config() const { return folder.path() / "config.txt"; }
  fs::path Member(std::string_view name) const { return folder.path() / Utf8Path(name); }

  // A failed read is recorded and gives null, whereas a profile with no files gives an empty
  // object, so the two cannot be confused.
  json Read() {
    platform::Error error;
    std::optional<SettingsDocument> document = TLReadProfile(Config(), &error);
    EXPECT_TRUE(document) << error.message;
    return document.value_or(json());
  }

  std::string ReadFailure() {
    platform::Error error;
    EXPECT_FALSE(TLReadProfile(Config(), &error));
    return error.message;
  }

  void Write(const json& document) {
    platform::Error error;
    ASSERT_TRUE(TLWriteProfile(Config(), document, &error)) << error.message;
  }

  // The lines of "config.txt" with the given key prefix.
  std::vector<std::string> LinesStarting(std::string_view prefix) {
    std::vector<std::string> lines;
    std::string text = ReadText(Config());
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      if (line.starts_with(prefix))
        lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  // Exactly one trailer line is expected. Without one the result is null, on which contains() is
  // false, so callers can go on without an exception.
  json Trailer() {
    std::vector<std::string> lines = LinesStarting(kProfileTrailerPrefix);
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? json() : json::parse(lines[0].substr(kProfileTrailerPrefix.size()));
  }

  TemporaryFolder folder;
};

TEST_F(ProfileFiles, MissingGroupReadsAsEmptyDocument) {
  EXPECT_EQ(Read(), json::object());
}

TEST_F(ProfileFiles, SettingsRoundTripThroughLinesTrailerAndSideFiles) {
  json document = {{"pageSize", 7},
                   {"showCode", true},
                   {"hideCandidates", false},
                   {"vertical", false},
                   {"fontSize", 18},
                   {"showAnnotations", false},
                   {"skin", "@user/A/b.ssf"},
                   {"fontSequence", {"#LXGWWenKaiGBScreen", "a|b"}},
                   {"ordinarySelectionKeys", "a s d f g h j k l ;"},
                   {"schema", "五笔86"},
                   {"previousSchema", "Rime · 拼音"},
                   {"selectionRevision", "R-1"},
                   {"futureKey", {{"kept", 1}}}};
  Write(document);
  json read = Read();
  for (const char* key : {"pageSize", "showCode", "hideCandidates", "vertical", "showAnnotations",
                          "skin", "fontSequence", "ordinarySelectionKeys", "schema",
                          "previousSchema", "selectionRevision", "futureKey"})
    EXPECT_EQ(read[key], document[key]) << key;
  EXPECT_EQ(read["fontSize"].get<double>(), 18);

  // The skin is split over two lines, and its "@user/" mark is in neither; the trailer therefore
  // keeps the full name "@user/A/b.ssf" for the reader.
  EXPECT_EQ(LinesStarting("皮肤来源"), std::vector<std::string>{"皮肤来源\tssf"});
  EXPECT_EQ(LinesStarting("SSF皮肤"), std::vector<std::string>{"SSF皮肤\tA/b.ssf"});
  EXPECT_EQ(LinesStarting("回退字体"), std::vector<std::string>{"回退字体\ta\\|b"});
  EXPECT_EQ(LinesStarting("候选布局"), std::vector<std::string>{"候选布局\t1"});
  json trailer = Trailer();
  EXPECT_EQ(trailer["skin"], "@user/A/b.ssf");
  // Settings with a line or a side file of their own must not be repeated in the trailer, where a
  // second copy could disagree with the first.
  for (const char* gone : {"pageSize", "fontSequence", "vertical", "schema", "selectionRevision"})
    EXPECT_FALSE(trailer.contains(gone)) << gone;
  json selection = json::parse(ReadText(Member("selection.json")));
  // selection.json holds prefixed identifiers, not menu names: 五笔86 becomes native:五笔86, and Rime
  // · 拼音 becomes rime:pinyin_simp by the mapping tested in RimeSchemaNames.
  EXPECT_EQ(selection["schema"], "native:五笔86");
  EXPECT_EQ(selection["recent"], "rime:pinyin_simp");
}

TEST_F(ProfileFiles, UnmanagedLinesKeepTheirOrderBeforeManagedOnes) {
  // One managed line stands between lines the program does not know; after the write the value 3
  // is gone from the middle and 9 follows the unmanaged lines.
  WriteText(Config(), "# my note\n自定义键\t1\n每页候选个数\t3\nXYZ\t2\n");
  EXPECT_EQ(Read()["pageSize"], 3);
  Write({{"pageSize", 9}});
  EXPECT_TRUE(ReadText(Config()).starts_with("# my note\n自定义键\t1\nXYZ\t2\n每页候选个数\t9\n"));
  EXPECT_EQ(Read()["pageSize"], 9);
}

// A value that moves to the trailer must take its old line with it, or the old line wins.
TEST_F(ProfileFiles, ValueMovingToTheTrailerDropsItsStaleLine) {
  struct Case {
    const char* name;
    json first;
    json second;
    const char* key;
  } cases[] = {
      {"layout 0",
       {{"showCode", true}},
       {{"showCode", false}, {"hideCandidates", true}},
       "showCode"},
      {"multi-line mask", {{"codeMask", "ab"}}, {{"codeMask", "a\nb"}}, "codeMask"},
      {"shift line", {{"shiftToggle", true}}, {{"shiftToggle", "x\ny"}}, "shiftToggle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without config.txt, so the stale line can only come from its own first
    // write.
    fs::remove(Config());
    Write(c.first);
    Write(c.second);
    // For the mask, "ab" fits on a line but the value with a line break does not; were the line of
    // the first write left, the read would give "ab".
    EXPECT_EQ(Read()[c.key], c.second[c.key]);
    EXPECT_TRUE(Trailer().contains(c.key));
  }
  EXPECT_TRUE(LinesStarting("候选布局").empty());
  EXPECT_TRUE(LinesStarting("SHIFT").empty());
  EXPECT_TRUE(LinesStarting("shift").empty());
}

TEST_F(ProfileFiles, LineBreakInAnyValueNeverBecomesALine) {
  // The skin carries a complete, well-formed page-size line after its line break. Written raw it
  // would set pageSize to 9; the expected 5 shows that it stayed text.
  Write({{"skin", "evil\n每页候选个数\t9"},
         {"fontSequence", {"x\ny"}},
         {"builtinTheme", "a\rb"},
         {"codeMask", " ab "},  // a line's value is read back trimmed
         {"pageSize", 5}});
  json read = Read();
  EXPECT_EQ(read["pageSize"], 5);
  EXPECT_EQ(read["skin"], "evil\n每页候选个数\t9");
  EXPECT_EQ(read["codeMask"], " ab ");
  EXPECT_EQ(LinesStarting("每页候选个数"), std::vector<std::string>{"每页候选个数\t5"});
  // No mask line may exist: trimming would turn " ab " into "ab", so the value has to be in the
  // trailer.
  EXPECT_TRUE(LinesStarting("编码伪装").empty());
}

// The trailer is one line however its values are written: the other line separators of
// Unicode stay inside it, and the settings read back.
TEST_F(ProfileFiles, UnicodeLineSeparatorsStayInsideTheTrailer) {
  for (const char* separator : {"\u2028", "\u2029", "\u0085"}) {
    SCOPED_TRACE(separator);
    const std::string mask = std::string("a") + separator + "b";
    Write({{"codeMask", mask}, {"pageSize", 6}});
    const json read = Read();
    EXPECT_EQ(read["codeMask"], mask);
    EXPECT_EQ(read["pageSize"], 6);
    EXPECT_EQ(Trailer()["codeMask"], mask);
  }
}

TEST_F(ProfileFiles, FailedReadsNeverVoidTheSettings) {
  // Each case names the one message expected; an empty one accepts any failure text. The long-line
  // case has 1100000 letters against 1048576 bytes in 1 MiB, and the size case is one byte above
  // the limit that ExactlyFourMiBReads meets exactly.
  struct Case {
    const char* name;
    std::string config;
    std::string selection;
    std::string message;
    std::string keys = {};  // "自定义选重键.txt"
  } cases[] = {
      {"over 1 MiB of lines", "每页候选个数\t7\n" + std::string(1100000, 'x') + " 1\n", "", ""},
      {"not UTF-8", "每页候选个数\t7\n\xff\n", "", "config.txt 不是 UTF-8 文本。"},
      {"over 4 MiB", std::string(kProfileFileLimit + 1, '#'), "", "配置超过 4 MiB。"},
      {"broken trailer", "# Tolvane.macOS {oops\n", "", ""},
      {"recent not text", "", R"({"schema":"native:a","recent":5})",
       "selection.json 的方案标识无效。"},
      {"schema empty", "", R"({"schema":""})", "selection.json 的方案标识无效。"},
      {"selection array", "", "[1]", "配置文件损坏。"},
      {"selection keys not UTF-8", "", "", "选重文件为空、编码无效或超过 64K 字符。", "1=\xff\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(Config(), c.config);
    WriteText(Member("selection.json"), c.selection);
    WriteText(Member("自定义选重键.txt"), c.keys);
    std::string message = ReadFailure();
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(ReadText(Config()), c.config);
  }
}

// A FIFO in the settings' place is refused as no regular file instead of holding the reader.
TEST_F(ProfileFiles, FifoInPlaceOfTheSettingsIsRefusedAtOnce) {
  // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
  ASSERT_EQ(::mkfifo(Config().c_str(), 0600), 0);
  EXPECT_EQ(ReadFailure(), std::strerror(EINVAL));
  EXPECT_TRUE(fs::is_fifo(Config()));
}

// One mistyped line costs the user that line only: the others apply, and the line stays in the
// file, named at every read, until the user mends it or changes that setting.
TEST_F(ProfileFiles, RefusedLinesAreSetAsideAndKeptForTheUserToMend) {
  // The first line is refused for its value and not for the space before 100: the same setting
  // written with a tab is refused too, in schema_catalog_test.cpp. Font size 2 is refused although
  // 16 and 18 are accepted.
  const std::vector<std::string> mistyped = {"最大码长 100", "主题\t不存在", "字体大小\t2"};
  std::string text;
  for (const std::string& line : mistyped)
    text += line + "\n";
  WriteText(Config(), text + "每页候选个数\t7\n");
  // The third argument collects the refused lines; the read itself still succeeds, which is why a
  // missing document counts as a failure here.
  const auto read = [this](ProfileRefusals& refusals) {
    platform::Error error;
    std::optional<SettingsDocument> document = TLReadProfile(Config(), &error, &refusals);
    EXPECT_TRUE(document) << error.message;
    return document.value_or(json::object());
  };
  ProfileRefusals refusals;
  json document = read(refusals);
  EXPECT_EQ(document["pageSize"], 7);
  // A refused setting is absent from the document, not filled with a default, so the caller can
  // tell it was not applied.
  for (const char* key : {"maxCodeLength", "builtinTheme", "fontSize"})
    EXPECT_FALSE(document.contains(key)) << key;
  EXPECT_EQ(refusals.lines, mistyped);
  EXPECT_FALSE(refusals.message.empty());

  // A commit of other settings, with these at their defaults, keeps the lines.
  document.update(
      json{{"pageSize", 8}, {"maxCodeLength", 4}, {"builtinTheme", "默认"}, {"fontSize", 16}});
  Write(document);
  refusals = {};
  json reread = read(refusals);
  EXPECT_EQ(refusals.lines, mistyped);
  EXPECT_EQ(reread["pageSize"], 8);
  EXPECT_EQ(reread["maxCodeLength"], 4);
  EXPECT_EQ(reread["fontSize"], 16);

  // Changing the setting in the window replaces its line.
  reread["maxCodeLength"] = 5;
  Write(reread);
  refusals = {};
  EXPECT_EQ(read(refusals)["maxCodeLength"], 5);
  EXPECT_EQ(refusals.lines, std::vector<std::string>(mistyped.begin() + 1, mistyped.end()));
  EXPECT_EQ(LinesStarting("最大码长"), std::vector<std::string>{"最大码长\t5"});
}

TEST_F(ProfileFiles, ExactlyFourMiBReads) {
  std::string text = "每页候选个数\t7\n";
  // The first line is 21 bytes: 18 for the key, then tab, digit and newline. The filler is
  // therefore the limit less 22, and its newline brings the file to the limit exactly.
  text += std::string(kProfileFileLimit - text.size() - 1, '#') + "\n";
  WriteText(Config(), text);
  EXPECT_EQ(Read()["pageSize"], 7);
}

TEST_F(ProfileFiles, LeadingByteOrderMarkIsNoPartOfTheFirstKey) {
  // If the three bytes counted as part of the key, it would match no known setting and pageSize
  // would be missing.
  WriteText(Config(), "\xEF\xBB\xBF每页候选个数\t7\n");
  EXPECT_EQ(Read()["pageSize"], 7);
  Write({{"pageSize", 9}});
  EXPECT_EQ(LinesStarting("每页候选个数"), std::vector<std::string>{"每页候选个数\t9"});
  EXPECT_EQ(Read()["pageSize"], 9);
}

TEST_F(ProfileFiles, SkinLinesReadAsStoredSkinNames) {
  // A backslash becomes a slash, a folder named by a UUID is marked "@user/", and for the plain
  // folder A that mark comes from the trailer, whose full name wins over the line.
  struct Case {
    std::string lines;
    std::string skin;
  } cases[] = {
      {"皮肤来源\tssf\nSSF皮肤\t简约\\a.ssf\n", "简约/a.ssf"},
      {"皮肤来源\tssf\nSSF皮肤\tE621E1F8-C36C-495A-93FC-0C247A3E6E5F/b.ssf\n",
       "@user/E621E1F8-C36C-495A-93FC-0C247A3E6E5F/b.ssf"},
      {"皮肤来源\tssf\nSSF皮肤\tA/b.ssf\n# Tolvane.macOS {\"skin\":\"@user/A/b.ssf\"}\n",
       "@user/A/b.ssf"},
      {"皮肤来源\tbuiltin\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteText(Config(), c.lines);
    EXPECT_EQ(Read()["skin"], c.skin);
  }
}

TEST_F(ProfileFiles, LinesOutsideTheVocabularyReadWithoutError) {
  WriteText(Config(), "# comment\nUNKNOWN\t1\n");
  EXPECT_EQ(Read(), json::object());
}

TEST_F(ProfileFiles, DamagedJournalFailsReadsAndWrites) {
  // The journal names a file outside the group. The writer has to refuse it as the reader does,
  // and must not create config.txt.
  WriteText(Member(".profile-pending.json"), R"({"other.txt":"x"})");
  EXPECT_EQ(ReadFailure(), "配置事务损坏。");
  platform::Error error;
  EXPECT_FALSE(TLWriteProfile(Config(), {{"pageSize", 6}}, &error));
  EXPECT_EQ(error.message, "配置事务损坏。");
  EXPECT_FALSE(fs::exists(Config()));
}

TEST_F(ProfileFiles, PendingJournalIsSeenByReadersAndCompletedByTheNextWriter) {
  Write({{"pageSize", 6}, {"schema", "桐码单字"}});
  // The journal maps file names to their whole new texts. On disk are still page size 6 and the
  // old schema, so the values 8 and 五笔86 can only come from it.
  json pending = {{"config.txt", "每页候选个数\t8\n"},
                  {"selection.json", R"({"recent":"","schema":"native:五笔86"})"}};
  WriteText(Member(".profile-pending.json"), pending.dump());
  json read = Read();
  EXPECT_EQ(read["pageSize"], 8);
  EXPECT_EQ(read["schema"], "五笔86");
  // Names only showCode, yet pageSize must be 8 afterwards: the pending group is completed first,
  // and settings absent from the document keep their values.
  Write({{"showCode", true}});
  EXPECT_FALSE(fs::exists(Member(".profile-pending.json")));
  read = Read();
  EXPECT_EQ(read["pageSize"], 8);
  EXPECT_EQ(read["schema"], "五笔86");
  EXPECT_EQ(read["showCode"], true);
}

TEST_F(ProfileFiles, SameDocumentTwiceTouchesNothing) {
  json document = {
      {"pageSize", 6}, {"schema", "桐码单字"}, {"ordinarySelectionKeys", "1234567890"}};
  Write(document);
  struct stat before {};
  ASSERT_EQ(::stat(Config().c_str(), &before), 0);
  struct stat selectionBefore {};
  ASSERT_EQ(::stat(Member("selection.json").c_str(), &selectionBefore), 0);
  Write(document);
  struct stat after {};
  struct stat selectionAfter {};
  ASSERT_EQ(::stat(Config().c_str(), &after), 0);
  ASSERT_EQ(::stat(Member("selection.json").c_str(), &selectionAfter), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // an atomic replacement would make a new inode
  EXPECT_EQ(selectionBefore.st_ino, selectionAfter.st_ino);
}

TEST_F(ProfileFiles, OtherFileNamesUseOneJsonObject) {
  fs::path older = folder.path() / "preferences.json";
  platform::Error error;
  ASSERT_TRUE(TLWriteProfile(older, {{"pageSize", 4}}, &error));
  EXPECT_NE(ReadText(older).find("\n"), std::string::npos);
  EXPECT_EQ(TLReadProfile(older, &error).value(), json({{"pageSize", 4}}));
  // An empty file is an error, while an absent one below reads as an empty object.
  WriteText(older, "");
  EXPECT_FALSE(TLReadProfile(older, &error));
  EXPECT_EQ(error.message, "配置文件为空或无法读取。");
  EXPECT_EQ(TLReadProfile(folder.path() / "absent.json", &error).value(), json::object());
}

TEST_F(ProfileFiles, SelectionKeyStoreSavesThroughTheProfile) {
  Write({{"pageSize", 6}});
  platform::Error error;
  std::optional<std::string> saved = TLSaveSelectionKeysAtURL(
      TLProfileAccess(), Config(), "a s d f g h j k l ;", "1234567890", &error);
  ASSERT_TRUE(saved) << error.message;
  EXPECT_EQ(*saved, "a s d f g h j k l ;");
  EXPECT_FALSE(ReadText(Member("自定义选重键.txt")).empty());
  json read = Read();
  EXPECT_EQ(read["ordinarySelectionKeys"], "a s d f g h j k l ;");
  EXPECT_EQ(read["pageSize"], 6);
}

TEST(RimeSchemaNames, MapIdsAndMenuNamesBothWays) {
  // Two identifiers have names of their own, any other usable one is put into a general name, and
  // the empty, hidden, slashed, tabbed or 240-byte ones get none.
  struct Case {
    std::string id;
    std::optional<std::string> name;
  } cases[] = {
      {"pinyin_simp", "Rime · 拼音"},
      {"tungci", "Rime · 桐码字词"},
      {"my_schema", "Rime · 自定义 · my_schema"},
      {"", std::nullopt},
      {".hidden", std::nullopt},
      {"a/b", std::nullopt},
      {"a\tb", std::nullopt},
      {std::string(240, 'a'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(TLRimeSchemaName(c.id), c.name);
    if (c.name) {
      EXPECT_EQ(TLRimeSchemaIdentifier(*c.name), c.id);
    }
  }
  EXPECT_EQ(TLRimeSchemaIdentifier("Rime · 自定义 · a/b"), std::nullopt);
  EXPECT_EQ(TLRimeSchemaIdentifier("五笔86"), std::nullopt);
}

}  // namespace
}  // namespace tolvane::catalog
