#include "frontend/urls/desktop_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/urls/management_urls.h"
#include "urls_fixture.h"

namespace tolvane::frontend {
namespace {

using testing::HexPayload;

// An empty request means that the URL must be refused as a whole.
struct URLCase {
  std::string url;
  std::optional<DesktopRequest> request;
};

// Matching is exact and case-sensitive, so a missing final slash, a doubled one or a further path
// component refuses the URL. Two names are mapped rather than copied: help yields the manual
// action and settings-donate yields support.
TEST(DesktopRequest, PlainAndFolderURLsMustMatchWhole) {
  const std::vector<URLCase> cases = {
      {"tolvane://help/", DesktopRequest{"manual", {}}},
      {"tolvane://manual/", DesktopRequest{"manual", {}}},
      {"tolvane://settings/", DesktopRequest{"settings", {}}},
      {"tolvane://settings-donate/", DesktopRequest{"support", {}}},
      {"tolvane://folder/", DesktopRequest{"folder", {}}},
      {"tolvane://tables-folder/", DesktopRequest{"tables-folder", {}}},
      {"tolvane://rime-folder/", DesktopRequest{"rime-folder", {}}},
      {"tolvane://skin-folder/", DesktopRequest{"skin-folder", {}}},
      {"tolvane://settings", std::nullopt},
      {"tolvane://settings/x", std::nullopt},
      {"tolvane://settings//", std::nullopt},
      {"TOLVANE://settings/", std::nullopt},
      {"tolvane://Settings/", std::nullopt},
      {"tolvane://folder/../", std::nullopt},
      {"tolvane://unknown/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, request] : cases)
    EXPECT_EQ(TLDesktopRequestForURL(url), request) << url;
}

TEST(DesktopRequest, SchemaActionsCarryAHexEncodedNativeName) {
  const std::string wubi = HexPayload("native:五笔86");
  // Pins the helper's output first, so that a wrong payload stops the test here instead of looking
  // like a parser failure. The seven units of the prefix are followed by 4e94 for 五, 7b14 for 笔,
  // 0038 and 0036, 44 digits in all.
  ASSERT_EQ(wubi, "006e00610074006900760065003a4e947b1400380036");
  // Spells the same units with A to F in capitals; the table expects even this to be refused.
  std::string upper = wubi;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Most refused payloads break one rule each: 43 digits instead of 44, no name after the prefix,
  // another prefix, a leading dot, a separator or control character in the name, a zero unit, or
  // half a surrogate pair. The 0x41 case keeps the length a multiple of four, so only a check of
  // the digits themselves can catch it.
  const std::vector<URLCase> cases = {
      {"tolvane://add-word/" + wubi, DesktopRequest{"add-word", "五笔86"}},
      {"tolvane://native-folder/" + wubi, DesktopRequest{"native-folder", "五笔86"}},
      {"tolvane://export-table/" + wubi, DesktopRequest{"export-table", "五笔86"}},
      {"tolvane://add-word/" + HexPayload("native:\xF0\x9F\x8C\xB2"),
       DesktopRequest{"add-word", "\xF0\x9F\x8C\xB2"}},  // a surrogate pair is one character
      {"tolvane://add-word/" + upper, std::nullopt},
      {"tolvane://add-word/", std::nullopt},
      {"tolvane://add-word/" + wubi.substr(0, wubi.size() - 1), std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:"), std::nullopt},
      {"tolvane://add-word/" + HexPayload("rime:pinyin_simp"), std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:.hidden"), std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:a/b"), std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:a\\b"), std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:a:b"), std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:a\tb"), std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:a") + "0000", std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:a") + "d800", std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:a") + "dc00" + HexPayload("b"), std::nullopt},
      {"tolvane://add-word/" + HexPayload("native:a") + "0x41", std::nullopt},
      {"tolvane://remove-word/" + wubi, std::nullopt},
  };
  for (const auto& [url, request] : cases)
    EXPECT_EQ(TLDesktopRequestForURL(url), request) << url;
}

TEST(DesktopRequest, LengthIsLimitedTo2048UnitsOfTheWholeURL) {
  const std::string prefix = "tolvane://native-folder/" + HexPayload("native:");
  const auto urlOfLength = [&](std::size_t length) {
    std::string url = prefix;
    // Each round adds one unit, the letter a, as four characters. The prefix has 24 plain
    // characters and 7 units of 4 digits, so 499 rounds reach 2048 and 500 reach 2052.
    while (url.size() < length)
      url += "0061";
    return url;
  };
  // A 52-character prefix: the payload stays a multiple of four at 2048 and at 2052.
  const std::string longest = urlOfLength(2048);
  ASSERT_EQ(longest.size(), 2048u);
  EXPECT_TRUE(TLDesktopRequestForURL(longest).has_value());
  const std::string tooLong = urlOfLength(2052);
  ASSERT_EQ(tooLong.size(), 2052u);
  EXPECT_FALSE(TLDesktopRequestForURL(tooLong).has_value());
}

TEST(DesktopRequest, FolderActionsAreTheGlobalOnes) {
  for (const char* action : {"folder", "tables-folder", "rime-folder", "skin-folder"})
    EXPECT_TRUE(TLIsGlobalFolderAction(action)) << action;
  // native-folder needs a schema name, so it does not count as global although it opens a folder.
  for (const char* action : {"native-folder", "settings", "manual", ""})
    EXPECT_FALSE(TLIsGlobalFolderAction(action)) << action;
}

TEST(DesktopURLHandler, PassesEachRequestOncePerDeliveryAndSkipsMalformedURLs) {
  std::vector<DesktopRequest> passed;
  const TLDesktopURLHandler handler(
      [&](const DesktopRequest& request) { passed.push_back(request); });
  // Duplicates are judged by the parsed request and not by the text: help and manual both give the
  // manual action. The five URLs therefore leave two requests, in the order of their first
  // appearance, and the bogus one does not stop those after it.
  handler.openURLs({"tolvane://manual/", "tolvane://bogus/", "tolvane://help/",
                    "tolvane://settings/", "tolvane://manual/"});
  const std::vector<DesktopRequest> want = {{"manual", {}}, {"settings", {}}};
  EXPECT_EQ(passed, want);
  handler.openURLs({"tolvane://manual/"});  // a new delivery
  // The count goes from 2 to 3, so requests seen in one call are not remembered for the next.
  EXPECT_EQ(passed.size(), 3u);
}

}  // namespace
}  // namespace tolvane::frontend
