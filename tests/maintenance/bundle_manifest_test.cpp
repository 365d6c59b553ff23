/*
 * Each test builds a small bundle, writes its manifest, changes the bundle and checks what
 * verification or omission says about it. `WriteBundleManifest` must come after the last
 * legitimate file, since `VerifyBundleManifest` compares the tree with that record and throws on a
 * difference. `OmitFromBundle` is the one change that verification accepts, because it takes the
 * file out of the tree and out of the expected set together.
 */
#include "maintenance/tool/bundle_manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "maintenance_fixture.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;

TEST(BundleManifestTest, AnyChangeToTheBundleIsFound) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
    // Empty when the bundle must still verify; otherwise the text after the "bundle: " prefix.
    std::string found;
  } cases[] = {
      {"untouched", [](const std::string&) {}, ""},
      {"edited", [](const std::string& b) { test::WriteFile(b + "/Contents/Resources/a", "B"); },
       "file modified: Contents/Resources/a"},
      {"removed", [](const std::string& b) { fs::remove(b + "/Contents/Resources/a"); },
       "file missing: Contents/Resources/a"},
      {"added", [](const std::string& b) { test::WriteFile(b + "/Contents/Nested.app/x", ""); },
       "file added: Contents/Nested.app"},
      {"made executable",
       [](const std::string& b) {
         // The bytes stay "A" and just the owner's execute bit is added, so the manifest has to
         // cover that bit as well as the content.
         fs::permissions(b + "/Contents/Resources/a", fs::perms::owner_exec, fs::perm_options::add);
       },
       "file modified: Contents/Resources/a"},
      {"linked",
       [](const std::string& b) {
         fs::remove(b + "/Contents/Resources/a");
         fs::create_symlink("/etc/hostname", b + "/Contents/Resources/a");
       },
       "symbolic link not allowed: Contents/Resources/a"},
      {"omitted", [](const std::string& b) { OmitFromBundle(b, {"Contents/Resources/a"}); }, ""},
      {"omitted, then put back",
       [](const std::string& b) {
         // After the omission the path is no longer expected, so even identical bytes put back
         // count as an added file.
         OmitFromBundle(b, {"Contents/Resources/a"});
         test::WriteFile(b + "/Contents/Resources/a", "A");
       },
       "file added: Contents/Resources/a"},
      {"no manifest",
       [](const std::string& b) { fs::remove(b + "/" + std::string(kBundleManifestPath)); },
       "no bundle manifest"},
  };
  for (const auto& c : cases) {
    test::TestHome home;
    const std::string bundle = home / "X.app";
    test::WriteFile(bundle + "/Contents/Resources/a", "A");
    test::WriteFile(bundle + "/Contents/Info.plist", "info");
    WriteBundleManifest(bundle);
    c.change(bundle);
    std::string message;
    try {
      VerifyBundleManifest(bundle);
    } catch (const std::runtime_error& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.found.empty() ? "" : bundle + ": " + c.found) << c.name;
  }
}

// Only files the manifest lists are left out, and a refusal changes nothing.
TEST(BundleManifestTest, OnlyListedFilesAreOmitted) {
  test::TestHome home;
  const std::string bundle = home / "X.app";
  test::WriteFile(bundle + "/Contents/Resources/a", "A");
  WriteBundleManifest(bundle);
  test::WriteFile(bundle + "/Contents/unlisted", "");
  const auto before = test::Snapshot(bundle);
  for (const std::string relative : {"Contents/unlisted", "Contents/Resources", "Contents/none"}) {
    // A good name comes first in each list. The unchanged snapshot therefore shows that the whole
    // list is checked before the first removal, for an unlisted file, a folder and a missing path
    // alike.
    EXPECT_THROW(OmitFromBundle(bundle, {"Contents/Resources/a", relative}), std::runtime_error)
        << relative;
    EXPECT_EQ(test::Snapshot(bundle), before) << relative;
  }
  OmitFromBundle(bundle, {"Contents/Resources/a"});
  EXPECT_FALSE(fs::exists(bundle + "/Contents/Resources/a"));
  // The folder stays although its last file is gone.
  EXPECT_TRUE(fs::is_directory(bundle + "/Contents/Resources"));
}

}  // namespace
}  // namespace tolvane::maintenance
