/*
 * Checks the path rules for names inside a skin archive. archivePath either returns a normalised
 * path, with ASCII capitals lowered and backslashes turned into slashes, or throws a runtime_error
 * whose text names the broken rule. validSkinFile builds a yes-or-no answer on the same kind of
 * rules and adds the file extension.
 */
#include "skins/archive/archive_path.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tolvane::skin {
namespace {

// The error text selects the branch: when it is set, the expected path is not compared.
struct PathCase {
  std::u16string input;
  std::u16string expected;  // empty: refused
  std::string error;
};

class ArchivePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ArchivePathTest, NormalisesOrRefuses) {
  const PathCase& c = GetParam();
  if (c.error.empty()) {
    EXPECT_EQ(archivePath(c.input), c.expected);
    return;
  }
  try {
    archivePath(c.input);
    // FAIL records the failure and returns from the test body, so the handler below sees just what
    // archivePath throws.
    FAIL() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), c.error);
  }
}

// Where two rules could apply, the rows fix which one speaks: "a/" reports the trailing separator,
// while "/a" and "a//b" report an empty component. Reserved names are matched per component,
// without regard to case or extension, so "CON.png" and "x/lpt9" are refused but "console.png" and
// "com0" pass.
INSTANTIATE_TEST_SUITE_P(
    Rules, ArchivePathTest,
    testing::Values(
        PathCase{u"Skin.INI", u"skin.ini", ""}, PathCase{u"Img\\Bg.PNG", u"img/bg.png", ""},
        PathCase{u"ÄBC/É.png", u"Äbc/É.png", ""},  // only ASCII capitals are lowered
        PathCase{u"com0/lpt0.png", u"com0/lpt0.png", ""},
        PathCase{u"console.png", u"console.png", ""}, PathCase{u".hidden/a", u".hidden/a", ""},
        PathCase{u"", u"", "Invalid SSF path length"},
        PathCase{std::u16string(2049, u'a'), u"", "Invalid SSF path length"},
        PathCase{u"a:b", u"", "Unsafe SSF path"}, PathCase{u"a\tb", u"", "Unsafe SSF path"},
        PathCase{u"a*?", u"", "Unsafe SSF path"},
        PathCase{u"./a", u"", "Unsafe SSF path component"},
        PathCase{u"a/../b", u"", "Unsafe SSF path component"},
        PathCase{u"/a", u"", "Unsafe SSF path component"},
        PathCase{u"a//b", u"", "Unsafe SSF path component"},
        PathCase{u"a./b", u"", "Unsafe SSF path component"},
        PathCase{u"a /b", u"", "Unsafe SSF path component"},
        PathCase{u"CON.png", u"", "Reserved SSF path"},
        PathCase{u"x/lpt9", u"", "Reserved SSF path"},
        PathCase{u"com\u00B9.txt", u"", "Reserved SSF path"},
        PathCase{u"nul", u"", "Reserved SSF path"}, PathCase{u"a/", u"", "Trailing SSF separator"},
        PathCase{u"a\\", u"", "Trailing SSF separator"}));

// A name that archivePath would throw on, such as "../a.ssf", gives false here. The extension
// matches in either case, and ".ssf" fails because nothing stands before it.
TEST(ValidSkinFileTest, NeedsAnAcceptedPathEndingInSsf) {
  const struct {
    std::u16string name;
    bool valid;
  } cases[] = {
      {u"a.ssf", true},     {u"Dir/Skin.SSF", true}, {u".ssf", false}, {u"a.ssfx", false},
      {u"../a.ssf", false}, {u"a:b.ssf", false},     {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validSkinFile(c.name), c.valid) << std::string(c.name.begin(), c.name.end());
  }
}

}  // namespace
}  // namespace tolvane::skin
