#include "skins/library/skin_batches.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/main_loop.h"
#include "skin_fixture.h"
#include "skin_library_fixture.h"

namespace tolvane::skin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SkinBatchesTest : public ::testing::Test {
 protected:
  SkinBatchesTest() {
    test::writeFile(folders_.skins() / "keep/k.ssf", test::validSkin());
    test::writeFile(outside_.path() / "one.ssf", test::validSkin());
    test::writeFile(outside_.path() / "broken.ssf", test::bytesOf("PK"));
  }

  test::LibraryFolders folders_;
  test::TempDir outside_;
};

TEST_F(SkinBatchesTest, ImportsEachSourceAndReportsEachFailure) {
  std::optional<std::vector<SkinImportResult>> results;
  TLImportSkins(
      {outside_.path() / "one.ssf", outside_.path() / "broken.ssf"}, nullptr,
      [&](std::vector<SkinImportResult> r) { results = std::move(r); }, false);
  EXPECT_FALSE(results) << "the first file waits for a later turn";
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return results.has_value(); }, 10s));
  ASSERT_EQ(results->size(), 2u);
  EXPECT_EQ((*results)[0].identifier, "@user/" + test::numberedUuid(1) + "/one.ssf");
  EXPECT_FALSE((*results)[0].error);
  ASSERT_TRUE((*results)[1].error);
  EXPECT_EQ((*results)[1].error->code, 1);
  EXPECT_EQ((*results)[1].source, outside_.path() / "broken.ssf");
}

TEST_F(SkinBatchesTest, ExportsUnderFreeNamesUntilProgressSaysStop) {
  const struct {
    const char* name;
    std::size_t stopAt;  // the progress block answers false once this many are done
    std::vector<std::string> files;
  } cases[] = {
      {"all", 99, {"k.ssf", "k (1).ssf", "k (2).ssf"}},
      {"stopped after one", 1, {"k.ssf"}},
      {"stopped at once", 0, {}},
  };
  for (const auto& c : cases) {
    const fs::path target = outside_.path() / c.name;
    fs::create_directory(target);
    std::optional<std::vector<SkinExportResult>> results;
    TLExportSkins(
        {"@user/keep/k.ssf", "@user/keep/k.ssf", "@user/keep/k.ssf"}, target,
        [&](std::uint64_t done, std::uint64_t total) {
          EXPECT_EQ(total, 3u);
          return done < c.stopAt;
        },
        [&](std::vector<SkinExportResult> r) { results = std::move(r); });
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return results.has_value(); }, 10s)) << c.name;
    ASSERT_EQ(results->size(), c.files.size()) << c.name;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ((*results)[i].destination, target / c.files[i]) << c.name;
      EXPECT_EQ(test::readFile(target / c.files[i]), test::validSkin()) << c.name;
    }
  }
}

}  // namespace
}  // namespace tolvane::skin
