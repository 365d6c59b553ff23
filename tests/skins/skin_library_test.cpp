/*
 * Exercises the skin library from name lookup and listing through import, removal, restore and
 * export to change notices and the setting aside of skins that cannot draw. Each test works on
 * real files in temporary folders and compares the resulting paths, bytes and exact error texts.
 * Notices and prepared skins arrive through the main loop, so the tests that expect them run it
 * until a condition holds or a time limit passes.
 */
#include "skins/library/skin_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "platform/user_notices.h"
#include "prepare_fixture.h"
#include "skin_fixture.h"
#include "skin_library_fixture.h"
#include "skins/library/skin_library_watch.h"

namespace tolvane::skin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// GoogleTest builds a new object for each test, so each starts with empty folders and with UUID
// numbering from 1. The editable-library setting, the generation and the notices live outside the
// object.
class SkinLibraryTest : public ::testing::Test {
 protected:
  SkinLibraryTest() { fs::create_directories(folders_.skins()); }

  // Writes into `outside_`, so a source file does not itself change what the library lists.
  fs::path source(const std::string& name, const Bytes& bytes) {
    const fs::path file = outside_.path() / name;
    test::writeFile(file, bytes);
    return file;
  }

  // Joins the three parts so that one comparison checks them together, as in "POSIX/17/File
  // exists".
  static std::string errorOf(const platform::Error& error) {
    return error.domain + "/" + std::to_string(error.code) + "/" + error.message;
  }

  struct Refusal {
    const char* name;
    // Answers whether the operation succeeded, so a refusal is false with the error filled in.
    std::function<bool(platform::Error*)> operation;
    std::string error;
  };
  // The operations keep references to both paths and to the fixture; the arguments must therefore
  // be objects that outlive the returned list, not temporaries.
  std::vector<Refusal> refusals(const fs::path& good, const fs::path& removedFolder);

  test::LibraryFolders folders_;
  test::TempDir outside_;
};

TEST_F(SkinLibraryTest, ResolvesOnlyNamesInsideTheirBase) {
  const fs::path skins = folders_.skins();
  // The link has a permitted name inside the base, but its target lies outside. The target is
  // written next, so the refusal is not due to a dangling link.
  fs::create_symlink(outside_.path() / "elsewhere.ssf", skins / "link.ssf");
  test::writeFile(outside_.path() / "elsewhere.ssf", test::validSkin());
  const fs::path bundled = folders_.resources() / "Skins";
  // The accepted files are never created here: a name resolves without its file having to exist.
  // "B.SSF" shows that the extension's case does not matter and that the path keeps its spelling.
  const struct {
    std::string name;
    std::optional<fs::path> expected;
  } cases[] = {
      {"", std::nullopt},
      {"/abs/a.ssf", std::nullopt},
      {"@user/../a.ssf", std::nullopt},
      {"@user/x/../../a.ssf", std::nullopt},
      {"@user/.Removed/a.ssf", std::nullopt},
      {".x.ssf", std::nullopt},
      {"@user/a.png", std::nullopt},
      {"@user/a//b.ssf", std::nullopt},
      {"@user/link.ssf", std::nullopt},
      {"@user/a.ssf", skins / "a.ssf"},
      {"@user/D/B.SSF", skins / "D/B.SSF"},
      {"简约/白.ssf", bundled / "简约/白.ssf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SkinURLInResources(c.name, folders_.resources()), c.expected) << c.name;
  EXPECT_EQ(SkinURLInResources("简约/白.ssf", {}), std::nullopt) << "no bundle, no built-in skins";
  // With the editable library on, the same built-in name leads to the data root instead of the
  // bundle. The setting outlives the fixture, so it is cleared again before the next test.
  TLUseEditableSkinLibrary(folders_.resources());
  EXPECT_EQ(TLSkinURL("简约/白.ssf"), skins / "简约/白.ssf") << "editable copies";
  TLUseEditableSkinLibrary({});
}

TEST_F(SkinLibraryTest, ListsEditableCopiesUnderTheirBuiltInNames) {
  // The same bytes serve for each file, so the listing can differ only by place and name. The file
  // under ".Removed" and "notes.txt" must not appear in it.
  const Bytes skin = test::validSkin();
  test::writeFile(folders_.resources() / "Skins/简约/白.ssf", skin);
  test::writeFile(folders_.skins() / "简约/白.ssf", skin);
  test::writeFile(folders_.skins() / test::numberedUuid(7) / "导入.ssf", skin);
  test::writeFile(folders_.skins() / "loose/other.ssf", skin);
  test::writeFile(folders_.skins() / ".Removed" / test::numberedUuid(8) / "gone.ssf", skin);
  test::writeFile(folders_.skins() / "notes.txt", skin);
  const std::string imported = "@user/" + test::numberedUuid(7) + "/导入.ssf";

  // Sorted by display name ("我的 · …" before "白" in byte order).
  EXPECT_EQ(TLSkinFiles(), (std::vector<std::string>{"@user/loose/other.ssf", imported,
                                                     "@user/简约/白.ssf", "简约/白.ssf"}));
  // The copy of 简约/白.ssf in the data root now stands for the built-in one, so four entries become
  // three. The other two have no counterpart in the bundle and keep their "@user/" names.
  TLUseEditableSkinLibrary(folders_.resources());
  EXPECT_EQ(TLSkinFiles(),
            (std::vector<std::string>{"@user/loose/other.ssf", imported, "简约/白.ssf"}));
  TLUseEditableSkinLibrary({});
  EXPECT_EQ(TLSkinDisplayName(imported), "我的 · 导入");
  EXPECT_EQ(TLSkinDisplayName(""), "系统外观");
}

TEST_F(SkinLibraryTest, ImportRemoveAndRestoreKeepEveryCopy) {
  int notices = 0;
  const auto token = platform::NotificationCenter::Default().AddObserver(
      TLSkinLibraryDidChangeNotification, nullptr,
      [&](const platform::Notification&) { ++notices; });
  // Earlier tests in the same process may have moved the generation, so it is compared with its
  // value here rather than with zero.
  const std::uint64_t generation = skinLibraryGeneration.load();
  platform::Error error;
  const auto name = TLImportSkin(source("mine.ssf", test::validSkin()), &error);
  ASSERT_TRUE(name) << errorOf(error);
  // The import takes UUID number 1, and the removal below takes number 2 for its own folder.
  EXPECT_EQ(*name, "@user/" + test::numberedUuid(1) + "/mine.ssf");
  EXPECT_EQ(test::readFile(*TLSkinURL(*name)), test::validSkin());
  EXPECT_EQ(skinLibraryGeneration.load(), generation + 1);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return notices == 1; }, 10s));

  const auto removed = TLArchiveSkin(*name, &error);
  ASSERT_TRUE(removed) << errorOf(error);
  EXPECT_EQ(*removed, TLRemovedSkinDirectory() / test::numberedUuid(2) / "mine.ssf");
  // The name still resolves after the removal; it is the file that is gone.
  EXPECT_FALSE(fs::exists(*TLSkinURL(*name)));
  // Compared byte for byte, so the key order and the lack of spaces in the record count too.
  EXPECT_EQ(test::readFile(removed->parent_path() / "origin.json"),
            test::bytesOf(R"({"identifier":")" + *name + R"(","version":1})"));

  const auto restored = TLRestoreSkin(*removed, &error);
  ASSERT_TRUE(restored) << errorOf(error);
  EXPECT_EQ(*restored, *name);
  EXPECT_TRUE(fs::is_regular_file(*TLSkinURL(*name)));
  EXPECT_TRUE(fs::is_regular_file(*removed)) << "the removed copy stays";

  // The removed copy is still there, but the first restore has occupied its identifier again,
  // hence error 17 (EEXIST).
  EXPECT_FALSE(TLRestoreSkin(*removed, &error));
  EXPECT_EQ(errorOf(error), "POSIX/17/原皮肤标识已存在，未覆盖。可使用导入建立副本。");
  // Nothing transient is left in the library.
  for (const auto& entry : fs::directory_iterator(folders_.skins()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".import-") ||
                 entry.path().filename().string().starts_with(".restore-"))
        << entry.path();
}

// Each operation refused: its name, the operation and the error it gives.
std::vector<SkinLibraryTest::Refusal> SkinLibraryTest::refusals(const fs::path& good,
                                                                const fs::path& removedFolder) {
  return {
      {"import hidden name",
       [&](platform::Error* e) {
         return TLImportSkin(source(".x.ssf", test::validSkin()), e).has_value();
       },
       "TolvaneSkin/1/请选择有效的 SSF 文件（大小不超过 64 MiB）。"},
      {"import other extension",
       [&](platform::Error* e) {
         return TLImportSkin(source("a.zip", test::validSkin()), e).has_value();
       },
       "TolvaneSkin/1/请选择有效的 SSF 文件（大小不超过 64 MiB）。"},
      {"import broken skin",
       [&](platform::Error* e) {
         // The name passes the checks that refuse the two cases above, so this one gets as far as
         // reading the content. The expected message ends with a space, which the exact comparison
         // needs.
         return TLImportSkin(source("broken.ssf", test::bytesOf("PK")), e).has_value();
       },
       "TolvaneSkin/1/皮肤文件无法解析，图片无效或超出资源限制。未导入。 "},
      {"remove built-in skin",
       [&](platform::Error* e) { return TLArchiveSkin("简约/白.ssf", e).has_value(); },
       "TolvaneSkin/2/只能移除导入的个人皮肤，随包皮肤保持不变。"},
      {"remove missing skin",
       [&](platform::Error* e) {
         return TLArchiveSkin("@user/" + test::numberedUuid(3) + "/a.ssf", e).has_value();
       },
       "TolvaneSkin/2/皮肤文件已不存在。"},
      {"restore from elsewhere",
       [&](platform::Error* e) { return TLRestoreSkin(good, e).has_value(); },
       "TolvaneSkin/2/请从已移除皮肤目录选择 SSF 原包；其他文件请使用导入。"},
      {"restore with a bad origin",
       [&](platform::Error* e) { return TLRestoreSkin(removedFolder / "bad.ssf", e).has_value(); },
       "TolvaneSkin/2/备份来源记录无效，原包保留；可使用导入建立新皮肤。"},
      {"export into the library",
       [&](platform::Error* e) {
         // The source exists by the time this runs, so the destination is what gets refused.
         return TLExportSkin("@user/keep/k.ssf", folders_.skins() / "sub/copy.ssf", e);
       },
       "TolvaneSkin/2/请导出到皮肤库之外的目录，避免覆盖原包。"},
      {"export a missing skin",
       [&](platform::Error* e) {
         return TLExportSkin("@user/none.ssf", outside_.path() / "n.ssf", e);
       },
       "TolvaneSkin/2/所选皮肤不存在或导出路径无效。"},
      {"export without overwriting",
       [&](platform::Error* e) { return ExportSkin("@user/keep/k.ssf", good, false, e); },
       "POSIX/17/File exists"},
  };
}

TEST_F(SkinLibraryTest, RefusalsLeaveTheLibraryUnchanged) {
  // Serves twice: as a valid skin outside the removed folder for the restore, and as the existing
  // target that an export must not overwrite.
  const fs::path good = source("good.ssf", test::validSkin());
  const fs::path removedFolder = folders_.skins() / ".Removed" / test::numberedUuid(9);
  test::writeFile(removedFolder / "bad.ssf", test::validSkin());
  // The skin beside this record is valid, so the refusal comes from the record. Its version is 2,
  // where a removal writes 1.
  test::writeFile(removedFolder / "origin.json",
                  test::bytesOf(R"({"version":2,"identifier":"@user/x/bad.ssf"})"));
  // Nothing runs yet; the operations are called in the loop below, after the skin to export has
  // been written.
  const std::vector<Refusal> cases = refusals(good, removedFolder);
  test::writeFile(folders_.skins() / "keep/k.ssf", test::validSkin());
  // Taken after the last setup file, so a later difference can come only from an operation.
  const auto before = TLSkinFiles();
  for (const auto& c : cases) {
    // A new error for each case, so that a message left by the previous one cannot match.
    platform::Error error;
    EXPECT_FALSE(c.operation(&error)) << c.name;
    EXPECT_EQ(errorOf(error), c.error) << c.name;
    EXPECT_EQ(TLSkinFiles(), before) << c.name;
  }
  EXPECT_TRUE(fs::is_regular_file(removedFolder / "bad.ssf"));
  platform::Error error;
  // The same skin exports once the target is a new file outside the library.
  EXPECT_TRUE(TLExportSkin("@user/keep/k.ssf", outside_.path() / "out.ssf", &error));
  EXPECT_EQ(test::readFile(outside_.path() / "out.ssf"), test::validSkin());
}

TEST_F(SkinLibraryTest, ChangesInOneTurnGiveOneLocalNotice) {
  int notices = 0;
  const auto token = platform::NotificationCenter::Default().AddObserver(
      TLSkinLibraryDidChangeNotification, nullptr,
      [&](const platform::Notification&) { ++notices; });
  const std::uint64_t generation = skinLibraryGeneration.load();
  // The main loop does not run between the two calls, so they fall into one turn: the generation
  // counts both, while the notice is shared.
  PublishSkinLibraryChange();
  PublishSkinLibraryChange();
  EXPECT_EQ(skinLibraryGeneration.load(), generation + 2);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return notices > 0; }, 10s));
  // The wait above ends at the first notice. Draining the loop lets a second one arrive and be
  // counted.
  while (platform::RunPendingEvents()) {
  }
  EXPECT_EQ(notices, 1);
}

// A user's skin that reads as an archive but cannot draw (a picture that does not decode, a
// definition naming a picture the archive lacks) is set aside with word to the user, kept
// beside it; a skin that draws, and the bundle's skins, stay where they are.
TEST_F(SkinLibraryTest, AUserSkinThatCannotDrawIsSetAside) {
  const Bytes undecodable = test::zipSkin(test::kMinimalIni, {{"bg.png", test::bytesOf("png?")}});
  const Bytes pictureless = test::zipSkin(test::kMinimalIni, {});
  const struct {
    fs::path file;
    Bytes bytes;
    bool draws, setAside;
  } cases[] = {
      {folders_.skins() / "坏图.ssf", undecodable, false, true},
      {folders_.skins() / "D/缺图.ssf", pictureless, false, true},
      {folders_.skins() / "好.ssf", test::validSkin(), true, false},
      {folders_.resources() / "Skins/简约/坏图.ssf", undecodable, false, false},
  };
  // Discards notices left by earlier tests, so the counts below belong to these cases.
  platform::TakeUserNotices();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    test::writeFile(c.file, c.bytes);
    // Two levels: an empty optional means the callback has not run, and a null pointer inside it
    // means that preparation ended without a drawable skin.
    std::optional<PreparedSkinPointer> prepared;
    const auto handle =
        TLPrepareLibrarySkinAsync(c.file, [&](PreparedSkinPointer skin) { prepared = skin; });
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return prepared.has_value(); }, 20s));
    EXPECT_EQ(*prepared != nullptr, c.draws);
    // Taken without running the loop again, so the move and its notice must be complete once the
    // callback has been seen.
    const std::vector<std::string> notices = platform::TakeUserNotices();
    EXPECT_EQ(fs::exists(c.file), !c.setAside);
    if (!c.setAside) {
      EXPECT_TRUE(notices.empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    const std::string told = "栖桐皮肤无法绘制，已移至 ";
    ASSERT_TRUE(notices[0].starts_with(told)) << notices[0];
    // The notice reads prefix, new path, "：", old path. Positions are in UTF-8 bytes: the prefix
    // takes 37, so with the colon at byte 80 the new path is the 43 bytes from 37.
    const fs::path aside = notices[0].substr(told.size(), notices[0].find("：") - told.size());
    EXPECT_EQ(aside.parent_path(), c.file.parent_path());
    EXPECT_EQ(test::readFile(aside), c.bytes);
    EXPECT_TRUE(notices[0].ends_with("：" + c.file.string())) << notices[0];
  }
}

}  // namespace
}  // namespace tolvane::skin
