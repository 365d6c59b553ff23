/*
 * Runs the reading and saving of selection keys against a file in a temporary folder, with a fake
 * profile handed in as a pair of read and write callbacks. A test seeds the file with Store, calls
 * the read or save function, then checks the returned text, the error and what the file holds. The
 * fake counts its writes, which tells a save that returned the right keys without writing from one
 * that wrote.
 */
#include "catalog/settings/selection_key_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "catalog_fixture.h"
#include "platform/file_lock.h"

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;
using testing::TemporaryFolder;

// A profile kept as one JSON file at the configuration path, counting writes.
struct JsonProfile {
  int writes = 0;
  bool failWrites = false;

  // The write callback captures this, so the profile has to outlive the returned ProfileAccess.
  ProfileAccess Access() {
    return {[](const std::filesystem::path& path,
               platform::Error* error) -> std::optional<SettingsDocument> {
              std::ifstream in(path);
              // A file that cannot be opened reads as an empty object and not as an error, which
              // is what lets the first read in the tests fall back to the default keys.
              if (!in)
                return json::object();
              // With exceptions turned off, a parse failure comes back as a discarded value, which
              // becomes an error below.
              json document = json::parse(in, nullptr, false);
              if (document.is_discarded()) {
                *error = {"Tolvane.Profile", 1, "配置文件损坏。"};
                return std::nullopt;
              }
              return document;
            },
            [this](const std::filesystem::path& path, const SettingsDocument& document,
                   platform::Error* error) {
              if (failWrites) {
                *error = {"Tolvane.Profile", 1, "disk full"};
                return false;
              }
              ++writes;
              std::ofstream(path) << document.dump();
              return true;
            }};
  }
};

// Writes the file directly, so the seed does not count in writes. The extra key "other" lets a
// test check that a save keeps keys it does not own.
void Store(const std::filesystem::path& path, std::string_view keys) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << json{{"ordinarySelectionKeys", keys}, {"other", 1}}.dump();
}

TEST(SelectionKeyStore, ReadsTheSavedKeysOrTheDefault) {
  TemporaryFolder folder;
  JsonProfile profile;
  std::filesystem::path config = folder.path() / "config.txt";
  platform::Error error;
  EXPECT_EQ(TLReadSelectionKeysAtURL(profile.Access(), config, &error), "1234567890");
  Store(config, "a s d f g h j k l ;");
  EXPECT_EQ(TLReadSelectionKeysAtURL(profile.Access(), config, &error), "a s d f g h j k l ;");
  // Two groups instead of ten. Invalid saved keys are an error; they do not fall back to the
  // default as missing ones do.
  Store(config, "1 1");
  EXPECT_FALSE(TLReadSelectionKeysAtURL(profile.Access(), config, &error));
  EXPECT_EQ(error.message, "已保存的选重设置无效，原草稿保持。");
  std::ofstream(config) << "{broken";
  EXPECT_FALSE(TLReadSelectionKeysAtURL(profile.Access(), config, &error));
  EXPECT_EQ(error.message, "配置文件损坏。");
}

TEST(SelectionKeyStore, SaveMergesWithWhatAnotherWindowSaved) {
  TemporaryFolder folder;
  JsonProfile profile;
  std::filesystem::path config = folder.path() / "new" / "config.txt";
  Store(config, "1 2 3 4 5 6 7 8 9 b");
  platform::Error error;
  // The merge goes by position. The draft changed the first key from 1 to a, the file changed the
  // tenth from 0 to b, and both changes survive.
  EXPECT_EQ(TLSaveSelectionKeysAtURL(profile.Access(), config, "a 2 3 4 5 6 7 8 9 0",
                                     "1 2 3 4 5 6 7 8 9 0", &error),
            "a 2 3 4 5 6 7 8 9 b")
      << error.message;
  EXPECT_EQ(profile.writes, 1);
  json saved = json::parse(std::ifstream(config));
  EXPECT_EQ(saved["ordinarySelectionKeys"], "a 2 3 4 5 6 7 8 9 b");
  EXPECT_EQ(saved["other"], 1);
  EXPECT_TRUE(std::filesystem::exists(config.string() + ".lock"));
}

TEST(SelectionKeyStore, SaveWritesNothingWhenThereIsNothingNew) {
  TemporaryFolder folder;
  JsonProfile profile;
  std::filesystem::path config = folder.path() / "config.txt";
  Store(config, "q w e r t y u i o p");
  platform::Error error;
  // Keys equal to the baseline: the saved keys come back, even though they differ from both.
  EXPECT_EQ(TLSaveSelectionKeysAtURL(profile.Access(), config, "1 2 3 4 5 6 7 8 9 0", "1234567890",
                                     &error),
            "q w e r t y u i o p");
  // An edit that the file already holds.
  EXPECT_EQ(TLSaveSelectionKeysAtURL(profile.Access(), config, "q w e r t y u i o p", "1234567890",
                                     &error),
            "q w e r t y u i o p");
  // Covers both saves above, since they share one profile.
  EXPECT_EQ(profile.writes, 0);
}

TEST(SelectionKeyStore, SaveFailures) {
  TemporaryFolder folder;
  std::filesystem::path config = folder.path() / "config.txt";
  Store(config, "1 a 3 4 5 6 7 8 9 0");
  struct Case {
    const char* keys;
    const char* baseline;
    bool failWrites;
    const char* message;
  };
  // The third case puts a first while the file already has it second, so the merge would bind a
  // twice. The last one merges cleanly, reaches the write callback and passes on that callback's
  // own message.
  const Case cases[] = {
      {"1 2", "1234567890", false, "选重草稿或基线无效，未保存。"},
      {"1234567890", "x", false, "选重草稿或基线无效，未保存。"},
      {"a 2 3 4 5 6 7 8 9 0", "1234567890", false,
       "另一窗口的选重修改与本次编辑合并后存在重复绑定；原文件和草稿已保留，请重载并调整。 "},
      {"1 2 3 4 5 6 7 8 9 z", "1234567890", true, "disk full"},
  };
  for (const Case& c : cases) {
    JsonProfile profile;
    profile.failWrites = c.failWrites;
    platform::Error error;
    EXPECT_FALSE(TLSaveSelectionKeysAtURL(profile.Access(), config, c.keys, c.baseline, &error));
    EXPECT_EQ(error.message, c.message);
  }
  EXPECT_EQ(json::parse(std::ifstream(config))["ordinarySelectionKeys"], "1 a 3 4 5 6 7 8 9 0");
}

TEST(SelectionKeyStore, SaveGivesUpWhileTheSettingsLockIsHeld) {
  TemporaryFolder folder;
  JsonProfile profile;
  std::filesystem::path config = folder.path() / "config.txt";
  Store(config, "1234567890");
  platform::FileLock held = platform::FileLock::Acquire(config.string() + ".lock");
  platform::Error error;
  // The last argument replaces the default timing with 40 ms and 10 ms, so the test is quick. The
  // expected message is the fixed text all the same. The lock held above must stay in scope until
  // this call returns.
  EXPECT_FALSE(TLSaveSelectionKeysAtURL(
      profile.Access(), config, "a 2 3 4 5 6 7 8 9 0", "1234567890", &error,
      {std::chrono::milliseconds(40), std::chrono::milliseconds(10)}));
  EXPECT_EQ(error.domain, kSelectionStoreErrorDomain);
  EXPECT_EQ(error.message, "等待设置写锁超过2秒，请稍后重试；草稿保持。");
  EXPECT_EQ(profile.writes, 0);
}

}  // namespace
}  // namespace tolvane::catalog
