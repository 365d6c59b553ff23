// Option switches on real librime: entries of simple switches and radio groups with their limits,
// applying them, remembering them in the user configuration and moving legacy choices once.

#include "rime/rime_option_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "rime/rime_bridge.h"
#include "rime_engine_fixture.h"
#include "rime_fixture.h"

namespace tolvane::rime::testing {
namespace {
namespace fs = std::filesystem;

// 70 switches: a simple one without state labels, a radio group of 40 options (one of them
// empty) and 68 more simple ones.
std::string ManySwitchesSchema() {
  std::string yaml =
      "schema:\n  schema_id: switchy\n  name: Switchy\n"
      "engine:\n  processors: [speller, express_editor]\n"
      "  segmentors: [abc_segmentor]\n  translators: [echo_translator]\n"
      "switches:\n  - name: plain\n  - options: [";
  // Item 5 is written as a quoted empty string, so it still takes a place in the YAML list.
  for (int j = 0; j < 40; ++j)
    yaml += (j ? ", " : "") + (j == 5 ? std::string("''") : "o" + std::to_string(j));
  // Two labels for 40 options: those beyond the labels have to fall back to their own names.
  yaml += "]\n    states: [第零, 第一]\n";
  // Counting from 2 makes each name match its switch index, after plain at 0 and the radio group
  // at 1.
  for (int i = 2; i < 70; ++i)
    yaml += "  - name: s" + std::to_string(i) + "\n    states: [关" + std::to_string(i) + ", 开]\n";
  return yaml;
}

// The result says whether the key is stored, and `value` what it holds. A missing key sets `value`
// to false, but a configuration that cannot be opened leaves it as it was, so check the result
// first.
bool UserBoolean(const std::string& key, bool& value) {
  RimeApi* api = TLRimeApi();
  RimeConfig config = {};
  if (!api->user_config_open("user", &config))
    return false;
  Bool stored = False;
  const bool found = api->config_get_bool(&config, key.c_str(), &stored);
  api->config_close(&config);
  value = stored != False;
  return found;
}

void SetUserBoolean(const std::string& key, bool value) {
  RimeApi* api = TLRimeApi();
  RimeConfig config = {};
  ASSERT_TRUE(api->user_config_open("user", &config));
  api->config_set_bool(&config, key.c_str(), value ? True : False);
  api->config_close(&config);
}

// All tests here share one deployed engine and one user configuration, so an option stored by one
// test is still there for the next. Each test opens its own session.
class RimeOptionSwitchesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Deployment is skipped when the engine did not start, and the outcome is kept so that each
    // test's SetUp fails at once.
    ready_ = StartSharedEngine() && DeploySchemaSource("switchy", ManySwitchesSchema());
  }
  static void TearDownTestSuite() { StopSharedEngine(); }

  void SetUp() override { ASSERT_TRUE(ready_); }
  void TearDown() override {
    // Closing the session here also covers tests that an ASSERT ended early; 0 means none was
    // opened.
    if (session_)
      api()->destroy_session(session_);
  }

  RimeApi* api() const { return TLRimeApi(); }
  RimeSessionId open(const char* schema) {
    // Remembers a single session, the one that `on` queries and TearDown destroys, so call this
    // once per test.
    session_ = api()->create_session();
    EXPECT_TRUE(api()->select_schema(session_, schema));
    return session_;
  }
  bool on(const char* option) const { return api()->get_option(session_, option); }

  static inline bool ready_ = false;
  RimeSessionId session_ = 0;
};

TEST_F(RimeOptionSwitchesTest, EntriesFollowTheSchemaWithinTheirLimits) {
  RimeSessionId session = open("switchy");
  api()->set_option(session, "plain", True);
  api()->set_option(session, "o2", True);
  const std::vector<RimeOptionEntry> entries = ReadOptionEntries(api(), session, "switchy");

  std::map<std::size_t, std::vector<RimeOptionEntry>> groups;
  for (const auto& entry : entries)
    groups[entry.group].push_back(entry);
  ASSERT_EQ(groups.size(), kMaximumSwitches);
  // As many distinct groups as the limit, with the highest number one below it, means that the
  // groups run from 0 without a gap.
  EXPECT_EQ(groups.rbegin()->first, kMaximumSwitches - 1);

  // A simple switch gives an off entry and an on entry, and without state labels the titles are
  // built from its name. Being set above, the on entry is the selected one.
  const std::vector<RimeOptionEntry> plain = {{0, "plain：关", "plain", false, {}, false},
                                              {0, "plain：开", "plain", true, {}, true}};
  EXPECT_EQ(groups[0], plain);

  // The first 32 items, the empty one dropped; state labels count kept names.
  const auto& radio = groups[1];
  // Items o0 to o31 make 32, less the empty one at 5, which leaves 31. From there on the positions
  // shift by one: index 5 holds o6, and the last entry is o31.
  ASSERT_EQ(radio.size(), 31u);
  EXPECT_EQ(radio[0].title, "第零");
  EXPECT_EQ(radio[1].title, "第一");
  EXPECT_EQ(radio[5].option, "o6");
  EXPECT_EQ(radio[5].title, "o6");
  EXPECT_EQ(radio.back().option, "o31");
  for (const auto& entry : radio) {
    EXPECT_TRUE(entry.value);
    // The count is that of the whole group, 31 and not 30.
    EXPECT_EQ(entry.peers.size(), 31u);
    EXPECT_EQ(entry.selected, entry.option == "o2") << entry.option;
  }
  EXPECT_EQ(groups[2][0].title, "关2");
  EXPECT_TRUE(ReadOptionEntries(api(), session, "no_such_schema").empty());
}

TEST_F(RimeOptionSwitchesTest, ARadioEntryTurnsItsPeersOff) {
  RimeSessionId session = open("switchy");
  // Gives the radio entry a peer that is really on, so that turning it off can be observed.
  api()->set_option(session, "o1", True);
  const auto entries = ReadOptionEntries(api(), session, "switchy");
  const auto o3 = std::find_if(entries.begin(), entries.end(),
                               [](const auto& entry) { return entry.option == "o3"; });
  ASSERT_NE(o3, entries.end());
  const RimeOptionChange change = ApplyOptionEntry(api(), session, *o3);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(change.error, "");
  EXPECT_TRUE(on("o3"));
  EXPECT_FALSE(on("o1"));
  EXPECT_TRUE(change.literal.empty());
}

TEST_F(RimeOptionSwitchesTest, RememberedSwitchesAreStoredAndAsciiModeTakesTheInput) {
  EXPECT_EQ(RememberedOptions(api()),
            (std::set<std::string>{"full_shape", "ascii_punct", "simplification",
                                   "extended_charset", "zh_hant", "zh_hans", "zh_hant_tw"}));
  RimeSessionId session = open("pinyin_simp");
  // Entries can be built by hand: group, title, option, the value to set, the peers and whether it
  // is selected now.
  ApplyOptionEntry(api(), session, {1, "全角", "full_shape", true, {}, false});
  bool stored = false;
  EXPECT_TRUE(UserBoolean("var/option/full_shape", stored));
  EXPECT_TRUE(stored);
  ApplyOptionEntry(api(), session, {1, "半角", "full_shape", false, {}, true});
  // Off is stored as an explicit false: the key is still found, which differs from a choice never
  // made.
  EXPECT_TRUE(UserBoolean("var/option/full_shape", stored));
  EXPECT_FALSE(stored);

  // ASCII mode is not remembered; switching it on takes the raw input out of the composition.
  api()->simulate_key_sequence(session, "nihao");
  const RimeOptionChange change =
      ApplyOptionEntry(api(), session, {0, "西文", "ascii_mode", true, {}, false});
  EXPECT_EQ(change.literal, "nihao");
  EXPECT_TRUE(on("ascii_mode"));
  EXPECT_STREQ(api()->get_input(session), "");
  EXPECT_FALSE(UserBoolean("var/option/ascii_mode", stored));
}

TEST_F(RimeOptionSwitchesTest, LegacyChoicesMoveOnceAndNeverOverwrite) {
  const fs::path legacy = LegacyOptionsPath(SharedUserFolder());
  // From <root>/码表/Rime the file lies two levels up, beside 码表. Where the parent is not 码表, as in
  // /data/other/Rime, it lies just one level up, in the parent itself.
  EXPECT_EQ(legacy, SharedDataRoot() / "rime-options.json");
  EXPECT_EQ(LegacyOptionsPath("/data/other/Rime"), fs::path("/data/other/rime-options.json"));

  // Stored before the move and opposite to the true in the legacy file, so an overwrite would
  // show.
  SetUserBoolean("var/option/zh_hant", false);
  // Each key tests one rule. For simplification, pinyin_simp's true beats aaa's false although aaa
  // comes first. For zh_hans, pinyin_simp holds a string, so aaa's true is used. zh_hant is
  // already stored.
  WriteText(legacy, R"({"aaa": {"simplification": false, "zh_hant": true, "zh_hans": true},
                       "pinyin_simp": {"simplification": true, "zh_hans": "yes"}})");
  MigrateLegacyOptions(api(), legacy, "pinyin_simp");
  bool value = false;
  EXPECT_TRUE(UserBoolean("var/option/simplification", value));
  EXPECT_TRUE(value) << "the session's own schema comes first";
  EXPECT_TRUE(UserBoolean("var/option/zh_hant", value));
  EXPECT_FALSE(value) << "a stored choice stays";
  EXPECT_TRUE(UserBoolean("var/option/zh_hans", value));
  EXPECT_TRUE(value) << "a value that is no boolean is passed over";
  EXPECT_FALSE(UserBoolean("var/option/zh_hant_tw", value));
  EXPECT_TRUE(UserBoolean(kLegacyMigratedKey, value));
  EXPECT_TRUE(value);

  // Offers a key that was never stored, so only the migrated flag can keep it from being moved.
  WriteText(legacy, R"({"pinyin_simp": {"extended_charset": true}})");
  MigrateLegacyOptions(api(), legacy, "pinyin_simp");
  EXPECT_FALSE(UserBoolean("var/option/extended_charset", value)) << "the move runs once";
  EXPECT_NE(ReadText(legacy).find("extended_charset"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::rime::testing
