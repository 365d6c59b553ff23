#pragma once

// A private data root for user-word tests: "config.txt" in a fresh temporary folder, removed
// afterwards, and naming rules with one built-in schema ("五笔86").

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "tests/support/temporary_folder.h"
#include "user_words/adjustment_file.h"
#include "user_words/user_word_scope.h"

namespace tolvane::user_words::testing {

inline constexpr char kBuiltin[] = "五笔86";

using TempFolder = test_support::TemporaryFolder;

class UserWordTest : public ::testing::Test {
 protected:
  UserWordTest();

  // data root + "码表" + schema + "用户调整.txt".
  std::filesystem::path FileOf(std::string_view schema) const;
  std::string Contents(std::string_view schema) const;  // empty when absent
  void WriteContents(std::string_view schema, std::string_view bytes) const;

  TempFolder root_;
  UserWordScope scope_;
  platform::Error error_;
};

// A disk that takes no file longer than `bytes` while this lives (RLIMIT_FSIZE, with SIGXFSZ
// ignored so that a refused write fails with EFBIG instead of ending the test).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t previous_ = 0;
  void (*handler_)(int) = nullptr;
};

std::string ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, std::string_view bytes);
Bytes ToBytes(std::string_view text);

}  // namespace tolvane::user_words::testing
