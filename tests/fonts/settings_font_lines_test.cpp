// Font sequences saved in the settings text and read back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalog/font_names/stored_font_name.h"
#include "catalog/profile/profile_files.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::fonts {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Each test gets its own temporary folder, so a settings file never carries over from another
// test.
class SettingsFontLines : public ::testing::Test {
 protected:
  // Writes the sequence as the single value of a profile and reads it back from disk. EXPECT is
  // used because ASSERT needs a function that returns void.
  json RoundTrip(const json& sequence) {
    platform::Error error;
    const fs::path config = folder_.path() / "config.txt";
    EXPECT_TRUE(catalog::TLWriteProfile(config, json{{"fontSequence", sequence}}, &error))
        << error.message;
    std::optional<json> read = catalog::TLReadProfile(config, &error);
    EXPECT_TRUE(read) << error.message;
    // A failed read or a missing key gives a null value, which equals no array, so the caller's
    // comparison fails as well.
    return read ? read->value("fontSequence", json()) : json();
  }

  test_support::TemporaryFolder folder_;
};

TEST_F(SettingsFontLines, ValidSequencesComeBackWhole) {
  // The length is 6 + 36 + 1 + 240 + 6 = 289 characters, above the 256 checked below.
  const std::string longImported =
      "@font/6F9619FF-8B86-D011-B42D-00C04FC964FF/" + std::string(240, 'f') + ".ttc/3";
  json axes = json::object();
  for (int i = 1; i <= 32; ++i)
    axes[std::to_string(1000000 + i)] = 1.25;
  // Each of the 32 axes takes 14 characters, as in "1000001":1.25, so the axes alone reach 448.
  const std::string longVariation =
      std::string(catalog::kVariationPrefix) + json{{"axes", axes}, {"font", "#A"}}.dump();
  ASSERT_GT(catalog::FontNameUnits(longImported), 256u);
  ASSERT_GT(catalog::FontNameUnits(longVariation), 256u);

  // A bar, a backslash, a leading space, repeated names and names that differ only in case must
  // all survive the text form.
  const json cases[] = {
      json::array({"#LXGWWenKaiGBScreen", "a|b", "c\\d"}),
      json::array({"#LXGWWenKaiGBScreen", longImported}),
      json::array({"#LXGWWenKaiGBScreen", longVariation, "Noto Sans"}),
      json::array({longVariation, "#LXGWWenKaiGBScreen"}),
      json::array({"#A", "#a", "x", "x", " y"}),
  };
  for (const json& sequence : cases) {
    ASSERT_TRUE(catalog::TLValidFontSequence(sequence)) << sequence.dump();
    EXPECT_EQ(RoundTrip(sequence), sequence) << sequence.dump();
  }
}

}  // namespace
}  // namespace tolvane::fonts
