/*
 * Checks how install receipts and the test configuration variable together decide the data root,
 * the configuration file and the model file. The fixture points HOME at a temporary folder and
 * removes the variable, and the tests then write receipts as property lists or as raw text. Each
 * test compares the resolved paths, including the defaults that apply when a receipt is absent,
 * unreadable or has an unsuitable root.
 */
#include "frontend/urls/install_receipt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/property_list.h"
#include "tests/support/home_folders.h"
#include "urls_fixture.h"

namespace tolvane::frontend {
namespace {

namespace fs = std::filesystem;
using platform::PropertyDictionary;
using platform::PropertyValue;

class InstallReceiptTest : public ::testing::Test {
 protected:
  // The empty second value removes the test variable, so a value set in the caller's environment
  // cannot decide the results.
  InstallReceiptTest() : home_("HOME", temp_.path().string()), config_(kTestConfigVariable, {}) {}

  fs::path home() const { return temp_.path(); }
  fs::path defaultRoot() const { return home() / test_support::HomeRelative().data; }
  void writeReceipt(const std::string& component, const std::string& text) {
    // Made on each write, since the data root test removes the whole folder between its cases.
    fs::create_directories(TLInstallReceiptFolder());
    testing::WriteText(TLInstallReceiptFolder() / (component + ".plist"), text);
  }
  // The root may be a value of any property type, which lets a test put a number or a boolean
  // where a path string belongs.
  void writeReceipt(const std::string& component, PropertyValue root) {
    writeReceipt(component, platform::SerializePropertyList(
                                PropertyDictionary{{"component", component}, {"root", root}}));
  }

  // The order of these members matters: the folder must exist before home_ takes its path, and the
  // variables are put back before the folder goes.
  testing::TempDir temp_;
  testing::ScopedEnvironment home_;
  testing::ScopedEnvironment config_;
};

TEST_F(InstallReceiptTest, DataRootFollowsTheTestConfigurationThenTheBaseReceipt) {
  // Without a testConfig the variable is removed, while an empty string sets it to nothing. The
  // two differ: the first lets the receipt count, the second ignores it.
  struct Case {
    const char* name;
    std::optional<std::string> testConfig;
    std::optional<PropertyValue> root;  // the base receipt's "root"
    const char* rawReceipt;             // or the receipt's bytes
    fs::path want;
  };
  const fs::path installed = home() / "elsewhere";
  const std::vector<Case> cases = {
      {"test configuration", (home() / "t/config.txt").string(), installed.string(), nullptr,
       home() / "t"},
      {"empty test configuration ignores receipts", "", installed.string(), nullptr, defaultRoot()},
      {"absolute receipt root", std::nullopt, installed.string(), nullptr, installed},
      {"relative receipt root", std::nullopt, PropertyValue("elsewhere"), nullptr, defaultRoot()},
      {"root of another type", std::nullopt, PropertyValue(7), nullptr, defaultRoot()},
      {"unreadable receipt", std::nullopt, std::nullopt, "not a property list", defaultRoot()},
      {"no receipt", std::nullopt, std::nullopt, nullptr, defaultRoot()},
  };
  for (const Case& c : cases) {
    // Receipts are files on disk, so one left by an earlier case would decide the next.
    fs::remove_all(TLInstallReceiptFolder());
    if (c.root)
      writeReceipt("base", *c.root);
    // The explicit std::string selects the overload that writes the bytes as they are.
    if (c.rawReceipt)
      writeReceipt("base", std::string(c.rawReceipt));
    testing::ScopedEnvironment config(kTestConfigVariable, c.testConfig);
    EXPECT_EQ(TLActiveDataRoot(), c.want) << c.name;
    // A non-empty test configuration names the file itself, and its parent is the data root:
    // t/config.txt gives t, whatever the receipt says. Otherwise the file is config.txt in the
    // data root.
    const fs::path configuration =
        c.testConfig && !c.testConfig->empty() ? fs::path(*c.testConfig) : c.want / "config.txt";
    EXPECT_EQ(TLActiveConfiguration(), configuration) << c.name;
  }
}

TEST_F(InstallReceiptTest, ReceiptsAreReadOnlyWithoutTheTestVariable) {
  writeReceipt("base", PropertyValue("/opt/tolvane"));
  const auto receipt = TLInstallReceipt("base");
  ASSERT_TRUE(receipt.has_value());
  EXPECT_EQ(receipt->at("root"), PropertyValue("/opt/tolvane"));
  EXPECT_FALSE(TLInstallReceipt("sentence").has_value());
  // A variable that is set but empty is enough to hide a receipt that was found a moment ago.
  testing::ScopedEnvironment empty(kTestConfigVariable, "");
  EXPECT_FALSE(TLInstallReceipt("base").has_value());
}

TEST_F(InstallReceiptTest, ModelComesFromTheSentenceReceiptElseTheBundle) {
  const fs::path bundle = home() / "Resources";
  const fs::path extension = defaultRoot() / "整句扩展" / kModelFile;
  // A receipt root is taken without looking at the disk, even where no model lies.
  writeReceipt("sentence", PropertyValue((home() / "models").string()));
  fs::create_directories((bundle / kModelFile).parent_path());
  testing::WriteText(bundle / kModelFile, "model");
  EXPECT_EQ(TLActiveModel(bundle), home() / "models" / kModelFile);
  // A relative root is still a string, so the choice falls to the extension folder and not to the
  // bundle, whose model exists at this point.
  writeReceipt("sentence", PropertyValue("relative"));
  EXPECT_EQ(TLActiveModel(bundle), extension);
  // Without a root string: the bundle's model while it exists.
  writeReceipt("sentence", PropertyValue(false));
  EXPECT_EQ(TLActiveModel(bundle), bundle / kModelFile);
  fs::remove(bundle / kModelFile);
  EXPECT_EQ(TLActiveModel(bundle), extension);
}

}  // namespace
}  // namespace tolvane::frontend
