/*
 * Checks the rules that decide which paths the tool accepts: how a path is put in standard form,
 * when one lies inside another, where links are refused and which folders may hold data. The root
 * checks use made-up homes and compare the refusal's exact text, with an empty string standing for
 * acceptance. The link and folder-listing checks need real files and build them in an isolated
 * home.
 */
#include "maintenance/tool/path_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "maintenance_fixture.h"
#include "tests/support/home_folders.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;

// An exception that is not a `std::runtime_error` passes through and fails the test, so it cannot
// be taken for a refusal.
std::string failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

TEST(PathRulesTest, AbsoluteStandardizes) {
  // The relative case is resolved against the working directory, so its expected value is built
  // from it at run time.
  const std::string cwd = fs::current_path().string();
  const struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"/a//b/./c/", "/a/b/c"},
      {"/a/b/../c", "/a/c"},
      {"/..", "/"},
      {"rel/x", cwd + "/rel/x"},
      {"/", "/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Absolute(c.in), c.out) << c.in;
}

// /h/TolvaneX begins with the same text as /h/Tolvane but is a different folder. A folder counts
// as inside itself, and the root folder holds every absolute path.
TEST(PathRulesTest, InsideComparesWholeComponentsAndCaseExactly) {
  const struct {
    const char* path;
    const char* folder;
    bool inside;
  } cases[] = {
      {"/h/Tolvane", "/h/Tolvane", true},   {"/h/Tolvane/x", "/h/Tolvane", true},
      {"/h/TolvaneX", "/h/Tolvane", false}, {"/h/tolvane/x", "/h/Tolvane", false},
      {"/h", "/h/Tolvane", false},          {"/anything", "/", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Inside(c.path, c.folder), c.inside) << c.path;
}

TEST(PathRulesTest, NoLinksRefusesEveryLinkAlongThePath) {
  test::TestHome home;
  fs::create_directories(home / "real/inner");
  fs::create_directory_symlink(home / "real", home / "link");
  // Parts of the path that do not exist yet are no reason to refuse, since a destination may still
  // have to be created.
  EXPECT_EQ(failure([&] { NoLinks(home / "real/inner/missing/deeper"); }), "");
  // The message names the link itself, not the longer path that led through it.
  EXPECT_EQ(failure([&] { NoLinks(home / "link/inner"); }),
            "Refusing symlink path: " + (home / "link"));
  EXPECT_EQ(failure([&] { NoLinks(home / "link"); }), "Refusing symlink path: " + (home / "link"));
}

TEST(PathRulesTest, CheckRootRefusesReservedAndForeignPlaces) {
  const std::string h = "/home/someone";
  constexpr const char* refusal = "请选择用户目录或已挂载卷内的独立数据目录。";
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {h, refusal},
      {"/home", refusal},
      {h + "/.local", refusal},
      {h + "/.local/share", refusal},
      {h + "/.local/lib", refusal},
      {h + "/.config", refusal},
      {h + "/.cache", refusal},
      {h + ("/" + test_support::HomeRelative().state + "/x"), refusal},
      {h + ("/" + test_support::HomeRelative().programs + "/Tolvane"), refusal},
      {h + ("/" + test_support::HomeRelative().programs + "/Data"), refusal},
      {"/srv/data", refusal},
      {h + "/Documents/Tolvane", ""},
      {h + ("/" + test_support::HomeRelative().data), ""},
      {"/home/Shared/Tolvane", ""},
      {h + "/Documents/Tolvane/.", "数据目录无效。"},
      {h + "//Documents", "数据目录无效。"},
      {"relative/Tolvane", "数据目录无效。"},
      {"/media/nobody-" + std::to_string(getpid()) + "/stick/Tolvane",
       "卷未挂载：/media/nobody-" + std::to_string(getpid()) + "/stick"},
  };
  // A path must already be in standard form: a trailing "/." or a doubled slash is refused, not
  // tidied. The process id makes it unlikely that the volume exists, and the message names its
  // mount point without the folder below it.
  for (const auto& c : cases) {
    EXPECT_EQ(failure([&] { CheckRoot(c.path, platform::DefaultUserFoldersOf(h), false); }),
              c.message)
        << c.path;
  }
}

// With the last argument true, the home is the boundary: a folder directly in it is accepted, and
// one in a neighbouring home is refused with a message of its own.
TEST(PathRulesTest, TestRootsStayInsideTheTestHome) {
  EXPECT_EQ(failure([] {
              CheckRoot("/home/other/Tolvane", platform::DefaultUserFoldersOf("/home/t"), true);
            }),
            "隔离测试目录超出测试根。");
  EXPECT_EQ(failure([] {
              CheckRoot("/home/t/anywhere", platform::DefaultUserFoldersOf("/home/t"), true);
            }),
            "");
}

TEST(PathRulesTest, NonemptyAndChildren) {
  test::TestHome home;
  // A folder that does not exist counts as empty, so it can be chosen as a destination.
  EXPECT_FALSE(Nonempty(home / "missing"));
  fs::create_directory(home / "empty");
  EXPECT_FALSE(Nonempty(home / "empty"));
  test::WriteFile(home / "full/.hidden", "x");
  test::WriteFile(home / "full/B", "x");
  test::WriteFile(home / "full/a", "x");
  EXPECT_TRUE(Nonempty(home / "full"));
  // Hidden files are listed too, and the order is by byte: "." is 0x2E, "B" is 0x42 and "a" is
  // 0x61.
  EXPECT_EQ(Children(home / "full"), (std::vector<std::string>{".hidden", "B", "a"}));
  EXPECT_EQ(failure([&] { Nonempty(home / "full/a"); }), "请选择一个文件夹。");
}

}  // namespace
}  // namespace tolvane::maintenance
