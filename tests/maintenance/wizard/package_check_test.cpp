// Choosing a package: an installer bundle or a SquashFS image holding installers, checked
// against the wizard's component and the bundle's digest manifest.

#include "maintenance/wizard/package_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "maintenance/wizard/tool_runner.h"
#include "maintenance_fixture.h"

namespace tolvane::maintenance::wizard {
namespace {

namespace fs = std::filesystem;
using maintenance::test::MakeInstaller;
using maintenance::test::TestHome;

class PackageCheckTest : public ::testing::Test {
 protected:
  // An image of `folder`'s contents.
  std::string image(const std::string& folder, const std::string& name) {
    // mksquashfs given a single folder puts its contents at the root of the image, so the
    // installers sit at the top level there. With progress and chatter switched off, any remaining
    // output counts as a failure.
    const std::string file = home_ / name;
    EXPECT_EQ(TaskOutput({"mksquashfs", folder, file, "-no-progress", "-quiet"}), "");
    return file;
  }
  // Unpacked images go to a temporary folder of the test's own.
  void SetUp() override {
    fs::create_directories(temporary_);
    // Must be set before a package is checked, since both tests end by looking for leftovers in
    // this folder.
    setenv("TMPDIR", temporary_.c_str(), 1);
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  TestHome home_;
  // Built from home_, so it has to stay declared after it.
  std::string temporary_ = home_ / "tmp";
};

TEST_F(PackageCheckTest, TakesTheInstallerOfTheWizardsComponent) {
  MakeInstaller(home_ / "both/A.app", "sentence", "1.0");
  MakeInstaller(home_ / "both/B.app", "base", "1.0");
  MakeInstaller(home_ / "extension/A.app", "sentence", "1.0");
  const std::string both = image(home_ / "both", "both.squashfs");
  const std::string extension = image(home_ / "extension", "extension.SquashFS");
  struct Case {
    std::string path, kind, source, error;
  };
  // With both installers in one image the kind decides: "base" picks B.app and "sentence" picks
  // A.app. A package without the wanted kind gives no source and a message naming the product
  // asked for, whether it is an image or a bundle.
  const Case cases[] = {
      {both, "base", "B.app", ""},
      {both, "sentence", "A.app", ""},
      {extension, "base", "", "请选择栖桐输入法的安装包。"},
      {home_ / "both/B.app", "base", home_ / "both/B.app", ""},
      {home_ / "both/B.app", "sentence", "", "请选择栖桐整句扩展的安装包。"},
  };
  for (const Case& c : cases) {
    const PackageCheck check =
        CheckPackage(c.path, c.kind, c.kind == "base" ? "栖桐输入法" : "栖桐整句扩展");
    EXPECT_EQ(check.error, c.error) << c.path;
    // Names alone are compared, because a source inside an image lies under a mount folder whose
    // path the test cannot know beforehand. A refused case expects an empty name.
    EXPECT_EQ(fs::path(check.source).filename(), fs::path(c.source).filename()) << c.path;
    if (!check.mount.empty()) {
      EXPECT_TRUE(check.source.starts_with(check.mount + "/"));
      // The mask covers the special bits too, so the folder must be exactly 0700: open to its
      // owner and nobody else.
      EXPECT_EQ(fs::status(check.mount).permissions() & fs::perms::all, fs::perms::owner_all);
      // An accepted image stays unpacked until its mount is released; without this call the
      // emptiness check after the loop would fail.
      ReleaseMount(check.mount);
      EXPECT_FALSE(fs::exists(check.mount));
    }
  }
  EXPECT_TRUE(fs::is_empty(temporary_)) << "refused images are not left unpacked";
}

TEST_F(PackageCheckTest, RefusesADamagedInstallerAndLeavesNothingUnpacked) {
  MakeInstaller(home_ / "images/B.app", "base", "1.0");
  // Added once the bundle is complete, so the image carries a file the installer was not made
  // with.
  maintenance::test::WriteFile(home_ / "images/B.app/Contents/Resources/extra.txt", "added");
  const std::string file = image(home_ / "images", "damaged.squashfs");
  const PackageCheck check = CheckPackage(file, "base", "栖桐输入法");
  EXPECT_TRUE(check.source.empty());
  // A refusal hands back no mount, so the caller has nothing to release.
  EXPECT_TRUE(check.mount.empty());
  EXPECT_FALSE(check.error.empty());
  EXPECT_TRUE(fs::is_empty(temporary_));
}

}  // namespace
}  // namespace tolvane::maintenance::wizard
